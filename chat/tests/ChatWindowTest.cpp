/*
 * Drives the chat window through whole sessions and checks what it shows, sends, colours and lays
 * out. The other sides are a live NgircdServer started per test, a RawIrcClient that plays the
 * other person, a RefusingPort and a bare QTcpServer. Each test gets a fresh program folder from
 * the fixture. The fixture's SetUp writes the shared settings and raises two context flags that
 * opening the window is expected to lower. Replies arrive on the event loop, so the tests poll the
 * display text with a timeout instead of sleeping a fixed time. Message boxes are read back from
 * prompter and opened links from shell, so a test can require that none or exactly one happened.
 */
#include "chat/tests/ChatTestProgram.h"
#include "chat/tests/IrcTestServer.h"
#include "chat/tests/QtPrint.h"
#include "chat/ui/frmChat.h"
#include "common/AppContext.h"
#include "common/AppPaths.h"
#include "common/testsupport/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>
#include <iostream>

using namespace kova;
using namespace kova::test;

namespace
{

QStringList items(QListWidget *list)
{
    // Rows are read top to bottom, so the list compares in the order the window shows it.
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// The colour of the character at the first place the display shows `text`.
QColor colourOf(frmChat &chat, const QString &text, int offset = 0)
{
    // Only the first match counts, so callers pass a prefix that occurs once in the display.
    QTextDocument *doc = chat.Incoming->document();
    const QTextCursor hit = doc->find(text);
    // With no match, an invalid QColor comes back, which equals no expected colour and so fails
    // the check.
    if (hit.isNull())
        return QColor();
    QTextCursor c(doc);
    // QTextCursor::charFormat gives the format of the character just before the cursor, so the +1
    // reads the character at offset itself. For "> hello from kova" with offset 2, that is the
    // 'h'.
    c.setPosition(hit.selectionStart() + offset + 1);
    return c.charFormat().foreground().color();
}

// Under xvfb with KOVA_SHOT set, the test leaves a picture of the screen.
void screenshot(QWidget &window, const char *name)
{
    const QByteArray dir = qgetenv("KOVA_SHOT");
    // Without a folder in KOVA_SHOT nothing is saved, so normal runs skip the picture and the
    // wait.
    if (dir.isEmpty())
        return;
    // The pause gives pending repaints time to reach the screen before anything is captured.
    QTest::qWait(300);
    window.grab().save(QString::fromLocal8Bit(dir) + "/" + name + "-grab.png");
    // grab renders only the widget. ImageMagick's import with -window root captures the whole
    // screen, window frame included.
    QProcess::execute("import", {"-window", "root", QString::fromLocal8Bit(dir) + "/" + name + ".png"});
}

// The fixture is a ChatTestProgram too, so every test has its own context, options, prompter and
// shell.
struct ChatWindowTest : ::testing::Test, ChatTestProgram {
    void SetUp() override
    {
        // Every later step needs the settings file that names the server and the room, so a failed
        // write ends the test here.
        ASSERT_TRUE(layOutChat());
        // Both flags start raised so that the first test can see opening the window clear them.
        context.DatabaseIsActiveDocument = true;
        context.CheatFilesIsActiveDocument = true;
    }
    // A substring test over the whole display, so it also matches a piece of a longer line.
    bool shows(frmChat &chat, const QString &text) { return chat.Incoming->toPlainText().contains(text); }
    // The 15 second default leaves room for registration with a real server.
    bool waitShown(frmChat &chat, const QString &text, int timeoutMs = 15000)
    {
        return waitUntil([&] { return shows(chat, text); }, timeoutMs);
    }
    // As the user types: a click into the input box, the keys to whatever
    // has the focus then, Enter.
    void type(frmChat &chat, const QString &text)
    {
        // The click, not setFocus, gives the input box the focus, as a user would. The assertion
        // makes sure the keys that follow cannot land in another widget.
        QTest::mouseClick(chat.Outgoing, Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), chat.Outgoing);
        QTest::keyClicks(QApplication::focusWidget(), text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
};

TEST_F(ChatWindowTest, ConversationWithARealServer)
{
    NgircdServer server;
    const QString failure = server.start();
    // start reports failure as text, empty on success, so the message is printed when the server
    // cannot run.
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    // The server picks its port only on start, and the options must hold it before the window is
    // built, because building the window starts connecting.
    context.options.Port = QString::number(server.port());

    RawIrcClient tester("tester");
    ASSERT_TRUE(tester.connectTo(server.port()));
    ASSERT_TRUE(tester.registerNick());
    tester.send("JOIN #kova");
    // Waiting for the end of the name list (366) ensures the tester is in the room before the
    // window joins, so the tester appears in the window's name list.
    ASSERT_FALSE(tester.waitForLine(" 366 ").isEmpty());

    // Construction alone starts the connection; show and activation only make typing possible.
    frmChat chat(context);
    chat.show();
    chat.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&chat));
    // The title is still the plain one here, before a topic reply can arrive.
    EXPECT_EQ(chat.windowTitle(), "Irc Chat");
    EXPECT_FALSE(context.DatabaseIsActiveDocument);
    EXPECT_FALSE(context.CheatFilesIsActiveDocument);
    EXPECT_EQ(chat.size(), QSize(600, 333));

    // Registration, then the auto-join on the welcome.
    ASSERT_TRUE(waitShown(chat, "*** Sending login information..."));
    // The earlier status lines are already in the display once the later one is, so plain checks
    // suffice.
    EXPECT_TRUE(shows(chat, "*** Attempting to connect to 127.0.0.1..."));
    EXPECT_TRUE(shows(chat, "*** Connection established."));
    ASSERT_TRUE(waitUntil([&] { return chat.session().joinState() == IrcSession::InChannel; }, 20000))
        << chat.Incoming->toPlainText().toStdString();
    EXPECT_EQ(chat.session().server(), NgircdServer::Name);
    EXPECT_TRUE(shows(chat, "Welcome to the Kovador test server"))
        << chat.Incoming->toPlainText().toStdString();
    EXPECT_TRUE(shows(chat, "*** KOVA2kBeta5a has joined #kova"));
    EXPECT_EQ(colourOf(chat, "*** KOVA2kBeta5a has joined"), QColor(0, 255, 0));
    // The topic reply on joining replaces the window title.
    EXPECT_EQ(chat.windowTitle(), "IRC Chat: Topic: Cheats and chat");
    EXPECT_EQ(chat.Outgoing->text(), "");
    QStringList names = items(chat.NameList);
    for (QString &n : names)
        n.remove(QRegularExpression("^[@+]"));
    EXPECT_TRUE(names.contains("tester")) << items(chat.NameList).join(' ').toStdString();
    EXPECT_TRUE(names.contains("KOVA2kBeta5a"));
    // The tester sees our join under our prefix, which shows the server has relayed it.
    EXPECT_FALSE(tester.waitForLine(":KOVA2kBeta5a!").isEmpty());

    // Our message and action reach the other client.
    type(chat, "hello from kova");
    // waitForLine blocks until the tester reads the line, which also gives the window time to echo
    // it.
    EXPECT_FALSE(tester.waitForLine("PRIVMSG #kova :hello from kova").isEmpty());
    EXPECT_TRUE(shows(chat, "<KOVA2kBeta5a> hello from kova"));
    // Only the nick part of our own line is green. Offset 2 skips the "> " so that the check lands
    // on the message text, which is black.
    EXPECT_EQ(colourOf(chat, "<KOVA2kBeta5a> hello"), QColor(0, 140, 0));
    EXPECT_EQ(colourOf(chat, "> hello from kova", 2), QColor(0, 0, 0));
    EXPECT_EQ(chat.Outgoing->text(), "");
    type(chat, "/me waves");
    // /me goes out as a CTCP ACTION, the words framed by character 1 on both sides.
    EXPECT_FALSE(tester
                     .waitForLine(QString("PRIVMSG #kova :\x01"
                                          "ACTION waves\x01"))
                     .isEmpty());
    // Our own action is echoed with the nick in angle brackets, unlike the "* tester dances" form
    // used for theirs.
    EXPECT_TRUE(shows(chat, "<KOVA2kBeta5a> waves"));

    // Theirs reach us.
    tester.send("PRIVMSG #kova :hi kova, see www.kova.net now");
    // The address stays inside the line as plain words; the link test below relies on it.
    ASSERT_TRUE(waitShown(chat, "<tester> hi kova, see www.kova.net now"));
    EXPECT_EQ(colourOf(chat, "<tester> hi"), QColor(0, 0, 255));
    tester.send("PRIVMSG #kova :\x01"
                "ACTION dances\x01");
    EXPECT_TRUE(waitShown(chat, "* tester dances"));
    // Addressed to our nick instead of the room, so it arrives as a private message.
    tester.send("PRIVMSG KOVA2kBeta5a :psst");
    // Shown once, marked as private.
    EXPECT_TRUE(waitShown(chat, "(private) <tester> psst"));
    // A count of one shows the private line was not also shown as an ordinary message.
    EXPECT_EQ(chat.Incoming->toPlainText().count("psst"), 1);

    screenshot(chat, "chat-conversation");

    // The address under the pointer becomes the current link; a click opens it once.
    {
        QTextCursor hit = chat.Incoming->document()->find("www.kova.net");
        ASSERT_FALSE(hit.isNull());
        QTextCursor inside(chat.Incoming->document());
        inside.setPosition(hit.selectionStart() + 5);
        chat.Incoming->ensureCursorVisible();
        // One pixel right of the cursor rectangle's centre lies on a character of the address
        // rather than on the caret line between two.
        const QPoint at = chat.Incoming->cursorRect(inside).center() + QPoint(1, 0);
        QWidget *viewport = chat.Incoming->viewport();
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        // Moving without buttons is what makes the address the current link; the tooltip and the
        // hand pointer follow from it.
        QApplication::sendEvent(viewport, &move);
        EXPECT_EQ(context.CurrentLink, "www.kova.net");
        EXPECT_EQ(viewport->toolTip(), "Click here to navigate at www.kova.net");
        EXPECT_EQ(viewport->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
        // One entry means the click opened the link exactly once.
        EXPECT_EQ(shell.opened, QStringList({"www.kova.net"}));
    }

    // Their nick change, then ours.
    tester.send("NICK tester2");
    // waitShown is needed because the rename comes from the server; the name list is updated on
    // the same line.
    ASSERT_TRUE(waitShown(chat, "*** tester is now known as tester2"));
    EXPECT_TRUE(items(chat.NameList).contains("tester2"));
    EXPECT_FALSE(items(chat.NameList).contains("tester"));

    // The spy must exist before typing, because /nick signals at once.
    QSignalSpy nickSpy(&chat, &frmChat::NickNameChanged);
    type(chat, "/nick KovaNew");
    // The settings and the signal change on typing, before the server has confirmed anything.
    EXPECT_EQ(context.options.NickName, "KovaNew");
    ASSERT_EQ(nickSpy.size(), 1);
    EXPECT_EQ(nickSpy[0][0].toString(), "KovaNew");
    // The NICK the tester sees still carries our old prefix; only the line after it names the new
    // nick.
    EXPECT_FALSE(tester.waitForLine(":KOVA2kBeta5a!").isEmpty());
    ASSERT_FALSE(tester.waitForLine("NICK :KovaNew").isEmpty());
    ASSERT_TRUE(waitShown(chat, "*** KOVA2kBeta5a is now known as KovaNew"));
    EXPECT_TRUE(items(chat.NameList).contains("KovaNew"));
    EXPECT_FALSE(items(chat.NameList).contains("KOVA2kBeta5a"));
    type(chat, "after the rename");
    // The first message after the rename carries the new prefix.
    EXPECT_FALSE(tester.waitForLine(":KovaNew!").isEmpty());
    EXPECT_FALSE(tester.waitForLine("PRIVMSG #kova :after the rename").isEmpty());
    EXPECT_TRUE(shows(chat, "<KovaNew> after the rename"));

    // Their part.
    tester.send("PART #kova :bye now");
    // Only the start is awaited because the user and host between the parentheses depend on the
    // server.
    ASSERT_TRUE(waitShown(chat, "*** tester2 ("));
    EXPECT_TRUE(shows(chat, ") has left #kova (bye now)"));
    EXPECT_FALSE(items(chat.NameList).contains("tester2"));

    // The server goes away.
    server.stop();
    ASSERT_TRUE(waitShown(chat, "*** Disconnected (")) << chat.Incoming->toPlainText().toStdString();
    EXPECT_FALSE(chat.connection().isConnected());
    // A lost connection is reported in the display, not in a message box.
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().value(0).text.toStdString();

    // With KOVA_DUMP set, the whole display is printed for a person to read.
    if (qEnvironmentVariableIsSet("KOVA_DUMP"))
        std::cout << chat.Incoming->toPlainText().toStdString() << std::endl;
    // Typing now is reported, not lost in silence: the text stays.
    type(chat, "anyone?");
    // The window has reconnecting turned on, so the reason names the pending reconnect.
    EXPECT_TRUE(shows(chat, "*** Not sent: not connected to the chat server (reconnecting)."));
    // The refused text stays in the box so that nothing typed is lost.
    EXPECT_EQ(chat.Outgoing->text(), "anyone?");
    EXPECT_TRUE(prompter.messages().isEmpty());
}

TEST_F(ChatWindowTest, NickInUseIsTriedWithASuffix)
{
    NgircdServer server;
    const QString failure = server.start();
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    context.options.Port = QString::number(server.port());
    // The other client registers the configured nickname first, so the window's registration is
    // refused as in use.
    RawIrcClient first("KOVA2kBeta5a");
    ASSERT_TRUE(first.connectTo(server.port()));
    ASSERT_TRUE(first.registerNick());
    first.send("JOIN #kova");

    // The window is never shown before joining, which proves the connection needs no visible
    // window.
    frmChat chat(context);
    ASSERT_TRUE(waitUntil([&] { return chat.session().joinState() == IrcSession::InChannel; }))
        << chat.Incoming->toPlainText().toStdString();
    EXPECT_TRUE(shows(chat, "* KOVA2kBeta5a is already in use."));
    // The notices about the nickname use this purple.
    EXPECT_EQ(colourOf(chat, "* KOVA2kBeta5a is already"), QColor(140, 0, 140));
    EXPECT_TRUE(shows(chat, "* Trying KOVA2kBeta5a_..."));
    EXPECT_EQ(chat.session().nick(), "KOVA2kBeta5a_");
    // The other client sees the suffixed nick in our join prefix, so the server accepted it.
    EXPECT_FALSE(first.waitForLine(":KOVA2kBeta5a_!").isEmpty());
    // The settings keep the nickname the user chose.
    EXPECT_EQ(context.options.NickName, "KOVA2kBeta5a");
    // Own lines are still recognised under the suffixed name.
    chat.show();
    chat.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&chat));
    type(chat, "/nick KovaThird");
    // The server echoes the rename under the suffixed prefix; the window shows it as our own
    // change.
    ASSERT_TRUE(waitShown(chat, "*** KOVA2kBeta5a_ is now known as KovaThird"));
    EXPECT_TRUE(prompter.messages().isEmpty());
}

TEST_F(ChatWindowTest, RefusedConnectionIsShown)
{
    // A port that refuses connections; zero means none could be set up, and the test cannot go on.
    const RefusingPort refusing;
    ASSERT_NE(refusing.port(), 0);
    context.options.Port = QString::number(refusing.port());
    frmChat chat(context);
    // The reason text depends on the platform, so only the stable start is awaited and the wording
    // is checked apart.
    ASSERT_TRUE(waitShown(chat, "*** Unable to connect to 127.0.0.1 ("));
    EXPECT_TRUE(shows(chat, "Connection refused")) << chat.Incoming->toPlainText().toStdString();
    // A refusal is reported in the display only, with no message box.
    EXPECT_TRUE(prompter.messages().isEmpty());
}

TEST_F(ChatWindowTest, BadPortIsReported)
{
    // A port that is not a number; the window gives up at construction.
    context.options.Port = "66x9";
    frmChat chat(context);
    // Exactly one message box is expected, its text ending with the name of the routine that
    // reported it.
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.messages()[0].caption, "KOVA");
    EXPECT_TRUE(prompter.messages()[0].text.endsWith(" KOVA::FrmChat::FileConnect"))
        << prompter.messages()[0].text.toStdString();
}

TEST_F(ChatWindowTest, EndlessLineFromThePeerIsCutOff)
{
    QTcpServer peer;
    ASSERT_TRUE(peer.listen(QHostAddress::LocalHost, 0));
    QTcpSocket *accepted = nullptr;
    // The peer answers the connection with four mebibytes and never a line end.
    QObject::connect(&peer, &QTcpServer::newConnection, [&] {
        accepted = peer.nextPendingConnection();
        accepted->write(QByteArray(4 * 1024 * 1024, 'x'));
    });
    context.options.Port = QString::number(peer.serverPort());
    frmChat chat(context);
    // The 30 second wait covers reading megabytes before the limit trips.
    ASSERT_TRUE(waitShown(chat, "characters without a line end.", 30000));
    EXPECT_TRUE(shows(chat, "*** Disconnected: the server sent more than 65536 characters"));
    EXPECT_FALSE(chat.connection().isConnected());
    ASSERT_NE(accepted, nullptr);
    // The peer's socket leaves the connected state, so the window really closed its side rather
    // than only stopping reading.
    EXPECT_TRUE(waitUntil([&] { return accepted->state() != QAbstractSocket::ConnectedState; }));
    // None of the four million characters reaches the display, only the short notice.
    EXPECT_LT(chat.Incoming->toPlainText().size(), 2000);
}

TEST_F(ChatWindowTest, LayoutColoursAndInputBox)
{
    const RefusingPort refusing;
    ASSERT_NE(refusing.port(), 0);
    context.options.Port = QString::number(refusing.port());
    frmChat chat(context);
    chat.show();
    // Resizing after show makes the layout run for the new size.
    chat.resize(800, 500);
    const int inputHeight = chat.Outgoing->height();
    // With an 800 by 500 window and input height h, the display starts at (10, 10), is 665 wide
    // and 480 - h tall.
    EXPECT_EQ(chat.Incoming->geometry(), QRect(10, 10, 800 - 115 - 20, 500 - inputHeight - 20));
    // The input box sits under the display and has the same 665 width.
    EXPECT_EQ(chat.Outgoing->geometry(), QRect(10, 500 - inputHeight - 20 + 10, 800 - 135, inputHeight));
    // The name list starts at x = 680, 5 pixels right of the display's edge at 675, is 115 wide
    // and 480 tall.
    EXPECT_EQ(chat.NameList->geometry(), QRect(800 - 135 + 15, 10, 115, 500 - 20));

    // The colour code 4,1 gives red text; the ^B pair makes "bold" bold and ^_ pair makes "under"
    // underlined.
    chat.AddText(QString("\x03"
                         "4,1red \x02"
                         "bold\x02 \x1f"
                         "under\x1f plain"));
    chat.AddText("next line");
    EXPECT_EQ(colourOf(chat, "red "), QColor(255, 0, 0));
    QTextCursor c = chat.Incoming->document()->find("bold");
    QTextCursor in(chat.Incoming->document());
    in.setPosition(c.selectionStart() + 1);
    EXPECT_EQ(in.charFormat().fontWeight(), QFont::Bold);
    // The bold part keeps the red set before it.
    EXPECT_EQ(in.charFormat().foreground().color(), QColor(255, 0, 0));
    c = chat.Incoming->document()->find("under");
    in.setPosition(c.selectionStart() + 1);
    EXPECT_TRUE(in.charFormat().fontUnderline());
    // Underlining starts after bold was closed, so "under" is not bold.
    EXPECT_FALSE(in.charFormat().fontWeight() == QFont::Bold);
    // Colour ends with the AddText call; the next line starts black.
    EXPECT_EQ(colourOf(chat, "next line"), QColor(0, 0, 0));
    const QTextBlock line = chat.Incoming->document()->find("next line").block();
    EXPECT_EQ(line.text(), "next line");
    // Each AddText is its own block, and the codes are gone from the text.
    EXPECT_EQ(line.previous().text(), "red bold under plain");

    // A click into the display passes the focus on to the input box, where
    // the keys then go.
    chat.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&chat));
    // A click into the display at (20, 10) hands the focus on rather than keeping it in the
    // display.
    QTest::mouseClick(chat.Incoming->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(QApplication::focusWidget(), chat.Outgoing);
    QTest::keyClicks(QApplication::focusWidget(), "typed");
    EXPECT_EQ(chat.Outgoing->text(), "typed");
    // Emptied so that the Return checks below start from known text.
    chat.Outgoing->clear();

    // A web address typed into the display is marked when the blank follows it.
    chat.Incoming->moveCursor(QTextCursor::End);
    // The display accepts typed keys too; the blank after the address is what marks it.
    QTest::keyClicks(chat.Incoming, "go www.kova.net ");
    c = chat.Incoming->document()->find("www.kova.net");
    ASSERT_FALSE(c.isNull());
    in.setPosition(c.selectionStart() + 1);
    EXPECT_TRUE(in.charFormat().fontUnderline());
    EXPECT_EQ(in.charFormat().foreground().color(), QColor(0, 0, 255));
    in.setPosition(c.selectionEnd() + 1); // the blank after it stays plain
    EXPECT_FALSE(in.charFormat().fontUnderline());
    c = chat.Incoming->document()->find("go ");
    in.setPosition(c.selectionStart() + 1);
    // The word before the address stays plain.
    EXPECT_FALSE(in.charFormat().fontUnderline());

    // Nothing goes out before the name list arrived, but the text stays and
    // the window says why; a bare command is reported and keeps its text
    // without the "/".
    chat.Outgoing->setText("early words");
    QTest::keyClick(chat.Outgoing, Qt::Key_Return);
    EXPECT_EQ(chat.Outgoing->text(), "early words");
    EXPECT_FALSE(shows(chat, "early words"));
    EXPECT_TRUE(shows(chat, "*** Not sent: not connected to the chat server"));
    chat.Outgoing->setText("/join");
    QTest::keyClick(chat.Outgoing, Qt::Key_Return);
    // A bare /join has no channel, so the box keeps "join" without the slash and a message box
    // appears.
    EXPECT_EQ(chat.Outgoing->text(), "join");
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages()[0].text.endsWith(" KOVA::FrmChat::OutGoing_KeyPress"));
    // The nickname box is read on every key press.
    context.options.NickName = "Changed";
    QTest::keyClick(chat.Outgoing, Qt::Key_A);
    EXPECT_EQ(chat.session().nick(), "Changed");
}

} // namespace
