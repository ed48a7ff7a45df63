// The chat window against real peers as a real network treats it: a real
// ngircd (plain and TLS) for joins, refusals, nicknames, long messages,
// encodings and a server that dies; the tests' own line server for what
// ngircd will not do (both ping forms, a flood, a huge channel).
#include "AppContext.h"
#include "AppPaths.h"
#include "IrcTestServer.h"
#include "QtPrint.h"
#include "RecordingShell.h"
#include "ScriptedPrompter.h"
#include "SettingsStore.h"
#include "frmChat.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QProcess>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>

using namespace kova;
using namespace kova::test;

namespace
{

// Under xvfb with KOVA_SHOT set, the test leaves a picture of the screen.
void screenshot(QWidget &window, const char *name)
{
    const QByteArray dir = qgetenv("KOVA_SHOT");
    if (dir.isEmpty())
        return;
    window.show();
    window.raise();
    QTest::qWait(300);
    window.grab().save(QString::fromLocal8Bit(dir) + "/" + name + "-grab.png");
    QProcess::execute("import", {"-window", "root", QString::fromLocal8Bit(dir) + "/" + name + ".png"});
}

// A server of the tests' own that speaks raw lines: it answers what it is
// told to and sends whatever the test writes.
struct LineServer {
    QTcpServer server;
    QTcpSocket *client = nullptr;
    QList<QByteArray> lines;
    std::function<void(const QByteArray &)> onLine;
    QByteArray pending;

    bool listen()
    {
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
    void send(const QByteArray &text) { client->write(text); }
    bool received(const QByteArray &line) const { return lines.contains(line); }
};

struct ChatPeerTest : ::testing::Test {
    QTemporaryDir program;
    ScriptedPrompter prompter;
    RecordingShell shell;
    std::unique_ptr<SettingsStore> settings;
    AppContext context;

    void SetUp() override
    {
        ASSERT_TRUE(program.isValid());
        QDir(program.path()).mkpath("CheatUpdater");
        QFile ini(program.filePath("CheatUpdater/KOVASettings.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[MainSettings]\r\nIRCChatServer=127.0.0.1\r\nIRCChatRoom=#kova\r\n");
        ini.close();
        AppPaths::setProgramFolder(program.path());
        settings = std::make_unique<SettingsStore>(program.filePath("settings.ini"));
        context.prompter = &prompter;
        context.shell = &shell;
        context.settings = settings.get();
        context.options.Server = "127.0.0.1";
    }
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
        chat.Outgoing->clear();
        chat.Outgoing->insert(text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    static std::string dump(frmChat &chat) { return chat.Incoming->toPlainText().toStdString(); }
    // Starts the server and points the chat at its plain port.
    void startServer(NgircdServer &server)
    {
        const QString failure = server.start();
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        context.options.Port = QString::number(server.port());
    }
    // A second client in the channel, to see what the chat sends.
    static void joinTester(RawIrcClient &tester, quint16 port)
    {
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

    type(chat, "/join #locked");
    ASSERT_TRUE(waitShown(chat, "*** Cannot join #locked: Cannot join channel (+k)")) << dump(chat);
    EXPECT_TRUE(shows(chat, "Type /join #locked to try again."));
    EXPECT_EQ(chat.session().joinState(), IrcSession::NotInChannel);
    // Text typed now is not lost in silence.
    type(chat, "is anyone here?");
    EXPECT_TRUE(shows(chat, "*** Not sent: you are not in a channel."));
    EXPECT_EQ(chat.Outgoing->text(), "is anyone here?");
    if (!tls)
        screenshot(chat, "chat-refused-join");

    type(chat, "/join #locked secret");
    ASSERT_TRUE(waitInChannel(chat)) << dump(chat);
    EXPECT_EQ(chat.session().channel(), "#locked");
    EXPECT_TRUE(shows(chat, "*** KOVA2kBeta5a has joined #locked"));
    type(chat, "inside at last");
    EXPECT_TRUE(shows(chat, "<KOVA2kBeta5a> inside at last"));
    EXPECT_TRUE(prompter.allAnswersUsed());
}

INSTANTIATE_TEST_SUITE_P(Connections, ChatPlainOrTlsTest, ::testing::Values(false, true),
                         [](const auto &info) { return std::string(info.param ? "Tls" : "Plain"); });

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
        EXPECT_FALSE(chat.session().reconnectPending());
        ASSERT_EQ(prompter.messages().size(), 1);
        const auto question = prompter.messages()[0];
        EXPECT_EQ(question.caption, "Irc Chat");
        EXPECT_EQ(question.buttons, Buttons::YesNo);
        EXPECT_TRUE(question.text.contains("could not be verified")) << question.text.toStdString();
        EXPECT_TRUE(question.text.contains("Issued to: 127.0.0.1"));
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
        EXPECT_EQ(context.options.AcceptedCertificates, QStringList({fingerprint}));
        EXPECT_EQ(settings->value("Chat", "AcceptedCertificates"), fingerprint);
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
        return QString::fromUtf8(got.join(' ').toLatin1()).contains(message.right(20));
    })) << got.join('\n').toStdString();
    ASSERT_GE(got.size(), 3);
    QStringList pieces;
    for (const QString &l : got) {
        EXPECT_LE(l.toLatin1().size() + 2, 512) << l.toStdString();
        pieces << QString::fromUtf8(l.mid(l.indexOf(" :") + 2).toLatin1());
    }
    EXPECT_EQ(pieces.join(' '), message);
    for (const QString &p : pieces)
        EXPECT_TRUE(shows(chat, "<KOVA2kBeta5a> " + p));

    // What others send in UTF-8 or in Windows-1252 reads right.
    tester.send("PRIVMSG #kova :utf8 caf\xc3\xa9 \xe2\x82\xac \xe6\x97\xa5\xe6\x9c\xac");
    tester.send("PRIVMSG #kova :cp1252 caf\xe9 \x80 \x93quoted\x94");
    ASSERT_TRUE(waitShown(chat, "<tester> cp1252")) << dump(chat);
    EXPECT_TRUE(shows(chat, QString::fromUtf8("<tester> utf8 café € 日本"))) << dump(chat);
    EXPECT_TRUE(shows(chat, QString::fromUtf8("<tester> cp1252 café € “quoted”"))) << dump(chat);

    // Ours go out in UTF-8.
    type(chat, QString::fromUtf8("grüße 日本"));
    EXPECT_FALSE(tester
                     .waitForLine(QString::fromLatin1("PRIVMSG #kova :gr\xc3\xbc\xc3\x9f"
                                                      "e \xe6\x97\xa5\xe6\x9c\xac"))
                     .isEmpty());
}

TEST_F(ChatPeerTest, Windows1252CanBeChosenForOldNetworks)
{
    NgircdServer server;
    ASSERT_NO_FATAL_FAILURE(startServer(server));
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

    const QString again = server.start();
    ASSERT_TRUE(again.isEmpty()) << again.toStdString();
    RawIrcClient tester("tester");
    ASSERT_TRUE(tester.connectTo(server.port()));
    ASSERT_TRUE(tester.registerNick());
    tester.send("JOIN #kova");
    ASSERT_TRUE(waitInChannel(*chat, 30000)) << dump(*chat);
    EXPECT_EQ(chat->session().channel(), "#kova");
    EXPECT_EQ(chat->Incoming->toPlainText().count("*** Attempting to connect to 127.0.0.1..."), 3);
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

// ---------------------------------------------------------------- own line server

TEST_F(ChatPeerTest, BothPingFormsAreAnsweredWithTheirToken)
{
    LineServer peer;
    ASSERT_TRUE(peer.listen());
    peer.onLine = [&](const QByteArray &line) {
        if (line.startsWith("USER "))
            peer.send("PING :first-token\r\nPING second-token\r\n:line.test 001 KOVA2kBeta5a :Welcome\r\n");
    };
    context.options.Port = QString::number(peer.server.serverPort());
    frmChat chat(context);
    ASSERT_TRUE(waitUntil([&] { return peer.received("JOIN #kova"); }));
    EXPECT_TRUE(peer.received("PONG :first-token"));
    EXPECT_TRUE(peer.received("PONG :second-token"));
    EXPECT_EQ(peer.lines.indexOf("PONG :first-token") + 1, peer.lines.indexOf("PONG :second-token"));
}

TEST_F(ChatPeerTest, OutsideTextNeverBecomesMarkup)
{
    LineServer peer;
    ASSERT_TRUE(peer.listen());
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
    QSignalSpy resets(chat.NameList->model(), &QAbstractItemModel::modelReset);
    QSignalSpy removed(chat.NameList->model(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(chat.NameList->model(), &QAbstractItemModel::rowsInserted);
    ASSERT_TRUE(waitInChannel(chat)) << dump(chat);
    EXPECT_EQ(chat.NameList->count(), 5001);
    // Each name went in once; nothing was rebuilt on the way.
    EXPECT_EQ(inserted.size(), 5001);
    EXPECT_EQ(resets.size(), 0);
    EXPECT_EQ(removed.size(), 0);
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
    LineServer peer;
    ASSERT_TRUE(peer.listen());
    peer.onLine = [&](const QByteArray &line) {
        if (line.startsWith("USER "))
            peer.send(":line.test 001 KOVA2kBeta5a :Welcome\r\n");
        if (line == "JOIN #kova") {
            QByteArray flood = ":line.test 353 KOVA2kBeta5a = #kova :KOVA2kBeta5a flooder\r\n"
                               ":line.test 366 KOVA2kBeta5a #kova :End of NAMES list\r\n";
            for (int i = 0; i < Lines; ++i)
                flood += ":flooder!f@h PRIVMSG #kova :flood line " + QByteArray::number(i) +
                         " \x02with\x02 \x03" +
                         "4codes\x03 and some words to make it a line of usual length\r\n";
            peer.send(flood);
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
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestGap = std::max(longestGap, now - last);
        last = now;
        ++ticks;
    });
    ASSERT_TRUE(waitUntil([&] { return peer.client != nullptr && peer.received("JOIN #kova"); }));
    clock.restart();
    tick.start(10);
    const QString lastLine = "<flooder> flood line " + QString::number(Lines - 1) + " with codes";
    const bool drained = waitUntil(
        [&] {
            const QTextBlock block = chat.Incoming->document()->lastBlock().previous();
            return block.text().startsWith(lastLine);
        },
        120000);
    const qint64 drainMs = clock.elapsed();
    tick.stop();
    ASSERT_TRUE(drained) << chat.Incoming->document()->lastBlock().previous().text().toStdString();
    std::cout << "flood of " << Lines << " lines: drained in " << drainMs << " ms, " << ticks
              << " timer ticks, longest gap " << longestGap << " ms, display holds "
              << chat.Incoming->document()->blockCount() << " blocks" << std::endl;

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
    EXPECT_LE(doc->blockCount(), chat.historyLines() + 1);
    EXPECT_GE(doc->blockCount(), chat.historyLines());
    EXPECT_TRUE(doc->firstBlock().text().startsWith("<flooder> flood line " +
                                                    QString::number(Lines - chat.historyLines()) + " "))
        << doc->firstBlock().text().toStdString();
    EXPECT_TRUE(chat.session().isOpen());
}

} // namespace
