// The chat window against real peers as a real network treats it: a real
// ngircd (plain and TLS) for joins, refusals, nicknames, long messages,
// encodings and a server that dies; the tests' own line server for what
// ngircd will not do (both ping forms, a flood, a huge channel).
#include "chat/tests/ChatTestProgram.h"
#include "chat/tests/IrcTestServer.h"
#include "chat/tests/QtPrint.h"
#include "chat/ui/frmChat.h"
#include "common/AppContext.h"
#include "common/AppPaths.h"
#include "common/SettingsStore.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTest>
#include <QTextBlock>
#include <arpa/inet.h>
#include <atomic>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace kova;
using namespace kova::test;

namespace
{

#ifdef __SANITIZE_ADDRESS__
// Every call is several times slower under the sanitizers: the same time
// bounds with room for that. Freed memory is held in the sanitizer's
// quarantine (256 MB by default), so the resident size says nothing about
// our bounds there: it is printed, not checked.
constexpr qint64 Slack = 4;
// Under the sanitizer the resident-size bounds are not checked, and Slack multiplies the
// event-loop gap bounds.
constexpr bool CheckMemory = false;
#else
constexpr qint64 Slack = 1;
constexpr bool CheckMemory = true;
#endif

// Under xvfb with KOVA_SHOT set, the test leaves a picture of the screen.
void screenshot(QWidget &window, const char *name)
{
    // Does nothing unless KOVA_SHOT names a folder. It saves both the widget's own grab and a
    // capture of the whole root window.
    const QByteArray dir = qgetenv("KOVA_SHOT");
    if (dir.isEmpty())
        return;
    window.show();
    window.raise();
    // Gives the window time to be painted before it is captured.
    QTest::qWait(300);
    window.grab().save(QString::fromLocal8Bit(dir) + "/" + name + "-grab.png");
    QProcess::execute("import", {"-window", "root", QString::fromLocal8Bit(dir) + "/" + name + ".png"});
}

// A server of the tests' own that speaks raw lines: it answers what it is
// told to and sends whatever the test writes.
struct LineServer {
    // `client` is the most recent connection and `lines` every line received, without its CR LF.
    // `pending` holds the bytes after the last CR LF, and `onLine` is the test's hook, called once
    // per line.
    QTcpServer server;
    QTcpSocket *client = nullptr;
    QList<QByteArray> lines;
    std::function<void(const QByteArray &)> onLine;
    QByteArray pending;

    bool listen()
    {
        // Only CR LF ends a line here. For example, pending "NICK a\r\nUS" records "NICK a" and
        // keeps "US" for the next read.
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            client = server.nextPendingConnection();
            QObject::connect(client, &QTcpSocket::readyRead, [this] {
                pending += client->readAll();
                qsizetype end;
                while ((end = pending.indexOf("\r\n")) >= 0) {
                    const QByteArray line = pending.left(end);
                    pending.remove(0, end + 2);
                    lines << line;
                    if (onLine)
                        onLine(line);
                }
            });
        });
        return server.listen(QHostAddress::LocalHost, 0);
    }
    // Needs a connected client. The tests send only from onLine or after waiting for `client`, so
    // one has always connected by then.
    void send(const QByteArray &text) { client->write(text); }
    // Matches whole lines only, not parts of them.
    bool received(const QByteArray &line) const { return lines.contains(line); }
};

// Each test gets a freshly laid out chat configuration. The helpers poll the displayed text and
// the session's join state.
struct ChatPeerTest : ::testing::Test, ChatTestProgram {
    void SetUp() override { ASSERT_TRUE(layOutChat()); }
    static bool shows(frmChat &chat, const QString &text)
    {
        return chat.Incoming->toPlainText().contains(text);
    }
    static bool waitShown(frmChat &chat, const QString &text, int timeoutMs = 15000)
    {
        return waitUntil([&] { return shows(chat, text); }, timeoutMs);
    }
    static bool waitInChannel(frmChat &chat, int timeoutMs = 15000)
    {
        return waitUntil([&] { return chat.session().joinState() == IrcSession::InChannel; }, timeoutMs);
    }
    // Enters text into the input box as a user does: a click gives it the
    // focus, the text goes in as if pasted (any script), Enter goes to
    // whatever has the focus.
    static void type(frmChat &chat, const QString &text)
    {
        chat.show();
        chat.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&chat));
        QTest::mouseClick(chat.Outgoing, Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), chat.Outgoing);
        // Clearing first makes the box hold exactly the given text.
        chat.Outgoing->clear();
        chat.Outgoing->insert(text);
        // Enter goes to whatever widget has the focus, not to Outgoing directly, so a widget that
        // stole the focus would make the sending fail.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    static std::string dump(frmChat &chat) { return chat.Incoming->toPlainText().toStdString(); }
    // Starts the server and points the chat at its plain port.
    void startServer(NgircdServer &server)
    {
        // ASSERT in a void helper only returns from the helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        const QString failure = server.start();
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        context.options.Port = QString::number(server.port());
    }
    // A second client in the channel, to see what the chat sends.
    static void joinTester(RawIrcClient &tester, quint16 port)
    {
        // Waits for the end of NAMES, so the tester is in the channel before the chat joins and
        // sees everything it sends.
        ASSERT_TRUE(tester.connectTo(port));
        ASSERT_TRUE(tester.registerNick());
        tester.send("JOIN #kova");
        ASSERT_FALSE(tester.waitForLine(" 366 ").isEmpty());
    }
};

// ---------------------------------------------------------------- ngircd

class ChatPlainOrTlsTest : public ChatPeerTest, public ::testing::WithParamInterface<bool>
{
};

// The parameter picks the plain or the TLS port. The refused join uses a channel keyed with
// "secret".
TEST_P(ChatPlainOrTlsTest, WelcomeJoinThenARefusedJoinAndARetry)
{
    const bool tls = GetParam();
    NgircdServer server;
    server.addConfig("[Channel]\nName = #locked\nModes = +k secret\n");
    if (tls)
        server.enableTls();
    const QString failure = server.start();
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    context.options.UseTLS = tls;
    context.options.Port = QString::number(tls ? server.tlsPort() : server.port());
    if (tls)
        prompter.queueAnswer(Answer::Yes); // the test certificate is self-signed

    frmChat chat(context);
    chat.show();
    ASSERT_TRUE(waitInChannel(chat)) << dump(chat);
    EXPECT_EQ(chat.connection().isEncrypted(), tls);
    EXPECT_EQ(chat.session().channel(), "#kova");
    EXPECT_TRUE(shows(chat, "*** KOVA2kBeta5a has joined #kova"));
    EXPECT_TRUE(shows(chat, "Welcome to the Kovador test server")) << dump(chat);
    EXPECT_EQ(chat.windowTitle(), "IRC Chat: Topic: Cheats and chat");

    // The server refuses a join without the key, and the chat must turn that refusal into a
    // sentence and stay out of any channel.
    type(chat, "/join #locked");
    ASSERT_TRUE(waitShown(chat, "*** Cannot join #locked: Cannot join channel (+k)")) << dump(chat);
    EXPECT_TRUE(shows(chat, "Type /join #locked to try again."));
    EXPECT_EQ(chat.session().joinState(), IrcSession::NotInChannel);
    // Text typed now is not lost in silence.
    type(chat, "is anyone here?");
    // Text typed outside a channel is refused with a reason and stays in the input box.
    EXPECT_TRUE(shows(chat, "*** Not sent: you are not in a channel."));
    EXPECT_EQ(chat.Outgoing->text(), "is anyone here?");
    if (!tls)
        screenshot(chat, "chat-refused-join");

    // With the key given, the join succeeds.
    type(chat, "/join #locked secret");
    ASSERT_TRUE(waitInChannel(chat)) << dump(chat);
    EXPECT_EQ(chat.session().channel(), "#locked");
    EXPECT_TRUE(shows(chat, "*** KOVA2kBeta5a has joined #locked"));
    type(chat, "inside at last");
    EXPECT_TRUE(shows(chat, "<KOVA2kBeta5a> inside at last"));
    EXPECT_TRUE(prompter.allAnswersUsed());
}

// The test names get "Plain" or "Tls" as their suffix instead of a number.
INSTANTIATE_TEST_SUITE_P(Connections, ChatPlainOrTlsTest, ::testing::Values(false, true),
                         [](const auto &info) { return std::string(info.param ? "Tls" : "Plain"); });

// Four connections in turn: refused, accepted, remembered, and trusted by the system's CA list.
TEST_F(ChatPeerTest, AnUnverifiedCertificateIsAskedAboutOnceAndRemembered)
{
    NgircdServer server;
    server.enableTls();
    const QString failure = server.start();
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    context.options.UseTLS = true;
    context.options.Port = QString::number(server.tlsPort());

    // Refused: no connection, and no reconnecting either.
    prompter.queueAnswer(Answer::No);
    {
        frmChat chat(context);
        ASSERT_TRUE(waitShown(chat, "*** Not connected: the certificate of 127.0.0.1 was not accepted ("))
            << dump(chat);
        EXPECT_TRUE(shows(chat, "*** The certificate of 127.0.0.1 could not be verified: "));
        EXPECT_TRUE(shows(chat, "self signed") || shows(chat, "self-signed")) << dump(chat);
        EXPECT_FALSE(chat.connection().isConnected());
        // A refused certificate is final, so no reconnect may be scheduled.
        EXPECT_FALSE(chat.session().reconnectPending());
        ASSERT_EQ(prompter.messages().size(), 1);
        const auto question = prompter.messages()[0];
        EXPECT_EQ(question.caption, "Irc Chat");
        EXPECT_EQ(question.buttons, Buttons::YesNo);
        EXPECT_TRUE(question.text.contains("could not be verified")) << question.text.toStdString();
        EXPECT_TRUE(question.text.contains("Issued to: 127.0.0.1"));
        // Answering No stores nothing.
        EXPECT_TRUE(context.options.AcceptedCertificates.isEmpty());
    }

    // Accepted: connects, and the fingerprint is kept in the settings.
    QFile pem(server.certificateFile());
    ASSERT_TRUE(pem.open(QIODevice::ReadOnly));
    const QSslCertificate certificate(pem.readAll());
    const QString fingerprint =
        QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex(':').toUpper());
    prompter.clear();
    prompter.queueAnswer(Answer::Yes);
    {
        frmChat chat(context);
        ASSERT_TRUE(waitInChannel(chat)) << dump(chat);
        EXPECT_TRUE(chat.connection().isEncrypted());
        ASSERT_EQ(prompter.messages().size(), 1);
        EXPECT_TRUE(prompter.messages()[0].text.contains(fingerprint));
        // Each accepted entry has the form host:port=fingerprint.
        const QString entry = "127.0.0.1:" + QString::number(server.tlsPort()) + "=" + fingerprint;
        EXPECT_EQ(context.options.AcceptedCertificates, QStringList({entry}));
        EXPECT_EQ(settings->value("Chat", "AcceptedCertificates"), entry);
    }

    // Remembered: no question the next time.
    prompter.clear();
    {
        frmChat chat(context);
        ASSERT_TRUE(waitInChannel(chat)) << dump(chat);
        EXPECT_TRUE(prompter.calls().isEmpty());
    }

    // A certificate the store trusts is never asked about.
    context.options.AcceptedCertificates.clear();
    // Trust is added through the default SSL configuration. It is put back right after the wait
    // and before the ASSERT, so that a failure cannot leave the test certificate trusted for later
    // tests.
    QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
    const QSslConfiguration before = trusting;
    trusting.addCaCertificate(certificate);
    QSslConfiguration::setDefaultConfiguration(trusting);
    {
        frmChat chat(context);
        const bool joined = waitInChannel(chat);
        QSslConfiguration::setDefaultConfiguration(before);
        ASSERT_TRUE(joined) << dump(chat);
        EXPECT_FALSE(shows(chat, "could not be verified"));
        EXPECT_TRUE(prompter.calls().isEmpty());
    }
}

// The four holders take the nick and the variants "_", "__" and "_1", so every variant the chat
// tries is taken. It must then ask for a nick, and queueInput answers with "KovaFree".
TEST_F(ChatPeerTest, TakenNicknamesAreTriedWithSuffixesThenTheUserIsAsked)
{
    NgircdServer server;
    ASSERT_NO_FATAL_FAILURE(startServer(server));
    std::vector<std::unique_ptr<RawIrcClient>> holders;
    for (const char *nick : {"KOVA2kBeta5a", "KOVA2kBeta5a_", "KOVA2kBeta5a__", "KOVA2kBeta5a_1"}) {
        holders.push_back(std::make_unique<RawIrcClient>(nick));
        ASSERT_TRUE(holders.back()->connectTo(server.port()));
        ASSERT_TRUE(holders.back()->registerNick());
    }
    prompter.queueInput(QString("KovaFree"));
    frmChat chat(context);
    ASSERT_TRUE(waitInChannel(chat)) << dump(chat);
    EXPECT_EQ(chat.session().nick(), "KovaFree");
    ASSERT_EQ(prompter.calls().size(), 1);
    EXPECT_EQ(prompter.calls()[0].kind, "input");
    // The nick the user typed is saved as their option.
    EXPECT_EQ(context.options.NickName, "KovaFree"); // the user's own choice is kept
    EXPECT_TRUE(shows(chat, "* Trying KOVA2kBeta5a_1..."));
    EXPECT_TRUE(shows(chat, "* KOVA2kBeta5a_1 is already in use."));
}

TEST_F(ChatPeerTest, LongMessagesAndEncodingsBetweenTwoClients)
{
    NgircdServer server;
    ASSERT_NO_FATAL_FAILURE(startServer(server));
    RawIrcClient tester("tester");
    ASSERT_NO_FATAL_FAILURE(joinTester(tester, server.port()));

    frmChat chat(context);
    ASSERT_TRUE(waitInChannel(chat)) << dump(chat);
    ASSERT_FALSE(tester.waitForLine(":KOVA2kBeta5a!").isEmpty());

    // 1,500 characters arrive as several lines, none over 512 bytes.
    QString message;
    // Appends "wordN é " until there are at least 1500 characters, then cuts to 1500 and trims.
    // Each "é" takes two bytes in UTF-8, so the message has more bytes than characters.
    for (int i = 0; message.size() < 1500; ++i)
        message += QString::fromUtf8("word%1 é ").arg(i);
    message = message.left(1500).trimmed();
    type(chat, message);
    QStringList got;
    ASSERT_TRUE(waitUntil([&] {
        got.clear();
        for (const QString &l : tester.lines())
            if (l.contains(" PRIVMSG #kova :"))
                got << l;
        // Turns each line back into its bytes with toLatin1 and reads them as UTF-8, the same way
        // the pieces are read below. Polling ends once the message's last 20 characters have
        // arrived.
        return QString::fromUtf8(got.join(' ').toLatin1()).contains(message.right(20));
    })) << got.join('\n').toStdString();
    // 1500 characters plus the two-byte letters do not fit in one or two 512-byte lines.
    ASSERT_GE(got.size(), 3);
    QStringList pieces;
    for (const QString &l : got) {
        // The + 2 counts the CR LF that ends each line on the wire.
        EXPECT_LE(l.toLatin1().size() + 2, 512) << l.toStdString();
        pieces << QString::fromUtf8(l.mid(l.indexOf(" :") + 2).toLatin1());
    }
    // The pieces, joined by single blanks, give back the whole message, so the split happens only
    // at blanks and loses nothing else.
    EXPECT_EQ(pieces.join(' '), message);
    for (const QString &p : pieces)
        EXPECT_TRUE(shows(chat, "<KOVA2kBeta5a> " + p));

    // What others send in UTF-8 or in Windows-1252 reads right.
    tester.send("PRIVMSG #kova :utf8 caf\xc3\xa9 \xe2\x82\xac \xe6\x97\xa5\xe6\x9c\xac");
    // These bytes are not valid UTF-8, and the expectation below shows them read as Windows-1252.
    tester.send("PRIVMSG #kova :cp1252 caf\xe9 \x80 \x93quoted\x94");
    ASSERT_TRUE(waitShown(chat, "<tester> cp1252")) << dump(chat);
    EXPECT_TRUE(shows(chat, QString::fromUtf8("<tester> utf8 café € 日本"))) << dump(chat);
    EXPECT_TRUE(shows(chat, QString::fromUtf8("<tester> cp1252 café € “quoted”"))) << dump(chat);

    // Ours go out in UTF-8.
    type(chat, QString::fromUtf8("grüße 日本"));
    // waitForLine is given the expected UTF-8 bytes as a Latin-1 string, matching how the tester's
    // lines are compared.
    EXPECT_FALSE(tester
                     .waitForLine(QString::fromLatin1("PRIVMSG #kova :gr\xc3\xbc\xc3\x9f"
                                                      "e \xe6\x97\xa5\xe6\x9c\xac"))
                     .isEmpty());
}

TEST_F(ChatPeerTest, Windows1252CanBeChosenForOldNetworks)
{
    NgircdServer server;
    ASSERT_NO_FATAL_FAILURE(startServer(server));
    // With this option the chat encodes what it sends in Windows-1252; the expected bytes below
    // are given as a Latin-1 string.
    context.options.ChatEncoding = "Windows-1252";
    RawIrcClient tester("tester");
    ASSERT_NO_FATAL_FAILURE(joinTester(tester, server.port()));
    frmChat chat(context);
    ASSERT_TRUE(waitInChannel(chat)) << dump(chat);
    type(chat, QString::fromUtf8("grüße €"));
    EXPECT_FALSE(tester
                     .waitForLine(QString::fromLatin1("PRIVMSG #kova :gr\xfc\xdf"
                                                      "e \x80"))
                     .isEmpty());
}

TEST_F(ChatPeerTest, AKilledServerIsReconnectedToAndTheChannelRejoined)
{
    NgircdServer server;
    ASSERT_NO_FATAL_FAILURE(startServer(server));
    auto chat = std::make_unique<frmChat>(context);
    chat->show();
    ASSERT_TRUE(waitInChannel(*chat)) << dump(*chat);

    server.kill();
    ASSERT_TRUE(waitShown(*chat, "*** Reconnecting in ")) << dump(*chat);
    EXPECT_TRUE(shows(*chat, "*** Disconnected ("));
    EXPECT_EQ(chat->session().joinState(), IrcSession::NotInChannel);
    // With the server still down the next attempt fails and waits longer.
    ASSERT_TRUE(waitShown(*chat, "(attempt 2)...", 20000)) << dump(*chat);
    screenshot(*chat, "chat-reconnecting");

    // Restarting the server on the same port lets the pending reconnect get through.
    const QString again = server.start();
    ASSERT_TRUE(again.isEmpty()) << again.toStdString();
    RawIrcClient tester("tester");
    ASSERT_TRUE(tester.connectTo(server.port()));
    ASSERT_TRUE(tester.registerNick());
    tester.send("JOIN #kova");
    ASSERT_TRUE(waitInChannel(*chat, 30000)) << dump(*chat);
    EXPECT_EQ(chat->session().channel(), "#kova");
    // Three connection attempts: the first one, one while the server was down, and the one that
    // got back in.
    EXPECT_EQ(chat->Incoming->toPlainText().count("*** Attempting to connect to 127.0.0.1..."), 3);
    // Two joins of #kova: the first one, and the automatic rejoin after reconnecting.
    EXPECT_EQ(chat->Incoming->toPlainText().count("*** KOVA2kBeta5a has joined #kova"), 2);
    EXPECT_FALSE(tester.waitForLine(":KOVA2kBeta5a!").isEmpty());
    type(*chat, "back again");
    EXPECT_FALSE(tester.waitForLine("PRIVMSG #kova :back again").isEmpty());
    EXPECT_TRUE(prompter.messages().isEmpty());

    // Closing the window ends the reconnecting: nothing knocks any more.
    server.kill();
    ASSERT_TRUE(waitUntil([&] { return chat->session().reconnectPending(); })) << dump(*chat);
    chat.reset();
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, server.port()));
    QTest::qWait(4000);
    EXPECT_FALSE(listener.hasPendingConnections());
}

// ---------------------------------------------------------------- people, kicks, trust, reconnects

TEST_F(ChatPeerTest, ANickBeginningWithOursIsSomeoneElseAndKicksAreReadRight)
{
    NgircdServer server;
    ASSERT_NO_FATAL_FAILURE(startServer(server));
    // A channel of its own, so the first to join (the operator) gets "@".
    QFile ini(sharedSettings());
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[MainSettings]\r\nIRCChatServer=127.0.0.1\r\nIRCChatRoom=#kovador\r\n");
    ini.close();
    // "Kova" is a prefix of "Kova_", so a test that only compares prefixes would treat the twin's
    // actions as the chat's own.
    context.options.NickName = "Kova";

    RawIrcClient opal("opal");
    ASSERT_TRUE(opal.connectTo(server.port()));
    ASSERT_TRUE(opal.registerNick());
    opal.send("JOIN #kovador");
    ASSERT_FALSE(opal.waitForLine(" 366 ").isEmpty());

    frmChat chat(context);
    chat.show();
    ASSERT_TRUE(waitInChannel(chat)) << dump(chat);
    ASSERT_FALSE(opal.waitForLine(":Kova!").isEmpty());

    RawIrcClient twin("Kova_");
    ASSERT_TRUE(twin.connectTo(server.port()));
    ASSERT_TRUE(twin.registerNick());
    twin.send("JOIN #kovador");
    ASSERT_TRUE(waitShown(chat, "*** Kova_ (")) << dump(chat);
    twin.send("PRIVMSG #kovador :hello from the twin");
    // A private message to the chat's nick. It must appear once, marked private, and never as a
    // raw PRIVMSG.
    twin.send("PRIVMSG Kova :only for you");
    // The twin's nick change must not be taken as a change of the chat's own nick.
    twin.send("NICK bob");
    ASSERT_TRUE(waitShown(chat, "*** Kova_ is now known as bob")) << dump(chat);
    EXPECT_TRUE(shows(chat, "<Kova_> hello from the twin")) << dump(chat);
    EXPECT_TRUE(shows(chat, "(private) <Kova_> only for you")) << dump(chat);
    EXPECT_EQ(chat.Incoming->toPlainText().count("only for you"), 1);
    EXPECT_FALSE(shows(chat, "PRIVMSG"));
    EXPECT_FALSE(shows(chat, "Kova is now known as"));
    EXPECT_EQ(chat.session().nick(), "Kova");

    type(chat, "still me");
    EXPECT_TRUE(shows(chat, "<Kova> still me")) << dump(chat);
    EXPECT_FALSE(opal.waitForLine(":Kova!").isEmpty());
    EXPECT_FALSE(opal.waitForLine("PRIVMSG #kovador :still me").isEmpty());

    RawIrcClient carol("carol");
    ASSERT_TRUE(carol.connectTo(server.port()));
    ASSERT_TRUE(carol.registerNick());
    carol.send("JOIN #kovador");
    ASSERT_TRUE(waitShown(chat, "*** carol (")) << dump(chat);
    // The target is "kova" in lower case; nick comparison here ignores case, so the message still
    // reaches Kova as a private one.
    carol.send("PRIVMSG kova :a secret from carol");
    ASSERT_TRUE(waitShown(chat, "(private) <carol> a secret from carol")) << dump(chat);
    // The order is operators first, then the other names compared without regard to case.
    EXPECT_EQ(chat.session().names(), QStringList({"@opal", "bob", "carol", "Kova"}));
    // Reads the rows of the list widget, so they can be compared with the session's names.
    auto listed = [&] {
        QStringList items;
        for (int i = 0; i < chat.NameList->count(); ++i)
            items << chat.NameList->item(i)->text();
        return items;
    };
    EXPECT_EQ(listed(), chat.session().names());

    opal.send("KICK #kovador carol :kick test");
    ASSERT_TRUE(waitShown(chat, "*** carol was kicked by opal (kick test)")) << dump(chat);
    EXPECT_EQ(chat.session().names(), QStringList({"@opal", "bob", "Kova"}));
    // Kicking the chat itself must end the channel state and empty the list, and the message must
    // show the way back.
    opal.send("KICK #kovador Kova :you too");
    ASSERT_TRUE(waitShown(chat,
                          "*** You were kicked from #kovador by opal (you too). Type /join #kovador to go "
                          "back."))
        << dump(chat);
    EXPECT_EQ(chat.session().joinState(), IrcSession::NotInChannel);
    EXPECT_EQ(chat.NameList->count(), 0);
    // What is typed now is refused here, with the reason, and kept.
    type(chat, "can anyone hear me?");
    EXPECT_TRUE(shows(chat, "*** Not sent: you were kicked from #kovador. Type /join #kovador to go back."));
    EXPECT_EQ(chat.Outgoing->text(), "can anyone hear me?");
    // The server's own refusal reads as a sentence.
    opal.send("MODE #kovador +n");
    ASSERT_FALSE(opal.waitForLine("MODE #kovador +n").isEmpty());
    type(chat, "/msg #kovador from outside");
    ASSERT_TRUE(waitShown(chat, "*** Your message to #kovador was not delivered: Cannot send to channel."))
        << dump(chat);
    EXPECT_FALSE(shows(chat, " 404 "));
    // Puts text in the box for the screenshot.
    chat.Outgoing->setText("can anyone hear me?");
    screenshot(chat, "chat-nick-and-kick");

    type(chat, "/join #kovador");
    ASSERT_TRUE(waitInChannel(chat)) << dump(chat);
    // Rejoining fills the names list again, in the same order as before the kick.
    EXPECT_EQ(chat.session().names(), QStringList({"@opal", "bob", "Kova"}));
    EXPECT_TRUE(prompter.messages().isEmpty());
}

TEST_F(ChatPeerTest, RejoiningAfterAKickWhenTheOptionAsksForIt)
{
    NgircdServer server;
    ASSERT_NO_FATAL_FAILURE(startServer(server));
    QFile ini(sharedSettings());
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[MainSettings]\r\nIRCChatServer=127.0.0.1\r\nIRCChatRoom=#kovador\r\n");
    ini.close();
    // With ChatAutoRejoin set, a kick starts a timed rejoin instead of waiting for /join.
    context.options.ChatAutoRejoin = true;
    RawIrcClient opal("opal");
    ASSERT_TRUE(opal.connectTo(server.port()));
    ASSERT_TRUE(opal.registerNick());
    opal.send("JOIN #kovador");
    ASSERT_FALSE(opal.waitForLine(" 366 ").isEmpty());

    frmChat chat(context);
    chat.show();
    ASSERT_TRUE(waitInChannel(chat)) << dump(chat);
    // Text in the input box must survive both the kick and the rejoin.
    chat.Outgoing->setText("half typed");
    opal.send("KICK #kovador KOVA2kBeta5a :out");
    ASSERT_TRUE(waitShown(chat, "*** Rejoining #kovador in 3 seconds...")) << dump(chat);
    EXPECT_EQ(chat.session().joinState(), IrcSession::NotInChannel);
    ASSERT_TRUE(waitInChannel(chat)) << dump(chat);
    EXPECT_EQ(chat.Incoming->toPlainText().count("*** KOVA2kBeta5a has joined #kovador"), 2);
    // What the user was typing is kept.
    EXPECT_EQ(chat.Outgoing->text(), "half typed");
    EXPECT_EQ(chat.session().names(), QStringList({"@opal", "KOVA2kBeta5a"}));
}

// An accepted fingerprint belongs to its host:port pair. Another port, another host name, or a
// changed fingerprint each ask again, and none of them changes the stored list.
TEST_F(ChatPeerTest, ACertificateIsTrustedForItsServerOnlyAndAChangeIsWarnedAbout)
{
    NgircdServer server;
    server.enableTls();
    const QString failure = server.start();
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    context.options.UseTLS = true;
    context.options.Port = QString::number(server.tlsPort());
    QFile pem(server.certificateFile());
    ASSERT_TRUE(pem.open(QIODevice::ReadOnly));
    const QString fingerprint = QString::fromLatin1(
        QSslCertificate(pem.readAll()).digest(QCryptographicHash::Sha256).toHex(':').toUpper());
    const QString entry = "127.0.0.1:" + QString::number(server.tlsPort()) + "=" + fingerprint;

    prompter.queueAnswer(Answer::Yes);
    {
        frmChat chat(context);
        ASSERT_TRUE(waitInChannel(chat)) << dump(chat);
    }
    EXPECT_EQ(context.options.AcceptedCertificates, QStringList({entry}));
    EXPECT_EQ(settings->value("Chat", "AcceptedCertificates"), entry);

    // The same certificate on another port of the same host is asked about again.
    {
        // A second TLS server with the same certificate and key (key.pem lies next to the
        // certificate file) on a port of its own.
        QSslServer elsewhere;
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        QFile certFile(server.certificateFile());
        QFile keyFile(QFileInfo(server.certificateFile()).dir().filePath("key.pem"));
        ASSERT_TRUE(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
        tls.setLocalCertificate(QSslCertificate(certFile.readAll()));
        tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
        elsewhere.setSslConfiguration(tls);
        ASSERT_TRUE(elsewhere.listen(QHostAddress::LocalHost, 0));
        context.options.Port = QString::number(elsewhere.serverPort());
        prompter.clear();
        prompter.queueAnswer(Answer::No);
        frmChat chat(context);
        ASSERT_TRUE(waitShown(chat, "*** Not connected: the certificate of 127.0.0.1 was not accepted ("))
            << dump(chat);
        ASSERT_EQ(prompter.messages().size(), 1);
        EXPECT_TRUE(
            prompter.messages()[0].text.contains("127.0.0.1:" + QString::number(elsewhere.serverPort())));
        EXPECT_TRUE(prompter.messages()[0].text.contains(fingerprint));
        // The port is set back before the scope ends, so the later parts use the ngircd TLS port
        // again.
        context.options.Port = QString::number(server.tlsPort());
    }
    EXPECT_EQ(context.options.AcceptedCertificates, QStringList({entry}));

    // The same certificate from another host name is asked about again,
    // and its name problem is said.
    prompter.clear();
    prompter.queueAnswer(Answer::No);
    context.options.Server = "localhost";
    {
        frmChat chat(context);
        ASSERT_TRUE(waitShown(chat, "*** Not connected: the certificate of localhost was not accepted ("))
            << dump(chat);
        ASSERT_EQ(prompter.messages().size(), 1);
        const QString question = prompter.messages()[0].text;
        EXPECT_TRUE(question.contains("localhost:" + QString::number(server.tlsPort())))
            << question.toStdString();
        EXPECT_TRUE(question.contains("host name")) << question.toStdString();
        EXPECT_FALSE(chat.connection().isConnected());
    }
    EXPECT_EQ(context.options.AcceptedCertificates, QStringList({entry}));

    // A different certificate where another was accepted: a plain warning,
    // and No (the default) keeps us out.
    context.options.Server = "127.0.0.1";
    // A fingerprint of 95 'A's has the length of a real one: 32 hex pairs plus 31 colons is 95
    // characters.
    const QString other = "127.0.0.1:" + QString::number(server.tlsPort()) + "=" + QString(95, 'A');
    context.options.AcceptedCertificates = {other};
    prompter.clear();
    prompter.queueAnswer(Answer::No);
    {
        frmChat chat(context);
        ASSERT_TRUE(waitShown(chat, "*** Not connected: the certificate of 127.0.0.1 was not accepted ("))
            << dump(chat);
        EXPECT_TRUE(
            shows(chat, "*** WARNING: the certificate of 127.0.0.1:" + QString::number(server.tlsPort()) +
                            " has changed since you accepted it."));
        ASSERT_EQ(prompter.messages().size(), 1);
        const auto warning = prompter.messages()[0];
        EXPECT_TRUE(warning.text.startsWith("WARNING: the certificate of the chat server 127.0.0.1:"));
        EXPECT_TRUE(warning.text.contains("Accepted before: " + QString(95, 'A')));
        EXPECT_TRUE(warning.text.contains("Offered now: " + fingerprint));
        EXPECT_EQ(warning.icon, Icon::Exclamation);
    }
    EXPECT_EQ(context.options.AcceptedCertificates, QStringList({other}));
}

// ChatReconnectAttempts = 3 allows the first connection plus three reconnects, so four connections
// before the chat stops.
TEST_F(ChatPeerTest, AServerThatDropsUsAfterEveryWelcomeIsTriedLessOftenThenNoMore)
{
    // Welcomes every client, then hangs up on it.
    QTcpServer dropper;
    QList<qint64> connectedAt;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&dropper, &QTcpServer::newConnection, [&] {
        QTcpSocket *client = dropper.nextPendingConnection();
        connectedAt << clock.elapsed();
        // The socket is the lambda's context, so the lambda goes when the socket does. The welcome
        // is sent only after USER and is followed at once by a hang-up.
        QObject::connect(client, &QTcpSocket::readyRead, client, [client] {
            if (!client->readAll().contains("USER "))
                return;
            client->write(":drop.test 001 KOVA2kBeta5a :Welcome\r\n");
            client->flush();
            client->disconnectFromHost();
        });
        QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    });
    ASSERT_TRUE(dropper.listen(QHostAddress::LocalHost, 0));
    context.options.Port = QString::number(dropper.serverPort());
    context.options.ChatReconnectAttempts = 3;

    auto chat = std::make_unique<frmChat>(context);
    chat->show();
    ASSERT_TRUE(waitShown(*chat, "*** Stopped reconnecting after 3 attempts.", 40000)) << dump(*chat);
    EXPECT_TRUE(shows(*chat, "(attempt 3)..."));
    EXPECT_FALSE(shows(*chat, "(attempt 4)"));
    ASSERT_EQ(connectedAt.size(), 4);
    // Each wait longer than the one before.
    for (int i = 2; i < connectedAt.size(); ++i)
        EXPECT_GT(connectedAt[i] - connectedAt[i - 1], connectedAt[i - 1] - connectedAt[i - 2]) << i;
    EXPECT_FALSE(chat->session().reconnectPending());
    // Three quiet seconds show that no fifth connection follows.
    QTest::qWait(3000);
    EXPECT_EQ(connectedAt.size(), 4);

    // The window offers to try again, by button and by /reconnect.
    ASSERT_TRUE(chat->ReconnectButton->isVisible());
    screenshot(*chat, "chat-reconnect-stopped");
    // The button starts the counting again at attempt 1.
    QTest::mouseClick(chat->ReconnectButton, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return connectedAt.size() == 5; })) << dump(*chat);
    ASSERT_TRUE(waitShown(*chat, "(attempt 1)...")) << dump(*chat);
    EXPECT_FALSE(chat->ReconnectButton->isVisible());
    // /reconnect is a command and leaves the input box empty.
    type(*chat, "/reconnect");
    ASSERT_TRUE(waitUntil([&] { return connectedAt.size() == 6; })) << dump(*chat);
    EXPECT_EQ(chat->Outgoing->text(), "");

    // Closing the window ends it all.
    chat.reset();
    // Five seconds without a seventh connection show that closing the window stopped the
    // reconnecting.
    QTest::qWait(5000);
    EXPECT_EQ(connectedAt.size(), 6);
}

// ---------------------------------------------------------------- own line server

TEST_F(ChatPeerTest, BothPingFormsAreAnsweredWithTheirToken)
{
    LineServer peer;
    ASSERT_TRUE(peer.listen());
    // One PING has its token after a colon and one without. Both must be answered as "PONG
    // :token", in the order received.
    peer.onLine = [&](const QByteArray &line) {
        if (line.startsWith("USER "))
            peer.send("PING :first-token\r\nPING second-token\r\n:line.test 001 KOVA2kBeta5a :Welcome\r\n");
    };
    context.options.Port = QString::number(peer.server.serverPort());
    frmChat chat(context);
    ASSERT_TRUE(waitUntil([&] { return peer.received("JOIN #kova"); }));
    EXPECT_TRUE(peer.received("PONG :first-token"));
    EXPECT_TRUE(peer.received("PONG :second-token"));
    // The second PONG must come right after the first, with no line between them.
    EXPECT_EQ(peer.lines.indexOf("PONG :first-token") + 1, peer.lines.indexOf("PONG :second-token"));
}

TEST_F(ChatPeerTest, OutsideTextNeverBecomesMarkup)
{
    LineServer peer;
    ASSERT_TRUE(peer.listen());
    // Tags in the topic, in a name and in a message must be shown literally, never rendered as
    // markup.
    peer.onLine = [&](const QByteArray &line) {
        if (line.startsWith("USER "))
            peer.send(":line.test 001 KOVA2kBeta5a :Welcome\r\n");
        if (line == "JOIN #kova")
            peer.send(":line.test 332 KOVA2kBeta5a #kova :<b>Loud</b> topic\r\n"
                      ":line.test 353 KOVA2kBeta5a = #kova :KOVA2kBeta5a <i>odd</i>\r\n"
                      ":line.test 366 KOVA2kBeta5a #kova :End of NAMES list\r\n"
                      ":odd!o@h PRIVMSG #kova :<b>bold?</b> see www.<b>x</b>.example now\r\n");
    };
    context.options.Port = QString::number(peer.server.serverPort());
    frmChat chat(context);
    chat.show();
    ASSERT_TRUE(waitShown(chat, "now")) << dump(chat);
    EXPECT_TRUE(shows(chat, "<odd> <b>bold?</b> see www.<b>x</b>.example now"));
    EXPECT_EQ(chat.windowTitle(), "IRC Chat: Topic: <b>Loud</b> topic");
    EXPECT_FALSE(chat.NameList->findItems("<i>odd</i>", Qt::MatchExactly).isEmpty());

    // The tool tip over the address shows the word as it is.
    QTextCursor hit = chat.Incoming->document()->find("www.<b>x</b>.example");
    ASSERT_FALSE(hit.isNull());
    QTextCursor inside(chat.Incoming->document());
    inside.setPosition(hit.selectionStart() + 3);
    const QPoint at = chat.Incoming->cursorRect(inside).center() + QPoint(1, 0);
    QWidget *viewport = chat.Incoming->viewport();
    QTest::mouseMove(viewport, at);
    QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    const QString tip = viewport->toolTip();
    ASSERT_FALSE(tip.isEmpty());
    // The tool tip may be rich text, so it is rendered to plain text before the comparison.
    QTextDocument shown;
    if (Qt::mightBeRichText(tip))
        shown.setHtml(tip);
    else
        shown.setPlainText(tip);
    EXPECT_EQ(shown.toPlainText().trimmed(), "Click here to navigate at www.<b>x</b>.example")
        << tip.toStdString();
}

TEST_F(ChatPeerTest, AFiveThousandNameChannelFillsTheListInPlace)
{
    LineServer peer;
    ASSERT_TRUE(peer.listen());
    // A NAMES reply is cut into lines once the batch passes 400 bytes. The chat's own nick leads
    // the last batch, and 5001 names arrive in all.
    peer.onLine = [&](const QByteArray &line) {
        if (line.startsWith("USER "))
            peer.send(":line.test 001 KOVA2kBeta5a :Welcome\r\n");
        if (line == "JOIN #kova") {
            QByteArray reply = ":KOVA2kBeta5a!k@h JOIN :#kova\r\n";
            QByteArray names;
            for (int i = 0; i < 5000; ++i) {
                names += "user" + QByteArray::number(i) + ' ';
                if (names.size() > 400) {
                    reply += ":line.test 353 KOVA2kBeta5a = #kova :" + names + "\r\n";
                    names.clear();
                }
            }
            reply += ":line.test 353 KOVA2kBeta5a = #kova :KOVA2kBeta5a " + names + "\r\n";
            reply += ":line.test 366 KOVA2kBeta5a #kova :End of NAMES list\r\n";
            peer.send(reply);
        }
    };
    context.options.Port = QString::number(peer.server.serverPort());
    frmChat chat(context);
    // The spies are attached before the join, so every change to the model is counted.
    QSignalSpy resets(chat.NameList->model(), &QAbstractItemModel::modelReset);
    QSignalSpy removed(chat.NameList->model(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(chat.NameList->model(), &QAbstractItemModel::rowsInserted);
    ASSERT_TRUE(waitInChannel(chat)) << dump(chat);
    EXPECT_EQ(chat.NameList->count(), 5001);
    // Each name went in once; nothing was rebuilt on the way.
    EXPECT_EQ(inserted.size(), 5001);
    EXPECT_EQ(resets.size(), 0);
    EXPECT_EQ(removed.size(), 0);
    // The chat's nick comes first, then the rest in string order. That puts "user999" last,
    // because '9' sorts after '4' in "user4999".
    EXPECT_EQ(chat.NameList->item(0)->text(), "KOVA2kBeta5a");
    EXPECT_EQ(chat.NameList->item(1)->text(), "user0");
    EXPECT_EQ(chat.NameList->item(5000)->text(), "user999");
    // One leaves: one row goes.
    peer.send(":user42!u@h QUIT :bye\r\n");
    ASSERT_TRUE(waitUntil([&] { return chat.NameList->count() == 5000; }));
    EXPECT_EQ(removed.size(), 1);
    EXPECT_TRUE(chat.NameList->findItems("user42", Qt::MatchExactly).isEmpty());
}

TEST_F(ChatPeerTest, AFloodOfLinesKeepsTheWindowResponsiveAndTheHistoryBounded)
{
    constexpr int Lines = 100000;
    qint64 before = 0;
    LineServer peer;
    ASSERT_TRUE(peer.listen());
    peer.onLine = [&](const QByteArray &line) {
        if (line.startsWith("USER "))
            peer.send(":line.test 001 KOVA2kBeta5a :Welcome\r\n");
        if (line == "JOIN #kova") {
            // The peak resident size is reset and the current size noted when the join arrives, so
            // only what the flood costs is measured.
            resetMemoryPeak();
            before = memoryKb("VmRSS");
            // Sent as the socket drains, so that the sending side's copy
            // does not count as the window's memory.
            auto next = std::make_shared<int>(-1);
            sendPaced(peer.client, [next] {
                QByteArray flood;
                if (*next < 0) {
                    flood = ":line.test 353 KOVA2kBeta5a = #kova :KOVA2kBeta5a flooder\r\n"
                            ":line.test 366 KOVA2kBeta5a #kova :End of NAMES list\r\n";
                    *next = 0;
                }
                // Builds about 64 KB per call until all the lines are out. The expected last line
                // lacks the control bytes and the digit after \x03.
                for (; *next < Lines && flood.size() < 64 * 1024; ++*next)
                    flood += ":flooder!f@h PRIVMSG #kova :flood line " + QByteArray::number(*next) +
                             " \x02with\x02 \x03" +
                             "4codes\x03 and some words to make it a line of usual length\r\n";
                return flood;
            });
        }
    };
    context.options.Port = QString::number(peer.server.serverPort());
    frmChat chat(context);
    chat.show();

    // A timer stands for the user's input: it must keep getting its turn.
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, longestGap = 0;
    int ticks = 0;
    // Every 10 ms tick records the gap since the last one; a long gap means the window held the
    // event loop.
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestGap = std::max(longestGap, now - last);
        last = now;
        ++ticks;
    });
    ASSERT_TRUE(waitUntil([&] { return peer.client != nullptr && peer.received("JOIN #kova"); }));
    // The clock restarts when the join is seen, so the first gap is measured from the start of the
    // flood.
    clock.restart();
    tick.start(10);
    const QString lastLine = "<flooder> flood line " + QString::number(Lines - 1) + " with codes";
    const bool drained = waitUntil(
        [&] {
            // The newest line is the block before the document's last block, which is empty.
            const QTextBlock block = chat.Incoming->document()->lastBlock().previous();
            return block.text().startsWith(lastLine);
        },
        120000);
    const qint64 drainMs = clock.elapsed();
    tick.stop();
    ASSERT_TRUE(drained) << chat.Incoming->document()->lastBlock().previous().text().toStdString();
    std::cout << "flood of " << Lines << " lines: drained in " << drainMs << " ms, " << ticks
              << " timer ticks, longest gap " << longestGap << " ms, display holds "
              << chat.Incoming->document()->blockCount() << " blocks, peak RSS growth "
              << (memoryKb("VmHWM") - before) / 1024 << " MB" << std::endl;
    if (CheckMemory)
        EXPECT_LT(memoryKb("VmHWM") - before, 96 * 1024);

#ifdef __SANITIZE_ADDRESS__
    // Every call is several times slower under the sanitizers; a window that
    // never yielded would still wait for the whole drain.
    EXPECT_LT(longestGap, 5000);
#else
    EXPECT_LT(longestGap, 1000);
#endif
    EXPECT_GT(ticks, 10);
    // The history keeps the newest lines and no more.
    QTextDocument *doc = chat.Incoming->document();
    // The history holds at least historyLines blocks and at most one more, the empty last block.
    EXPECT_LE(doc->blockCount(), chat.historyLines() + 1);
    EXPECT_GE(doc->blockCount(), chat.historyLines());
    EXPECT_TRUE(doc->firstBlock().text().startsWith("<flooder> flood line " +
                                                    QString::number(Lines - chat.historyLines()) + " "))
        << doc->firstBlock().text().toStdString();
    EXPECT_TRUE(chat.session().isOpen());
}

// ---------------------------------------------------------------- misbehaving servers

// KOVA_MISBEHAVE_LONG=1 (a manual run) sends ten times as much; the bounds
// stay the same.
qint64 misbehaviourBytes()
{
    // 100 MiB or 10 MiB, since shifting left by 20 multiplies by 1048576.
    return qEnvironmentVariableIntValue("KOVA_MISBEHAVE_LONG") ? 100LL << 20 : 10LL << 20;
}

// Channel messages of `lineBytes` each, ended by `end` (every `crlfEvery`-th
// by CR LF instead), until `total` bytes went out; then `tail`.
std::function<QByteArray()> messages(qint64 total, int lineBytes, const QByteArray &end, int crlfEvery = 0,
                                     const QByteArray &tail = QByteArray())
{
    // The counters are shared, so they live on across the repeated calls of the returned
    // generator.
    auto sent = std::make_shared<qint64>(0);
    auto count = std::make_shared<qint64>(0);
    auto tailSent = std::make_shared<bool>(false);
    return [=] {
        QByteArray chunk;
        while (chunk.size() < 64 * 1024 && *sent < total) {
            QByteArray line = ":flooder!f@h PRIVMSG #kova :line " + QByteArray::number(*count) + ' ';
            line += QByteArray(std::max<qsizetype>(0, lineBytes - line.size() - end.size()), 'w');
            ++*count;
            // `count` is raised before the test, so the 1000th, 2000th and later lines end in CR
            // LF when crlfEvery is 1000.
            line += crlfEvery > 0 && *count % crlfEvery == 0 ? QByteArray("\r\n") : end;
            chunk += line;
            *sent += line.size();
        }
        // Once the data runs out, the tail goes out once. After that an empty chunk ends the
        // stream.
        if (chunk.isEmpty() && !*tailSent) {
            *tailSent = true;
            return tail;
        }
        return chunk;
    };
}

// Bytes with no line end at all, `total` of them.
std::function<QByteArray()> endless(qint64 total)
{
    // Chunks of at most 64 KB of 'x' until `total` is used up, then empty chunks.
    auto left = std::make_shared<qint64>(total);
    return [left] {
        const qint64 n = std::min<qint64>(*left, 64 * 1024);
        *left -= n;
        return QByteArray(n, 'x');
    };
}

// Returns the bytes on the first call and nothing after that.
std::function<QByteArray()> once(const QByteArray &bytes)
{
    auto sent = std::make_shared<bool>(false);
    return [sent, bytes] {
        if (*sent)
            return QByteArray();
        *sent = true;
        return bytes;
    };
}

// Predicts how the chat shows bytes that are not valid UTF-8: as Windows-1252 text.
QString cp1252(const QByteArray &bytes)
{
    return QStringDecoder("windows-1252").decode(bytes);
}

// Sent after each misbehaviour; seeing it shown proves the chat kept reading lines.
const QByteArray stillHere = ":bob!b@h PRIVMSG #kova :still here\r\n";
// A Latin-1 letter, bytes UTF-8 never uses, an overlong form, a surrogate,
// a five-byte form and a sequence cut short.
const QByteArray invalidUtf8 = "caf\xe9 \xff\xfe \xc0\xaf \xed\xbf\xbf \xf8\x88\x80\x80\x80 \xe2\x82 end";

struct MisbehaviourCase {
    const char *name;
    // A factory, so each run gets a fresh generator with fresh counters.
    std::function<std::function<QByteArray()>()> stream;
    // Shown at the end (the last line), or the notice of a cut-off.
    QString last;
    // In a cut-off case `last` is matched as a substring, and the connection must be closed
    // afterwards.
    bool cutOff = false;
    // More texts that must be shown, and names that must be listed.
    QStringList shown = {};
    QStringList names = {};
};

const MisbehaviourCase misbehaviourCases[] = {
    {"10 MB without any line end", [] { return endless(misbehaviourBytes()); },
     "*** Disconnected: the server sent more than 65536 characters without a line end.", true},
    {"10 MB of lines ended by LF alone",
     [] { return messages(misbehaviourBytes(), 100, "\n", 0, ":bob!b@h PRIVMSG #kova :still here\n"); },
     "<bob> still here"},
    {"10 MB of lines ended by CR alone",
     [] { return messages(misbehaviourBytes(), 100, "\r", 0, ":bob!b@h PRIVMSG #kova :still here\r"); },
     "<bob> still here"},
    {"10 MB of lines ended by LF with a CR LF every 1000 lines",
     [] { return messages(misbehaviourBytes(), 100, "\n", 1000, stillHere); }, "<bob> still here"},
    {"10 MB of 60 KB lines", [] { return messages(misbehaviourBytes(), 60000, "\r\n", 0, stillHere); },
     "<bob> still here"},
    {"invalid UTF-8",
     [] {
         // The expected texts show the bad bytes read as Windows-1252. This includes a nick with a
         // byte that is not UTF-8, and a message that is a single lead byte.
         return once(":flooder!f@h PRIVMSG #kova :" + invalidUtf8 +
                     "\r\n:line.test 332 KOVA2kBeta5a #kova :" + invalidUtf8 +
                     "\r\n:b\xff"
                     "d!x@h JOIN :#kova\r\n:b\xff"
                     "d!x@h PRIVMSG #kova :\xc3\r\n" +
                     stillHere);
     },
     "<bob> still here",
     false,
     {"<flooder> " + cp1252(invalidUtf8), "<b\u00ffd> \u00c3"},
     {"b\u00ffd"}},
    {"NUL bytes",
     [] {
         // NUL bytes inside a message, a line of only NULs, a nick and a PING token. The expected
         // texts show each NUL as U+FFFD.
         return once(QByteArray(":flooder!f@h PRIVMSG #kova :nul") + '\0' + "here\r\n" + QByteArray(3, '\0') +
                     "\r\n:n" + '\0' + "l!x@h JOIN :#kova\r\nPING :a" + '\0' + "b\r\n" + stillHere);
     },
     "<bob> still here",
     false,
     {"<flooder> nul\ufffdhere"},
     {"n\ufffdl"}},
    {"numeric replies with missing parameters",
     [] {
         // Each numeric comes in four short forms: bare, with a trailing blank, with only the
         // target, and with an empty trailing parameter.
         QByteArray lines;
         for (const char *n : {"001", "002", "005", "251", "301", "311", "319", "321", "322", "324", "329",
                               "331", "332", "333", "352", "353", "366", "372", "375", "376", "401", "403",
                               "404", "405", "421", "432", "433", "436", "437", "441", "442", "443", "461",
                               "464", "471", "473", "474", "475", "477", "482", "900", "999"})
             lines += QByteArray(":line.test ") + n + "\r\n:line.test " + n + " \r\n:line.test " + n +
                      " KOVA2kBeta5a\r\n:line.test " + n + " KOVA2kBeta5a :\r\n";
         // Then a prefix-only line and lines holding nothing but a colon.
         return once(lines + ":line.test\r\n:\r\n: \r\n:line.test :\r\n" + stillHere);
     },
     "<bob> still here"},
};

// A server that misbehaves once the chat has joined: the window keeps
// answering, its memory stays bounded, it never crashes, and (unless the
// server had to be cut off) the conversation goes on afterwards.
TEST_F(ChatPeerTest, MisbehavingServersLeaveTheWindowResponsiveAndBounded)
{
    for (const MisbehaviourCase &c : misbehaviourCases) {
        // Names the case in every failure message from this pass.
        SCOPED_TRACE(c.name);
        LineServer peer;
        ASSERT_TRUE(peer.listen());
        // Measures the longest gap between event-loop turns while the stream is handled.
        LoopWatch watch;
        QElapsedTimer clock;
        qint64 before = 0;
        peer.onLine = [&](const QByteArray &line) {
            if (line.startsWith("USER "))
                peer.send(":line.test 001 KOVA2kBeta5a :Welcome\r\n");
            if (line == "JOIN #kova") {
                peer.send(":line.test 353 KOVA2kBeta5a = #kova :KOVA2kBeta5a flooder bob\r\n"
                          ":line.test 366 KOVA2kBeta5a #kova :End of NAMES list\r\n");
                // The NAMES reply is handled before memory is measured, so it is not counted as
                // growth.
                QCoreApplication::processEvents();
                resetMemoryPeak();
                before = memoryKb("VmRSS");
                watch.start();
                clock.start();
                sendPaced(peer.client, c.stream());
            }
        };
        context.options.Port = QString::number(peer.server.serverPort());
        frmChat chat(context);
        chat.show();
        QTextDocument *doc = chat.Incoming->document();
        const bool ended = waitUntil(
            [&] {
                if (c.cutOff)
                    return doc->lastBlock().previous().text().contains(c.last);
                return doc->lastBlock().previous().text() == c.last;
            },
            180000);
        watch.stop();
        // -1 when the join never came and the clock was never started.
        const qint64 ms = clock.isValid() ? clock.elapsed() : -1;
        const qint64 growth = memoryKb("VmHWM") - before;
        std::cout << "misbehaving irc | " << c.name << " | handled in " << ms << " ms | peak RSS growth "
                  << growth / 1024 << " MB | longest event-loop gap " << watch.longestGapMs() << " ms | "
                  << watch.ticks() << " timer ticks | display " << doc->blockCount() << " blocks, "
                  << doc->characterCount() / 1024 << " K characters" << std::endl;
        ASSERT_TRUE(ended) << doc->lastBlock().previous().text().left(200).toStdString();
        EXPECT_LT(watch.longestGapMs(), 1000 * Slack);
        if (CheckMemory)
            EXPECT_LT(growth, 32 * 1024);
        EXPECT_LE(doc->blockCount(), chat.historyLines() + 1);
        // No line longer than a received line may be.
        int longest = 0;
        for (QTextBlock b = doc->firstBlock(); b.isValid(); b = b.next())
            longest = std::max(longest, b.length());
        // QTextBlock::length counts the block separator, hence the + 1.
        EXPECT_LE(longest, IrcSession::MaxReceivedLine + 1);
        for (const QString &text : c.shown)
            EXPECT_TRUE(shows(chat, text)) << text.toStdString() << "\nshown:\n" << dump(chat);
        for (const QString &name : c.names)
            EXPECT_FALSE(chat.NameList->findItems(name, Qt::MatchExactly).isEmpty())
                << name.toStdString() << " is not among " << chat.session().names().join(' ').toStdString();
        // The connection was cut, so there is no conversation to continue.
        if (c.cutOff) {
            EXPECT_FALSE(chat.connection().isConnected());
            continue;
        }
        // The conversation goes on.
        EXPECT_TRUE(chat.session().isOpen());
        // The case name is part of the message, so each pass waits for its own line.
        type(chat, "hello after " + QString::fromLatin1(c.name));
        EXPECT_TRUE(
            waitUntil([&] { return peer.received("PRIVMSG #kova :hello after " + QByteArray(c.name)); }));
    }
}

// A server in a thread of its own that writes a flood as fast as the network
// takes it, so that it can outrun the window (a server in the test's own
// event loop cannot): the window must make it wait rather than take in what
// it has not handled yet.
TEST_F(ChatPeerTest, AServerFasterThanTheWindowIsMadeToWait)
{
    // A raw socket on loopback port 0 is served from a thread, so the writes are not paced by the
    // event loop that the window runs in. getsockname reads back the port the system picked.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length), 0);
    // Four times the misbehaviour size: 40 MiB, or 400 MiB in a long run.
    const qint64 total = misbehaviourBytes() * 4;
    std::atomic<qint64> sent{0};
    std::thread server([&] {
        const int peer = ::accept(listener, nullptr, nullptr);
        if (peer < 0)
            return;
        // Blocking sends until every byte has gone or the send fails. MSG_NOSIGNAL makes a closed
        // peer give an error instead of SIGPIPE.
        auto sendAll = [&](const QByteArray &bytes) {
            for (qsizetype at = 0; at < bytes.size();) {
                const ssize_t n =
                    ::send(peer, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
                if (n <= 0)
                    return false;
                at += n;
                sent += n;
            }
            return true;
        };
        // Waits for a line holding `part` from the chat.
        QByteArray heard;
        // Keeps everything heard so far, so the search also covers earlier reads.
        auto waitFor = [&](const QByteArray &part) {
            char buffer[4096];
            while (!heard.contains(part)) {
                const ssize_t n = ::recv(peer, buffer, sizeof buffer, 0);
                if (n <= 0)
                    return false;
                heard.append(buffer, n);
            }
            return true;
        };
        if (waitFor("USER ") && sendAll(":line.test 001 KOVA2kBeta5a :Welcome\r\n") &&
            waitFor("JOIN #kova") &&
            sendAll(":line.test 353 KOVA2kBeta5a = #kova :KOVA2kBeta5a flooder bob\r\n"
                    ":line.test 366 KOVA2kBeta5a #kova :End of NAMES list\r\n")) {
            const std::function<QByteArray()> next = messages(total, 100, "\r\n", 0, stillHere);
            for (QByteArray chunk = next(); !chunk.isEmpty() && sendAll(chunk); chunk = next()) {
            }
            // Keeps the socket open until the chat has handled the flood and sent "done".
            waitFor("PRIVMSG #kova :done");
        }
        ::close(peer);
    });
    context.options.Port = QString::number(ntohs(address.sin_port));
    frmChat chat(context);
    chat.show();
    // No ASSERT before the server thread is joined.
    EXPECT_TRUE(waitUntil([&] { return chat.session().joinState() == IrcSession::InChannel; }));
    QCoreApplication::processEvents();
    resetMemoryPeak();
    const qint64 before = memoryKb("VmRSS");
    LoopWatch watch;
    watch.start();
    QTextDocument *doc = chat.Incoming->document();
    const bool ended =
        waitUntil([&] { return doc->lastBlock().previous().text() == "<bob> still here"; }, 300000);
    watch.stop();
    const qint64 growth = memoryKb("VmHWM") - before;
    std::cout << "misbehaving irc | " << total / (1 << 20)
              << " MB from a server faster than the window | peak RSS "
              << "growth " << growth / 1024 << " MB | longest event-loop gap " << watch.longestGapMs()
              << " ms" << std::endl;
    // "done" frees the thread's final wait. Closing the connection and shutting the listener down
    // unblock any recv or accept still waiting, so join can return.
    type(chat, "done");
    chat.connection().close();
    ::shutdown(listener, SHUT_RDWR);
    server.join();
    ::close(listener);
    ASSERT_TRUE(ended);
    // All bytes went out, so the window made the server wait, but took in the whole flood in the
    // end.
    EXPECT_GE(sent.load(), total);
    if (CheckMemory)
        EXPECT_LT(growth, 32 * 1024);
    EXPECT_LT(watch.longestGapMs(), 1000 * Slack);
}

} // namespace
