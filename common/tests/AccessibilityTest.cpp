// What a screen reader sees of the suite's own controls, through Qt's
// accessibility interfaces (the same ones the desktop's bridge reads), and
// the focus frame that shows where the keyboard is.
#include "common/ui/Accessibility.h"
#include "common/testsupport/RecordingShell.h"
#include "common/ui/StandardKeys.h"
#include "common/ui/axButton.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

using namespace kova;

namespace
{

class Accessible : public ::testing::Test
{
protected:
    // A line edit placed before the button gives the focus tests a control to Tab from. The window
    // must be active for keyboard focus to reach either control.
    void SetUp() override
    {
        window.resize(320, 200);
        before = new QLineEdit(&window);
        before->setGeometry(10, 10, 100, 24);
        button = new axButton(&window);
        // When the caption and tip are empty, the object name is the only text the button carries,
        // and the role cases below expect "Go" then.
        button->setObjectName(QStringLiteral("cmdGo"));
        button->setGeometry(120, 10, 80, 30);
        button->setStyle(axButton::Raised3D);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    QAccessibleInterface *iface(QObject *o) const { return QAccessible::queryAccessibleInterface(o); }

    QWidget window;
    QLineEdit *before = nullptr;
    axButton *button = nullptr;
};

TEST_F(Accessible, ButtonRoleNameAndDescription)
{
    const struct {
        const char *what;
        int style;
        QString caption, tip;
        QAccessible::Role role;
        QString name, description;
    } cases[] = {
        {"a caption with its access key", axButton::Raised3D, "&Go!", "Search the tree",
         QAccessible::PushButton, "Go!", "Search the tree"},
        {"a doubled ampersand is one", axButton::Flat, "Tom && Jerry", "", QAccessible::PushButton,
         "Tom & Jerry", ""},
        {"a picture named by its tip, said once", axButton::Flat, "", "Next", QAccessible::PushButton, "Next",
         ""},
        {"a picture without a tip: what its name says it does", axButton::Flat, "", "",
         QAccessible::PushButton, "Go", ""},
        {"a toggle is a check box", axButton::Toggle, "&Bold", "Bold text", QAccessible::CheckBox, "Bold",
         "Bold text"},
        {"a divider", axButton::VerticalDivider, "", "", QAccessible::Separator, "Go", ""},
        {"a grip", axButton::HorizontalGrip, "", "", QAccessible::Grip, "Go", ""},
    };
    // One button serves every case. Style, caption and tip are all set anew each time, so no case
    // inherits text from the one before.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        button->setStyle(c.style);
        button->setCaption(c.caption);
        button->setToolTipText(c.tip);
        QAccessibleInterface *a = iface(button);
        ASSERT_TRUE(a && a->isValid());
        EXPECT_EQ(a->role(), c.role);
        EXPECT_EQ(a->text(QAccessible::Name), c.name);
        EXPECT_EQ(a->text(QAccessible::Description), c.description);
    }
    // An access key is the press's key binding.
    button->setStyle(axButton::Raised3D);
    // Back on a plain button with "&Go!", the access key G is expected both as the press action's
    // key binding and as the accelerator text, "Alt+G".
    button->setCaption(QStringLiteral("&Go!"));
    QAccessibleActionInterface *actions = iface(button)->actionInterface();
    ASSERT_TRUE(actions);
    EXPECT_EQ(actions->keyBindingsForAction(QAccessibleActionInterface::pressAction()),
              QStringList{QStringLiteral("Alt+G")});
    EXPECT_EQ(iface(button)->text(QAccessible::Accelerator), QStringLiteral("Alt+G"));
}

TEST_F(Accessible, PressDoesWhatOneClickDoes)
{
    button->setCaption(QStringLiteral("Go!"));
    QSignalSpy clicks(button, &axButton::Click);
    QAccessibleActionInterface *actions = iface(button)->actionInterface();
    ASSERT_TRUE(actions);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // One press through the reader's action counts as one Click, the same as a mouse click.
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks.size(), 1);

    // A toggle changes its value, once, and clicks once, as a click does.
    button->setStyle(axButton::Toggle);
    // The action interface fetched before the style change is kept, so it is expected to follow
    // the button's new style.
    ASSERT_FALSE(button->Value());
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    actions->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(button->Value());
    EXPECT_TRUE(iface(button)->state().checked);
    // Clicks count up across the whole test: 1 after the press, 2 after the first toggle, 3 after
    // the second toggle and 4 after the mouse click below.
    EXPECT_EQ(clicks.size(), 2);
    actions->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_FALSE(button->Value());
    EXPECT_FALSE(iface(button)->state().checked);

    // The same as a real click on the toggle.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(button->Value());
    EXPECT_EQ(clicks.size(), 4);

    // Disabled: nothing to press, and pressing does nothing.
    button->setStyle(axButton::Raised3D);
    button->setButtonEnabled(false);
    EXPECT_TRUE(iface(button)->state().disabled);
    // A disabled button lists no press action, and calling the action anyway leaves the count at
    // 4.
    EXPECT_FALSE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks.size(), 4);

    // A divider never clicks.
    button->setButtonEnabled(true);
    button->setStyle(axButton::VerticalDivider);
    // The check passes either with no actions at all or with a list that lacks press.
    EXPECT_TRUE(actions->actionNames().isEmpty() ||
                !actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks.size(), 4);
}

TEST_F(Accessible, DropDownOffersItsMenu)
{
    QMenu menu;
    menu.addAction(QStringLiteral("Load List"));
    button->setCaption(QStringLiteral("Add &File"));
    button->setDropDown(true);
    button->setMenu(&menu);
    QSignalSpy clicks(button, &axButton::Click);
    // The menu action is expected to emit only DropDownClick, and the press that follows only
    // Click.
    QSignalSpy drops(button, &axButton::DropDownClick);
    QAccessibleInterface *a = iface(button);
    EXPECT_TRUE(a->state().hasPopup);
    QAccessibleActionInterface *actions = a->actionInterface();
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
    actions->doAction(QAccessibleActionInterface::showMenuAction());
    EXPECT_EQ(drops.size(), 1);
    EXPECT_EQ(clicks.size(), 0);
    // The menu may appear only after the event loop runs, so this waits for it for up to ten
    // seconds and closes it before the press.
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu.isVisible(); }, 10000));
    menu.close();
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks.size(), 1);
    EXPECT_EQ(drops.size(), 1);
}

TEST_F(Accessible, FocusedAndPressedStates)
{
    button->setCaption(QStringLiteral("Go!"));
    // Focus goes to the line edit by a mouse reason first, so that the Tab below is what moves it
    // to the button.
    before->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(iface(button)->state().focused);
    EXPECT_TRUE(iface(button)->state().focusable);
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(button->hasFocus());
    EXPECT_TRUE(iface(button)->state().focused);
    // Space held down shows the button pressed, to the eye and the reader.
    QTest::keyPress(button, Qt::Key_Space);
    EXPECT_TRUE(iface(button)->state().pressed);
    // The spy starts after the key press, so the one click it sees comes from the release.
    QSignalSpy clicks(button, &axButton::Click);
    QTest::keyRelease(button, Qt::Key_Space);
    EXPECT_FALSE(iface(button)->state().pressed);
    EXPECT_EQ(clicks.size(), 1);
}

TEST_F(Accessible, FocusFrameIsSeenHoweverTheFocusCame)
{
    // Dark colours as on the database window's Go! button.
    button->setCaption(QStringLiteral("Go!"));
    button->setBackColor(Qt::black);
    button->setForeColor(QColor(0, 255, 0));
    before->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    // This is the reference image: the dark button without focus.
    const QImage unfocused = button->grab().toImage();
    const struct {
        const char *how;
        std::function<void()> run;
        bool drawn;
    } ways[] = {
        {"Tab", [&] { QTest::keyClick(before, Qt::Key_Tab); }, true},
        {"Shift+Tab from the control after it",
         [&] {
             // A control created after the button follows it in Qt's default tab order, so
             // Shift+Tab from that control lands on the button. It is deleted afterwards so the
             // later cases keep the original order.
             auto *after = new QLineEdit(&window);
             after->setGeometry(210, 10, 80, 24);
             after->show();
             after->setFocus(Qt::MouseFocusReason);
             QTest::keyClick(after, Qt::Key_Backtab, Qt::ShiftModifier);
             delete after;
         },
         true},
        {"the window's first focus", [&] { button->setFocus(Qt::OtherFocusReason); }, true},
        {"a click (no frame, as on the desktop)", [&] { QTest::mouseClick(button, Qt::LeftButton); }, false},
    };
    for (const auto &w : ways) {
        SCOPED_TRACE(w.how);
        // Each way starts with the line edit holding focus by mouse, and events are processed so
        // the repaint is done before the grab.
        before->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        w.run();
        QApplication::processEvents();
        ASSERT_TRUE(button->hasFocus());
        const QImage now = button->grab().toImage();
        // The image differs from the reference exactly when a frame is expected, so a click must
        // leave the button looking as it did unfocused.
        EXPECT_EQ(now != unfocused, w.drawn);
        if (w.drawn) {
            // The frame is in the caption's colour, on the dark face.
            int lit = 0;
            for (int y = 0; y < now.height(); ++y)
                for (int x = 0; x < now.width(); ++x)
                    lit += now.pixelColor(x, y) == QColor(0, 255, 0) &&
                           unfocused.pixelColor(x, y) != QColor(0, 255, 0);
            EXPECT_GT(lit, 10) << "the frame is too faint to see";
        }
    }
}

TEST_F(Accessible, RolesGivenToOtherWidgets)
{
    auto *pane = new QWidget(&window);
    pane->setAccessibleName(QStringLiteral("Cheats"));
    setAccessibleRole(pane, QAccessible::List);
    auto *item = new QToolButton(pane);
    item->setText(QStringLiteral("Cheat Databases"));
    setAccessibleRole(item, QAccessible::ListItem);
    auto *picture = new QLabel(&window);
    picture->setToolTip(QStringLiteral("Hide"));
    // The label with a tooltip is given the push button role, so a reader names it by its tip.
    setAccessibleRole(picture, QAccessible::PushButton);
    picture->setGeometry(250, 10, 20, 20);
    picture->show();
    int pictureClicks = 0;
    struct ClickFilter : QObject {
        int &n;
        explicit ClickFilter(int &count) : n(count) {}
        // The filter counts mouse releases on the label and returns false so the label still
        // receives them. The press action is expected to produce exactly one.
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::MouseButtonRelease)
                ++n;
            return false;
        }
    } filter(pictureClicks);
    picture->installEventFilter(&filter);

    EXPECT_EQ(iface(pane)->role(), QAccessible::List);
    EXPECT_EQ(iface(pane)->text(QAccessible::Name), QStringLiteral("Cheats"));
    EXPECT_EQ(iface(item)->role(), QAccessible::ListItem);
    EXPECT_EQ(iface(item)->text(QAccessible::Name), QStringLiteral("Cheat Databases"));
    int itemClicks = 0;
    QObject::connect(item, &QToolButton::clicked, [&] { ++itemClicks; });
    // The tool button given the list item role keeps a working press action: one press gives one
    // clicked signal.
    iface(item)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(itemClicks, 1);
    EXPECT_EQ(iface(picture)->role(), QAccessible::PushButton);
    EXPECT_EQ(iface(picture)->text(QAccessible::Name), QStringLiteral("Hide"));
    iface(picture)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(pictureClicks, 1);
}

// (The events a screen reader hears need the desktop's bridge, which the
// offscreen platform lacks: the screen reader test listens to them.)
TEST_F(Accessible, StatusLineIsReadAsText)
{
    auto *status = new QLabel(&window);
    // A name given first, as widgets often are, does not keep the role away.
    status->setAccessibleName(QString());
    markStatusLine(status);
    status->show();
    QAccessibleInterface *a = iface(status);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->role(), QAccessible::StatusBar);
    ASSERT_TRUE(a->textInterface());
    setStatusText(status, QStringLiteral("Cannot play song.mp3"));
    EXPECT_EQ(status->text(), QStringLiteral("Cannot play song.mp3"));
    // The accessible name follows the text set through setStatusText.
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Cannot play song.mp3"));
    EXPECT_EQ(a->textInterface()->text(0, -1), QStringLiteral("Cannot play song.mp3"));
    EXPECT_EQ(a->textInterface()->text(7, 11), QStringLiteral("play"));
    // "Cannot play song.mp3" has 20 characters, and offsets 7 to 11 cover "play", with the end
    // offset exclusive.
    EXPECT_EQ(a->textInterface()->characterCount(), 20);
}

TEST(AccessibleCaption, Cases)
{
    const struct {
        QString caption, name;
    } cases[] = {{"&Go!", "Go!"}, {"Add &File", "Add File"}, {"Tom && Jerry", "Tom & Jerry"}, {"End&", "End"},
                 {"", ""},        {"&&&Save", "&Save"}};
    // A doubled ampersand is a literal one, while a single one marks the access key and is
    // dropped. So "&&&Save" reads as "&" and then "&S", giving "&Save", and a trailing "&" as in
    // "End&" is dropped too.
    for (const auto &c : cases)
        EXPECT_EQ(accessibleCaption(c.caption), c.name) << c.caption.toStdString();
}

TEST(PageFallback, PagesTheDesktopCannotOpenGoToTheViewer)
{
    QTemporaryDir dir;
    // Each file gets one byte, so it is an existing, non-empty regular file that linkAddress can
    // accept.
    const auto file = [&](const QString &name) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write("x");
        return f.fileName();
    };
    // The .chm and .mdb files and the mail address go to the desktop but are not pages, so the
    // viewer is never asked for them. In the last case the desktop opens the page, so the viewer
    // is not needed.
    const struct {
        QString target;
        bool desktopOpens;
        bool viewerShows; // whether the viewer is asked
    } cases[] = {
        {file("HelpCheat.html"), false, true},        {file("notes.txt"), false, true},
        {"http://127.0.0.1/page", false, true},       {"https://127.0.0.1/page", false, true},
        {file("HelpCheat.chm"), false, false},        {file("game.mdb"), false, false},
        {"mailto:someone@example.org", false, false}, {file("HelpCheat.html"), true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        RecordingShell shell;
        // This is set from desktopOpens, and the expectations below treat it as the desktop's
        // answer.
        shell.result = c.desktopOpens;
        QList<QUrl> shown;
        // Without a viewer a page the desktop cannot open fails.
        EXPECT_EQ(shell.openLink(c.target), c.desktopOpens);
        shell.setPageViewer([&](const QUrl &u) {
            shown << u;
            return true;
        });
        EXPECT_EQ(shell.openLink(c.target), c.desktopOpens || c.viewerShows);
        EXPECT_EQ(shown.size(), c.viewerShows ? 1 : 0);
        if (!shown.isEmpty()) {
            // The viewer receives the same address that linkAddress gives, for example a file URL
            // for the .html file.
            EXPECT_EQ(shown.first(), Shell::linkAddress(c.target));
        }
        // The desktop was asked first each time.
        EXPECT_EQ(shell.addresses.size(), 2);
    }
    // A refused link reaches neither.
    RecordingShell shell;
    int asked = 0;
    shell.setPageViewer([&](const QUrl &) { return ++asked > 0; });
    // missing.html is not an existing file, so linkAddress refuses it before the desktop or the
    // viewer is reached.
    EXPECT_FALSE(shell.openLink(dir.filePath("missing.html")));
    EXPECT_EQ(asked, 0);
}

TEST(EscapeKey, ClosesAToolWindowUnlessAControlTakesIt)
{
    QWidget tool(nullptr, Qt::Window);
    addEscapeToClose(&tool);
    auto *edit = new QLineEdit(&tool);
    tool.show();
    QApplication::setActiveWindow(&tool);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&tool));
    edit->setFocus();
    // Shift+A is typed into the edit, and the window stays open.
    QTest::keyClick(edit, Qt::Key_A, Qt::ShiftModifier);
    EXPECT_TRUE(tool.isVisible());
    QTest::keyClick(edit, Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_TRUE(tool.isVisible()) << "Shift+Escape is not Escape";
    // Only plain Escape, with no modifier, closes the window; the line edit does not consume it.
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_FALSE(tool.isVisible());
}

} // namespace
