#pragma once
#include "cheatdb/TextSearch.h"

#include <QList>
#include <QWidget>
#include <atomic>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QThread;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace kova::cheatdb
{

class frmDatabase;

// Runs searches away from the window, so typing never waits for them: the
// index builds of databases searched for the first time included. Only the
// newest request is worked on; older ones still queued are dropped.
class TextSearchWorker : public QObject
{
    Q_OBJECT
public:
    TextSearchWorker(std::shared_ptr<std::atomic<int>> newest, std::shared_ptr<std::atomic<bool>> stop)
        : m_newest(std::move(newest)), m_stop(std::move(stop))
    {
    }
    // Searches and hands the result to `receiver` on its thread.
    void run(int generation, const QList<SearchTarget> &targets, const TextQuery &query, int limit,
             QObject *receiver);

private:
    std::shared_ptr<std::atomic<int>> m_newest;
    std::shared_ptr<std::atomic<bool>> m_stop;
};

// "Search all texts": beside the label search of the database window, a mode
// that searches the description and the three texts of every item, of this
// database or of every database in the catalogue, as the user types. The
// results pane lists one row per item (system, path in the tree, the text
// where it matched, an excerpt with the words marked); choosing a row opens
// that system's database when needed, selects the node and shows the text
// with the first match selected.
class TextSearchPane : public QWidget
{
    Q_OBJECT
public:
    explicit TextSearchPane(frmDatabase &window);
    ~TextSearchPane() override;

    // True while the mode is on: the search box searches all texts.
    bool isActive() const;
    // Places the mode's controls and, while it is on, the pane: the tree
    // moves down by one row, the details editor makes room at the top.
    void relayout();
    // Go! in this mode: the next result after the chosen one (wrapping)
    // when the results are those of the search text; else searches now.
    void goPressed();
    // Searches the text in the box now, without waiting for typing to pause.
    void searchNow();
    // Opens the result of that row as a click on it does.
    void openResult(int row);

    // How long typing must pause before a search starts.
    static constexpr int DebounceMs = 250;
    static constexpr int MaxResults = 200;

    QCheckBox *chkAllTexts;
    QComboBox *cboScope;
    QLabel *lblStatus;
    QTreeWidget *lvResults;

    const QList<TextHit> &hits() const { return m_hits; }
    // The text the results shown were found for.
    QString shownText() const { return m_shownText; }
    bool searching() const { return m_pending; }

private:
    void modeChanged();
    void textEdited();
    void showResults(int generation, const CatalogueSearch &result, const QString &error);
    void showProgress(int generation, const QString &system, qint64 done, qint64 total);
    QList<SearchTarget> targets() const;

    frmDatabase &m_window;
    QTimer *m_debounce;
    QThread *m_thread;
    TextSearchWorker *m_worker;
    std::shared_ptr<std::atomic<int>> m_newest = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<bool>> m_stop = std::make_shared<std::atomic<bool>>(false);
    int m_generation = 0;
    bool m_pending = false;
    bool m_openFirstWhenDone = false;
    QString m_requestedText;
    QString m_shownText;
    QList<TextHit> m_hits;

    friend class TextSearchWorker;
};

} // namespace kova::cheatdb
