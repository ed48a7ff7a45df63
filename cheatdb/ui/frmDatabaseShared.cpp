// The database window among other hands on its file: the windows it opened
// follow the database it shows, and what other programs change is shown.
#include "cheatdb/CCodeItem.h"
#include "cheatdb/CodeTreeLayout.h"
#include "cheatdb/Database.h"
#include "cheatdb/Trash.h"
#include "cheatdb/ui/CodeTreeWidget.h"
#include "cheatdb/ui/frmDatabase.h"
#include "common/AppContext.h"
#include "common/AppPaths.h"
#include "common/Prompter.h"
#include "details/ui/RichTextBox.h"
#include "details/ui/ctlCodeDetails.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTimer>
#include <utility>

namespace kova::cheatdb
{

namespace
{
QString sameFile(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
}

// The tab the text was typed on, as the user calls it.
QString fieldWords(const QString &field)
{
    if (field == QLatin1String("Notes"))
        return QStringLiteral("strategy");
    if (field == QLatin1String("Example"))
        return QStringLiteral("tips");
    return QStringLiteral("cheats");
}
} // namespace

void frmDatabase::databaseSwitched()
{
    if (m_db)
        m_watch.reset(*m_db);
    Q_EMIT databaseShown();
}

QString frmDatabase::databaseName()
{
    if (DatabasePath.isEmpty())
        return QString();
    const QString shown = sameFile(DatabasePath);
    const auto pathOf = [this](const QString &system) {
        const QString file = m_ini.ReadCurrentValue(QStringLiteral("CheatDatabases"), system);
        const QString path = AppPaths::insideFolder(m_ctx.options.CheatDatabases, file);
        return path.isEmpty() || file.trimmed().isEmpty() ? QString() : sameFile(path);
    };
    // The system chosen first: two entries of the catalogue may share a file.
    const QString current = List->currentText();
    if (!current.isEmpty() && pathOf(current) == shown)
        return current;
    for (int i = 0; i < List->count(); ++i)
        if (pathOf(List->itemText(i)) == shown)
            return List->itemText(i);
    return QFileInfo(DatabasePath).fileName();
}

bool frmDatabase::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        QTimer::singleShot(0, this, &frmDatabase::CheckOutsideChanges);
    return QWidget::event(event);
}

void frmDatabase::CheckOutsideChanges()
{
    if (!m_db || !m_db->IsOpen() || m_checkingOutside)
        return;
    // Not under a command, a question, a menu, a drag or a label being
    // typed: the next look comes soon enough.
    if (m_busy > 0 || m_treeQuiet || QApplication::mouseButtons() != Qt::NoButton ||
        tvCodeItems->IsEditingLabel() || QApplication::activeModalWidget() ||
        QApplication::activePopupWidget())
        return;
    m_checkingOutside = true;
    const auto done = qScopeGuard([this] { m_checkingOutside = false; });
    const ChangeWatch::Seen seen = m_watch.look(*m_db);
    const bool own = m_watch.ownChanges(*m_db);
    if (seen == ChangeWatch::Seen::Changed)
        showOutsideChanges();
    else if (own)
        Q_EMIT contentChanged(); // a change of this window that told no one (a file to the trash)
}

namespace
{
// Whether the tree shows exactly these nodes, texts and parents.
bool treeShows(const CodeTreeWidget &tree, const CodeTreeLayout &layout)
{
    if (!layout.opened || layout.failed || tree.NodeCount() != layout.nodes.size() + 1 || !tree.Root())
        return false;
    for (const CodeTreeNode &n : layout.nodes) {
        const QTreeWidgetItem *item = tree.Node(n.key());
        const QString parent = n.parent < 0 ? QStringLiteral("ROOT") : layout.nodes.at(n.parent).key();
        if (!item || item->text(0) != n.text || !item->parent() ||
            CodeTreeWidget::Key(item->parent()) != parent)
            return false;
    }
    return true;
}

// Whether the item the editor shows reads otherwise in the database now.
bool readsOtherwise(const std::shared_ptr<Database> &db, const std::shared_ptr<CCodeItem> &shown)
{
    if (!shown || shown->Key().isEmpty())
        return false;
    CCodeItem now;
    now.Initialise(db, shown->Key());
    return now.Description() != shown->Description() || now.code() != shown->code() ||
           now.Notes() != shown->Notes() || now.Example() != shown->Example();
}
} // namespace

void frmDatabase::showOutsideChanges()
{
    // The text being typed goes to its item first, or is kept when another
    // program deleted the item.
    StoreLastEdit();
    if (!m_db || !m_db->IsOpen())
        return;
    // Another connection's writes may leave the tree as it was (the search
    // index, a text of another item): then nothing is filled again.
    if (!treeShows(*tvCodeItems, BuildCodeTree(*m_db))) {
        QTreeWidgetItem *current = tvCodeItems->currentItem();
        const QString selectedKey = current ? CodeTreeWidget::Key(current) : QString();
        QStringList fallback; // where the selection goes when its item is gone: its parents, nearest first
        for (QTreeWidgetItem *up = current ? current->parent() : nullptr; up; up = up->parent())
            fallback << CodeTreeWidget::Key(up);
        const QStringList expanded = expandedKeys();
        const int vertical = tvCodeItems->verticalScrollBar()->value();
        const int horizontal = tvCodeItems->horizontalScrollBar()->value();
        // The tree is where the keys go in its window, active or not.
        const bool treeFocus = tvCodeItems->window()->focusWidget() == tvCodeItems;

        FillTree();
        m_treeQuiet = true;
        for (const QString &key : expanded) {
            if (QTreeWidgetItem *node = tvCodeItems->Node(key)) {
                node->setExpanded(true);
                if (key != QLatin1String("ROOT"))
                    tvCodeItems->SetExpandedIcon(node, QStringLiteral("OPENFOLDER"));
            }
        }
        QTreeWidgetItem *node = selectedKey.isEmpty() ? nullptr : tvCodeItems->Node(selectedKey);
        const bool gone = !selectedKey.isEmpty() && !node;
        for (const QString &key : std::as_const(fallback))
            if (!node)
                node = tvCodeItems->Node(key);
        if (!node)
            node = tvCodeItems->Root();
        if (node)
            tvCodeItems->setCurrentItem(node);
        m_treeQuiet = false;
        tvCodeItems->verticalScrollBar()->setValue(vertical);
        tvCodeItems->horizontalScrollBar()->setValue(horizontal);
        if (gone && node) {
            // The editor and the caption show where the selection went.
            SelectCodeItem(CodeTreeWidget::Key(node));
            setCaption(node->text(0));
        }
        if (treeFocus)
            tvCodeItems->setFocus();
    }
    // The item shown, changed by the other program: shown as it is now,
    // unless the user is in the middle of typing into it (that text is theirs
    // until it is stored). In the box with nothing typed yet, the caret stays.
    details::RichTextBox *box = ctlCodeItemDetails->txtcode;
    QTreeWidgetItem *current = tvCodeItems->currentItem();
    try {
        if (current && !ctlCodeItemDetails->HasUnsavedEdit() &&
            readsOtherwise(m_db, ctlCodeItemDetails->currentRecord())) {
            const bool inBox = box->window()->focusWidget() == box;
            const int caret = box->SelStart();
            SelectCodeItem(CodeTreeWidget::Key(current));
            if (inBox && box->isEnabled()) {
                box->setSelStart(qBound(0, caret, int(box->Text().size())));
                box->setFocus();
            }
        }
    } catch (const KovaError &e) {
        showStandardError(*m_ctx.prompter, e, kovaContext(QStringLiteral("showOutsideChanges")));
    }
    Q_EMIT contentChanged();
}

bool frmDatabase::keepTextOfDeletedItem(qint64 itemId, const QString &description, const QString &field,
                                        const QString &text)
{
    const std::shared_ptr<CCodeItem> record = ctlCodeItemDetails->currentRecord();
    const std::shared_ptr<Database> db = record && record->database() ? record->database() : m_db;
    if (!db || !db->IsOpen())
        return false;
    const QString what = QLatin1Char('"') + description +
                         QStringLiteral("\" was deleted by another program while "
                                        "you typed its ") +
                         fieldWords(field);
    try {
        if (StoreIntoTrashedItem(*db, itemId, field, text) != 0) {
            m_keptNotice =
                what + QStringLiteral("; your text is kept with it in the trash (Data > Trash...).");
        } else {
            // Deleted for good: the text becomes an item of its own.
            CCodeItem kept;
            kept.Initialise(db, QString());
            kept.setDescription(description.left(38) + QStringLiteral(" (kept text)"));
            kept.setParentKey(QStringLiteral("0"));
            if (field == QLatin1String("Notes"))
                kept.setNotes(text);
            else if (field == QLatin1String("Example"))
                kept.setExample(text);
            else
                kept.setCode(text);
            kept.Commit();
            m_keptItemId = kept.Key().toLongLong();
            m_keptNotice = what + QStringLiteral("; your text is kept in the new item \"") +
                           kept.Description() + QStringLiteral("\" at the top of the tree.");
        }
    } catch (const KovaError &e) {
        showStandardError(*m_ctx.prompter, e, kovaContext(QStringLiteral("StoreLastEdit")));
        return false;
    }
    // Told once the command that stored it is over and the tree shows it.
    QTimer::singleShot(0, this, &frmDatabase::showKeptText);
    return true;
}

void frmDatabase::showKeptText()
{
    if (m_keptNotice.isEmpty())
        return;
    const QString notice = m_keptNotice;
    const qint64 keptItem = m_keptItemId;
    m_keptNotice.clear();
    m_keptItemId = 0;
    if (keptItem && m_db && m_db->IsOpen() &&
        !tvCodeItems->Node(QLatin1Char('C') + QString::number(keptItem)))
        showOutsideChanges();
    m_ctx.prompter->message(notice, QStringLiteral("KOVA"), Buttons::Ok, Icon::Information);
}

} // namespace kova::cheatdb
