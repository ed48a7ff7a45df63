/*
 * Tests the player window with no sound behind it. Instead of reaching a backend, the controller's
 * open, play, stop and seek requests are written into log in the order they are sent. Each test
 * finds widgets and menu actions by object name and drives them with mouse clicks, keys, wheel and
 * drag events. Every file or folder question goes to a ScriptedPrompter: a test queues the answer
 * before the action and reads last() afterwards. The settings store lives in the program folder
 * for the whole test, so a test can build a second window to check what the first one kept, such
 * as position, volume or the saved playlist.
 */
#include "player/ui/MusicPlay.h"
#include "common/AppPaths.h"
#include "common/SettingsStore.h"
#include "common/testsupport/ProgramFolder.h"
#include "common/testsupport/ScriptedPrompter.h"
#include "common/testsupport/TabWalk.h"
#include "common/testsupport/TestUtil.h"
#include "player/Playlist.h"
#include "player/tests/SoundFiles.h"

#include "common/ui/axButton.h"
#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace kova;
using namespace kova::player;

namespace
{

// The window without sound: the transport rules are tested on their own,
// and playback against the real backend in the playback test.
class MusicPlayTest : public ::testing::Test, public kova::test::ProgramFolder
{
protected:
    // The settings get no player options here, so Start runs with whatever each missing option
    // defaults to.
    void SetUp() override
    {
        layOut({}, dir.path()); // the sounds and the playlist lie in the program folder
        window = std::make_unique<MusicPlay>(prompter, *settings, false);
        // Each connection records one request the controller sends toward the backend, for example
        // "open /tmp/x/a.wav", "play", "stop" or "seek 1700", with seeks in milliseconds.
        QObject::connect(window->controller(), &PlayerController::openRequested,
                         [this](const QString &p) { log << "open " + p; });
        QObject::connect(window->controller(), &PlayerController::playRequested, [this] { log << "play"; });
        QObject::connect(window->controller(), &PlayerController::stopRequested, [this] { log << "stop"; });
        QObject::connect(window->controller(), &PlayerController::seekRequested,
                         [this](qint64 ms) { log << "seek " + QString::number(ms); });
    }
    void TearDown() override
    {
        window.reset();
        // Every queued answer must be used, so a test that queues a dialog answer the window never
        // asks for fails here.
        EXPECT_TRUE(prompter.allAnswersUsed());
    }
    // EXPECT rather than ASSERT, because gtest's ASSERT macros need a void function; a missing
    // name is still reported by name, and bare calls use this only to check that a widget exists.
    template <class T> T *child(const char *name) const
    {
        T *w = window->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QAction *action(const char *name) const { return child<QAction>(name); }
    QString file(const QString &name) const { return dir.path() + "/" + name; }
    // Reads the text the list view shows in column 0, which is the file name alone, for example
    // a.mp3, while Playlist::path keeps the full path.
    QStringList shownRows() const
    {
        QStringList out;
        auto *view = child<QListView>("lstSongs");
        for (int r = 0; r < view->model()->rowCount(); ++r)
            out << view->model()->index(r, 0).data().toString();
        return out;
    }

    ScriptedPrompter prompter;
    std::unique_ptr<MusicPlay> window;
    QStringList log;
};

TEST_F(MusicPlayTest, TheFoldButtonAlternatesTheHeight)
{
    window->show();
    // Heights are compared in twips through heightTwips and the width through twipsToPixels.
    // Clicking the fold button three times shows that it toggles back and forth, and that the
    // playlist is hidden only in the short state.
    EXPECT_EQ(window->heightTwips(), 4290);
    EXPECT_EQ(window->width(), MusicPlay::twipsToPixels(4500));
    auto *fold = child<axButton>("cmdFold");
    QTest::mouseClick(fold, Qt::LeftButton);
    EXPECT_EQ(window->heightTwips(), 2085);
    EXPECT_FALSE(child<QListView>("lstSongs")->isVisible());
    QTest::mouseClick(fold, Qt::LeftButton);
    EXPECT_EQ(window->heightTwips(), 4290);
    EXPECT_TRUE(child<QListView>("lstSongs")->isVisible());
    QTest::mouseClick(fold, Qt::LeftButton);
    EXPECT_EQ(window->heightTwips(), 2085);
}

TEST_F(MusicPlayTest, TheWindowLooksAsItShould)
{
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(child<QLabel>("lblSong")->text(), "KOVA Music Player");
    // These calls only check that each named control exists, through the EXPECT inside child.
    for (const char *name : {"cmdBack", "cmdPause", "cmdStop", "cmdPlay", "cmdNext", "cmdLoad", "cmdFold",
                             "cmdAdd", "cmdRemove"})
        child<axButton>(name);
    for (const char *name : {"imgTitle", "imgHide", "imgClose", "lblNumber"})
        child<QLabel>(name);
    // cmdLoad carries an Add File caption together with a Load menu, and cmdRemove carries a menu
    // of its own.
    EXPECT_EQ(child<axButton>("cmdLoad")->Caption(), "Add &File");
    EXPECT_EQ(child<axButton>("cmdLoad")->menu()->title(), "&Load");
    EXPECT_EQ(child<axButton>("cmdRemove")->menu()->title(), "&Remove");

    // The tray menu, also the window's own menu where there is no tray.
    QStringList texts;
    // Flattens the tray menu one level deep: submenu entries are indented by two spaces, and
    // separators are written as "-".
    for (QAction *a : window->trayMenu()->actions()) {
        texts << (a->isSeparator() ? "-" : a->text());
        if (a->menu())
            for (QAction *sub : a->menu()->actions())
                texts << "  " + (sub->isSeparator() ? "-" : sub->text());
    }
    EXPECT_EQ(texts, (QStringList{"&Load", "  Add &File", "  Add &Dir", "  -", "  Load &List", "  &Save List",
                                  "-", "&Play", "  &Play", "  &Stop", "  &Next Song", "  &Previous Song", "-",
                                  "&Close", "&Hide", "&Show"}));
    EXPECT_STREQ(MusicPlay::TrayTip, "KOVA Music Player - Right Click for more options");
}

// Tab walks the window in reading order: the volume, the transport row, the
// load and fold buttons, the playlist and its buttons; then round again.
TEST_F(MusicPlayTest, TabWalksTheControlsInReadingOrder)
{
    window->show();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // Into the window as a user gets there: a click on the playlist.
    auto *list = child<QListView>("lstSongs");
    // walkTabOrder starts from the widget that has focus, so focus is put on the list the way a
    // user would give it, with a click.
    QTest::mouseClick(list->viewport(), Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), list);
    QList<QWidget *> order;
    const QStringList problems = test::walkTabOrder(window.get(), &order);
    EXPECT_TRUE(problems.isEmpty()) << problems.join("; ").toStdString();
    const QStringList expected{"sldVolume", "cmdBack", "cmdPause", "cmdStop", "cmdPlay",  "cmdNext",
                               "cmdLoad",   "cmdFold", "lstSongs", "cmdAdd",  "cmdRemove"};
    QStringList names;
    for (QWidget *w : order)
        names << w->objectName();
    // Counted from the first control of the window.
    const qsizetype first = names.indexOf("sldVolume");
    ASSERT_GE(first, 0) << test::roundText(order).toStdString();
    names = names.mid(first) + names.mid(0, first);
    EXPECT_EQ(names, expected) << test::roundText(order).toStdString();

    // Folded, the playlist's controls leave the round.
    QTest::mouseClick(child<axButton>("cmdFold"), Qt::LeftButton);
    ASSERT_FALSE(list->isVisible());
    // The list that held focus is now hidden, so the walk starts from cmdPlay instead. Eight is
    // the eleven controls less lstSongs, cmdAdd and cmdRemove.
    child<axButton>("cmdPlay")->setFocus(Qt::TabFocusReason);
    order.clear();
    const QStringList folded = test::walkTabOrder(window.get(), &order);
    EXPECT_TRUE(folded.isEmpty()) << folded.join("; ").toStdString();
    EXPECT_EQ(order.size(), 8) << test::roundText(order).toStdString();
}

TEST_F(MusicPlayTest, AddFileAppendsTheChosenFileAndRefreshesTheSongLabel)
{
    ASSERT_TRUE(sounds::writeMp3(file("a.mp3"), 300));
    prompter.queueFile(file("a.mp3"));
    // A click on the button itself asks the prompter for one file to open and appends it to the
    // playlist.
    QTest::mouseClick(child<axButton>("cmdLoad"), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(prompter.last().kind, "open");
    EXPECT_EQ(prompter.last().file.filter,
              "Sounds and music (*.wav;*.mp3;*.snd;*.mid) |*.wav;*.mp3;*.snd;*.mid");
    EXPECT_EQ(shownRows(), QStringList{"a.mp3"});
    EXPECT_EQ(window->playlist()->path(0), file("a.mp3"));
    // Adding a file opens nothing, so the song label is empty, which differs from the caption the
    // window starts with.
    EXPECT_EQ(child<QLabel>("lblSong")->text(), ""); // nothing is open yet

    // Cancelling changes neither the playlist nor the player.
    prompter.queueFile(QString());
    action("mnuAddFile")->trigger();
    EXPECT_EQ(shownRows(), QStringList{"a.mp3"});
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(MusicPlayTest, AddDirScansTheChosenFolderForMp3Files)
{
    QDir(dir.path()).mkdir("music");
    ASSERT_TRUE(sounds::writeMp3(file("music/a.mp3"), 300));
    ASSERT_TRUE(sounds::writeWav(file("music/b.wav"), 300));
    QDir(dir.path()).mkdir("music/sub");
    prompter.queueFolder(file("music"));
    action("mnuAddDir")->trigger();
    EXPECT_EQ(prompter.last().kind, "folder");
    EXPECT_EQ(prompter.last().text, "Select a folder");
    // Only the .mp3 is listed. b.wav in the same folder is passed over, and the empty sub folder
    // adds nothing. The chosen folder is kept in txtFolder.
    EXPECT_EQ(shownRows(), QStringList{"a.mp3"});
    EXPECT_EQ(child<QLineEdit>("txtFolder")->text(), file("music"));

    // Cancelled: no scan, not even of the folder chosen before.
    prompter.queueFolder(QString());
    action("mnuAddDir")->trigger();
    // A second a.mp3 row would show up here if the folder chosen earlier had been scanned again.
    EXPECT_EQ(shownRows(), QStringList{"a.mp3"});
    EXPECT_EQ(child<QLineEdit>("txtFolder")->text(), file("music"));
}

TEST_F(MusicPlayTest, SaveListAndLoadListUseTheirFilters)
{
    window->playlist()->addEntries({file("x.mp3"), file("y.wav")});
    prompter.queueFile(file("mine.tsl"));
    action("mnuSaveList")->trigger();
    EXPECT_EQ(prompter.last().kind, "save");
    // The save filter has a space after the bar and the load filter below has none; the test
    // checks each one exactly as written.
    EXPECT_EQ(prompter.last().file.filter, "Playlists (*.tsl)| *.tsl");
    // The list is saved as UTF-8 text with each path followed by CRLF, the last one included.
    EXPECT_EQ(test::readAll(file("mine.tsl")), (file("x.mp3") + "\r\n" + file("y.wav") + "\r\n").toUtf8());

    action("mnuRemoveAll")->trigger();
    EXPECT_TRUE(shownRows().isEmpty());
    prompter.queueFile(file("mine.tsl"));
    action("mnuLoadList")->trigger();
    EXPECT_EQ(prompter.last().file.filter, "Playlists (*.tsl)|*.tsl");
    EXPECT_EQ(shownRows(), (QStringList{"x.mp3", "y.wav"}));

    // A save that fails is said, not passed over.
    prompter.queueFile(file("no/folder/mine.tsl"));
    action("mnuSaveList")->trigger();
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.messages().first().caption, "KOVA Music Player");
}

TEST_F(MusicPlayTest, ClickingARowSelectsItAndRemoveTakesItFromBothLists)
{
    window->show();
    window->playlist()->addEntries({file("1.mp3"), file("2.mp3"), file("3.mp3")});
    auto *view = child<QListView>("lstSongs");
    // The remove button with nothing selected does nothing.
    QTest::mouseClick(child<axButton>("cmdRemove"), Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_EQ(window->playlist()->count(), 3);

    const QRect second = view->visualRect(view->model()->index(1, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(window->playlist()->currentRow(), 1);
    QTest::mouseClick(child<axButton>("cmdRemove"), Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_EQ(shownRows(), (QStringList{"1.mp3", "3.mp3"}));
    EXPECT_EQ(window->playlist()->paths(), (QStringList{file("1.mp3"), file("3.mp3")}));
    // After removal there is no current row and no selection, so a second Remove would do nothing.
    EXPECT_EQ(window->playlist()->currentRow(), -1);
    EXPECT_FALSE(view->selectionModel()->hasSelection());

    // A selection made by the player shows in the list.
    window->playlist()->setCurrentRow(1);
    EXPECT_EQ(view->currentIndex().row(), 1);
    EXPECT_TRUE(view->selectionModel()->isRowSelected(1));
}

TEST_F(MusicPlayTest, DoubleClickPlaysTheRow)
{
    window->show();
    ASSERT_TRUE(sounds::writeWav(file("a.wav"), 300));
    ASSERT_TRUE(sounds::writeWav(file("b.wav"), 300));
    window->playlist()->addEntries({file("a.wav"), file("b.wav")});
    auto *view = child<QListView>("lstSongs");
    const QPoint at = view->visualRect(view->model()->index(1, 0)).center();
    // The first click only selects the row. log is cleared so that only the double click's
    // requests are compared: an open of b.wav, then a play.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    log.clear();
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(log, (QStringList{"open " + file("b.wav"), "play"}));
    EXPECT_EQ(child<QLabel>("lblSong")->text(), "b.wav");
    EXPECT_EQ(window->playlist()->currentRow(), 1);
}

TEST_F(MusicPlayTest, DoubleClickOnNextSkipsOneSong)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    for (const char *name : {"a.wav", "b.wav", "c.wav"})
        ASSERT_TRUE(sounds::writeWav(file(name), 300));
    window->playlist()->addEntries({file("a.wav"), file("b.wav"), file("c.wav")});
    auto *next = child<axButton>("cmdNext");
    // A real double click through the window: press, release, press, double click, release.
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, next->mapTo(window.get(), QPoint(10, 10)));
    EXPECT_EQ(window->playlist()->currentRow(), 0);
    EXPECT_EQ(child<QLabel>("lblSong")->text(), "a.wav");
}

TEST_F(MusicPlayTest, FilesDroppedFromTheFileManagerAreAppended)
{
    window->show();
    auto *view = child<QListView>("lstSongs");
    window->playlist()->addEntry(file("first.mp3"));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file("b.wav")), QUrl::fromLocalFile(file("a.mp3"))});
    // Dropped on an entry: still appended at the end.
    const QPoint at = view->visualRect(view->model()->index(0, 0)).center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &enter);
    // The view must accept the enter event, or the move and drop events would not be taken as a
    // drag.
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &drop);
    // b.wav and a.mp3 are never written to disk, so dropped files are appended without checking
    // that they exist.
    EXPECT_EQ(shownRows(), (QStringList{"first.mp3", "b.wav", "a.mp3"}));
}

TEST_F(MusicPlayTest, TheSliderDoesNotJumpBackWhileHeld)
{
    window->show();
    ASSERT_TRUE(sounds::writeWav(file("a.wav"), 300));
    window->playlist()->addEntry(file("a.wav"));
    PlayerController *c = window->controller();
    c->PlayRow(0);
    c->setDuration(60000);
    c->startTimer();
    auto *slider = child<QSlider>("sldPosition");
    // A duration of 60000 ms gives a maximum of 60, so the position slider counts in seconds.
    // Likewise, position 10000 becomes value 10 once tick runs.
    EXPECT_EQ(slider->maximum(), 60);
    c->setPosition(10000);
    c->tick();
    EXPECT_EQ(slider->value(), 10);
    log.clear();

    // The handle's rectangle is taken from the style, so the press lands on the handle and grabs
    // it rather than paging the slider.
    QStyleOptionSlider opt;
    opt.initFrom(slider);
    opt.orientation = Qt::Horizontal;
    opt.minimum = slider->minimum();
    opt.maximum = slider->maximum();
    opt.sliderPosition = slider->sliderPosition();
    opt.sliderValue = slider->value();
    const QRect handle =
        slider->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, slider);
    QTest::mousePress(slider, Qt::LeftButton, {}, handle.center());
    ASSERT_TRUE(slider->isSliderDown());
    // Holding the handle stops the controller's timer.
    EXPECT_FALSE(c->isTimerActive());
    QTest::mouseMove(slider, handle.center() + QPoint(slider->width() / 3, 0));
    const int held = slider->value();
    EXPECT_GT(held, 10);
    // Dragging asks for a seek at once. The slider value is in seconds and the seek in
    // milliseconds, so a value of 25 would give "seek 25000".
    EXPECT_EQ(log.last(), "seek " + QString::number(qint64(held) * 1000));

    // The backend still reports the old place; the handle stays where it is held.
    c->setPosition(11000);
    // The wait lets queued events run. With the timer stopped, the backend's report of 11000 ms
    // does not pull the handle back to 11.
    QTest::qWait(50);
    EXPECT_EQ(slider->value(), held);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, handle.center() + QPoint(slider->width() / 3, 0));
    // Releasing the handle starts the timer again.
    EXPECT_TRUE(c->isTimerActive());
}

TEST_F(MusicPlayTest, TheWindowIsDraggedByItsBackgroundAndTitle)
{
    window->move(100, 100);
    window->show();
    for (QWidget *target :
         {static_cast<QWidget *>(window.get()), static_cast<QWidget *>(child<QLabel>("imgTitle"))}) {
        const QPoint start = window->pos();
        // The window is grabbed near its bottom left corner, where no control sits, and the title
        // picture is grabbed at (40, 8). Each drag of (30, 20) must move the window by exactly
        // that much.
        const QPoint at = target == window.get() ? QPoint(4, window->height() - 4) : QPoint(40, 8);
        QTest::mousePress(target, Qt::LeftButton, {}, at);
        QTest::mouseMove(target, at + QPoint(30, 20));
        QTest::mouseRelease(target, Qt::LeftButton, {}, at + QPoint(30, 20));
        EXPECT_EQ(window->pos(), start + QPoint(30, 20));
    }
}

TEST_F(MusicPlayTest, HideShowAndClosePictures)
{
    window->Start();
    ASSERT_TRUE(window->isVisible());
    QTest::mouseClick(child<QLabel>("imgHide"), Qt::LeftButton, {}, QPoint(5, 5));
    // Hidden to the tray where there is one; else minimised, so it can be
    // brought back from the task bar.
    auto *tray = window->findChild<QSystemTrayIcon *>("picSysBar");
    // Which branch runs depends on whether the desktop running the test has a system tray.
    if (tray && tray->isVisible()) {
        EXPECT_FALSE(window->isVisible());
    } else {
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(window->isMinimized());
    }
    action("mnuShow")->trigger();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
    QSignalSpy finished(window.get(), &MusicPlay::finished);
    QTest::mouseClick(child<QLabel>("imgClose"), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(window->isVisible());
    // Closing by the picture hides the window and emits finished exactly once.
    EXPECT_EQ(finished.size(), 1);
}

TEST_F(MusicPlayTest, TrayDoubleClickShowsAHiddenWindowRestoresAMinimisedOneAndMinimisesAShownOne)
{
    window->show();
    // Each double click on the tray moves the window one state along: shown becomes minimised,
    // minimised is restored, and hidden is shown.
    window->TrayDoubleClick();
    EXPECT_TRUE(window->isMinimized());
    window->TrayDoubleClick();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
    // Hidden to the tray: the double-click shows it again.
    window->hide();
    window->TrayDoubleClick();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
}

TEST_F(MusicPlayTest, TheStartSequenceLoadsTheDefaultPlaylistAndStartsPlaying)
{
    ASSERT_TRUE(sounds::writeWav(file("a.wav"), 300));
    ASSERT_TRUE(sounds::writeMp3(file("b.mp3"), 300));
    test::writeAll(file("playlist.tsl"), (file("a.wav") + "\r\n" + file("b.mp3") + "\r\n").toUtf8());
    // Start loads playlist.tsl, selects row 0, and sends stop before open and play, so the log
    // holds exactly those three requests.
    window->Start(); // every option missing: each counts as on
    EXPECT_EQ(shownRows(), (QStringList{"a.wav", "b.mp3"}));
    EXPECT_EQ(window->playlist()->currentRow(), 0);
    EXPECT_EQ(log, (QStringList{"stop", "open " + file("a.wav"), "play"}));
    EXPECT_EQ(child<QLabel>("lblSong")->text(), "a.wav");
}

TEST_F(MusicPlayTest, ExitSavesTheDefaultPlaylistOnlyWhenAsked)
{
    // The window is rebuilt for each setting, and playlist.tsl is rewritten first. With "1",
    // closing saves the added c.mp3 as well; with "0", the file is left as written.
    for (const char *autoSave : {"1", "0"}) {
        test::writeAll(file("playlist.tsl"), (file("a.wav") + "\r\n").toUtf8());
        settings->setValue("MusicPlayer", "AutoSavePlaylist", QString(autoSave));
        settings->setValue("MusicPlayer", "StartPlayingMusicAtStart", QString("0"));
        // Assigning a new window destroys the previous one, which SetUp built or the last pass
        // closed.
        window = std::make_unique<MusicPlay>(prompter, *settings, false);
        window->Start();
        window->playlist()->addEntry(file("c.mp3"));
        window->close();
        const QByteArray expected = autoSave == QString("1")
                                        ? (file("a.wav") + "\r\n" + file("c.mp3") + "\r\n").toUtf8()
                                        : (file("a.wav") + "\r\n").toUtf8();
        EXPECT_EQ(test::readAll(file("playlist.tsl")), expected) << autoSave;
    }
}

TEST_F(MusicPlayTest, ThePlayerOpensWhereItWasLeft)
{
    settings->setValue("MusicPlayer", "StartPlayingMusicAtStart", "0");
    window->Start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const QRect area = window->screen()->availableGeometry();
    // Centred the first time.
    EXPECT_LE(qAbs(window->geometry().center().x() - area.center().x()), 1);
    window->move(area.topLeft() + QPoint(37, 41));
    const QPoint left = window->pos();
    // Closing stores the position in the settings, and the next window opens there, unfolded
    // again.
    QTest::mouseClick(child<QLabel>("imgClose"), Qt::LeftButton);
    window = std::make_unique<MusicPlay>(prompter, *settings, false);
    window->Start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(window->pos(), left);
    EXPECT_EQ(window->heightTwips(), 4290);
}

TEST_F(MusicPlayTest, TheVolumeFollowsTheWheelAndIsKept)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto *volume = child<QSlider>("sldVolume");
    EXPECT_TRUE(volume->isVisible());
    EXPECT_EQ(volume->value(), 100); // full the first time
    // Two notches of the wheel down over the slider.
    const QPoint at = volume->rect().center();
    for (int notch = 0; notch < 2; ++notch) {
        // An angle delta of (0, -120) is one notch of a wheel turned down. Two notches must lower
        // the volume, but not below half.
        QWheelEvent wheel(at, volume->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(volume, &wheel);
    }
    const int turned = volume->value();
    EXPECT_LT(turned, 100);
    EXPECT_GT(turned, 50);
    // A click at its left end turns it further down.
    QTest::mouseClick(volume, Qt::LeftButton, {}, QPoint(2, volume->height() / 2));
    EXPECT_LT(volume->value(), turned);
    const int kept = volume->value();
    QTest::mouseClick(child<QLabel>("imgClose"), Qt::LeftButton);

    window = std::make_unique<MusicPlay>(prompter, *settings, false);
    // The new window is not started, so the constructor already restores the volume the closed
    // window kept.
    EXPECT_EQ(child<QSlider>("sldVolume")->value(), kept);
}

TEST_F(MusicPlayTest, StartWithoutAutoLoadLeavesThePlaylistEmpty)
{
    test::writeAll(file("playlist.tsl"), (file("a.wav") + "\r\n").toUtf8());
    // With auto load off, the playlist.tsl written above is not read, and the label keeps the
    // window's caption.
    settings->setValue("MusicPlayer", "AutoLoadPlaylist", QString("0"));
    window = std::make_unique<MusicPlay>(prompter, *settings, false);
    window->Start();
    EXPECT_TRUE(shownRows().isEmpty());
    EXPECT_EQ(child<QLabel>("lblSong")->text(), "KOVA Music Player");
}

} // namespace

namespace
{

TEST_F(MusicPlayTest, TheKeyboardReachesEveryButtonAndTheMenusNameTheirKeys)
{
    window->show();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    for (const char *name : {"a.wav", "b.wav", "c.wav"})
        ASSERT_TRUE(sounds::writeWav(file(name), 300));
    window->playlist()->addEntries({file("a.wav"), file("b.wav"), file("c.wav")});

    // Tab walks the buttons (each drawn with its focus) and reaches them all.
    QSet<QString> reached;
    child<axButton>("cmdBack")->setFocus(Qt::TabFocusReason);
    // Thirty presses of Tab go round the eleven controls more than twice.
    for (int i = 0; i < 30; ++i) {
        QWidget *focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        if (auto *b = qobject_cast<axButton *>(focus)) {
            reached << b->objectName();
            // The button is grabbed with focus and again without it. The two images must differ,
            // which shows the focus is drawn. Focus is then put back, so Tab moves on from this
            // button.
            const QImage focused = b->grab().toImage();
            b->clearFocus();
            EXPECT_NE(b->grab().toImage(), focused)
                << b->objectName().toStdString() << ": the focus is not drawn";
            b->setFocus(Qt::TabFocusReason);
        }
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    for (const char *name : {"cmdBack", "cmdPause", "cmdStop", "cmdPlay", "cmdNext", "cmdLoad", "cmdFold",
                             "cmdAdd", "cmdRemove"})
        EXPECT_TRUE(reached.contains(QString::fromLatin1(name))) << name;

    // Space and Enter on Next: one song each.
    auto *next = child<axButton>("cmdNext");
    window->playlist()->setCurrentRow(0);
    next->setFocus(Qt::TabFocusReason);
    // A screenshot is saved only when KOVA_SHOT_DIR names a folder.
    if (const QString folder = qEnvironmentVariable("KOVA_SHOT_DIR"); !folder.isEmpty())
        window->grab().save(folder + "/keys-player-next-focus.png");
    // Space and then Return on Next each move one song: from row 0 to 1, then from 1 to 2.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(window->playlist()->currentRow(), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(window->playlist()->currentRow(), 2);

    // Delete in the playlist removes the selected song.
    auto *view = child<QListView>("lstSongs");
    // The click on row 2 selects c.wav and gives the list focus, so Delete goes to the list.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(view->model()->index(2, 0)).center());
    ASSERT_EQ(QApplication::focusWidget(), view);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    EXPECT_EQ(shownRows(), (QStringList{"a.wav", "b.wav"}));

    const struct {
        const char *entry;
        const char *key;
    } keys[] = {{"mnuLoadList", "Ctrl+O"},
                {"mnuSaveList", "Ctrl+S"},
                {"mnuRemoveSelected", "Del"},
                {"mnuClose", "Ctrl+Q"}};
    // NativeText is the platform's own spelling of the key, so these strings match platforms that
    // write Ctrl and Del this way.
    for (const auto &k : keys)
        EXPECT_EQ(action(k.entry)->shortcut().toString(QKeySequence::NativeText), QString::fromLatin1(k.key))
            << k.entry;
}

} // namespace
