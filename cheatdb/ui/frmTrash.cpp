/*
 * A window that lists the trash of one cheat database and restores, deletes for good or empties
 * its entries. setDatabase binds the database and the title. RefreshList rebuilds the rows from
 * ListTrash, keeps the selected trash id and the scroll position, and totals the counts for the
 * summary line. Each button handler captures the selected entry and the database before any
 * question is asked, calls the trash function, then refreshes the list. After a restore the
 * Restored callback passes the database and the restored item id to the owner.
 */
#include "cheatdb/ui/frmTrash.h"
#include "cheatdb/Database.h"
#include "cheatdb/Trash.h"
#include "common/AppContext.h"
#include "common/KovaError.h"
#include "common/Prompter.h"
#include "common/ui/CWaitCursor.h"
#include "common/ui/StandardKeys.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kova::cheatdb
{

namespace
{
// The base of the window title and the caption of every message box.
const QString Caption = QStringLiteral("Trash");

QString plural(qint64 n, const char *one, const char *many)
{
    // For example, plural(1, "day", "days") gives "1 day" and plural(3, "day", "days") gives "3
    // days".
    return QString::number(n) + QLatin1Char(' ') + QLatin1String(n == 1 ? one : many);
}
} // namespace

// Qt::Window makes this a separate top-level window even though it has a parent.
frmTrash::frmTrash(AppContext &context, QWidget *parent) : QWidget(parent, Qt::Window), m_ctx(context)
{
    setObjectName(QStringLiteral("frmTrash"));
    setWindowTitle(Caption);
    addEscapeToClose(this);
    lvTrash = new QTreeWidget(this);
    lvTrash->setObjectName(QStringLiteral("lvTrash"));
    lvTrash->setRootIsDecorated(false);
    lvTrash->setSelectionMode(QAbstractItemView::SingleSelection);
    lvTrash->setHeaderLabels({QStringLiteral("Deleted"), QStringLiteral("What"), QStringLiteral("Items"),
                              QStringLiteral("Files")});
    lvTrash->header()->setStretchLastSection(false);
    // Only the "What" column stretches. RefreshList sizes the other three to their contents.
    lvTrash->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    lblSummary = new QLabel(this);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    cmdRestore = new QPushButton(QStringLiteral("&Restore"), this);
    cmdRestore->setObjectName(QStringLiteral("cmdRestore"));
    cmdDeleteForGood = new QPushButton(QStringLiteral("&Delete for Good"), this);
    cmdDeleteForGood->setObjectName(QStringLiteral("cmdDeleteForGood"));
    cmdEmpty = new QPushButton(QStringLiteral("&Empty Trash"), this);
    cmdEmpty->setObjectName(QStringLiteral("cmdEmpty"));
    txtOlderThan = new QSpinBox(this);
    txtOlderThan->setObjectName(QStringLiteral("txtOlderThan"));
    // The value 0 shows as "all entries" and makes Empty Trash delete every entry. Other values
    // are a day count for EmptyTrashBefore.
    txtOlderThan->setRange(0, 36500);
    txtOlderThan->setPrefix(QStringLiteral("older than "));
    txtOlderThan->setSuffix(QStringLiteral(" days"));
    txtOlderThan->setSpecialValueText(QStringLiteral("all entries"));
    txtOlderThan->setToolTip(QStringLiteral("Empty Trash deletes these entries for good"));
    cmdClose = new QPushButton(QStringLiteral("Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdRestore);
    buttons->addWidget(cmdDeleteForGood);
    buttons->addStretch(1);
    buttons->addWidget(cmdEmpty);
    buttons->addWidget(txtOlderThan);
    buttons->addWidget(cmdClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lvTrash, 1);
    layout->addWidget(lblSummary);
    layout->addLayout(buttons);
    resize(640, 360);

    connect(cmdRestore, &QPushButton::clicked, this, &frmTrash::Restore_Click);
    connect(cmdDeleteForGood, &QPushButton::clicked, this, &frmTrash::DeleteForGood_Click);
    connect(cmdEmpty, &QPushButton::clicked, this, &frmTrash::Empty_Click);
    connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);
    connect(lvTrash, &QTreeWidget::itemSelectionChanged, this, &frmTrash::updateButtons);
    // A double-click does the same as the Restore button.
    connect(lvTrash, &QTreeWidget::itemDoubleClicked, this, [this] { Restore_Click(); });
}

void frmTrash::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The list is rebuilt every time the window is shown, so it is never stale after being hidden.
    RefreshList();
}

void frmTrash::setDatabase(std::shared_ptr<Database> db, const QString &name)
{
    // The shared pointers are compared. Clearing the rows for another database makes selectedEntry
    // return 0, so no id from the old database is selected again. A hidden window waits for
    // showEvent to refresh.
    const bool other = db != m_db;
    m_db = std::move(db);
    m_name = name;
    setWindowTitle(m_name.isEmpty() ? Caption : Caption + QStringLiteral(" - ") + m_name);
    if (other)
        lvTrash->clear(); // no selection is carried over to another database
    if (isVisible())
        RefreshList();
}

void frmTrash::RefreshList()
{
    // The selection and the scroll position are read before clear() discards them.
    const qint64 selected = selectedEntry();
    const int scrolled = lvTrash->verticalScrollBar()->value();
    lvTrash->clear();
    const std::shared_ptr<Database> db = m_db;
    if (!db || !db->IsOpen()) {
        lblSummary->setText(QStringLiteral("No cheat database is open."));
        updateButtons();
        return;
    }
    try {
        const QList<TrashEntry> entries = ListTrash(*db);
        qint64 items = 0, files = 0, bytes = 0;
        const QLocale locale;
        for (const TrashEntry &e : entries) {
            auto *row = new QTreeWidgetItem(lvTrash);
            // The trash id is kept in column 0 as user data. selectedEntry and the reselect loop
            // read it from there.
            row->setData(0, Qt::UserRole, e.trashId);
            row->setText(0, locale.toString(e.deletedAt.toLocalTime(), QLocale::ShortFormat));
            // A file entry is named by its description and the id of its top item. Other entries
            // show the description alone.
            row->setText(1, e.isFile() ? QStringLiteral("File \"") + e.description +
                                             QStringLiteral("\" of item ") + QString::number(e.topId)
                                       : e.description);
            row->setText(2, QString::number(e.items));
            row->setText(3, QString::number(e.files));
            row->setTextAlignment(2, Qt::AlignRight);
            row->setTextAlignment(3, Qt::AlignRight);
            items += e.items;
            files += e.files;
            bytes += e.bytes;
        }
        for (int c : {0, 2, 3})
            lvTrash->resizeColumnToContents(c);
        // The first row is the default current row. A previously selected id still in the list
        // takes precedence, and 0 (nothing selected) skips the search.
        QTreeWidgetItem *current = lvTrash->topLevelItemCount() > 0 ? lvTrash->topLevelItem(0) : nullptr;
        for (int i = 0; selected && i < lvTrash->topLevelItemCount(); ++i)
            if (lvTrash->topLevelItem(i)->data(0, Qt::UserRole).toLongLong() == selected)
                current = lvTrash->topLevelItem(i);
        if (current)
            lvTrash->setCurrentItem(current);
        // The old scroll position is restored after the rows have been rebuilt.
        lvTrash->verticalScrollBar()->setValue(scrolled);
        // For example, two entries holding 3 and 1 items with no files read "2 entries: 4 items, 0
        // attached files" plus the formatted byte total.
        lblSummary->setText(
            entries.isEmpty() ? QStringLiteral("The trash is empty.")
                              : plural(entries.size(), "entry", "entries") + QStringLiteral(": ") +
                                    plural(items, "item", "items") + QStringLiteral(", ") +
                                    plural(files, "attached file", "attached files") + QStringLiteral(" (") +
                                    locale.formattedDataSize(bytes) + QStringLiteral(")"));
    } catch (const KovaError &e) {
        // If the trash cannot be read, the summary line shows the reason and the buttons are
        // updated as usual.
        lblSummary->setText(QStringLiteral("The trash cannot be read: ") + e.description());
    }
    updateButtons();
}

qint64 frmTrash::selectedEntry() const
{
    QTreeWidgetItem *row = lvTrash->currentItem();
    // A current row that is not selected counts as no selection, and 0 stands for none.
    return row && row->isSelected() ? row->data(0, Qt::UserRole).toLongLong() : 0;
}

void frmTrash::updateButtons()
{
    const bool any = lvTrash->topLevelItemCount() > 0;
    // Restore and Delete for Good need a selected entry, while Empty Trash needs at least one row.
    cmdRestore->setEnabled(selectedEntry() != 0);
    cmdDeleteForGood->setEnabled(selectedEntry() != 0);
    cmdEmpty->setEnabled(any);
}

void frmTrash::Restore_Click()
{
    const qint64 entry = selectedEntry();
    const std::shared_ptr<Database> db = m_db;
    if (!entry || !db || !db->IsOpen())
        return;
    RestoreResult result;
    try {
        CWaitCursor wait;
        // On failure the list is refreshed, and the owner is not told.
        result = RestoreTrash(*db, entry);
    } catch (const KovaError &e) {
        m_ctx.prompter->message(QStringLiteral("The entry could not be restored: ") + e.description(),
                                Caption, Buttons::Ok, Icon::Exclamation);
        RefreshList();
        return;
    }
    RefreshList();
    // The owner gets the database that was restored into and the top item id. The frmDatabase
    // callback uses them to refresh its tree focused on that item.
    if (Restored)
        Restored(db, result.topId);
    if (!result.notice().isEmpty())
        m_ctx.prompter->message(QStringLiteral("Restored. ") + result.notice(), Caption, Buttons::Ok,
                                Icon::Information);
}

void frmTrash::DeleteForGood_Click()
{
    // The entry and the database as listed when the button was clicked: the
    // list may be refreshed while the question is open.
    const qint64 entry = selectedEntry();
    const std::shared_ptr<Database> db = m_db;
    if (!entry || !db || !db->IsOpen())
        return;
    // currentItem is not null here, because selectedEntry returned a nonzero id from it.
    const QString what = lvTrash->currentItem()->text(1);
    const QString from = m_name.isEmpty() ? QString() : QStringLiteral(" from the trash of ") + m_name;
    if (m_ctx.prompter->message(QStringLiteral("Delete \"") + what + QLatin1Char('"') + from +
                                    QStringLiteral(" for good? It cannot be restored afterwards."),
                                Caption, Buttons::YesNo, Icon::Exclamation, 2) != Answer::Yes)
        return;
    try {
        DeleteTrashEntry(*db, entry);
    } catch (const KovaError &e) {
        m_ctx.prompter->message(QStringLiteral("The entry could not be deleted: ") + e.description(), Caption,
                                Buttons::Ok, Icon::Exclamation);
    }
    // The list is refreshed whether or not the delete succeeded.
    RefreshList();
}

void frmTrash::Empty_Click()
{
    const std::shared_ptr<Database> db = m_db;
    if (!db || !db->IsOpen())
        return;
    // With 0, every entry is deleted. Otherwise the cutoff is the current UTC time minus that many
    // days, so 30 deletes the entries deleted before 30 days ago.
    const int days = txtOlderThan->value();
    const QString of = m_name.isEmpty() ? QString() : QStringLiteral(" of ") + m_name;
    const QString which = days == 0 ? QStringLiteral("every entry of the trash") + of
                                    : QStringLiteral("the entries of the trash") + of +
                                          QStringLiteral(" deleted more than ") +
                                          plural(days, "day", "days") + QStringLiteral(" ago");
    if (m_ctx.prompter->message(
            QStringLiteral("Delete ") + which +
                QStringLiteral(" for good? They cannot be restored afterwards. Compact the "
                               "database to give the space back."),
            Caption, Buttons::YesNo, Icon::Exclamation, 2) != Answer::Yes)
        return;
    try {
        CWaitCursor wait;
        if (days == 0)
            EmptyTrash(*db);
        else
            EmptyTrashBefore(*db, QDateTime::currentDateTimeUtc().addDays(-days));
    } catch (const KovaError &e) {
        m_ctx.prompter->message(QStringLiteral("The trash could not be emptied: ") + e.description(), Caption,
                                Buttons::Ok, Icon::Exclamation);
    }
    // The list is refreshed after success or failure, so it shows what remains in the trash.
    RefreshList();
}

} // namespace kova::cheatdb
