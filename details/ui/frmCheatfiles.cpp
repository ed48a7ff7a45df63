/*
 * Browses loose cheat files. The system combo is filled from the catalogue's CheatFilesPaths
 * section, and the kind combo picks which folder of that system is read. ChooseCheats then lists
 * the folder's .kvx files into List1 without their extensions. Clicking an entry, or a find match,
 * reads the file into Text1 and detects its links, and the box's pointer, key and click signals
 * keep the current link up to date and open it. The kind and system indexes are saved after every
 * listing and restored by ActivateCheats when LastSystem is set. Layout is computed in twips and
 * converted with the horizontal logical DPI.
 */
#include "details/ui/frmCheatfiles.h"

#include "common/AppContext.h"
#include "common/AppPaths.h"
#include "common/Prompter.h"
#include "common/SettingsStore.h"
#include "common/Shell.h"
#include "common/ui/CWaitCursor.h"
#include "common/ui/ListSearch.h"
#include "common/ui/StandardKeys.h"
#include "details/CheatFilesFolders.h"
#include "details/CheatText.h"
#include "details/HtmlExport.h"
#include "details/ui/DocumentFolders.h"
#include "details/ui/HyperLinkFinder.h"
#include "details/ui/RichTextBox.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>

namespace kova::details
{

namespace
{
const QString Caption = QStringLiteral("Cheat Files");
const QString Settings = QStringLiteral("Settings");
const QString Green = QStringLiteral("background: black; color: #00ff00;");
constexpr int ColumnWidth = 3000; // twips: the left column keeps this width
} // namespace

frmCheatfiles::frmCheatfiles(AppContext &context, QWidget *parent)
    : QWidget(parent), m_ctx(context), m_ini(*context.prompter), m_document(context)
{
    setObjectName(QStringLiteral("frmCheatfiles"));
    setWindowTitle(Caption);
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);

    QFont arial(QStringLiteral("Arial"));
    arial.setPointSizeF(8.25);

    List = new QComboBox(this);
    List->setObjectName(QStringLiteral("List"));
    List->setFont(arial);
    List->setStyleSheet(QStringLiteral("QComboBox { ") + Green + QStringLiteral(" }"));

    CheatType = new QComboBox(this);
    CheatType->setObjectName(QStringLiteral("CheatType"));
    CheatType->setStyleSheet(QStringLiteral("QComboBox { ") + Green + QStringLiteral(" }"));
    CheatType->addItems(CheatFilesFolders::Kinds());
    CheatType->setCurrentIndex(-1); // no kind chosen until the user picks one

    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setAccessibleName(QStringLiteral("Cheat files"));
    List1->setStyleSheet(QStringLiteral("QListWidget { background: #808080; color: white; }"));

    cboFind = new QComboBox(this);
    cboFind->setObjectName(QStringLiteral("cboFind"));
    cboFind->setEditable(true);
    cboFind->setInsertPolicy(QComboBox::NoInsert);
    cboFind->setStyleSheet(QStringLiteral("QComboBox { ") + Green + QStringLiteral(" }"));
    // This is set before the editTextChanged connection below, so the placeholder text does not
    // start a search.
    cboFind->setEditText(QStringLiteral("Find..."));
    addFindKey(this, cboFind);

    Text1 = new RichTextBox(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setAccessibleName(QStringLiteral("Cheat text"));
    Text1->setBackColor(Qt::black);
    QPalette textPalette = Text1->palette();
    textPalette.setColor(QPalette::Text, QColor(0, 255, 0));
    Text1->setPalette(textPalette);
    // The right button pops up the main Edit menu (below), not the box's own.
    Text1->setContextMenuPolicy(Qt::PreventContextMenu);

    // activated fires only on a user choice, not on setCurrentIndex, so the selections made in
    // OpenINI and ActivateCheats list nothing by themselves; ActivateCheats calls ChooseCheats
    // itself.
    connect(List, &QComboBox::activated, this, [this](int) { List_Click(); });
    connect(CheatType, &QComboBox::activated, this, [this](int) { CheatType_Click(); });
    connect(List1, &QListWidget::itemClicked, this, [this](QListWidgetItem *) { List1_Click(); });
    connect(cboFind, &QComboBox::editTextChanged, this, [this](const QString &) { cboFind_Change(); });

    connect(Text1, &RichTextBox::KeyUp, this,
            [this](int key, int) { HyperLinkFinder::MarkTypedLink(*Text1, key); });
    // Records the link under the pointer in the shared context; the Click handler below opens
    // whichever link was recorded last.
    connect(Text1, &RichTextBox::MouseMove, this, [this](int, int, int x, int y) {
        m_ctx.CurrentLink = HyperLinkFinder::GetLinkAtPoint(*Text1, x, y);
    });
    connect(Text1, &RichTextBox::Click, this, [this] { HyperLinkFinder::OpenCurrentLink(m_ctx); });
    connect(Text1, &RichTextBox::MouseUp, this, [this](int button, int, int, int) {
        // Button 2 is the right button; editMenu gives the main window's menu when one was set,
        // else the form's own.
        if (button == 2)
            editMenu()->popup(QCursor::pos());
    });

    // The size is 9600 by 6000 twips; at 96 dpi that is 9600 * 96 / 1440 = 640 by 400 pixels.
    resize(twips(9600), twips(6000));
}

frmCheatfiles::~frmCheatfiles() = default;

int frmCheatfiles::twips(int value) const
{
    // Converts twips to pixels at 1440 twips per inch; the horizontal DPI serves vertical sizes as
    // well.
    return qRound(value * logicalDpiX() / 1440.0);
}

int frmCheatfiles::toTwips(int pixels) const
{
    // The inverse of twips: 640 pixels at 96 dpi give 640 * 1440 / 96 = 9600 twips, and a round
    // trip may drift by rounding.
    return qRound(pixels * 1440.0 / logicalDpiX());
}

void frmCheatfiles::setCaption(const QString &text)
{
    setWindowTitle(Caption + QStringLiteral(" - ") + text);
}

QMenu *frmCheatfiles::editMenu()
{
    if (m_editMenu)
        return m_editMenu;
    // Built once, on first need, and parented to the form; its two commands do not change the
    // text.
    if (!m_ownMenu) {
        m_ownMenu = new QMenu(this);
        m_ownMenu->setObjectName(QStringLiteral("mnuEdit"));
        m_ownMenu->addAction(tr("&Copy"), this, &frmCheatfiles::EditCopy_Click);
        m_ownMenu->addAction(tr("Select &All"), this, &frmCheatfiles::EditSelectAll_Click);
    }
    return m_ownMenu;
}

// ------------------------------------------------------------------ load

bool frmCheatfiles::Load()
{
    // When the folders cannot be set up, the window closes itself, and closeEvent still resets the
    // open flags and emits windowClosed.
    if (!LoadDocumentFolders(m_ctx, PageTemplateOnLoad::FillDefault)) {
        close();
        return false;
    }
    // The two windows are not kept open together: the database window closes first, when the main
    // window has supplied a way to close it.
    if (m_ctx.DatabaseWindowOpen && CloseDatabaseWindow)
        CloseDatabaseWindow();
    m_ctx.CheatFilesWindowOpen = true;
    m_ctx.CheatFilesIsActiveDocument = true;
    m_ctx.DatabaseIsActiveDocument = false;
    if (FixMenu)
        FixMenu(QStringLiteral("CheatFiles"));
    ActivateCheats();
    return true;
}

void frmCheatfiles::ActivateCheats()
{
    // The stored indexes are read before anything can rewrite them.
    const int kind = m_ctx.settings->intValue(Settings, QStringLiteral("CheatType"), 0);
    const int system = m_ctx.settings->intValue(Settings, QStringLiteral("DatabaseSystem"), 0);
    OpenINI(AppPaths::catalogueFile());
    // When options.LastSystem is off, the lists stay at OpenINI's first system with no kind
    // chosen, and nothing is listed.
    if (!m_ctx.options.LastSystem)
        return;
    // Stored indexes out of range, such as the -1 saved when no kind was chosen, are ignored and
    // leave the current selection.
    if (kind >= 0 && kind < CheatType->count())
        CheatType->setCurrentIndex(kind);
    if (system >= 0 && system < List->count())
        List->setCurrentIndex(system);
    ChooseCheats();
}

void frmCheatfiles::OpenINI(const QString &sFile)
{
    List->clear();
    CWaitCursor wait;
    // Lets pending paints run so the wait cursor shows before filling, without handling user input
    // meanwhile.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    setUpdatesEnabled(false);
    m_ini.CurrentIniFile = sFile;
    const int count = m_ini.NumKeys(sFile, QStringLiteral("CheatFilesPaths"));
    for (int i = 0; i < count; ++i)
        List->addItem(m_ini.GetKey2(sFile, 1, i));
    if (List->count() > 0)
        List->setCurrentIndex(0);
    setUpdatesEnabled(true);
}

// ------------------------------------------------------------------ folders

void frmCheatfiles::CheatFiles()
{
    const QString value =
        m_ini.ReadValue(m_ini.CurrentIniFile, QStringLiteral("CheatFilesPaths"), List->currentText());
    QString why;
    // why is filled when the catalogue value is refused; the user is told, and CheatsPath still
    // takes what CheatCodesFolder returned.
    CheatsPath = CheatFilesFolders::CheatCodesFolder(m_ctx.options.CheatFiles, value, &why);
    if (!why.isEmpty())
        m_ctx.prompter->message(QStringLiteral("The catalogue entry of ") + List->currentText() +
                                    QStringLiteral(" in CheatDB.ini is refused: ") + why,
                                QStringLiteral("KOVA"), Buttons::Ok, Icon::Exclamation);
}

void frmCheatfiles::GameGenie()
{
    // Unlike CheatFiles, this folder comes from the system name alone, not from the catalogue.
    CheatsPath = CheatFilesFolders::GameGenieFolder(m_ctx.options.CheatFiles, List->currentText());
}

void frmCheatfiles::Strategy()
{
    CheatsPath = CheatFilesFolders::StrategyFolder(m_ctx.options.CheatFiles, List->currentText());
}

void frmCheatfiles::ListFiles(QString &folder, const QString &pattern, QListWidget *list)
{
    list->clear();
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    // The callback runs during the walk and repaints at most once every 50 ms, excluding user
    // input, so a long listing keeps the window drawn.
    const QStringList names = CheatFilesFolders::ListFiles(folder, pattern, [&sinceEvents] {
        if (sinceEvents.elapsed() >= 50) {
            sinceEvents.restart();
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    });
    list->addItems(names);
}

void frmCheatfiles::RemoveExtentions(QListWidget *ListBx)
{
    QStringList entries;
    for (int i = 0; i < ListBx->count(); ++i)
        entries << ListBx->item(i)->text();
    // The extensions are stripped in a copy and written back by position, so the call must keep
    // one entry per item in the same order.
    CheatFilesFolders::RemoveExtentions(entries);
    for (int i = 0; i < ListBx->count(); ++i)
        ListBx->item(i)->setText(entries.at(i));
}

void frmCheatfiles::List_Click()
{
    ChooseCheats();
}

void frmCheatfiles::CheatType_Click()
{
    ChooseCheats();
}

void frmCheatfiles::ChooseCheats()
{
    // Listing ignores every failure: a missing folder is an empty list.
    List1->clear();
    const QString kind = CheatType->currentText();
    // With no kind chosen, or a kind text matching none of the three, CheatsPath keeps its
    // previous value and that folder is listed again.
    if (CheatType->currentIndex() >= 0) {
        if (kind == QLatin1String("Cheat Codes"))
            CheatFiles();
        else if (kind == QLatin1String("Game Genie-Shark"))
            GameGenie();
        else if (kind == QLatin1String("Strategies"))
            Strategy();
    }
    setCaption(QStringLiteral("Loading Cheats....."));
    // Updates stay off while listing and renaming; the wait cursor's scope ends before Ready is
    // shown.
    setUpdatesEnabled(false);
    {
        CWaitCursor wait;
        ListFiles(CheatsPath, QStringLiteral("*.kvx"), List1);
        setCaption(QStringLiteral("Renaming Files......"));
        RemoveExtentions(List1);
    }
    setUpdatesEnabled(true);
    setCaption(QStringLiteral("Ready"));
    // Saved after every listing, including -1 for no kind, which ActivateCheats later ignores.
    m_ctx.settings->setValue(Settings, QStringLiteral("CheatType"), CheatType->currentIndex());
    m_ctx.settings->setValue(Settings, QStringLiteral("DatabaseSystem"), List->currentIndex());
}

void frmCheatfiles::List1_Click()
{
    QListWidgetItem *item = List1->currentItem();
    if (!item)
        return;
    Text1->setVisible(true);
    const QString entry = item->text();
    // RemoveExtentions took the extension off the shown name, so it is added back here; CheatsPath
    // must end with the separator.
    const QString path = CheatsPath + entry + QStringLiteral(".kvx");
    QString text;
    // A file that is too large or unreadable leaves the previous text in the box, yet the caption
    // and link detection still move to this entry.
    if (CheatText::tooLarge(path))
        m_ctx.prompter->message(CheatText::tooLargeMessage(path), QStringLiteral("KOVA"), Buttons::Ok,
                                Icon::Exclamation);
    else if (CheatText::read(path, &text))
        Text1->setText(text);
    setCaption(entry);
    HyperLinkFinder::DetectLinks(*Text1, m_ctx);
}

void frmCheatfiles::cboFind_Change()
{
    // Each edit of the find text searches the listed names again, exact or not as the options say.
    const int found = FindListItem(List1, cboFind->currentText(), -1, m_ctx.options.SearchExact);
    if (found < 0) {
        // No match clears the selection but leaves the text box as it was.
        List1->setCurrentRow(-1);
        List1->clearSelection();
        return;
    }
    List1->setCurrentRow(found);
    // currentItem is now the match, so List1_Click loads it as a click would.
    List1_Click();
}

// ------------------------------------------------------------------ menus

void frmCheatfiles::EditCopy_Click()
{
    QApplication::clipboard()->setText(Text1->SelText());
}

void frmCheatfiles::EditSelectAll_Click()
{
    Text1->setSelStart(0);
    // Selecting from the start over the whole length lets a following Copy take all the text.
    Text1->setSelLength(Text1->TextLength());
}

void frmCheatfiles::PrintCheatFile()
{
    // An empty box is refused with a message before the document's print is reached.
    if (Text1->Text().isEmpty()) {
        m_ctx.prompter->message(
            QStringLiteral("What the heck are you trying to print. There is nothing to print in this box."),
            QStringLiteral("KOVA"), Buttons::Ok);
        return;
    }
    PrintIt(*Text1);
}

void frmCheatfiles::PrintIt(RichTextBox &TextPrint)
{
    m_document.PrintIt(TextPrint);
}

// ------------------------------------------------------------------ layout and closing

void frmCheatfiles::LayoutControls()
{
    // All sums are in twips; control heights come from size hints converted from pixels.
    const int innerHeight = toTwips(height());
    const int innerWidth = toTwips(width());
    const int hList = toTwips(List->sizeHint().height());
    const int hType = toTwips(CheatType->sizeHint().height());
    const int hFind = toTwips(cboFind->sizeHint().height());
    // The file list takes the height left after the three combos and four 20-twip gaps, never
    // below zero. At 400 pixels high and 96 dpi the window is 6000 twips; with 22-pixel combos
    // (330 twips each) the list gets 6000 - 80 - 990 = 4930.
    const int hList1 = std::max(0, innerHeight - 20 - hList - 20 - hType - 20 - hFind - 20);
    auto place = [this](QWidget *w, int left, int top, int width, int height) {
        w->setGeometry(twips(left), twips(top), std::max(0, twips(width)), std::max(0, twips(height)));
    };
    place(List, 20, 20, ColumnWidth, hList);
    place(CheatType, 20, 20 + hList + 20, ColumnWidth, hType);
    place(List1, 20, 20 + hType + 20 + hList + 20, ColumnWidth, hList1);
    // Tops stack as List, CheatType, List1, cboFind; unless the list height was clamped, cboFind
    // ends exactly at the window's bottom with no margin below.
    place(cboFind, 20, 20 + hList1 + 20 + hType + 20 + hList + 20, ColumnWidth, hFind);
    // The text box fills the right side from a 20-twip gap after the column to the right edge, and
    // from the top margin to the bottom.
    place(Text1, 20 + ColumnWidth + 20, 20, innerWidth - (ColumnWidth + 40), innerHeight - 20);
}

void frmCheatfiles::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    LayoutControls();
}

void frmCheatfiles::closeEvent(QCloseEvent *event)
{
    // The guard makes the flags, the menu mode and windowClosed happen once, however often a close
    // arrives; the event is accepted every time.
    if (!m_closed) {
        m_closed = true;
        m_ctx.CheatFilesWindowOpen = false;
        m_ctx.CheatFilesIsActiveDocument = false;
        if (FixMenu)
            FixMenu(QStringLiteral("Other"));
        Q_EMIT windowClosed();
    }
    event->accept();
}

} // namespace kova::details
