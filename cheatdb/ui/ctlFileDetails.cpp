/*
 * Lists the files attached to one code item and lets the user add, export and delete them.
 * Initialise stores the item and database, then RefreshFileList rebuilds the rows from
 * CFileObject::ListForCode. Each row carries its file id in KeyRole, which selectedId reads back
 * for export and delete. Key, mouse and drag events reach the pane through eventFilter and go to
 * the lvFiles_* handlers, which call AddCodeFile, ExportFile and DeleteFile. Those handlers catch
 * KovaError and show it through the prompter. Column widths come from ContentWidth over every row;
 * AutoSizeLastColumn shares out the visible width again on each refresh, resize and show.
 */
#include "cheatdb/ui/ctlFileDetails.h"
#include "cheatdb/CCodeItem.h"
#include "cheatdb/CFileObject.h"
#include "cheatdb/Database.h"
#include "cheatdb/Trash.h"
#include "common/AppContext.h"
#include "common/KovaError.h"
#include "common/Prompter.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>
#include <QUrl>

namespace kova::cheatdb
{

namespace
{
// Column 0 of each row holds "ID=" followed by the file id under this role; selectedId drops the
// first three characters to get the id back.
constexpr int KeyRole = Qt::UserRole;

// The system locale, or US English in its place when the system reports the bare C locale, so
// sizes and dates are shown with a real locale's conventions.
QLocale userLocale()
{
    QLocale locale = QLocale::system();
    // The bare C locale has no digit groups; show the usual ones.
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    // An empty option set leaves the group separators switched on, so FormatSize writes 1234567 as
    // "1,234,567" under US English.
    locale.setNumberOptions({});
    return locale;
}
} // namespace

ctlFileDetails::ctlFileDetails(AppContext &context, QWidget *parent) : FileDetailsPane(parent), m_ctx(context)
{
    setObjectName(QStringLiteral("ctlFileDetails"));
    QFont verdana(QStringLiteral("Verdana"));
    verdana.setPointSizeF(9.75);
    setFont(verdana);

    fraFile = new QGroupBox(this);
    fraFile->setObjectName(QStringLiteral("fraFile"));
    QFont bold = verdana;
    bold.setBold(true);
    fraFile->setFont(bold);

    lvFiles = new QTreeWidget(fraFile);
    lvFiles->setObjectName(QStringLiteral("lvFiles"));
    // Not bold like the frame around it.
    QFont plain = verdana;
    plain.setBold(false);
    lvFiles->setFont(plain);
    lvFiles->header()->setFont(plain);
    lvFiles->setColumnCount(3);
    lvFiles->setHeaderLabels(
        {QStringLiteral("File Name"), QStringLiteral("Date"), QStringLiteral("Size (KB)")});
    lvFiles->setRootIsDecorated(false);
    lvFiles->setItemsExpandable(false);
    lvFiles->setUniformRowHeights(true);
    lvFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvFiles->setSelectionMode(QAbstractItemView::SingleSelection);
    lvFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvFiles->header()->setSectionsClickable(false);
    lvFiles->header()->setStretchLastSection(false);
    lvFiles->setAcceptDrops(true);
    lvFiles->viewport()->setAcceptDrops(true);
    // The list takes drops but never starts drags of its own rows.
    lvFiles->setDragDropMode(QAbstractItemView::DropOnly);
    // Key releases arrive at the list itself, while mouse and drag events arrive at its viewport,
    // so both are filtered.
    lvFiles->installEventFilter(this);
    lvFiles->viewport()->installEventFilter(this);

    mnuPopup = new QMenu(this);
    mnuPopup->setObjectName(QStringLiteral("mnuPopup"));
    mnuAddFile = mnuPopup->addAction(QStringLiteral("Add File"), this, &ctlFileDetails::AddFile);
    mnuAddFile->setObjectName(QStringLiteral("mnuAddFile"));
    mnuExportFile = mnuPopup->addAction(QStringLiteral("Export File"), this, &ctlFileDetails::ExportFile);
    mnuExportFile->setObjectName(QStringLiteral("mnuExportFile"));
    mnuDeleteFile = mnuPopup->addAction(QStringLiteral("Delete File"), this, &ctlFileDetails::DeleteFile);
    mnuDeleteFile->setObjectName(QStringLiteral("mnuDeleteFile"));
    // "Export File" is the default entry, shown in bold.
    mnuPopup->setDefaultAction(mnuExportFile);
    QFont menuBold = mnuPopup->font();
    menuBold.setBold(true);
    mnuExportFile->setFont(menuBold);

    connect(lvFiles, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *, int) { lvFiles_DblClick(); });
}

void ctlFileDetails::showError(const KovaError &e, const QString &context)
{
    m_ctx.prompter->message(standardErrorText(e, context), QStringLiteral("KOVA"), Buttons::Ok,
                            Icon::Critical);
}

void ctlFileDetails::Initialise(std::shared_ptr<Database> db, std::shared_ptr<CCodeItem> item)
{
    try {
        lvFiles->clear();
        m_item = std::move(item);
        // m_object and m_item point to the same record; RefreshFileList reads its key through
        // m_object.
        m_object = m_item;
        m_db = std::move(db);
        RefreshFileList();
        // To the contents, and the last column to the rest of the width.
        AutoSizeColumns(true);
    } catch (const KovaError &e) {
        showError(e, QStringLiteral("::ctlFileDetails_Initialise"));
    }
}

void ctlFileDetails::Terminate()
{
    // The rows go first so nothing still shown refers to the released database.
    lvFiles->clear();
    m_object.reset();
    m_item.reset();
    m_db.reset();
}

void ctlFileDetails::RefreshFileList()
{
    lvFiles->clear();
    try {
        // An absent or closed database, or no item, lands in the catch below. That path calls
        // FixTabs and leaves the list empty.
        if (!m_db || !m_db->IsOpen() || !m_object)
            throw KovaError(91, QStringLiteral("Object variable or With block variable not set"));
        const QList<CFileObject::Listing> files = CFileObject::ListForCode(*m_db, m_object->Key());
        // The tabs are marked only when the first listing carries a code id. An empty list, or one
        // whose first entry has none, unmarks them through FixTabs.
        if (!files.isEmpty() && !files.first().codeId.isEmpty()) {
            if (CheckTabs)
                CheckTabs();
        } else if (FixTabs) {
            FixTabs();
        }
        const QLocale locale = userLocale();
        QList<QTreeWidgetItem *> rows;
        rows.reserve(files.size());
        for (const CFileObject::Listing &f : files) {
            auto *row = new QTreeWidgetItem;
            row->setData(0, KeyRole, QStringLiteral("ID=") + f.id);
            row->setText(0, f.description);
            row->setToolTip(0, f.description);
            // An invalid date leaves the cell empty instead of printing a placeholder.
            row->setText(1, f.dateAdded.isValid() ? locale.toString(f.dateAdded, QLocale::ShortFormat)
                                                  : QString());
            row->setText(2, FormatSize(f.size));
            row->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
            rows << row;
        }
        // All rows are added in a single call rather than one at a time.
        lvFiles->addTopLevelItems(rows);
    } catch (const KovaError &) {
        if (FixTabs)
            FixTabs();
    }
    // A file added or dropped later may be wider than what the list held.
    AutoSizeColumns(true);
}

QString ctlFileDetails::FormatSize(qint64 bytes)
{
    // Zero gives an empty cell rather than "0"; any other value goes through userLocale, so 2048
    // shows as "2,048" with English digit groups.
    return bytes == 0 ? QString() : userLocale().toString(bytes);
}

QString ctlFileDetails::selectedId() const
{
    const QTreeWidgetItem *item = lvFiles->currentItem();
    // A current row that is not selected counts as none. KovaError 91 is thrown then, and each
    // caller's handler shows it as a message.
    if (!item || !item->isSelected())
        throw KovaError(91, QStringLiteral("Object variable or With block variable not set"),
                        QStringLiteral("KOVA"));
    return item->data(0, KeyRole).toString().mid(3);
}

void ctlFileDetails::AddFile()
{
    try {
        QString name;
        // The slot writes the chosen path back into `name`, which is why only a direct connection
        // works. An empty name means the dialog was cancelled or nobody answered, and nothing is
        // added.
        Q_EMIT RequestFileName(0, name, QStringLiteral("Select A File To Import"));
        if (name.isEmpty())
            return;
        // AddCodeFile shows its own errors, so the list is refreshed even when the add failed.
        AddCodeFile(name);
        RefreshFileList();
    } catch (const KovaError &e) {
        showError(e, QStringLiteral("::ctlFileDetails_AddFile"));
    }
}

void ctlFileDetails::AddCodeFile(const QString &path)
{
    try {
        if (!m_db || !m_object)
            throw KovaError(91, QStringLiteral("Object variable or With block variable not set"),
                            QStringLiteral("KOVA"));
        CFileObject file;
        // An empty id is passed to Initialise; the record is then tied to the current item's key
        // and given the path to store before Commit.
        file.Initialise(m_db, QString());
        file.setCodeID(m_object->Key());
        file.setStoredFile(path);
        file.Commit();
    } catch (const KovaError &e) {
        showError(e, QStringLiteral("::ctlFileDetails_AddCodeFile"));
    }
}

void ctlFileDetails::ExportFile()
{
    try {
        const QString id = selectedId();
        // The row's file name is offered as the proposed name; the dialog may return a different
        // path, or an empty one on cancel.
        QString name = lvFiles->currentItem()->text(0);
        Q_EMIT RequestFileName(1, name, QStringLiteral("Save File As : "));
        if (name.isEmpty())
            return;
        CFileObject file;
        file.Initialise(m_db, id);
        file.SaveToFile(name);
        m_ctx.prompter->message(QStringLiteral("File Exported to ") + name, QStringLiteral("Kovador!rary"),
                                Buttons::Ok, Icon::Information);
    } catch (const KovaError &e) {
        showError(e, QStringLiteral("::ctlFileDetails_ExportFile"));
    }
}

void ctlFileDetails::DeleteFile()
{
    try {
        const QString id = selectedId();
        // Nothing is deleted unless the answer is Yes.
        if (m_ctx.prompter->message(
                QStringLiteral("Do you really want to delete this file from the database ?"),
                QStringLiteral("Delete File from Database"), Buttons::YesNo, Icon::Question,
                2) != Answer::Yes)
            return;
        if (!m_db || !m_db->IsOpen())
            throw KovaError(91, QStringLiteral("Object variable or With block variable not set"),
                            QStringLiteral("ctlFileDetails"));
        // Into the database's trash, from where Data > Trash... brings it back.
        TrashFile(*m_db, id.toLongLong());
        // Only this row is removed; deleting a QTreeWidgetItem takes it out of its tree, so no
        // full refresh is needed.
        delete lvFiles->currentItem();
    } catch (const KovaError &e) {
        showError(e, QStringLiteral("::ctlFileDetails_DeleteFile"));
    }
}

void ctlFileDetails::lvFiles_KeyUp(int KeyCode)
{
    // Either Delete or Backspace asks to delete the selected file.
    if (KeyCode == Qt::Key_Delete || KeyCode == Qt::Key_Backspace)
        DeleteFile();
}

void ctlFileDetails::lvFiles_MouseUp(Qt::MouseButton Button, const QPoint &pos)
{
    // A left click only selects; any other button opens the menu.
    if (Button == Qt::LeftButton)
        return;
    const bool onItem = lvFiles->itemAt(pos) != nullptr;
    mnuAddFile->setEnabled(true);
    // Export and delete need a row under the pointer; add is always offered.
    mnuDeleteFile->setEnabled(onItem);
    mnuExportFile->setEnabled(onItem);
    mnuPopup->popup(lvFiles->viewport()->mapToGlobal(pos), mnuExportFile);
}

void ctlFileDetails::lvFiles_DblClick()
{
    QTreeWidgetItem *item = lvFiles->currentItem();
    // The same selection rule as selectedId, checked first so a double-click on nothing shows no
    // error.
    if (item && item->isSelected())
        ExportFile();
}

void ctlFileDetails::lvFiles_OLEDragDrop(const QMimeData *Data)
{
    try {
        // Only local files among the dropped URLs are added. AddCodeFile catches its own
        // KovaError, so one failing file does not stop the rest. The list is rebuilt once after
        // all of them.
        if (Data && Data->hasUrls()) {
            for (const QUrl &url : Data->urls())
                if (url.isLocalFile())
                    AddCodeFile(url.toLocalFile());
        }
        RefreshFileList();
    } catch (const KovaError &e) {
        showError(e, QStringLiteral("::lvFiles_OLEDragDrop"));
    }
}

bool ctlFileDetails::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lvFiles && event->type() == QEvent::KeyRelease) {
        lvFiles_KeyUp(static_cast<QKeyEvent *>(event)->key());
    } else if (watched == lvFiles->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonRelease: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            lvFiles_MouseUp(mouse->button(), mouse->position().toPoint());
            break;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *drag = static_cast<QDragMoveEvent *>(event);
            // Only drags carrying URLs are accepted, always as copies. Returning true stops the
            // event here.
            if (drag->mimeData()->hasUrls()) {
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
            } else {
                drag->ignore();
            }
            return true;
        }
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            // The drop is accepted as a copy after the files are added, whether or not each one
            // was stored.
            lvFiles_OLEDragDrop(drop->mimeData());
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            return true;
        }
        default:
            break;
        }
    }
    // Everything not handled above, including key presses and mouse presses, goes on to the base
    // class.
    return FileDetailsPane::eventFilter(watched, event);
}

void ctlFileDetails::resizeEvent(QResizeEvent *event)
{
    FileDetailsPane::resizeEvent(event);
    // 1440 twips make an inch, so at 96 dpi 60 twips become qRound(60 * 96 / 1440) = 4 px.
    const auto px = [this](int twips) { return qRound(twips * logicalDpiX() / 1440.0); };
    fraFile->setGeometry(rect());
    // The list starts below the frame's title line plus 60 twips, or lower if it already sits
    // lower.
    const int top = qMax(lvFiles->y(), fraFile->fontMetrics().height() + px(60));
    // The list keeps 50 twips of space on the left and 30 on the right (80 in all), and 55 twips
    // below it. qMax(0, …) stops negative sizes when the pane is very small.
    lvFiles->setGeometry(px(50), top, qMax(0, fraFile->width() - px(80)),
                         qMax(0, fraFile->height() - (top + px(55))));
    // The new width changes the room available, so the columns are shared out again.
    AutoSizeLastColumn();
}

int ctlFileDetails::ContentWidth(int column) const
{
    // Every row, not only those on screen: the pane is filled while its tab
    // is hidden, when the view would measure nothing. The margins are the
    // ones the list keeps either side of a cell's text.
    int width = lvFiles->header()->sectionSizeHint(column);
    const QFontMetrics fm(lvFiles->font());
    // The margin is counted on both sides of the text, plus 4. For example, a focus-frame margin
    // of 1 gives 2 * (1 + 1) + 4 = 8 px.
    const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, lvFiles) + 1) + 4;
    for (int i = 0; i < lvFiles->topLevelItemCount(); ++i)
        width = qMax(width, fm.horizontalAdvance(lvFiles->topLevelItem(i)->text(column)) + margin);
    return width;
}

void ctlFileDetails::AutoSizeColumns(bool bAutoSizeLast)
{
    // Painting is held off while every column is set, so the list redraws once.
    lvFiles->setUpdatesEnabled(false);
    for (int c = 0; c < lvFiles->columnCount(); ++c)
        lvFiles->setColumnWidth(c, ContentWidth(c));
    lvFiles->setUpdatesEnabled(true);
    if (bAutoSizeLast)
        AutoSizeLastColumn();
}

void ctlFileDetails::AutoSizeLastColumn()
{
    const int last = lvFiles->columnCount() - 1;
    if (last < 0)
        return;
    // What the list shows without scrolling sideways (from its own size: its
    // inner parts are laid out only once it is shown).
    const int room = lvFiles->width() - 2 * lvFiles->frameWidth() -
                     (lvFiles->verticalScrollBar()->isVisibleTo(lvFiles)
                          ? style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, lvFiles)
                          : 0);
    QList<int> widths;
    int sum = 0;
    for (int c = 0; c <= last; ++c) {
        widths << ContentWidth(c);
        sum += widths.last();
    }
    // Short of room, the file name gives way (down to its header; its tool tip
    // holds the whole name): the date and the size are always there whole.
    if (sum > room && last > 0) {
        const int floor = lvFiles->header()->sectionSizeHint(0);
        const int give = qMin(sum - room, qMax(0, widths[0] - floor));
        widths[0] -= give;
        sum -= give;
    }
    // The last column takes what is left.
    widths[last] += qMax(0, room - sum);
    lvFiles->setUpdatesEnabled(false);
    for (int c = 0; c <= last; ++c)
        lvFiles->setColumnWidth(c, widths[c]);
    lvFiles->setUpdatesEnabled(true);
}

void ctlFileDetails::showEvent(QShowEvent *event)
{
    // A pane filled while hidden measured a list with no real width; showing it re-fits the
    // columns.
    FileDetailsPane::showEvent(event);
    // Filled while its tab was hidden: fitted to the list it now has.
    AutoSizeLastColumn();
}

} // namespace kova::cheatdb
