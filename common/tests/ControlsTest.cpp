/*
 * Drives axButton, the window-place helpers, objTimer and FolderBrowser through real Qt widgets,
 * synthetic mouse and key events and QSignalSpy, checking which signals each raises and what each
 * paints. Button tests share ButtonTest, which shows a window holding one button and parks the
 * cursor away from it. Painting is checked by grabbing the button into a QImage and comparing
 * whole images or single pixels between states. Window places are saved into a SettingsStore in a
 * temporary folder and read back into fresh widgets. Timer tests follow objTimer::RegisteredCount,
 * which rises and falls as timers are enabled and disabled.
 */
#include "common/SettingsStore.h"
#include "common/objTimer.h"
#include "common/testsupport/ScriptedPrompter.h"
#include "common/ui/FolderBrowser.h"
#include "common/ui/WindowPlace.h"
#include "common/ui/axButton.h"

#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace kova;

namespace
{

class ButtonTest : public ::testing::Test
{
protected:
    // The button spans (10,10) to (89,39) of the window, so a cursor parked at (250,150) is
    // outside it and no test starts hovered; grabs and events need an exposed window, so the test
    // stops if it never appears.
    void SetUp() override
    {
        window.resize(300, 200);
        button = new axButton(&window);
        button->setGeometry(10, 10, 80, 30);
        // The caption's "&G" makes Alt+G the access key that DividersAndGripsNeverClick presses.
        button->setCaption("&Go");
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QCursor::setPos(window.mapToGlobal(QPoint(250, 150)));
    }
    void press(QPoint p) { QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, p); }
    void release(QPoint p) { QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, p); }
    // The real cursor is moved too, so the cursor position agrees with the move event; passing
    // Qt::LeftButton in buttons turns the move into a drag.
    void moveTo(QPoint p, Qt::MouseButtons buttons = Qt::NoButton)
    {
        QCursor::setPos(button->mapToGlobal(p));
        QMouseEvent e(QEvent::MouseMove, p, button->mapToGlobal(p), Qt::NoButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(button, &e);
    }
    // Renders only the button, so comparisons ignore the rest of the window.
    QImage shot() { return button->grab().toImage(); }

    QWidget window;
    axButton *button = nullptr;
};

// Keys come back lower case; a caption with no "&", with "&&", or ending in "&" gives a null
// QChar, including "Save && &Exit" even though it also holds "&E".
TEST(AccessKeyTest, Cases)
{
    struct Case {
        const char *caption;
        QChar key;
    } cases[] = {{"&Add", 'a'},       {"E&xit", 'x'},         {"No key", QChar()}, {"Save && &Exit", QChar()},
                 {"&&Both", QChar()}, {"Trailing&", QChar()}, {"&OK", 'o'}};
    for (const Case &c : cases)
        EXPECT_EQ(axButton::accessKeyOf(c.caption), c.key) << c.caption;
}

// A press only shows the part pressed; Click is raised on a release, and only when the pointer is
// over the button at that moment.
TEST_F(ButtonTest, ClickOnlyOnReleaseInside)
{
    QSignalSpy clicks(button, &axButton::Click);
    press({20, 10});
    EXPECT_TRUE(button->mainShownPressed());
    EXPECT_EQ(clicks.count(), 0);
    release({20, 10});
    EXPECT_EQ(clicks.count(), 1);

    // Dragging out shows the part raised; releasing outside gives no click.
    press({20, 10});
    // x=200 lies past the button's 80-pixel width, so the drag has left it and the part is drawn
    // raised.
    moveTo({200, 10}, Qt::LeftButton);
    EXPECT_FALSE(button->mainShownPressed());
    release({200, 10});
    EXPECT_EQ(clicks.count(), 1);

    // Dragging back in before the release clicks.
    press({20, 10});
    // The drag leaves by the left edge and then comes back in; the pressed look returns and the
    // release at (30,12) counts.
    moveTo({-5, 10}, Qt::LeftButton);
    moveTo({30, 12}, Qt::LeftButton);
    EXPECT_TRUE(button->mainShownPressed());
    release({30, 12});
    EXPECT_EQ(clicks.count(), 2);
}

TEST_F(ButtonTest, DoubleClickIsOneClickAndOneDblClick)
{
    // Through the window, as the platform delivers it: press, release, press, double click, release.
    auto doubleClick = [&](axButton *b) {
        // Sent to the window handle so Qt produces the full press, release, press, double-click,
        // release sequence rather than a lone double-click event.
        QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                           b->mapTo(&window, QPoint(20, 10)));
    };
    QSignalSpy clicks(button, &axButton::Click);
    QSignalSpy doubles(button, &axButton::DblClick);
    doubleClick(button);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(doubles.count(), 1);
    EXPECT_FALSE(button->mainShownPressed());
    EXPECT_EQ(button->pressedPart(), axButton::Part::None);
    // The next single click is an ordinary click again.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      button->mapTo(&window, QPoint(20, 10)), QApplication::doubleClickInterval() + 50);
    EXPECT_EQ(clicks.count(), 2);
    EXPECT_EQ(doubles.count(), 1);

    // A toggle double-clicked goes down once and stays down.
    button->setStyle(axButton::Toggle);
    // Waits out the double-click interval so the toggle's double click is not paired with the
    // click just before it.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    doubleClick(button);
    // Value true shows the double click toggled the button once; a second toggle from the second
    // press would leave it up.
    EXPECT_TRUE(button->Value());
}

// The strip sits at the right edge: with W=80, x=75 hits the strip and x=5 the main part, and each
// part raises only its own signal.
TEST_F(ButtonTest, DropDownStripHasItsOwnClick)
{
    button->setDropDown(true);
    QSignalSpy clicks(button, &axButton::Click);
    QSignalSpy drops(button, &axButton::DropDownClick);
    const int W = button->width();
    press({W - 5, 10});
    EXPECT_TRUE(button->stripShownPressed());
    release({W - 5, 10});
    EXPECT_EQ(drops.count(), 1);
    EXPECT_EQ(clicks.count(), 0);
    press({5, 10});
    release({5, 10});
    EXPECT_EQ(drops.count(), 1);
    EXPECT_EQ(clicks.count(), 1);
}

TEST_F(ButtonTest, DividersAndGripsNeverClick)
{
    QSignalSpy clicks(button, &axButton::Click);
    // Styles 2 to 5 are each tried with a mouse click, Space and the Alt+G access key; none of the
    // twelve attempts may click.
    for (int style = 2; style <= 5; ++style) {
        button->setStyle(style);
        press({20, 10});
        release({20, 10});
        button->setFocus();
        QTest::keyPress(button, Qt::Key_Space);
        QTest::keyRelease(button, Qt::Key_Space);
        QTest::keyClick(&window, Qt::Key_G, Qt::AltModifier);
    }
    EXPECT_EQ(clicks.count(), 0);

    // Style 1 then clicks through both Space and Alt+G, which shows the same keys do reach the
    // button.
    button->setStyle(1);
    QTest::keyPress(button, Qt::Key_Space);
    QTest::keyRelease(button, Qt::Key_Space);
    EXPECT_EQ(clicks.count(), 1);
    QTest::keyClick(&window, Qt::Key_G, Qt::AltModifier);
    EXPECT_EQ(clicks.count(), 2);
}

// Key codes show the split: KeyDown and KeyUp carry the key code 65 for Qt::Key_A, while KeyPress
// carries the character 'a', 97. Click comes after MouseUp.
TEST_F(ButtonTest, EventsInTheirOrder)
{
    QStringList order;
    QObject::connect(button, &axButton::MouseDown, [&] { order << "MouseDown"; });
    QObject::connect(button, &axButton::MouseUp, [&] { order << "MouseUp"; });
    QObject::connect(button, &axButton::Click, [&] { order << "Click"; });
    QObject::connect(button, &axButton::KeyDown,
                     [&](int k, int) { order << "KeyDown" + QString::number(k); });
    QObject::connect(button, &axButton::KeyPress, [&](int c) { order << "KeyPress" + QString::number(c); });
    QObject::connect(button, &axButton::KeyUp, [&](int k, int) { order << "KeyUp" + QString::number(k); });
    press({20, 10});
    release({20, 10});
    button->setFocus();
    QTest::keyClick(button, Qt::Key_A);
    EXPECT_EQ(order, (QStringList{"MouseDown", "MouseUp", "Click", "KeyDown65", "KeyPress97", "KeyUp65"}));
}

// Two moves inside the button give one MouseEnter, not one per move.
TEST_F(ButtonTest, HoverEnterAndExit)
{
    QSignalSpy enter(button, &axButton::MouseEnter);
    QSignalSpy exit(button, &axButton::MouseExit);
    const QImage before = shot();
    moveTo({20, 10});
    moveTo({25, 12});
    EXPECT_EQ(enter.count(), 1);
    EXPECT_TRUE(button->isHovered());
    // A style 0 button shows its frame only while hovered.
    EXPECT_NE(shot(), before);
    // The pointer leaves without a move being reported: the hover timer notices.
    QCursor::setPos(window.mapToGlobal(QPoint(250, 150)));
    // No event reaches the button here, so only the hover timer can raise MouseExit; wait spins
    // the event loop for up to a second for it, and the frame disappears again.
    EXPECT_TRUE(exit.wait(1000));
    EXPECT_EQ(exit.count(), 1);
    EXPECT_FALSE(button->isHovered());
    EXPECT_EQ(shot(), before);
}

// Three toggles at x = 10, 80 and 150 share the group "grp", with a as the group default.
TEST_F(ButtonTest, ToggleGroupWithDefault)
{
    auto *b = new axButton(&window);
    auto *c = new axButton(&window);
    axButton *a = button;
    int x = 10;
    for (axButton *t : {a, b, c}) {
        t->setGeometry(x, 60, 60, 30);
        t->setStyle(axButton::Toggle);
        t->setButtonGroup("grp");
        t->show();
        x += 70;
    }
    a->setButtonGroupDefault(true);
    EXPECT_TRUE(a->Value()); // the default goes down while nothing else is
    auto click = [](axButton *t) {
        QTest::mousePress(t, Qt::LeftButton, Qt::NoModifier, {10, 10});
        QTest::mouseRelease(t, Qt::LeftButton, Qt::NoModifier, {10, 10});
    };
    // Clicking b pushes it down and lifts a; clicking b again lifts it, leaving nothing down, so
    // the default a goes down again.
    click(b);
    EXPECT_TRUE(b->Value());
    EXPECT_FALSE(a->Value());
    click(b);
    EXPECT_FALSE(b->Value());
    EXPECT_TRUE(a->Value());
    // Clicking a while it is down keeps it down, so a group member is not lifted by its own click
    // here.
    click(a);
    EXPECT_TRUE(a->Value());
    EXPECT_FALSE(b->Value());
    EXPECT_FALSE(c->Value());

    // A second default takes over when the default itself goes up.
    c->setButtonGroupDefault2(true);
    a->setValue(false);
    EXPECT_TRUE(c->Value());
    EXPECT_FALSE(a->Value());
    // Only one default per group.
    b->setButtonGroupDefault(true);
    EXPECT_FALSE(a->ButtonGroupDefault());
}

TEST_F(ButtonTest, RenderingDiffersByState)
{
    // Style 7 is drawn sunken while down.
    button->setStyle(axButton::Toggle);
    const QImage up = shot();
    button->setValue(true);
    const QImage down = shot();
    EXPECT_NE(up, down);
    // Style 1 always has a frame: the corner pixel is the highlight colour.
    button->setStyle(axButton::Raised3D);
    button->setValue(false);
    EXPECT_EQ(shot().pixel(0, 0), button->ColorHighlight().rgb());
    press({20, 10});
    EXPECT_EQ(shot().pixel(0, 0), button->ColorLightShadow().rgb());
    release({20, 10});
    // Every style paints without trouble and differs from the flat one.
    button->setStyle(axButton::Flat);
    const QImage flat = shot();
    // Each of styles 1 to 6 must paint something different from the flat style.
    for (int style = 1; style <= 6; ++style) {
        button->setStyle(style);
        EXPECT_NE(shot(), flat) << style;
    }
}

TEST(PictureRenderingTest, TransparentGreyEmbossed)
{
    // A 4x4 picture in the mask grey with a red pixel at (1,1) and a blue one at (2,2).
    QPixmap pic(4, 4);
    pic.fill(QColor(192, 192, 192));
    QImage img = pic.toImage();
    img.setPixelColor(1, 1, QColor(255, 0, 0));
    img.setPixelColor(2, 2, QColor(0, 0, 255));
    pic = QPixmap::fromImage(img);
    const QColor mask(192, 192, 192);

    const QImage t = axButton::transparentImage(pic, mask);
    // transparentImage turns every mask-coloured pixel fully transparent and keeps other colours
    // as they are.
    EXPECT_EQ(qAlpha(t.pixel(0, 0)), 0);
    EXPECT_EQ(t.pixelColor(1, 1), QColor(255, 0, 0));

    // greyImage makes shape pixels grey (equal red, green and blue) and also clears the mask
    // colour.
    const QImage g = axButton::greyImage(pic, mask);
    const QColor grey = g.pixelColor(1, 1);
    EXPECT_EQ(grey.red(), grey.green());
    EXPECT_EQ(grey.green(), grey.blue());
    EXPECT_EQ(qAlpha(g.pixel(0, 0)), 0);

    const QColor hi(255, 255, 255), sh(128, 128, 128);
    const QImage e = axButton::embossedImage(pic, mask, hi, sh);
    // The embossed image grows by one pixel each way to hold the offset copy: the shadow copy
    // covers (1,1) and (2,2), the highlight copy (2,2) and (3,3), so (1,1) is shadow only and
    // (3,3) highlight only.
    EXPECT_EQ(e.size(), QSize(5, 5));
    EXPECT_EQ(e.pixelColor(1, 1), sh);   // the shape in the shadow colour at its place
    EXPECT_EQ(e.pixelColor(3, 3), hi);   // and in the highlight colour one pixel right and down
    EXPECT_EQ(qAlpha(e.pixel(0, 0)), 0); // the mask colour never belongs to the shape

    // Channels are halved and rounded down here: (10+20)/2=15, (20+41)/2=30 from 30.5, (31+0)/2=15
    // from 15.5.
    EXPECT_EQ(axButton::averageColour(QColor(10, 20, 31), QColor(20, 41, 0)), QColor(15, 30, 15));

    // A picture drawn for a high-DPI screen stays one in every rendering: not shown twice as big
    // or blown up from half the pixels.
    QPixmap sharp(8, 8);
    sharp.fill(QColor(255, 0, 0));
    sharp.setDevicePixelRatio(2);
    for (const QImage &r : {axButton::transparentImage(sharp, mask), axButton::greyImage(sharp, mask),
                            axButton::embossedImage(sharp, mask, hi, sh)})
        EXPECT_EQ(r.devicePixelRatio(), 2.0);
    // Its highlight sits one screen pixel (two of its own) right and down, as on a plain screen.
    const QImage e2 = axButton::embossedImage(sharp, mask, hi, sh);
    // The offset is two device pixels, so the image grows from 8 to 10: the shadow covers 0..7 and
    // the highlight 2..9 on both axes. At (7,7) both overlap and the shadow is what shows; (8,0)
    // is in neither copy and stays transparent.
    EXPECT_EQ(e2.size(), QSize(10, 10));
    EXPECT_EQ(e2.pixelColor(9, 9), hi);
    EXPECT_EQ(e2.pixelColor(7, 7), sh);
    EXPECT_EQ(qAlpha(e2.pixel(8, 0)), 0);
}

TEST_F(ButtonTest, DisabledPictureIsEmbossed)
{
    // A black picture with an empty caption, so only the picture differs between the enabled and
    // disabled renders.
    QPixmap pic(8, 8);
    pic.fill(Qt::black);
    button->setPicture(pic);
    button->setCaption("");
    const QImage enabled = shot();
    button->setButtonEnabled(false);
    EXPECT_NE(shot(), enabled);
}

TEST(WindowPlaceTest, SizePlaceAndMaximisedComeBackOnAScreenThatExists)
{
    QTemporaryDir dir;
    SettingsStore store(dir.filePath("settings.ini"));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    {
        QWidget never;
        never.setGeometry(11, 22, 200, 100);
        // With nothing stored, restore returns false and leaves the geometry untouched.
        EXPECT_FALSE(restoreWindowPlace(&never, store, "W")); // nothing stored: left alone
        EXPECT_EQ(never.geometry(), QRect(11, 22, 200, 100));
    }
    {
        QWidget w;
        w.show();
        w.setGeometry(area.left() + 40, area.top() + 50, 320, 210);
        saveWindowPlace(&w, store, "W");
    }
    {
        QWidget w;
        ASSERT_TRUE(restoreWindowPlace(&w, store, "W"));
        w.show();
        EXPECT_EQ(w.geometry(), QRect(area.left() + 40, area.top() + 50, 320, 210));
        w.showMaximized();
        // Maximising goes through the window system, so QTRY_VERIFY polls until it takes effect
        // before the state is saved.
        QTRY_VERIFY(w.isMaximized());
        saveWindowPlace(&w, store, "W");
    }
    {
        QWidget w;
        ASSERT_TRUE(restoreWindowPlace(&w, store, "W"));
        w.show();
        EXPECT_TRUE(w.isMaximized());
    }
    {
        // Left on a screen that is gone: it comes back whole on one that is there.
        QWidget w;
        w.show();
        // Places the window thousands of pixels past the primary screen's available area, as if
        // its screen had been removed.
        w.setGeometry(area.right() + 3000, area.bottom() + 2000, 320, 210);
        saveWindowPlace(&w, store, "W");
    }
    {
        QWidget w;
        ASSERT_TRUE(restoreWindowPlace(&w, store, "W"));
        w.show();
        // The restored window is moved wholly inside the primary screen's available area and keeps
        // its saved size.
        EXPECT_TRUE(area.contains(w.geometry()));
        EXPECT_EQ(w.size(), QSize(320, 210));
    }
}

TEST(TimerTest, TwoTimersFireOnlyTheirOwnEvents)
{
    objTimer fast, slow;
    fast.setInterval(20);
    slow.setInterval(200);
    QSignalSpy fastSpy(&fast, &objTimer::Timer);
    QSignalSpy slowSpy(&slow, &objTimer::Timer);
    // A new timer starts disabled; slow is never enabled in the first 150 ms, so its count stays
    // at zero while fast's 20 ms interval fires several times.
    EXPECT_FALSE(fast.Enabled());
    fast.setEnabled(true);
    QTest::qWait(150);
    EXPECT_GT(fastSpy.count(), 0);
    EXPECT_EQ(slowSpy.count(), 0);
    EXPECT_EQ(objTimer::RegisteredCount(), 1);
    slow.setEnabled(true);
    fast.setEnabled(false);
    // Snapshots fast's count so that, once slow fires within two seconds, the check shows that
    // disabling fast stopped its events.
    const int fastBefore = int(fastSpy.count());
    EXPECT_TRUE(slowSpy.wait(2000));
    EXPECT_EQ(fastSpy.count(), fastBefore);
    slow.setEnabled(false);
    EXPECT_EQ(objTimer::RegisteredCount(), 0);
}

TEST(TimerTest, IntervalWhileDisabledChangesNothingUntilEnabled)
{
    objTimer t;
    QSignalSpy spy(&t, &objTimer::Timer);
    // Setting the interval while disabled stores it but starts nothing: no event in 60 ms.
    t.setInterval(10);
    QTest::qWait(60);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(t.Interval(), 10);
    t.setEnabled(true);
    EXPECT_TRUE(spy.wait(1000));
    // A repeated enable does not register the timer a second time, so the count stays 1.
    t.setEnabled(true); // setting the same value does nothing
    EXPECT_EQ(objTimer::RegisteredCount(), 1);
}

TEST(FolderBrowserTest, BrowseCancelAndChoose)
{
    ScriptedPrompter prompter;
    QWidget window;
    FolderBrowser picker(prompter, &window);
    picker.setGeometry(0, 0, 240, 24);
    window.show();
    picker.setText("/old");
    QSignalSpy changes(&picker, &FolderBrowser::Change);

    // A null folder from the prompter stands for a cancelled dialog: the text stays "/old" and
    // Change is not raised.
    prompter.queueFolder(QString()); // cancelled
    picker.browseButton()->click();
    EXPECT_EQ(picker.Text(), "/old");
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(prompter.last().text, "Select a folder");

    prompter.queueFolder("/new/place");
    // Alt+Down in the text box opens the same folder prompt as the button.
    QTest::keyClick(picker.textBox(), Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(picker.Text(), "/new/place");
    EXPECT_EQ(changes.count(), 1);

    // Layout: the button at the right edge, the text box beside it.
    EXPECT_EQ(picker.browseButton()->geometry().right(), 239);
    EXPECT_EQ(picker.textBox()->geometry().left(), 1);
    EXPECT_EQ(picker.textBox()->width(), 240 - picker.browseButton()->width() - 3);
}

} // namespace

namespace
{

TEST_F(ButtonTest, TabShowsTheFocusAndSpaceOrEnterClickOnce)
{
    auto *before = new QLineEdit(&window);
    before->setGeometry(10, 100, 80, 24);
    before->show();
    QWidget::setTabOrder(before, button);
    button->setStyle(axButton::Raised3D);
    // Activating the window lets key events and focus changes reach its widgets.
    QApplication::setActiveWindow(&window);
    // Mouse-reason focus on the line edit keeps the button's starting image free of any focus
    // look.
    before->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), before);
    const QImage unfocused = shot();

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), button);
    EXPECT_NE(shot(), unfocused) << "the keyboard's focus is not drawn";

    QSignalSpy clicks(button, &axButton::Click);
    for (Qt::Key k : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        const int was = int(clicks.count());
        QTest::keyClick(QApplication::focusWidget(), k);
        EXPECT_EQ(clicks.count(), was + 1) << k;
    }
    // Held down, the key repeats; it still clicks once, on its release.
    QTest::keyPress(button, Qt::Key_Space);
    // A second press with no delay plus an auto-repeat event imitate a held key; only the release
    // clicks, taking the count from 3 to 4.
    QTest::keyPress(button, Qt::Key_Space, Qt::NoModifier, -1);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    QApplication::sendEvent(button, &repeat);
    QTest::keyRelease(button, Qt::Key_Space);
    EXPECT_EQ(clicks.count(), 4);

    // A click that takes the focus draws none.
    before->setFocus(Qt::MouseFocusReason);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(20, 10));
    ASSERT_EQ(QApplication::focusWidget(), button);
    EXPECT_EQ(clicks.count(), 5);
    // Focus taken by a mouse click is not drawn, so the image equals the unfocused one.
    EXPECT_EQ(shot(), unfocused) << "a mouse click drew the focus";
}

} // namespace
