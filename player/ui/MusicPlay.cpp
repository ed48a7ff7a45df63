/*
 * Builds and runs the borderless player window. The constructor creates the playlist model, the
 * controller and, if asked for, the media backend, then the menus, the widgets and the links to
 * the controller's signals, in that order, because later steps use menus and actions made by
 * earlier ones. Start restores the window's place, shows it and hands the start sequence to the
 * controller, whose callback adds the tray icon and the bus service; closeEvent runs the matching
 * shut-down sequence once. The list view and the Playlist model keep the current row in step in
 * both directions, and the volume slider drives the backend, the settings and volumeChanged. The
 * window is moved by dragging its background or title picture, and folds between two heights given
 * in twips.
 */
#include "player/ui/MusicPlay.h"
#include "common/Prompter.h"
#include "common/SettingsStore.h"
#include "common/ui/CWaitCursor.h"
#include "common/ui/HiDpi.h"
#include "common/ui/StandardKeys.h"
#include "player/Playlist.h"
#include "player/ui/MediaAdapter.h"
#include "player/ui/MprisService.h"
#include "player/ui/PlayerArt.h"

#include "common/ui/Accessibility.h"
#include "common/ui/FolderBrowser.h"
#include "common/ui/TrayClicks.h"
#include "common/ui/WindowPlace.h"
#include "common/ui/axButton.h"
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QSystemTrayIcon>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace kova::player
{

namespace
{

// Height in pixels of the title bar; each title button is a square of this side.
constexpr int TitleHeight = 22;

// Qt style sheets write the C++ namespace separator "::" as "--", so the first selector matches
// this window class.
const char *StyleSheet = R"(
kova--player--MusicPlay, QWidget#pnlTop, QWidget#pnlPlaylist { background: black; }
QLabel { color: #d8e8d8; }
QLabel#lblSong { color: #5adc78; font-weight: bold; }
QLabel#lblNumber, QLabel#lblStatus { color: #8a9a8a; }
QToolButton {
  color: #e1ebe1; background: #1c241e; border: 1px solid #324a38; border-radius: 3px; padding: 2px;
}
QToolButton:hover { background: #25402c; border-color: #5adc78; }
QToolButton:pressed { background: #0f1a12; }
QToolButton[popupMode="1"] { padding-right: 14px; }
QToolButton::menu-button { border-left: 1px solid #324a38; width: 12px; }
QListView {
  background: #0b100c; color: #d8e8d8; border: 1px solid #324a38;
  selection-background-color: #2c6a3c; selection-color: white;
}
QSlider::groove:horizontal { height: 4px; background: #2a3a2e; border-radius: 2px; }
QSlider::sub-page:horizontal { background: #5adc78; border-radius: 2px; }
QSlider::handle:horizontal {
  background: #e1ebe1; width: 10px; margin: -5px 0; border-radius: 5px;
}
QMenu { background: #1c241e; color: #e1ebe1; border: 1px solid #324a38; }
QMenu::item:selected { background: #2c6a3c; }
QMenu::separator { height: 1px; background: #324a38; margin: 3px 6px; }
)";

// A picture drawn for the ratio of the screen it is on.
QLabel *picture(QWidget *parent, const QString &name, const hidpi::ArtLabel::Drawing &draw,
                const QString &tip)
{
    // The label redraws its pixmap through the drawing for each screen ratio, so the art stays
    // sharp on high-density screens.
    auto *label = new hidpi::ArtLabel(parent);
    label->setObjectName(name);
    label->setDrawing(draw);
    label->setToolTip(tip);
    // The fixed size is the pixmap's size in device-independent pixels, so the layout never
    // stretches or squeezes the picture.
    label->setFixedSize(label->pixmap().deviceIndependentSize().toSize());
    return label;
}

QAction *menuAction(QMenu *menu, const QString &name, const QString &text)
{
    // The object name lets buildWindow find the action again with findChild to give it keyboard
    // shortcuts.
    QAction *action = menu->addAction(text);
    action->setObjectName(name);
    return action;
}

} // namespace

MusicPlay::MusicPlay(Prompter &prompter, SettingsStore &settings, bool withSound, QWidget *parent)
    : QWidget(parent), m_prompter(prompter), m_settings(settings)
{
    setObjectName(QStringLiteral("MusicPlay"));
    setWindowTitle(QString::fromLatin1(ProductName));
    setWindowIcon(art::programIcon());
    // Without a tray the window must stay reachable through the task bar.
    const bool tray = QSystemTrayIcon::isSystemTrayAvailable();
    // Frameless because the window draws its own title bar, which can be dragged (see eventFilter)
    // and holds the hide and close pictures.
    setWindowFlags(Qt::FramelessWindowHint | (tray ? Qt::Tool : Qt::Window));
    // Closing only hides the window; the object stays alive for the aboutToQuit handler and for
    // its owner, who waits for finished.
    setAttribute(Qt::WA_DeleteOnClose, false);

    // The playlist model is made before the controller, which takes it, and before buildWindow,
    // which sets it as the list view's model.
    m_playlist = new Playlist(this);
    m_playlist->setObjectName(QStringLiteral("Playlist"));
    m_controller = new PlayerController(m_playlist, this);
    // When withSound is false m_media stays null, and every later use of it checks for that.
    if (withSound)
        m_media = new MediaAdapter(m_controller, this);

    buildMenus();
    buildWindow();
    wireController();
    // Must follow buildWindow, since it uses m_playlistArea and m_fold; the window starts
    // unfolded.
    setFoldedHeight(UnfoldedTwips);

    // Ending the session quits without closing the window: run the exit
    // sequence all the same, so the playlist is saved.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        // m_closed is already set when the user closed the window earlier, so the exit sequence is
        // not run a second time.
        if (!m_closed)
            close();
    });
}

MusicPlay::~MusicPlay()
{
    // m_tray is a QPointer, so this is skipped if the icon was already destroyed or never made.
    if (m_tray)
        m_tray->hide();
}

void MusicPlay::buildMenus()
{
    // The menus are built before the window: the Load and Remove buttons take these menus, and the
    // shortcut step finds their actions by name.
    m_loadMenu = new QMenu(QStringLiteral("&Load"), this);
    m_loadMenu->setObjectName(QStringLiteral("mnuLoad"));
    connect(menuAction(m_loadMenu, QStringLiteral("mnuAddFile"), QStringLiteral("Add &File")),
            &QAction::triggered, this, &MusicPlay::AddFile);
    connect(menuAction(m_loadMenu, QStringLiteral("mnuAddDir"), QStringLiteral("Add &Dir")),
            &QAction::triggered, this, &MusicPlay::AddDir);
    m_loadMenu->addSeparator();
    connect(menuAction(m_loadMenu, QStringLiteral("mnuLoadList"), QStringLiteral("Load &List")),
            &QAction::triggered, this, &MusicPlay::LoadListCommand);
    connect(menuAction(m_loadMenu, QStringLiteral("mnuSaveList"), QStringLiteral("&Save List")),
            &QAction::triggered, this, &MusicPlay::SaveListCommand);

    m_removeMenu = new QMenu(QStringLiteral("&Remove"), this);
    m_removeMenu->setObjectName(QStringLiteral("mnuRemove"));
    connect(menuAction(m_removeMenu, QStringLiteral("mnuRemoveSelected"), QStringLiteral("Remove &Selected")),
            &QAction::triggered, this, &MusicPlay::RemoveSelectedCommand);
    connect(menuAction(m_removeMenu, QStringLiteral("mnuRemoveAll"), QStringLiteral("Remove &All")),
            &QAction::triggered, this, &MusicPlay::RemoveAll);

    m_trayMenu = new QMenu(this);
    m_trayMenu->setObjectName(QStringLiteral("mnuTray"));
    // The tray menu holds the same Load menu object as the Load buttons, so the commands appear in
    // both places.
    m_trayMenu->addMenu(m_loadMenu);
    m_trayMenu->addSeparator();
    QMenu *play = m_trayMenu->addMenu(QStringLiteral("&Play"));
    play->setObjectName(QStringLiteral("mnuPlayMenu"));
    connect(menuAction(play, QStringLiteral("mnuPlay"), QStringLiteral("&Play")), &QAction::triggered,
            m_controller, &PlayerController::Play);
    connect(menuAction(play, QStringLiteral("mnuStop"), QStringLiteral("&Stop")), &QAction::triggered,
            m_controller, &PlayerController::Stop);
    connect(menuAction(play, QStringLiteral("mnuNextSong"), QStringLiteral("&Next Song")),
            &QAction::triggered, m_controller, &PlayerController::Next);
    connect(menuAction(play, QStringLiteral("mnuPreviousSong"), QStringLiteral("&Previous Song")),
            &QAction::triggered, m_controller, &PlayerController::Back);
    m_trayMenu->addSeparator();
    connect(menuAction(m_trayMenu, QStringLiteral("mnuClose"), QStringLiteral("&Close")), &QAction::triggered,
            this, &QWidget::close);
    connect(menuAction(m_trayMenu, QStringLiteral("mnuHide"), QStringLiteral("&Hide")), &QAction::triggered,
            this, &MusicPlay::HideWindow);
    connect(menuAction(m_trayMenu, QStringLiteral("mnuShow"), QStringLiteral("&Show")), &QAction::triggered,
            this, &MusicPlay::ShowWindow);
}

axButton *MusicPlay::transportButton(const QString &name, int glyph, const QString &tip)
{
    auto *b = new axButton;
    b->setObjectName(name);
    styleButton(b);
    // The glyph arrives as an int and is turned back into art::Glyph here.
    b->setPicture(art::glyphIcon(art::Glyph(glyph), 14), QSize(14, 14));
    b->setToolTipText(tip);
    b->setFixedSize(30, 24);
    // Reached with Tab; a click leaves the focus where it was.
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

void MusicPlay::styleButton(axButton *b)
{
    // Flat buttons on the black window: a green-grey frame appears on hover.
    b->setStyle(axButton::Flat);
    b->setBackColor(Qt::black);
    b->setForeColor(QColor(0xe1, 0xeb, 0xe1));
    b->setColorHighlight(QColor(0x5a, 0xdc, 0x78));
    b->setColorLightShadow(QColor(0x32, 0x4a, 0x38));
    b->setColorDarkShadow(QColor(0x0f, 0x1a, 0x12));
    b->setMaskColor(Qt::black);
}

void MusicPlay::buildWindow()
{
    // The style sheet colours the widgets; the black palette with autofill also fills the window's
    // own background.
    setStyleSheet(QString::fromLatin1(StyleSheet));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    // 4500 twips become (4500 + 7) / 15 = 300 pixels, the fixed width of the window.
    const int width = twipsToPixels(WidthTwips);
    setFixedWidth(width);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Top part: everything that stays when the playlist is folded away.
    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("pnlTop"));
    // The top part is fixed at the folded height, (2085 + 7) / 15 = 139 pixels, so folding the
    // window to that height leaves this part whole.
    top->setFixedHeight(twipsToPixels(FoldedTwips));
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(0);

    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(0);
    // Two square title buttons of 22 pixels, so in a 300 pixel window the title picture gets 256
    // pixels.
    const int picturesWidth = 2 * TitleHeight;
    m_title = picture(
        top, QStringLiteral("imgTitle"),
        [w = width - picturesWidth](qreal ratio) { return art::titlePicture(w, TitleHeight, true, ratio); },
        QString());
    // The filter lets a drag on the title picture move the window (see eventFilter).
    m_title->installEventFilter(this);
    titleRow->addWidget(m_title);
    auto titleButton = [&](const QString &name, art::Glyph glyph, const QString &tip) {
        // The end of the title bar's background with the glyph on it.
        auto draw = [glyph](qreal ratio) {
            QPixmap pm = art::titlePicture(TitleHeight, TitleHeight, false, ratio);
            QPainter p(&pm);
            // A 14 pixel glyph at (4, 4) leaves 4 pixels on each side in the 22 pixel square.
            art::glyphIcon(glyph, 14).paint(&p, QRect(4, 4, 14, 14));
            return pm;
        };
        QLabel *label = picture(top, name, draw, tip);
        label->setCursor(Qt::PointingHandCursor);
        // A picture that acts as a button is one to a screen reader.
        setAccessibleRole(label, QAccessible::PushButton);
        label->setAccessibleName(tip);
        // The filter turns a left-button release on the picture into Hide or Close (see
        // eventFilter).
        label->installEventFilter(this);
        titleRow->addWidget(label);
        return label;
    };
    m_hide = titleButton(QStringLiteral("imgHide"), art::Glyph::Hide, QStringLiteral("Hide"));
    m_close = titleButton(QStringLiteral("imgClose"), art::Glyph::Close, QStringLiteral("Close"));
    topLayout->addLayout(titleRow);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(8, 8, 8, 10);
    body->setSpacing(0);
    // The first text comes from the controller; later changes arrive through songLabelChanged (see
    // wireController).
    m_song = new QLabel(m_controller->songLabel(), top);
    m_song->setObjectName(QStringLiteral("lblSong"));
    m_song->setTextFormat(Qt::PlainText);
    // A minimum width of 1 keeps a long song name from raising the layout's minimum width; the
    // label is cut instead.
    m_song->setMinimumWidth(1);
    QFont songFont = m_song->font();
    songFont.setPixelSize(14);
    m_song->setFont(songFont);
    body->addWidget(m_song);
    // What could not be played, in one quiet line.
    m_status = new QLabel(top);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    markStatusLine(m_status);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setMinimumWidth(1);
    QFont statusFont = m_status->font();
    statusFont.setPixelSize(10);
    m_status->setFont(statusFont);
    body->addWidget(m_status);
    body->addStretch(1);

    auto *positionRow = new QHBoxLayout;
    positionRow->setSpacing(6);
    m_number = new QLabel(m_controller->numberLabel(), top);
    m_number->setObjectName(QStringLiteral("lblNumber"));
    m_number->setFixedWidth(26);
    m_number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    positionRow->addWidget(m_number);
    m_slider = new QSlider(Qt::Horizontal, top);
    m_slider->setObjectName(QStringLiteral("sldPosition"));
    // An empty range until the controller sends the song's length through sliderMaximumChanged.
    m_slider->setRange(0, 0);
    // No focus, so the arrow keys never seek by accident; the slider is worked only with the
    // mouse.
    m_slider->setFocusPolicy(Qt::NoFocus);
    positionRow->addWidget(m_slider, 1);
    // The volume: dragged, clicked or turned with the mouse wheel over it; kept for the next start.
    m_volume = new QSlider(Qt::Horizontal, top);
    m_volume->setObjectName(QStringLiteral("sldVolume"));
    m_volume->setAccessibleName(QStringLiteral("Volume"));
    m_volume->setRange(0, 100);
    m_volume->setSingleStep(2);
    m_volume->setPageStep(10);
    m_volume->setFixedWidth(56);
    m_volume->setToolTip(QStringLiteral("Volume"));
    // The arrows and Page Up/Down turn it once Tab has reached it.
    m_volume->setFocusPolicy(Qt::TabFocus);
    // The stored volume is clamped to 0..100, with 100 when none is kept; it is set before
    // valueChanged is connected, so the start does not write it back or emit volumeChanged.
    m_volume->setValue(
        qBound(0, m_settings.intValue(QStringLiteral("MusicPlayer"), QStringLiteral("Volume"), 100), 100));
    // The backend gets the starting volume here, because the handler below is not connected yet.
    if (m_media)
        m_media->setVolume(m_volume->value());
    // Every change, from the slider or from setVolume, sets the backend, stores the value, updates
    // the tooltip and emits volumeChanged.
    connect(m_volume, &QSlider::valueChanged, this, [this](int percent) {
        if (m_media)
            m_media->setVolume(percent);
        m_settings.setValue(QStringLiteral("MusicPlayer"), QStringLiteral("Volume"), percent);
        m_volume->setToolTip(QStringLiteral("Volume %1%").arg(percent));
        Q_EMIT volumeChanged(percent);
    });
    positionRow->addWidget(m_volume);
    body->addLayout(positionRow);
    body->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(3);
    axButton *back =
        transportButton(QStringLiteral("cmdBack"), int(art::Glyph::Back), QStringLiteral("Back"));
    axButton *pause =
        transportButton(QStringLiteral("cmdPause"), int(art::Glyph::Pause), QStringLiteral("Pause"));
    axButton *stop =
        transportButton(QStringLiteral("cmdStop"), int(art::Glyph::Stop), QStringLiteral("Stop"));
    axButton *play =
        transportButton(QStringLiteral("cmdPlay"), int(art::Glyph::Play), QStringLiteral("Play"));
    axButton *next =
        transportButton(QStringLiteral("cmdNext"), int(art::Glyph::Next), QStringLiteral("Next"));
    connect(back, &axButton::Click, m_controller, &PlayerController::Back);
    connect(pause, &axButton::Click, m_controller, &PlayerController::Pause);
    connect(stop, &axButton::Click, m_controller, &PlayerController::Stop);
    connect(play, &axButton::Click, m_controller, &PlayerController::Play);
    connect(next, &axButton::Click, m_controller, &PlayerController::Next);
    for (axButton *b : {back, pause, stop, play, next})
        buttons->addWidget(b);

    auto *load = new axButton(top);
    load->setObjectName(QStringLiteral("cmdLoad"));
    styleButton(load);
    load->setCaption(QStringLiteral("Add &File"));
    // Drop-down with the Load menu attached; its Click adds a single file.
    load->setDropDown(true);
    load->setMenu(m_loadMenu);
    load->setFixedHeight(24);
    load->setFocusPolicy(Qt::TabFocus);
    load->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(load, &axButton::Click, this, &MusicPlay::AddFile);
    buttons->addWidget(load, 1);

    m_fold = transportButton(QStringLiteral("cmdFold"), int(art::Glyph::FoldUp),
                             QStringLiteral("Show or hide the playlist"));
    // The fold button is square, narrower than the 30 pixel transport buttons made by the same
    // helper.
    m_fold->setFixedSize(24, 24);
    connect(m_fold, &axButton::Click, this, &MusicPlay::Fold);
    buttons->addWidget(m_fold);
    body->addLayout(buttons);
    topLayout->addLayout(body);
    root->addWidget(top);
    // The transport buttons join the window after the load button: Tab
    // takes the row from left to right.
    QWidget *previous = m_volume;
    // The chain begins at the volume slider, so Tab goes from it to the transport buttons, then to
    // the load and fold buttons.
    for (QWidget *w :
         {static_cast<QWidget *>(back), static_cast<QWidget *>(pause), static_cast<QWidget *>(stop),
          static_cast<QWidget *>(play), static_cast<QWidget *>(next), static_cast<QWidget *>(load),
          static_cast<QWidget *>(m_fold)}) {
        QWidget::setTabOrder(previous, w);
        previous = w;
    }

    // The playlist area.
    m_playlistArea = new QWidget(this);
    m_playlistArea->setObjectName(QStringLiteral("pnlPlaylist"));
    auto *area = new QVBoxLayout(m_playlistArea);
    area->setContentsMargins(8, 0, 8, 8);
    area->setSpacing(4);
    m_list = new QListView(m_playlistArea);
    m_list->setObjectName(QStringLiteral("lstSongs"));
    m_list->setAccessibleName(QStringLiteral("Playlist"));
    // The list view shows the Playlist model directly; there is no copy of the entries in the
    // view.
    m_list->setModel(m_playlist);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Drop-only with a copy action: files can be dropped onto the list, but its rows cannot be
    // dragged out or moved.
    m_list->setDragDropMode(QAbstractItemView::DropOnly);
    m_list->setAcceptDrops(true);
    m_list->setDropIndicatorShown(false);
    m_list->setDefaultDropAction(Qt::CopyAction);
    m_list->setUniformItemSizes(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->addWidget(m_list, 1);

    auto *listButtons = new QHBoxLayout;
    listButtons->setSpacing(4);
    auto listButton = [this](const QString &name, const QString &caption, art::Glyph glyph, QMenu *menu) {
        auto *b = new axButton(m_playlistArea);
        b->setObjectName(name);
        styleButton(b);
        b->setCaption(caption);
        b->setPicture(art::glyphIcon(glyph, 12), QSize(12, 12));
        b->setPictureAlign(axButton::AlignLeft);
        b->setDropDown(true);
        b->setMenu(menu);
        b->setFixedSize(96, 24);
        b->setFocusPolicy(Qt::TabFocus);
        return b;
    };
    axButton *add =
        listButton(QStringLiteral("cmdAdd"), QStringLiteral("Add &File"), art::Glyph::Add, m_loadMenu);
    connect(add, &axButton::Click, this, &MusicPlay::AddFile);
    axButton *remove =
        listButton(QStringLiteral("cmdRemove"), QStringLiteral("&Remove"), art::Glyph::Remove, m_removeMenu);
    connect(remove, &axButton::Click, this, &MusicPlay::RemoveSelectedCommand);
    listButtons->addWidget(add);
    listButtons->addWidget(remove);
    listButtons->addStretch(1);
    area->addLayout(listButtons);
    root->addWidget(m_playlistArea, 1);

    // The desktop's keys for the menu's commands, shown in the menu: the
    // list files anywhere in the window, Delete only in the playlist.
    const auto keys = [this](const char *name, const QList<QKeySequence> &key, QWidget *owner,
                             Qt::ShortcutContext context) {
        // Actions are found by the object names given in buildMenus; an unknown name is skipped.
        if (auto *a = findChild<QAction *>(QLatin1String(name))) {
            a->setShortcuts(key);
            a->setShortcutContext(context);
            // Adding the action to the owner makes its shortcut work while the menu is closed;
            // WidgetShortcut on the list limits Delete to when the list has the focus.
            owner->addAction(a);
        }
    };
    keys("mnuLoadList", QKeySequence::keyBindings(QKeySequence::Open), this, Qt::WindowShortcut);
    keys("mnuSaveList", QKeySequence::keyBindings(QKeySequence::Save), this, Qt::WindowShortcut);
    keys("mnuRemoveSelected", QKeySequence::keyBindings(QKeySequence::Delete), m_list, Qt::WidgetShortcut);
    keys("mnuClose", quitKeys(), this, Qt::WindowShortcut);

    // The folder picker used by "Add Dir": it keeps the last folder chosen.
    m_folder = new FolderBrowser(m_prompter, this, true);
    m_folder->setObjectName(QStringLiteral("FolderBrowser"));
    m_folder->hide();

    // A click in the list selects the same row everywhere; a double-click plays it.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // An invalid current index (nothing current) becomes row -1 in the model.
                m_playlist->setCurrentRow(current.isValid() ? current.row() : -1);
            });
    connect(m_playlist, &Playlist::currentRowChanged, this, [this](int row) {
        const QModelIndex index = m_playlist->index(row, 0);
        // Nothing to do when the list already has this row current and selected, or has no current
        // row for row -1; this also stops the selection change below from being redone when it
        // echoes back.
        if (m_list->currentIndex().row() == row && (row < 0 || m_list->selectionModel()->isSelected(index)))
            return;
        if (row < 0) {
            // Row -1 clears the selection, so no row stays marked.
            m_list->selectionModel()->clear();
        } else {
            m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
            // A row chosen elsewhere, such as by the next song starting, is scrolled into view.
            m_list->scrollTo(index);
        }
    });
    connect(m_list, &QListView::doubleClicked, this,
            [this](const QModelIndex &index) { m_controller->PlayRow(index.row()); });
}

void MusicPlay::wireController()
{
    connect(m_controller, &PlayerController::songLabelChanged, m_song, &QLabel::setText);
    connect(m_controller, &PlayerController::numberLabelChanged, m_number, &QLabel::setText);
    connect(m_controller, &PlayerController::statusLineChanged, m_status,
            [this](const QString &text) { setStatusText(m_status, text); });
    connect(m_controller, &PlayerController::sliderMaximumChanged, this, [this](int seconds) {
        // The blocker keeps setMaximum from emitting valueChanged, which is connected to
        // sliderMoved and would look like the user seeking.
        const QSignalBlocker block(m_slider);
        m_slider->setMaximum(seconds);
    });
    connect(m_controller, &PlayerController::sliderValueChanged, this, [this](int seconds) {
        // The timer is stopped while the slider is held, so this never pulls
        // the handle away from the user.
        const QSignalBlocker block(m_slider);
        // Blocking also keeps this timer-driven update from reaching sliderMoved and being taken
        // as a seek.
        m_slider->setValue(seconds);
    });
    connect(m_slider, &QSlider::sliderPressed, m_controller, &PlayerController::sliderPressed);
    connect(m_slider, &QSlider::sliderReleased, m_controller, &PlayerController::sliderReleased);
    // Only changes made by the user reach the controller; changes set by the controller are
    // blocked above.
    connect(m_slider, &QSlider::valueChanged, m_controller, &PlayerController::sliderMoved);
}

void MusicPlay::Start()
{
    // The options are read before StartUp and kept, so ShutDown in closeEvent gets the same
    // object.
    m_options = MusicPlayerOptions::read(m_settings);
    // Where the user left it last time; centred the first time.
    if (!restoreWindowPlace(this, m_settings, QStringLiteral("KOVAMusicPlayer"))) {
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            // Centres the window in the primary screen's free area; the width and height are
            // already fixed by the constructor.
            move(area.center() - QPoint(width() / 2, height() / 2));
        }
    }
    show();
    // Marks that the start ran, so closeEvent saves the window's place and the playlist only after
    // it.
    m_started = true;
    // The wait cursor lasts until Start returns, covering the playlist load in StartUp.
    CWaitCursor wait;
    m_controller->StartUp(m_options, Playlist::defaultPlaylistFile(), [this] {
        SetupSysTrayIcon();
        // mpris() stays null until this callback runs.
        m_mpris = new MprisService(this);
    });
}

int MusicPlay::volume() const
{
    return m_volume->value();
}

void MusicPlay::setVolume(int percent)
{
    // Clamped to 0..100; the slider's valueChanged handler then does the rest.
    m_volume->setValue(qBound(0, percent, 100));
}

void MusicPlay::SetupSysTrayIcon()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return; // the window's own menu offers the same commands
    m_tray = new QSystemTrayIcon(windowIcon(), this);
    m_tray->setObjectName(QStringLiteral("picSysBar"));
    m_tray->setToolTip(QString::fromLatin1(TrayTip));
    // The right button opens this menu on release.
    m_tray->setContextMenu(m_trayMenu);
    // The double click is taken from TrayClicks rather than from the tray icon's own signal.
    new TrayClicks(m_tray, [this] { TrayDoubleClick(); });
    m_tray->show();
}

void MusicPlay::TrayDoubleClick()
{
    // A second call made while this one runs returns at once instead of toggling the window again.
    if (m_trayBusy)
        return;
    m_trayBusy = true;
    // A hidden window comes back as it was; minimising it at once would
    // leave it nowhere to be seen.
    const bool wasHidden = !isVisible();
    show();
    // Minimised: restore it. Visible and not minimised: minimise it. Hidden: show only brings it
    // back.
    if (isMinimized())
        showNormal();
    else if (!wasHidden)
        showMinimized();
    raise();
    activateWindow();
    m_trayBusy = false;
}

void MusicPlay::HideWindow()
{
    // Hiding is used only while a tray icon is shown, since that is the way back to the window.
    if (m_tray && m_tray->isVisible())
        hide();
    else
        showMinimized(); // nowhere to bring it back from when there is no tray
}

void MusicPlay::ShowWindow()
{
    show();
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void MusicPlay::AddFile()
{
    FileDialogOptions dialog;
    dialog.filter = QString::fromLatin1(SoundFilter);
    const QString file = m_prompter.openFileName(dialog);
    // An empty name means the dialog was cancelled.
    if (file.isEmpty())
        return;
    m_playlist->addEntry(file);
    // The song line is refreshed for the changed playlist.
    m_controller->RefreshSongLabel();
}

void MusicPlay::AddDir()
{
    if (!m_folder->Browse())
        return; // cancelled: the playlist stays as it was
    const QString folder = m_folder->Text();
    CWaitCursor wait;
    // Only files matching *.mp3 in the chosen folder are added.
    m_playlist->findfilesapi(folder, QStringLiteral("*.mp3"));
}

void MusicPlay::LoadListCommand()
{
    FileDialogOptions dialog;
    dialog.filter = QString::fromLatin1(PlaylistOpenFilter);
    const QString file = m_prompter.openFileName(dialog);
    // An empty name means the dialog was cancelled; the list is left as it was.
    if (file.isEmpty())
        return;
    CWaitCursor wait;
    m_playlist->LoadList(file);
}

void MusicPlay::SaveListCommand()
{
    FileDialogOptions dialog;
    dialog.filter = QString::fromLatin1(PlaylistSaveFilter);
    // The dialog asks before replacing an existing file.
    dialog.overwritePrompt = true;
    const QString file = m_prompter.saveFileName(dialog);
    if (file.isEmpty())
        return;
    // Asked for by the user, so a failure is said rather than passed over.
    if (!m_playlist->Save_List(file))
        m_prompter.message(QStringLiteral("The playlist could not be saved to ") + file,
                           QString::fromLatin1(ProductName), Buttons::Ok, Icon::Exclamation);
}

void MusicPlay::RemoveSelectedCommand()
{
    m_playlist->RemoveSelected();
}

void MusicPlay::RemoveAll()
{
    m_playlist->clear();
}

void MusicPlay::setFoldedHeight(int twips)
{
    // Only UnfoldedTwips opens the playlist area; any other height folds it away.
    const bool open = twips == UnfoldedTwips;
    m_playlistArea->setVisible(open);
    m_fold->setPicture(art::glyphIcon(open ? art::Glyph::FoldUp : art::Glyph::FoldDown, 14), QSize(14, 14));
    // The window's height is fixed in pixels, so the user cannot resize it by hand.
    setFixedHeight(twipsToPixels(twips));
}

void MusicPlay::Fold()
{
    // heightTwips turns pixels back into twips: unfolded is 286 pixels, 4290 twips; folded is 139
    // pixels, 2085 twips.
    const int h = heightTwips();
    // Above 2500 twips (the unfolded window, 4290) it folds; 2500 or less (the folded window,
    // 2085) unfolds.
    if (h > 2500)
        setFoldedHeight(FoldedTwips);
    else if (h < 4200)
        setFoldedHeight(UnfoldedTwips);
}

void MusicPlay::closeEvent(QCloseEvent *event)
{
    // The sequence runs once, even though the aboutToQuit handler and the user can both close the
    // window.
    if (!m_closed) {
        m_closed = true;
        // A window that was never started does not overwrite the saved place or the default
        // playlist.
        if (m_started)
            saveWindowPlace(this, m_settings, QStringLiteral("KOVAMusicPlayer"));
        if (m_started)
            m_controller->ShutDown(m_options, Playlist::defaultPlaylistFile());
        // Playing is stopped on every first close, started or not.
        m_controller->Stop();
        if (m_tray)
            m_tray->hide();
        // Emitted once, after the playlist and window place are saved.
        Q_EMIT finished();
    }
    // Always accepted; with WA_DeleteOnClose off the window is only hidden, not deleted.
    event->accept();
}

bool MusicPlay::beginDrag(const QPoint &globalPos)
{
    // The offset from the window's corner to the mouse keeps the same point of the window under
    // the mouse during a manual drag.
    m_dragOffset = globalPos - frameGeometry().topLeft();
    // The window manager moves it where it can; otherwise follow the mouse here.
    if (QWindow *w = windowHandle(); w && w->startSystemMove())
        return true;
    m_dragging = true;
    return true;
}

void MusicPlay::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // A left press anywhere on the window's own background starts a drag.
        beginDrag(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void MusicPlay::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging && (event->buttons() & Qt::LeftButton)) {
        // Only for a manual drag, while the left button is still held.
        move(event->globalPosition().toPoint() - m_dragOffset);
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void MusicPlay::mouseReleaseEvent(QMouseEvent *event)
{
    // Any release ends a manual drag.
    m_dragging = false;
    QWidget::mouseReleaseEvent(event);
}

void MusicPlay::contextMenuEvent(QContextMenuEvent *event)
{
    // The tray menu's commands, also where there is no tray.
    m_trayMenu->popup(event->globalPos());
    event->accept();
}

bool MusicPlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_title) {
        // The title picture moves the window like its background does.
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease: {
            // The handlers use the global mouse position, so an event from the title picture,
            // whose local position differs, still moves the window right.
            auto *me = static_cast<QMouseEvent *>(event);
            if (event->type() == QEvent::MouseButtonPress)
                mousePressEvent(me);
            else if (event->type() == QEvent::MouseMove)
                mouseMoveEvent(me);
            else
                mouseReleaseEvent(me);
            // Returns whether the handler took the event, so what it leaves passes on to the
            // picture.
            return me->isAccepted();
        }
        default:
            break;
        }
    } else if ((watched == m_hide || watched == m_close) && event->type() == QEvent::MouseButtonRelease) {
        auto *me = static_cast<QMouseEvent *>(event);
        auto *label = static_cast<QLabel *>(watched);
        // Acts only on a left release that is still inside the picture, so pressing and then
        // sliding off cancels, as on a button.
        if (me->button() == Qt::LeftButton && label->rect().contains(me->position().toPoint())) {
            if (watched == m_hide)
                HideWindow();
            else
                close();
            // The release is eaten so the picture does nothing more with it.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kova::player
