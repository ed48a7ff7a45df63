/*
 * Runs the full-text search of the database window. A pane with a status line and a result list
 * appears above the code details while "Search all texts" is checked, and a scope box picks either
 * the database shown or every database in the list. Each edit restarts a debounce timer; searchNow
 * then builds the query and targets and queues the search to a worker on its own thread, which
 * posts progress and results back as queued calls. Every request carries a generation number: a
 * queued worker run skips any request that is not the newest, and the pane drops replies from
 * older generations. Clicking a row, or pressing Go on an unchanged search, opens the hit in the
 * window and selects the match in its text box.
 */
#include "cheatdb/ui/TextSearchPane.h"
#include "cheatdb/CCodeItem.h"
#include "cheatdb/Database.h"
#include "cheatdb/ui/CodeTreeWidget.h"
#include "cheatdb/ui/frmDatabase.h"
#include "common/AppContext.h"
#include "common/AppPaths.h"
#include "common/INIFunctions.h"
#include "common/KovaError.h"
#include "common/ui/axButton.h"
#include "details/ui/RichTextBox.h"
#include "details/ui/ctlCodeDetails.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

namespace kova::cheatdb
{

namespace
{

// These are the column indices of the result list; HitRole stores, on the first column, the row's
// index into m_hits.
enum Column { SystemColumn, PathColumn, FieldColumn, ExcerptColumn };
constexpr int HitRole = Qt::UserRole + 1;
// The search box shows this placeholder when empty, so wherever the box is read this text counts
// as an empty search.
const QString Placeholder = QStringLiteral("Search...");

// Draws the excerpt column as rich text, the matched words marked.
class ExcerptDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The style draws the background, selection and focus with the text cleared; the HTML is then
    // laid out and drawn separately, clipped to the style's text rectangle, so the marked excerpt
    // sits where plain text would.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString html = opt.text;
        opt.text.clear();
        const QWidget *widget = opt.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        QTextDocument doc;
        doc.setDefaultFont(opt.font);
        doc.setDocumentMargin(1);
        // The normal text colour follows the selection state, while the bold match marks always
        // stay black on yellow through the style sheet.
        const QColor text = opt.state & QStyle::State_Selected ? opt.palette.color(QPalette::HighlightedText)
                                                               : opt.palette.color(QPalette::Text);
        doc.setDefaultStyleSheet(QStringLiteral("b { color: #000000; background-color: #ffff40; }"));
        // white-space:pre keeps runs of spaces in the excerpt instead of collapsing them as HTML
        // normally does.
        doc.setHtml(QStringLiteral("<span style=\"color:%1; white-space:pre\">").arg(text.name()) + html +
                    QStringLiteral("</span>"));
        const QRect rect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
        painter->save();
        // The document draws from its own origin, so the painter is moved to the text rectangle
        // and the clip is given in that moved frame.
        painter->translate(rect.topLeft());
        painter->setClipRect(rect.translated(-rect.topLeft()));
        QAbstractTextDocumentLayout::PaintContext context;
        // The context palette sets the colour of any text the HTML leaves unstyled.
        context.palette.setColor(QPalette::Text, text);
        doc.documentLayout()->draw(painter, context);
        painter->restore();
    }
};

} // namespace

void TextSearchWorker::run(int generation, const QList<SearchTarget> &targets, const TextQuery &query,
                           int limit, QObject *receiver)
{
    // A newer request is queued behind this one: it will answer instead.
    if (generation != m_newest->load())
        return;
    // searchNow passes the pane itself as receiver; the pointer is only used inside calls posted
    // back to the pane's thread.
    auto *pane = static_cast<TextSearchPane *>(receiver);
    CatalogueSearch result;
    QString error;
    try {
        result =
            SearchDatabases(targets, query, limit, [&](const QString &system, qint64 done, qint64 total) {
                // Throwing from the progress callback is how a stop request aborts
                // SearchDatabases; the exception lands in the catch below as the error text.
                if (m_stop->load())
                    throw KovaError(DbErr::EngineFailure, QStringLiteral("Stopped."));
                // Posted to the receiver's thread so the label is only touched there; showProgress
                // drops it if a newer search has started.
                QMetaObject::invokeMethod(
                    receiver,
                    [pane, generation, system, done, total] {
                        pane->showProgress(generation, system, done, total);
                    },
                    Qt::QueuedConnection);
            });
    } catch (const KovaError &e) {
        error = e.description();
    } catch (...) {
        // Any other exception becomes a generic message, so the pane still gets a reply for this
        // generation.
        error = QStringLiteral("The search could not be run.");
    }
    // result and error are captured by value because the lambda runs later on the pane's thread,
    // after this frame is gone.
    QMetaObject::invokeMethod(
        receiver, [pane, generation, result, error] { pane->showResults(generation, result, error); },
        Qt::QueuedConnection);
}

TextSearchPane::TextSearchPane(frmDatabase &window) : QWidget(&window), m_window(window)
{
    setObjectName(QStringLiteral("TextSearchPane"));
    const QString green = QStringLiteral("background: black; color: #00ff00;");
    QFont arial(QStringLiteral("Arial"));
    arial.setPointSize(9);

    // The check box and scope box belong to the window, not to this pane, so relayout can place
    // them and they stay visible while the pane itself is hidden.
    chkAllTexts = new QCheckBox(QStringLiteral("Search all texts"), &window);
    chkAllTexts->setObjectName(QStringLiteral("chkSearchAllTexts"));
    chkAllTexts->setFont(arial);
    // The focus drawn in the window's green: the style's own dark mark is lost on black.
    chkAllTexts->setStyleSheet(
        QStringLiteral("QCheckBox { color: #00ff00; } QCheckBox:focus { border: 1px dotted #00ff00; }"));
    chkAllTexts->setToolTip(
        QStringLiteral("Search the descriptions, cheats, strategies and tips instead of the "
                       "labels of the tree"));

    cboScope = new QComboBox(&window);
    cboScope->setObjectName(QStringLiteral("cboSearchScope"));
    cboScope->setFont(arial);
    cboScope->addItems({QStringLiteral("This database"), QStringLiteral("Every database")});
    cboScope->setStyleSheet(QStringLiteral("QComboBox { ") + green +
                            QStringLiteral(" } QComboBox:focus { border: 1px solid #a0ffa0; }"));
    // The scope only applies to the full-text search, so the box stays disabled until modeChanged
    // enables it.
    cboScope->setEnabled(false);

    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);

    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblSearchStatus"));
    lblStatus->setFont(arial);
    lblStatus->setStyleSheet(QStringLiteral("QLabel { color: #00ff00; }"));
    lblStatus->setTextFormat(Qt::PlainText);

    lvResults = new QTreeWidget(this);
    lvResults->setObjectName(QStringLiteral("lvSearchResults"));
    lvResults->setColumnCount(4);
    lvResults->setHeaderLabels({QStringLiteral("System"), QStringLiteral("Item"), QStringLiteral("Found in"),
                                QStringLiteral("Excerpt")});
    lvResults->setRootIsDecorated(false);
    lvResults->setUniformRowHeights(true);
    lvResults->setAllColumnsShowFocus(true);
    lvResults->setItemDelegateForColumn(ExcerptColumn, new ExcerptDelegate(lvResults));
    lvResults->header()->setStretchLastSection(true);
    lvResults->setColumnWidth(SystemColumn, 90);
    lvResults->setColumnWidth(PathColumn, 170);
    lvResults->setColumnWidth(FieldColumn, 85);
    // The pane starts hidden; modeChanged shows it when the check box is ticked.
    hide();

    // The timer is single-shot and restarted on every edit, so a search runs only once typing has
    // paused for DebounceMs.
    m_debounce = new QTimer(this);
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(DebounceMs);
    connect(m_debounce, &QTimer::timeout, this, &TextSearchPane::searchNow);

    m_thread = new QThread(this);
    m_thread->setObjectName(QStringLiteral("TextSearch"));
    // The worker is made without a parent so it can move to the thread, and the thread's finished
    // signal deletes it there. It reads m_newest and m_stop, through which the pane skips or stops
    // its work from this thread.
    m_worker = new TextSearchWorker(m_newest, m_stop);
    m_worker->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread->start();

    connect(chkAllTexts, &QCheckBox::toggled, this, &TextSearchPane::modeChanged);
    // activated is emitted for a choice the user makes, not for programmatic index changes.
    connect(cboScope, &QComboBox::activated, this, [this](int) {
        if (isActive())
            searchNow();
    });
    connect(m_window.SearchBox, &QComboBox::editTextChanged, this, &TextSearchPane::textEdited);
    // Another database shown (a system of the list, a file opened): "This
    // database" is now that one, and the results listed are its own.
    connect(&m_window, &frmDatabase::databaseShown, this, [this] {
        if (isActive() && cboScope->currentIndex() == 0)
            searchNow();
    });
    // A single click and an activation (double click or Enter) both open the row's hit.
    connect(lvResults, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item, int) { openResult(lvResults->indexOfTopLevelItem(item)); });
    connect(lvResults, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem *item, int) { openResult(lvResults->indexOfTopLevelItem(item)); });
}

TextSearchPane::~TextSearchPane()
{
    // The stop flag makes a running search throw at its next progress call, and newest -1 makes
    // any queued run return at once. quit and wait then block until the thread's loop ends, before
    // the pane's members are destroyed.
    m_stop->store(true);
    m_newest->store(-1);
    m_thread->quit();
    m_thread->wait();
}

bool TextSearchPane::isActive() const
{
    return chkAllTexts->isChecked();
}

void TextSearchPane::modeChanged()
{
    cboScope->setEnabled(isActive());
    setVisible(isActive());
    // The window lays itself out again, and this pane with it.
    QResizeEvent resize(m_window.size(), m_window.size());
    // The event is sent synchronously, so the new layout is in place before searchNow below
    // updates the pane.
    QCoreApplication::sendEvent(&m_window, &resize);
    if (isActive())
        searchNow();
}

void TextSearchPane::textEdited()
{
    if (isActive())
        m_debounce->start();
}

QList<SearchTarget> TextSearchPane::targets() const
{
    // Scope 0 yields one target, the database shown, or none when no database path is set; scope 1
    // yields one target for each listed system whose file resolves inside the databases folder.
    QList<SearchTarget> out;
    const QString current = m_window.DatabasePath;
    if (cboScope->currentIndex() == 0) {
        if (current.isEmpty())
            return out;
        // The catalogue's system of the database shown, or its file's name
        // when it was opened from a file of its own.
        QString system = m_window.databaseName();
        if (m_window.List->findText(system, Qt::MatchExactly) < 0)
            system = QFileInfo(current).completeBaseName();
        out.append({system, current});
        return out;
    }
    for (int i = 0; i < m_window.List->count(); ++i) {
        const QString system = m_window.List->itemText(i);
        // The file name is read from the CheatDatabases section of the ini, keyed by the system's
        // name.
        const QString file = m_window.ini().ReadCurrentValue(QStringLiteral("CheatDatabases"), system);
        // An entry that leaves the databases' folder is never searched.
        const QString path = AppPaths::insideFolder(m_window.context().options.CheatDatabases, file);
        if (path.isEmpty())
            continue;
        out.append({system, path});
    }
    return out;
}

void TextSearchPane::searchNow()
{
    // The timer is stopped first, so typing still pending does not trigger a second search after a
    // Go or a scope change.
    m_debounce->stop();
    if (!isActive())
        return;
    QString text = m_window.SearchBox->currentText();
    if (text == Placeholder)
        text.clear();
    const TextQuery query = ParseTextQuery(text);
    // The generation is bumped even for an invalid query, so replies from an earlier search still
    // in flight are dropped when they arrive.
    ++m_generation;
    m_newest->store(m_generation);
    m_requestedText = text;
    // An empty or invalid query never reaches the worker: the list is cleared and the status shows
    // a prompt or the parser's error.
    if (!query.isValid()) {
        m_pending = false;
        m_hits.clear();
        lvResults->clear();
        m_shownText = text;
        lblStatus->setText(query.isEmpty() ? QStringLiteral("Type words to search the descriptions, cheats, "
                                                            "strategies and tips.")
                                           : query.error);
        return;
    }
    m_pending = true;
    lblStatus->setText(QStringLiteral("Searching..."));
    const int generation = m_generation;
    // The targets are built here on the GUI thread because they read the window's list and ini;
    // only copies cross to the worker.
    const QList<SearchTarget> where = targets();
    TextSearchWorker *worker = m_worker;
    // Everything is captured by value except the pane pointer, which the worker only uses inside
    // calls it posts back.
    QMetaObject::invokeMethod(
        m_worker,
        [worker, generation, where, query, this] { worker->run(generation, where, query, MaxResults, this); },
        Qt::QueuedConnection);
}

void TextSearchPane::showProgress(int generation, const QString &system, qint64 done, qint64 total)
{
    // Progress of a stale search is ignored, and so is a final report with done equal to total.
    if (generation != m_generation || done >= total)
        return;
    // Integer percentage: done 3 of total 8 shows 37%; a total of 0 shows 0% and avoids dividing
    // by zero.
    lblStatus->setText(QStringLiteral("Building the search index of ") + system + QStringLiteral("... ") +
                       QString::number(total > 0 ? done * 100 / total : 0) + QLatin1Char('%'));
}

void TextSearchPane::showResults(int generation, const CatalogueSearch &result, const QString &error)
{
    if (generation != m_generation)
        return; // typing went on: a newer search answers
    m_pending = false;
    // This records the text that produced these hits; goPressed compares it with the box to choose
    // between stepping through the hits and searching again.
    m_shownText = m_requestedText;
    m_hits = result.hits;
    lvResults->clear();
    QList<QTreeWidgetItem *> rows;
    for (int i = 0; i < m_hits.size(); ++i) {
        const TextHit &hit = m_hits.at(i);
        auto *row = new QTreeWidgetItem;
        row->setText(SystemColumn, hit.system);
        row->setText(PathColumn, hit.path);
        row->setToolTip(PathColumn, hit.path);
        row->setText(FieldColumn, TextFieldCaption(hit.field));
        row->setText(ExcerptColumn, ExcerptHtml(hit));
        row->setToolTip(ExcerptColumn, hit.excerpt);
        // The row stores its hit index; openResult goes by the row's top-level index, which is the
        // same because rows are added in hit order.
        row->setData(SystemColumn, HitRole, i);
        rows << row;
    }
    lvResults->addTopLevelItems(rows);
    QString status;
    // Example: 2 hits over 3 databases read "2 items in 3 databases"; a count reaching MaxResults
    // adds "(the best ones)".
    if (!error.isEmpty())
        status = error;
    else if (m_hits.isEmpty())
        status = QStringLiteral("Nothing found for ") + m_shownText.trimmed() + QLatin1Char('.');
    else
        status = QString::number(m_hits.size()) +
                 (m_hits.size() == 1 ? QStringLiteral(" item") : QStringLiteral(" items")) +
                 (m_hits.size() >= MaxResults ? QStringLiteral(" (the best ones)") : QString()) +
                 (result.searched > 1 ? QStringLiteral(" in %1 databases").arg(result.searched) : QString());
    // Databases that could not be searched are named on the status line, and one per line in its
    // tooltip.
    if (!result.skipped.isEmpty())
        status += QStringLiteral("  Not searched: ") + result.skipped.join(QStringLiteral("; "));
    lblStatus->setText(status);
    lblStatus->setToolTip(result.skipped.join(QLatin1Char('\n')));
    // Only goPressed sets this flag, so only a search started by Go opens its first hit when it
    // arrives.
    if (m_openFirstWhenDone) {
        m_openFirstWhenDone = false;
        if (!m_hits.isEmpty())
            openResult(0);
    }
}

void TextSearchPane::goPressed()
{
    QString text = m_window.SearchBox->currentText();
    if (text == Placeholder)
        text.clear();
    // With the same text, no search pending and some hits, Go steps to the next hit and wraps
    // around. With 3 hits and row 2 current it opens row 0, and with no current row (index -1) it
    // also opens row 0.
    if (!m_pending && text == m_shownText && !m_hits.isEmpty()) {
        const int current = lvResults->indexOfTopLevelItem(lvResults->currentItem());
        openResult((current + 1) % int(m_hits.size()));
        return;
    }
    // Otherwise a fresh search runs, and its first hit opens once it arrives.
    m_openFirstWhenDone = true;
    searchNow();
}

void TextSearchPane::openResult(int row)
{
    if (row < 0 || row >= m_hits.size())
        return;
    // The hit is copied rather than referenced, so it stays valid whatever the window calls below
    // do to m_hits.
    const TextHit hit = m_hits.at(row);
    if (QTreeWidgetItem *item = lvResults->topLevelItem(row)) {
        // Signals are blocked so that moving the current row emits no change signals from the
        // list.
        const QSignalBlocker quiet(lvResults);
        lvResults->setCurrentItem(item);
        lvResults->scrollToItem(item);
    }
    // The hit's database first, when another one is shown.
    if (QFileInfo(hit.database).absoluteFilePath() != QFileInfo(m_window.DatabasePath).absoluteFilePath()) {
        // A system in the list is shown through the list; otherwise the hit's file is opened
        // directly.
        const int index = m_window.List->findText(hit.system, Qt::MatchExactly);
        if (index >= 0)
            m_window.ShowSystem(index);
        else
            m_window.OpenDatabase(hit.database);
    }
    // Tree keys are "C" plus the item's id, so id 42 reveals node "C42".
    if (!m_window.RevealCodeItem(QLatin1Char('C') + QString::number(hit.id))) {
        lblStatus->setText(QStringLiteral("This item is no longer in the database."));
        return;
    }
    // The text where it matched, with its first match selected; for a
    // match in the description alone, the first text that matched too.
    int field = int(hit.field);
    if (field == int(TextField::Description)) {
        field = -1;
        // Scans Code through Example and stops at the first field whose match start is 0 or more;
        // if none has one, field stays -1 and nothing is selected.
        for (int f = int(TextField::Code); f <= int(TextField::Example) && field < 0; ++f)
            if (hit.matchStart[size_t(f)] >= 0)
                field = f;
    }
    if (field < 0)
        return;
    details::ctlCodeDetails *details = m_window.ctlCodeItemDetails;
    // The tab index is the field's value minus one; if the tab control does not accept the change,
    // nothing is selected, so the range never lands in the wrong text.
    details->tbsTabs->select(field - 1);
    if (details->tbsTabs->selectedIndex() != field - 1)
        return;
    // The box counts a line break as CR LF; the stored text may hold bare LFs.
    const std::shared_ptr<CCodeItem> record = details->currentRecord();
    QString stored;
    if (record)
        stored = field == int(TextField::Code)    ? record->code()
                 : field == int(TextField::Notes) ? record->Notes()
                                                  : record->Example();
    // Counts LFs not preceded by CR in [from, to); each one is one character longer in the box.
    // Example: for stored "ab\ncd" with a match at 3, boxStart is 4 because the LF at 2 becomes
    // two characters.
    const auto bareBreaks = [&stored](int from, int to) {
        int n = 0;
        for (int i = qMax(0, from); i < qMin(to, int(stored.size())); ++i)
            if (stored.at(i) == QLatin1Char('\n') && (i == 0 || stored.at(i - 1) != QLatin1Char('\r')))
                ++n;
        return n;
    };
    const int start = hit.matchStart[size_t(field)];
    const int length = hit.matchLength[size_t(field)];
    const int boxStart = start + bareBreaks(0, start);
    const int boxLength = length + bareBreaks(start, start + length);
    const int size = int(details->txtcode->Text().size());
    // Both values are clamped to the box's text, so an offset from an outdated hit cannot select
    // past the end.
    details->txtcode->setSelStart(qBound(0, boxStart, size));
    details->txtcode->setSelLength(qBound(0, boxLength, size - details->txtcode->SelStart()));
    details->txtcode->ensureCursorVisible();
}

void TextSearchPane::relayout()
{
    // The gap is 20 twips at the screen's logical DPI, and at least one pixel: at 96 DPI,
    // 20*96/1440 = 1.33, which rounds to 1.
    const int gap = qMax(1, qRound(20 * logicalDpiX() / 1440.0));
    const QRect go = m_window.cmdGo->geometry();
    const QRect box = m_window.SearchBox->geometry();
    const int rowTop = go.bottom() + 1 + gap;
    const int rowHeight = cboScope->sizeHint().height();
    const int treeWidth = m_window.tvCodeItems->width();
    // The check box never takes more than half the tree's width; the scope box fills the rest of
    // that width after a gap.
    const int checkWidth = qMin(chkAllTexts->sizeHint().width(), treeWidth / 2);
    chkAllTexts->setGeometry(box.left(), rowTop, checkWidth, rowHeight);
    cboScope->setGeometry(box.left() + checkWidth + gap, rowTop, qMax(0, treeWidth - checkWidth - gap),
                          rowHeight);
    QRect tree = m_window.tvCodeItems->geometry();
    const int treeTop = rowTop + rowHeight + gap;
    // The tree's bottom stays where it was; only its top moves below the search row, and its
    // height shrinks to match, never below 0.
    tree.setHeight(qMax(0, tree.bottom() + 1 - treeTop));
    tree.moveTop(treeTop);
    m_window.tvCodeItems->setGeometry(tree);
    // The check row and the tree move even while the pane is hidden, so the check box stays in
    // place to be ticked.
    if (!isActive())
        return;
    QRect details = m_window.ctlCodeItemDetails->geometry();
    // The pane is two fifths of the details' height, kept between 120 and 320, with the floor
    // lowered to half the height for small details. Details 500 high give 200, 1000 give 320, and
    // 200 give 100.
    const int paneHeight = qBound(qMin(120, details.height() / 2), details.height() * 2 / 5, 320);
    setGeometry(details.left(), details.top(), details.width(), paneHeight);
    const int statusHeight = lblStatus->sizeHint().height();
    lblStatus->setGeometry(0, 0, width(), statusHeight);
    lvResults->setGeometry(0, statusHeight, width(), qMax(0, paneHeight - statusHeight));
    // The details control gives up the pane's height plus one gap at its top.
    details.setTop(details.top() + paneHeight + gap);
    m_window.ctlCodeItemDetails->setGeometry(details);
    // Raised so the pane draws above any sibling widgets in the same area.
    raise();
}

} // namespace kova::cheatdb
