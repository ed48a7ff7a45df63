/*
 * One window for any of the download sections. LoadSection looks up the section's SectionInfo,
 * sets the texts and reads the matching list file into m_entries and the list widget. Typing in
 * the search box moves the selection to a matching entry. A double click, or the button with an
 * entry selected, writes that entry's HTML page into the page folder and emits ShowInMiniBrowser.
 * m_section stays empty until a known section is loaded; until then searching and page generation
 * do nothing.
 */
#include "resources/ui/frmSections.h"

#include "common/AppContext.h"
#include "common/AppPaths.h"
#include "common/KovaError.h"
#include "common/Prompter.h"
#include "common/ui/CWaitCursor.h"
#include "common/ui/ListSearch.h"
#include "resources/ui/ResourcesUi.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace kova::resources
{

frmSections::frmSections(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("frmSections"));
    // These "Loading" texts stay until LoadSection replaces them with the section's caption,
    // heading and button text.
    setWindowTitle(QStringLiteral("Loading........."));

    m_heading = new QLabel(QStringLiteral("Loading......."), this);
    m_heading->setObjectName(QStringLiteral("lblHeading"));
    QFont f = m_heading->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    m_heading->setFont(f);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lstEntries"));
    m_list->addItem(QStringLiteral("Loading......"));

    m_search = new QComboBox(this);
    m_search->setObjectName(QStringLiteral("SearchBox"));
    m_search->setEditable(true);
    // NoInsert keeps typed search text out of the box's items, so the box only ever holds its one
    // design item.
    m_search->setInsertPolicy(QComboBox::NoInsert);
    m_search->addItem(QStringLiteral("Search...."));
    m_search->setEditText(QStringLiteral("Search....."));

    m_select = new QPushButton(QStringLiteral("Select a category...."), this);
    m_select->setObjectName(QStringLiteral("cmdSelect"));

    auto *grid = new QGridLayout(this);
    grid->addWidget(m_heading, 0, 0, 1, 2);
    grid->addWidget(m_list, 1, 0, 1, 2);
    grid->addWidget(m_search, 2, 0);
    grid->addWidget(m_select, 2, 1);
    grid->setColumnStretch(0, 1);
    setFixedSize(420, 460);

    // Connected after the design texts are set, so they search nothing.
    connect(m_search, &QComboBox::editTextChanged, this, &frmSections::searchChanged);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { HTMLGen(); });
    connect(m_select, &QPushButton::clicked, this, &frmSections::actionClicked);
    new ChildFocusWatcher(
        this, [this] { GotFocus(); }, [this] { LostFocus(); });
}

void frmSections::LoadSection(const QString &sSection)
{
    const std::optional<SectionInfo> info = sectionInfo(sSection);
    // An unknown identifier returns before m_section or any text changes.
    if (!info)
        return;
    m_section = info;
    m_heading->setText(info->heading);
    m_select->setText(info->button);
    setWindowTitle(info->caption);
    // The list file name is relative to the program folder.
    const QString path = AppPaths::join(AppPaths::programFolder(), info->listFile);
    switch (info->layout) {
    case ListLayout::FileFirst:
        FileOpen(path);
        break;
    case ListLayout::NameFirst:
        FileOpenUHS(path);
        break;
    case ListLayout::Patches:
        FileOpenPatches(path);
        break;
    }
}

bool frmSections::FileOpen(const QString &sPath)
{
    return readList(sPath, ListLayout::FileFirst, true);
}

bool frmSections::FileOpenUHS(const QString &sPath)
{
    return readList(sPath, ListLayout::NameFirst, true);
}

bool frmSections::FileOpenPatches(const QString &sPath)
{
    return readList(sPath, ListLayout::Patches, false);
}

bool frmSections::readList(const QString &sPath, ListLayout layout, bool closeOnFailure)
{
    // An empty path counts as success and leaves the list as it was.
    if (sPath.isEmpty())
        return true;
    SectionListResult result;
    {
        CWaitCursor wait;
        setUpdatesEnabled(false);
        m_entries.clear();
        result = readSectionList(sPath, layout);
        // The entries and the list are replaced with whatever the reader returned, even when
        // result.ok is false.
        m_entries = result.entries;
        fillList();
        setUpdatesEnabled(true);
    }
    if (result.ok)
        return true;
    // The pointer is back to normal while the user reads the message.
    m_ctx.prompter->message(QStringLiteral("The file ") + sPath + QStringLiteral(" is missing or corupt."),
                            appTitle(), Buttons::Ok, Icon::None);
    // Only the patches reader passes false, so a bad patches file leaves the window open while a
    // bad cracks, trainers or hints file closes it.
    if (closeOnFailure)
        closeOwnWindow(this);
    return false;
}

void frmSections::fillList()
{
    m_list->clear();
    for (const SectionEntry &e : m_entries)
        m_list->addItem(e.name);
}

int frmSections::selectedIndex() const
{
    const int row = m_list->currentRow();
    // A row counts only when it is current, inside m_entries and actually selected. After a failed
    // search the row is cleared, so no stale entry is used.
    if (row < 0 || row >= m_entries.size() || !m_list->item(row)->isSelected())
        return -1;
    return row;
}

void frmSections::searchChanged(const QString &text)
{
    // Without a loaded section the list holds only its placeholder, so there is nothing to search.
    if (!m_section)
        return;
    const int found = kova::FindListItem(m_list, text, -1, false);
    // A match becomes the current row and is scrolled into view. No match clears both the current
    // row and the selection, so the button then does nothing.
    if (found >= 0) {
        m_list->setCurrentRow(found);
        m_list->scrollToItem(m_list->item(found));
    } else {
        m_list->setCurrentRow(-1);
        m_list->clearSelection();
    }
}

void frmSections::actionClicked()
{
    // Any selected entry, the first one included; nothing when none is.
    if (selectedIndex() >= 0)
        HTMLGen();
}

QString frmSections::pageFolder()
{
    // The folder is derived from the program folder on each call; nothing is cached.
    return AppPaths::join(AppPaths::programFolder(), QStringLiteral("mini"));
}

QString frmSections::pagePath() const
{
    if (!m_section)
        return QString();
    return AppPaths::join(pageFolder(), m_section->pageFile);
}

void frmSections::HTMLGen()
{
    const int index = selectedIndex();
    if (!m_section || index < 0)
        return;
    const QString page =
        buildSectionPage(*m_section, m_entries.at(index), DownloadSites::fromSettings(m_ctx.settings));
    const QString path = pagePath();
    // If the page cannot be written, no signal is sent, so the browser never shows a stale or
    // missing page.
    if (!writeSectionPage(path, page)) {
        m_ctx.prompter->message(QStringLiteral("The page ") + path + QStringLiteral(" could not be written."),
                                appTitle(), Buttons::Ok, Icon::Critical);
        return;
    }
    Q_EMIT ShowInMiniBrowser(path);
}

void frmSections::GotFocus()
{
    m_ctx.DatabaseIsActiveDocument = false;
    m_ctx.CheatFilesIsActiveDocument = false;
    Q_EMIT FixMenu(QStringLiteral("Other"));
}

void frmSections::LostFocus()
{
    m_ctx.DatabaseIsActiveDocument = false;
    m_ctx.CheatFilesIsActiveDocument = false;
    // Unlike the company and review windows, losing focus here also asks for the "Other" menu
    // mode.
    Q_EMIT FixMenu(QStringLiteral("Other"));
}

} // namespace kova::resources
