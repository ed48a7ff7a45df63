/*
 * Shows one cheat item from the cheat database in a black panel. The panel holds a heading with
 * the item's description and a view icon, a tab strip that chooses between the item's code, notes
 * and example texts and a file pane, and a rich text box that edits the chosen text. The box's
 * text is tied to the field it was loaded for through m_boxKey and the snapshot m_boxText.
 * StoreLastEdit writes a changed text back to that field and commits the item before anything
 * replaces the box's content, whether another tab, another item or an export view. Export views
 * fill the box with m_exportShown set, which blocks storing until ShowView shows a real view
 * again.
 */
#include "details/ui/ctlCodeDetails.h"

#include "cheatdb/CCodeItem.h"
#include "cheatdb/Database.h"
#include "common/AppContext.h"
#include "common/KovaError.h"
#include "details/ui/FileDetailsPane.h"
#include "details/ui/HyperLinkFinder.h"
#include "details/ui/RichTextBox.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>

namespace kova::details
{

// ---- TabStrip ---------------------------------------------------------------

TabStrip::TabStrip(QWidget *parent) : QWidget(parent), m_bar(new QTabBar(this))
{
    m_bar->setObjectName(QStringLiteral("tbsTabsBar"));
    m_bar->setDrawBase(false);
    m_bar->setExpanding(false);
    // The bar's index has already changed when this runs. BeforeClick is still raised before
    // m_selected is updated, so selectedIndex() gives the old tab inside a BeforeClick handler and
    // the new tab inside a Click handler.
    connect(m_bar, &QTabBar::currentChanged, this, [this](int index) {
        if (m_selecting || index == m_selected)
            return;
        Q_EMIT BeforeClick();
        m_selected = index;
        Q_EMIT Click();
    });
}

void TabStrip::addTab(const QString &key, const QString &caption, const QString &toolTip)
{
    // Adding the first tab makes the bar move its current index from none to 0. m_selecting keeps
    // that move from being reported as a click; the index is recorded below instead.
    m_selecting = true;
    const int i = m_bar->addTab(caption);
    m_bar->setTabData(i, key);
    m_bar->setTabToolTip(i, toolTip);
    if (m_selected < 0)
        m_selected = m_bar->currentIndex();
    m_selecting = false;
}

int TabStrip::count() const
{
    return m_bar->count();
}

QString TabStrip::key(int index) const
{
    return m_bar->tabData(index).toString();
}

QString TabStrip::caption(int index) const
{
    return m_bar->tabText(index);
}

void TabStrip::setCaption(int index, const QString &caption)
{
    m_bar->setTabText(index, caption);
}

QString TabStrip::toolTip(int index) const
{
    return m_bar->tabToolTip(index);
}

int TabStrip::selectedIndex() const
{
    return m_selected;
}

QString TabStrip::selectedKey() const
{
    return key(m_selected);
}

void TabStrip::select(int index)
{
    // This goes through the bar, so a real change of index raises BeforeClick and Click just as a
    // user's click does. Selecting the tab already shown raises nothing.
    m_bar->setCurrentIndex(index);
}

QRect TabStrip::clientRect() const
{
    // This is the area under the bar, in the strip's own coordinates. The height is held at zero
    // when the strip is shorter than the bar.
    const int top = m_bar->sizeHint().height();
    return QRect(0, top, width(), qMax(0, height() - top));
}

void TabStrip::resizeEvent(QResizeEvent *)
{
    // The bar spans the full width at its preferred height, so its bottom edge is the top of
    // clientRect.
    m_bar->setGeometry(0, 0, width(), m_bar->sizeHint().height());
}

void TabStrip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    frame.rect = clientRect();
    // Only the client area gets the tab widget frame. The bar draws itself, without a base line.
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &p, this);
}

// ---- ctlCodeDetails ---------------------------------------------------------

namespace
{
constexpr int kTwipsPerPixel = 15;
int px(int twips)
{
    // Rounds to the nearest pixel: px(5) is 0, px(25) is 2.
    return int(qRound(twips / double(kTwipsPerPixel)));
}
} // namespace

QString ctlCodeDetails::NoDatabaseText()
{
    // The \r\n matches the box's CR LF line breaks.
    return QStringLiteral("There is no database for this system. Please \r\n"
                          "Download them using the cheat downloader on the left");
}

QString ctlCodeDetails::WelcomeText()
{
    return QStringLiteral("Welcome to Kovador! Have Fun!!");
}

ctlCodeDetails::ctlCodeDetails(AppContext &context, QWidget *parent)
    : QWidget(parent), m_ctx(context), m_document(context)
{
    setObjectName(QStringLiteral("ctlCodeItemDetails"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont f(QStringLiteral("Verdana"));
    f.setPointSizeF(8.25);
    f.setBold(true);
    Label1->setFont(f);
    QPalette lp = Label1->palette();
    // The heading text takes the desktop's highlighted-text colour on a black ground.
    lp.setColor(QPalette::WindowText, palette().color(QPalette::HighlightedText));
    lp.setColor(QPalette::Window, Qt::black);
    Label1->setPalette(lp);
    Label1->setAutoFillBackground(true);
    // This leaves a few pixels around the text; imgLabel below uses this height for both of its
    // sides.
    Label1->setFixedHeight(QFontMetrics(f).height() + 6);

    imgLabel = new QLabel(this);
    imgLabel->setObjectName(QStringLiteral("imgLabel"));
    imgLabel->setScaledContents(true);
    imgLabel->resize(Label1->height(), Label1->height());
    QStyle *st = style();
    // The icon keys are the tab keys, so setIcon can take the key of the view shown.
    m_icons.insert(QStringLiteral("CODE"), st->standardIcon(QStyle::SP_FileIcon));
    m_icons.insert(QStringLiteral("NOTES"), st->standardIcon(QStyle::SP_FileDialogDetailedView));
    m_icons.insert(QStringLiteral("USAGE"), st->standardIcon(QStyle::SP_MessageBoxInformation));
    m_icons.insert(QStringLiteral("FILES"), st->standardIcon(QStyle::SP_DirIcon));

    tbsTabs = new TabStrip(this);
    tbsTabs->setObjectName(QStringLiteral("tbsTabs"));
    // The tabs keep the desktop's colours on the black control, so their
    // captions stay readable.
    QPalette desktop = QApplication::palette();
    for (int role = 0; role < QPalette::NColorRoles; ++role) // set, so not inherited from the black control
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            desktop.setColor(group, QPalette::ColorRole(role),
                             desktop.color(group, QPalette::ColorRole(role)));
    tbsTabs->setPalette(desktop);
    tbsTabs->setAutoFillBackground(false);
    // The tab order gives the indexes that CheckTabs, HasFiles and DisableTabs use: 0 code, 1
    // notes, 2 example, 3 files. The first addTab makes tab 0 the selected one.
    tbsTabs->addTab(QStringLiteral("CODE"), QStringLiteral("&Cheats"), QStringLiteral("Show/Add Cheat"));
    tbsTabs->addTab(QStringLiteral("NOTES"), QStringLiteral("&Strategy/Faq"),
                    QStringLiteral("Show / Add Strategy \\ Faq"));
    tbsTabs->addTab(QStringLiteral("USAGE"), QStringLiteral("&Tips/Other"),
                    QStringLiteral("Show / Add Other \\ Tips"));
    tbsTabs->addTab(QStringLiteral("FILES"), QStringLiteral("Fil&es"), QStringLiteral("Show / Add / Files"));
    connect(tbsTabs, &TabStrip::BeforeClick, this, &ctlCodeDetails::tbsTabs_BeforeClick);
    connect(tbsTabs, &TabStrip::Click, this, &ctlCodeDetails::tbsTabs_Click);

    txtcode = new RichTextBox(this);
    txtcode->setObjectName(QStringLiteral("txtcode"));
    txtcode->setAccessibleName(QStringLiteral("Cheat text"));
    // Lines wrap at this width, not at the box's.
    txtcode->setRightMargin(14050);
    // The box's own menu is off. The MouseUp handler below pops up editMenu on a right-button
    // release (button 2) instead.
    txtcode->setContextMenuPolicy(Qt::NoContextMenu);
    connect(txtcode, &RichTextBox::LostFocus, this, &ctlCodeDetails::txtcode_LostFocus);
    connect(txtcode, &RichTextBox::GotFocus, this, &ctlCodeDetails::txtcode_GotFocus);
    // After each released key, the typed text is checked for a link to mark.
    connect(txtcode, &RichTextBox::KeyUp, this,
            [this](int key, int) { HyperLinkFinder::MarkTypedLink(*txtcode, key); });
    connect(txtcode, &RichTextBox::MouseMove, this, [this](int, int, int x, int y) {
        m_ctx.CurrentLink = HyperLinkFinder::GetLinkAtPoint(*txtcode, x, y);
    });
    // A click opens the link that the last MouseMove stored in the context; the click's own
    // position is not looked at.
    connect(txtcode, &RichTextBox::Click, this, [this] { HyperLinkFinder::OpenCurrentLink(m_ctx); });
    connect(txtcode, &RichTextBox::MouseUp, this, [this](int button, int, int, int) {
        if (button == 2)
            editMenu()->popup(QCursor::pos());
    });

    // This is cleared first so that setFileDetails sees no previous pane and leaves the
    // placeholder hidden.
    ctlFileDetails1 = nullptr;
    setFileDetails(new PlaceholderFileDetails(this));
    LayoutControls();
}

ctlCodeDetails::~ctlCodeDetails() = default;

void ctlCodeDetails::setFileDetails(FileDetailsPane *pane)
{
    // A null pane, or the pane already in use, changes nothing.
    if (!pane || pane == ctlFileDetails1)
        return;
    // The new pane takes over the old pane's visibility, so replacing it while the files view is
    // shown keeps the files shown. The old pane is deleted once control returns to the event loop,
    // not at once.
    const bool visible = ctlFileDetails1 && ctlFileDetails1->isVisible();
    if (ctlFileDetails1)
        ctlFileDetails1->deleteLater();
    ctlFileDetails1 = pane;
    pane->setParent(this);
    pane->setObjectName(QStringLiteral("ctlFileDetails1"));
    pane->setVisible(visible);
    // File name requests from the pane are passed on as this control's own RequestFileName signal.
    connect(pane, &FileDetailsPane::RequestFileName, this, &ctlCodeDetails::RequestFileName);
    LayoutControls();
}

QMenu *ctlCodeDetails::editMenu()
{
    // A menu in m_editMenu is used when there is one. Otherwise the control's own menu is built on
    // first use and reused after that.
    if (m_editMenu)
        return m_editMenu;
    if (!m_ownMenu) {
        m_ownMenu = new QMenu(this);
        m_ownMenu->setObjectName(QStringLiteral("mnuEdit"));
        m_ownMenu->addAction(tr("&Undo"), this, &ctlCodeDetails::UndoText);
        m_ownMenu->addSeparator();
        m_ownMenu->addAction(tr("Cu&t"), this, &ctlCodeDetails::CutText);
        m_ownMenu->addAction(tr("&Copy"), this, &ctlCodeDetails::CopyText);
        m_ownMenu->addAction(tr("&Paste"), this, &ctlCodeDetails::PasteText);
        m_ownMenu->addAction(tr("&Delete"), this, &ctlCodeDetails::DeleteText);
        m_ownMenu->addSeparator();
        m_ownMenu->addAction(tr("Select &All"), this, &ctlCodeDetails::SelectAll);
        m_ownMenu->addAction(tr("Prin&t.."), this, &ctlCodeDetails::PrintText);
    }
    return m_ownMenu;
}

QString ctlCodeDetails::text() const
{
    return txtcode->Text();
}

QString ctlCodeDetails::heading() const
{
    return Label1->text();
}

void ctlCodeDetails::reportError(const KovaError &error, const QString &procedure)
{
    // Without a prompter in the context, the error is dropped silently and the caller carries on.
    if (m_ctx.prompter)
        showStandardError(*m_ctx.prompter, error, kovaContext(procedure));
}

void ctlCodeDetails::setIcon(const QString &key)
{
    // An unknown key gives an empty icon and so an empty pixmap.
    imgLabel->setPixmap(m_icons.value(key).pixmap(64, 64));
}

void ctlCodeDetails::Initialise(std::shared_ptr<cheatdb::Database> oDB,
                                std::shared_ptr<cheatdb::CCodeItem> oCodeObject)
{
    // What was typed for the item shown so far goes to that item first.
    if (m_record && m_record != oCodeObject)
        StoreLastEdit();
    m_db = std::move(oDB);
    // This is cleared before the box is refilled, so nothing in the new content counts as an edit
    // of the old item.
    m_boxKey.clear();
    // If either the item or the database is missing, the welcome state is shown: no item, tabs
    // hidden and disabled, the box disabled with the welcome text, and the file pane hidden.
    if (!oCodeObject || !m_db) {
        m_record.reset();
        m_dataObject.reset();
        m_exportShown = false;
        txtcode->setText(WelcomeText());
        Label1->setText(QStringLiteral("Welcome to Kovador!"));
        tbsTabs->setVisible(false);
        tbsTabs->setEnabled(false);
        txtcode->setEnabled(false);
        ctlFileDetails1->setVisible(false);
    } else {
        m_record = std::move(oCodeObject);
        // commit() writes m_dataObject, which from here on is the same item as m_record.
        m_dataObject = m_record;
        // A failure while loading the view or the pane is reported, and the controls below are
        // enabled all the same.
        try {
            ShowSelectedView();
            ctlFileDetails1->Initialise(m_db, m_record);
        } catch (const KovaError &e) {
            reportError(e, QStringLiteral("Initialise"));
        }
        tbsTabs->setVisible(true);
        tbsTabs->setEnabled(true);
        txtcode->setEnabled(true);
    }
    // Hiding or showing the tabs changes where the box goes, so the layout is redone in both
    // branches.
    LayoutControls();
}

void ctlCodeDetails::Terminate()
{
    // The references are dropped without storing an unsaved edit. StoreLastEdit has to be called
    // first to keep one.
    m_boxKey.clear();
    m_record.reset();
    m_dataObject.reset();
    m_db.reset();
}

void ctlCodeDetails::ShowSelectedView()
{
    ShowView(tbsTabs->selectedKey().toUpper());
    // The heading begins with a space; without an item, it is just that space.
    Label1->setText(QLatin1Char(' ') + (m_record ? m_record->Description() : QString()));
}

void ctlCodeDetails::ShowView(const QString &key)
{
    // Any view shown here is a real view, so edits are stored again from now on.
    m_exportShown = false;
    if (key == QLatin1String("FILES")) {
        // The box behind the pane holds no text of this view.
        m_boxKey.clear();
        setIcon(key);
        // The pane is initialised each time the files view is shown and is raised above the box.
        ctlFileDetails1->Initialise(m_db, m_record);
        ctlFileDetails1->setVisible(true);
        ctlFileDetails1->raise();
        // ViewChanged carries 4 for files, 2 for notes and 3 for examples; the code view raises
        // none.
        Q_EMIT ViewChanged(4);
        return;
    }
    if (key == QLatin1String("NOTES")) {
        showFieldText(key, m_record ? m_record->Notes() : QString());
        setIcon(key);
        Q_EMIT ViewChanged(2);
    } else if (key == QLatin1String("USAGE")) {
        showFieldText(key, m_record ? m_record->Example() : QString());
        setIcon(key);
        Q_EMIT ViewChanged(3);
    } else {
        showFieldText(QStringLiteral("CODE"), m_record ? m_record->code() : QString());
        setIcon(QStringLiteral("CODE"));
    }
    // Links are detected only for the text views, because the files view returns before this.
    CheckLinks();
}

void ctlCodeDetails::showFieldText(const QString &key, const QString &text)
{
    m_boxKey.clear(); // nothing is stored while the text is being replaced
    txtcode->setText(text);
    // The snapshot is read back from the box rather than taken from text. It therefore has the
    // box's CR LF line breaks and compares equal to Text() until the user types.
    m_boxText = txtcode->Text();
    // Without an item, no key is kept, so nothing typed can be stored.
    m_boxKey = m_record ? key : QString();
}

bool ctlCodeDetails::HasUnsavedEdit() const
{
    // True only when an item is shown, no export view fills the box, the box holds a field's text
    // and that text differs from the snapshot. Typing the original text back counts as unchanged.
    return m_record && !m_exportShown && !m_boxKey.isEmpty() && txtcode->Text() != m_boxText;
}

bool ctlCodeDetails::StoreLastEdit()
{
    // Having nothing to store counts as success. The result is false only when storing threw.
    if (!HasUnsavedEdit())
        return true;
    const QString text = txtcode->Text();
    try {
        // The row as it is now: a move or a rename made since it was read
        // stays as it is, only the typed field changes.
        if (!m_record->Key().isEmpty()) {
            const QString shownAs = m_record->Description();
            // The item is reloaded from its database by its key before its existence is checked.
            // An item with an empty key is not reloaded and gets the field set directly.
            m_record->Initialise(m_record->database(), m_record->Key());
            m_record->Description();
            if (!m_record->Exists()) {
                // The item was deleted meanwhile: the text is handed on to be
                // kept elsewhere, and offered once only.
                m_boxText = text;
                // With no handler, the text is dropped and the call still succeeds. The snapshot
                // update above keeps it from being offered again.
                if (!KeepTextOfDeletedItem)
                    return true;
                // The field name given to the handler follows the tab key: NOTES gives Notes,
                // USAGE gives Example, and anything else gives Code.
                const QString field = m_boxKey == QLatin1String("NOTES")   ? QStringLiteral("Notes")
                                      : m_boxKey == QLatin1String("USAGE") ? QStringLiteral("Example")
                                                                           : QStringLiteral("Code");
                return KeepTextOfDeletedItem(m_record->Key().toLongLong(), shownAs, field, text);
            }
        }
        // Only the field the box was loaded for changes, then the item is committed. The snapshot
        // moves to the stored text, so the same edit is not stored twice.
        storeInto(m_boxKey);
        m_record->Commit();
        m_boxText = text;
        return true;
    } catch (const KovaError &e) {
        reportError(e, QStringLiteral("StoreLastEdit"));
        return false;
    }
}

void ctlCodeDetails::storeInto(const QString &key)
{
    // Nothing is stored when there is no item or while an export view fills the box. An empty key
    // writes the code field.
    if (!m_record || m_exportShown)
        return;
    if (key == QLatin1String("CODE") || key.isEmpty())
        m_record->setCode(txtcode->Text());
    else if (key == QLatin1String("NOTES"))
        m_record->setNotes(txtcode->Text());
    else if (key == QLatin1String("USAGE"))
        m_record->setExample(txtcode->Text());
}

void ctlCodeDetails::commit()
{
    // Commits m_dataObject as it stands, including anything the file pane set on it. Skipped while
    // an export view is shown.
    if (m_dataObject && !m_exportShown)
        m_dataObject->Commit();
}

void ctlCodeDetails::StoreEdit()
{
    // Into the field the box's text was typed for: when the box loses the
    // focus because a tab was clicked, the tab has changed already.
    StoreLastEdit();
}

void ctlCodeDetails::txtcode_LostFocus()
{
    // Leaving the box stores the edit, so typing is kept even when no tab change or item change
    // follows.
    StoreEdit();
}

void ctlCodeDetails::txtcode_GotFocus()
{
    // After an export the box may hold another view's text: give the user the
    // text of the tab that is shown before anything can be typed into it.
    if (m_exportShown && m_record) {
        try {
            // Before any tab has been clicked, m_shownKey is empty and the code view is shown.
            ShowView(m_shownKey.isEmpty() ? QStringLiteral("CODE") : m_shownKey.toUpper());
        } catch (const KovaError &e) {
            reportError(e, QStringLiteral("txtcode_GotFocus"));
        }
    }
}

void ctlCodeDetails::tbsTabs_BeforeClick()
{
    // This runs before Click, while m_boxKey still names the field of the tab being left.
    StoreEdit();
}

void ctlCodeDetails::tbsTabs_Click()
{
    const QString newKey = tbsTabs->selectedKey();
    // Choosing the view already shown, in any letter case, does nothing.
    if (newKey.compare(m_shownKey, Qt::CaseInsensitive) == 0)
        return;
    try {
        const QString shown = m_shownKey.toUpper();
        // Leaving the files view lets the pane finish and then commits the item. Leaving a text
        // view stores the box's edit, which BeforeClick has usually stored already, making this a
        // no-op.
        if (shown == QLatin1String("FILES")) {
            ctlFileDetails1->Terminate();
            commit();
        } else {
            StoreLastEdit();
        }
        m_shownKey = newKey;
        // The box stays disabled while its content is replaced. It is enabled again on success and
        // on failure.
        txtcode->setEnabled(false);
        ctlFileDetails1->setVisible(false);
        ShowView(newKey.toUpper());
        txtcode->setEnabled(true);
    } catch (const KovaError &e) {
        txtcode->setEnabled(true);
        reportError(e, QStringLiteral("tbsTabs_Click"));
    }
}

void ctlCodeDetails::CheckTabs()
{
    // Reads one text getter through a pointer to member. No item, or a getter that throws, gives
    // an empty text, so one unreadable field does not stop the other captions.
    auto read = [this](auto getter) {
        try {
            return m_record ? ((*m_record).*getter)() : QString();
        } catch (...) {
            return QString(); // an unreadable text counts as empty
        }
    };
    const QString code = read(&cheatdb::CCodeItem::code);
    const QString notes = read(&cheatdb::CCodeItem::Notes);
    const QString example = read(&cheatdb::CCodeItem::Example);
    // A field that has text gets its caption between asterisks. These captions replace the ones
    // set in the constructor.
    tbsTabs->setCaption(0, code.isEmpty() ? QStringLiteral("&Cheats") : QStringLiteral("*&Cheats*"));
    tbsTabs->setCaption(1, notes.isEmpty() ? QStringLiteral("&Strategy") : QStringLiteral("*&Strategy*"));
    tbsTabs->setCaption(2, example.isEmpty() ? QStringLiteral("&Tips n' Hints")
                                             : QStringLiteral("*&Tips n' Hints*"));
}

void ctlCodeDetails::HasFiles()
{
    // Double asterisks on tab 3 mark that files exist; DisableTabs puts the plain caption back.
    tbsTabs->setCaption(3, QStringLiteral("**&Files**"));
}

void ctlCodeDetails::DisableTabs()
{
    tbsTabs->setCaption(3, QStringLiteral("&Files"));
}

void ctlCodeDetails::CheckLinks()
{
    HyperLinkFinder::DetectLinks(*txtcode, m_ctx);
    // The pointer is reset to the default after detection, whatever it showed over a link.
    txtcode->setMousePointer(RichTextBox::Default);
}

void ctlCodeDetails::ThisDoesNotExist()
{
    StoreLastEdit();
    // This is cleared after storing, so the notice below is never taken for an edit of the item.
    m_boxKey.clear();
    txtcode->setText(NoDatabaseText());
}

void ctlCodeDetails::SaveHTML()
{
    // Copies the box's plain text to m_temp when one is set; otherwise nothing happens.
    if (m_temp)
        m_temp->setText(txtcode->Text());
}

void ctlCodeDetails::SaveStrat()
{
    // The export's text replaces the box's: what was typed is stored first.
    StoreLastEdit();
    try {
        // The export text is not tied to any field, so HasUnsavedEdit stays false while it is
        // shown.
        m_boxKey.clear();
        txtcode->setText(m_record ? m_record->Notes() : QString());
    } catch (const KovaError &e) {
        reportError(e, QStringLiteral("SaveStrat"));
        // On failure, m_exportShown keeps its value and no icon, signal or link detection follows.
        return;
    }
    setIcon(QStringLiteral("NOTES"));
    Q_EMIT ViewChanged(2);
    CheckLinks();
    // This is set last, and only when there is an item. From here on nothing is stored or
    // committed until ShowView runs, as it does when the box next gets the focus.
    m_exportShown = m_record != nullptr;
}

void ctlCodeDetails::SaveTips()
{
    // The export's text replaces the box's: what was typed is stored first.
    StoreLastEdit();
    try {
        m_boxKey.clear();
        // Works as SaveStrat does, with the example text, the USAGE icon and ViewChanged(3).
        txtcode->setText(m_record ? m_record->Example() : QString());
    } catch (const KovaError &e) {
        reportError(e, QStringLiteral("SaveTips"));
        return;
    }
    setIcon(QStringLiteral("USAGE"));
    Q_EMIT ViewChanged(3);
    CheckLinks();
    m_exportShown = m_record != nullptr;
}

void ctlCodeDetails::UndoThisText(RichTextBox &box)
{
    // Undo runs only when the box has something to undo.
    if (box.CanUndo())
        box.Undo();
}

void ctlCodeDetails::UndoText()
{
    UndoThisText(*txtcode);
}

void ctlCodeDetails::CopyTextNow(const QString &text)
{
    QApplication::clipboard()->setText(text);
}

void ctlCodeDetails::CopyText()
{
    CopyTextNow(txtcode->SelText());
}

void ctlCodeDetails::CutText()
{
    // The selection is copied as plain text and then removed by replacing it with nothing. An
    // empty selection puts an empty text on the clipboard.
    CopyTextNow(txtcode->SelText());
    txtcode->setSelText(QString());
}

void ctlCodeDetails::PasteText()
{
    // Only the clipboard's plain text is inserted, and it replaces the selection.
    txtcode->setSelText(QApplication::clipboard()->text());
}

void ctlCodeDetails::DeleteText()
{
    txtcode->setSelText(QString());
}

void ctlCodeDetails::SelectAll()
{
    txtcode->setSelStart(0);
    // TextLength counts each line break as CR LF, as SelStart and SelLength do, so this selects
    // the whole text.
    txtcode->setSelLength(txtcode->TextLength());
}

void ctlCodeDetails::NewCheat()
{
    // This and the file, save and print actions below hand the box to m_document, which does the
    // work.
    m_document.NewCheat();
}
void ctlCodeDetails::SaveCurrent()
{
    m_document.SaveCurrent(*txtcode);
}
void ctlCodeDetails::OpenTextFile()
{
    m_document.OpenTextFile(*txtcode);
}
void ctlCodeDetails::OpenKVXFile()
{
    m_document.OpenKVXFile(*txtcode);
}
void ctlCodeDetails::OpenRTFFile()
{
    m_document.OpenRTFFile(*txtcode);
}
void ctlCodeDetails::SaveText()
{
    m_document.SaveText(*txtcode);
}
void ctlCodeDetails::SaveKVX()
{
    m_document.SaveKVX(*txtcode);
}
void ctlCodeDetails::SaveRTF()
{
    m_document.SaveRTF(*txtcode);
}
void ctlCodeDetails::PrintText()
{
    m_document.PrintText(*txtcode);
}

void ctlCodeDetails::resizeEvent(QResizeEvent *)
{
    LayoutControls();
}

void ctlCodeDetails::LayoutControls()
{
    // Guards against re-entry while the child controls are being moved.
    if (m_layingOut)
        return;
    m_layingOut = true;
    // The rule is in twips, as the window was designed; 15 twips are a pixel.
    const int W = width() * kTwipsPerPixel, H = height() * kTwipsPerPixel;
    const int head = Label1->height() * kTwipsPerPixel;
    // For a 600 x 400 pixel control, W is 9000 and H is 6000. The heading starts at px(5) = 0, is
    // px(8985) = 599 pixels wide and keeps its own height.
    Label1->setGeometry(px(5), px(5), qMax(0, px(W - 15)), Label1->height());
    // The icon sits at the right edge over the heading. For a 20 pixel heading, head is 300 and
    // px(298) gives an icon 20 pixels high.
    imgLabel->setGeometry(px(W) - imgLabel->width(), px(5), imgLabel->width(), qMax(1, px(head - 2)));
    imgLabel->raise();
    // With a 20 pixel heading, the tabs start at px(315) = 21 and are px(6000 - 305) = 380 pixels
    // high.
    tbsTabs->setGeometry(0, px(head + 15), px(W), qMax(0, px(H - (head + 5))));
    // The client rectangle is moved into this control's coordinates and then turned into twips for
    // the rule.
    const QRect client = tbsTabs->clientRect().translated(tbsTabs->pos());
    const int clientTop = client.top() * kTwipsPerPixel, clientHeight = client.height() * kTwipsPerPixel;
    if (!tbsTabs->isHidden())
        txtcode->setGeometry(px(15), px(clientTop + 25), qMax(0, px(W - 40)), qMax(0, px(clientHeight - 20)));
    else
        txtcode->setGeometry(px(15), px(head + 35), px(W), qMax(0, px(H - (head + 45) - 15)));
    if (ctlFileDetails1)
        ctlFileDetails1->setGeometry(0, px(clientTop + 30), px(W), qMax(0, px(clientHeight - 30)));
    m_layingOut = false;
}

} // namespace kova::details
