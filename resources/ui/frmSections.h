#pragma once
#include "resources/HTMLGen.h"
#include "resources/SectionList.h"

#include <QWidget>
#include <optional>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace kova
{
struct AppContext;
}

namespace kova::resources
{

// The download sections window: one of the four lists; the chosen entry's
// page is written into the page folder and shown in the mini browser.
class frmSections : public QWidget
{
    Q_OBJECT
public:
    explicit frmSections(AppContext &ctx, QWidget *parent = nullptr);

    // Shows the section of that identifier ("Cracks", "Trainers", "Patches",
    // "UhsHints"); any other text leaves the window unchanged.
    void LoadSection(const QString &sSection);
    // Readers of the three list layouts; an empty path does nothing. False
    // when the file was missing or corrupt (the user has been told).
    bool FileOpen(const QString &sPath);
    bool FileOpenUHS(const QString &sPath);
    bool FileOpenPatches(const QString &sPath);
    // Writes the page of the selected entry and asks for it to be shown.
    void HTMLGen();

    QString currentSection() const { return m_section ? m_section->id : QString(); }
    const QList<SectionEntry> &entries() const { return m_entries; }
    int selectedIndex() const;
    // Where the pages go: the "mini" folder beside the program.
    static QString pageFolder();
    QString pagePath() const;

    // Focus bookkeeping, also called by the focus watcher.
    // The window has one fixed size; a sub-window sized to fit gets exactly it.
    QSize sizeHint() const override { return minimumSize(); }

    void GotFocus();
    void LostFocus();

Q_SIGNALS:
    // Show the mini browser and navigate to this page file (full path).
    void ShowInMiniBrowser(const QString &address);
    void FixMenu(const QString &mode);

private:
    bool readList(const QString &sPath, ListLayout layout, bool closeOnFailure);
    void fillList();
    void searchChanged(const QString &text);
    void actionClicked();

    AppContext &m_ctx;
    std::optional<SectionInfo> m_section;
    QList<SectionEntry> m_entries;

    QLabel *m_heading;
    QListWidget *m_list;
    QComboBox *m_search;
    QPushButton *m_select;
};

} // namespace kova::resources
