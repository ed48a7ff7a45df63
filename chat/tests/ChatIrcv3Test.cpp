// The chat window against a network with IRCv3 and services: a real InspIRCd
// with its capability modules, linked to real Atheme services that hold a
// registered account, and the account's password in a Secret Service of the
// test's own (see with-secret-service.sh).
#include "chat/tests/ChatTestProgram.h"
#include "chat/tests/IrcTestServer.h"
#include "chat/tests/QtPrint.h"
#include "chat/ui/frmChat.h"
#include "common/AppContext.h"
#include "common/AppPaths.h"
#include "common/SettingsStore.h"
#include "common/ui/SecretStore.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kova;
using namespace kova::test;

namespace
{

// Listens on loopback port 0 so that the system picks an unused port, then reads that number back.
// The probe closes when it leaves scope, and the number goes into the server configurations below.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// InspIRCd on a loopback port, and Atheme linked to it as services.
class Ircv3Network
{
public:
    // Both NickServ registrations use this password, and the test stores it in the secret store.
    // The test's last check makes sure it never appears in the settings file.
    static constexpr const char *Password = "kova-good-pass";

    // The list order stops the services before the ircd. Each process gets terminate and up to
    // five seconds to exit, then kill and another wait, so neither process runs on past the test.
    ~Ircv3Network()
    {
        for (QProcess *p : {&m_services, &m_ircd}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(5000))
                    p->kill();
                p->waitForFinished(5000);
            }
        }
    }

    // Empty on success, else what went wrong with the servers' output.
    QString start()
    {
        // Everything the servers need (configs, certificate, logs, data) is written into this
        // temporary folder, so nothing can go ahead without it.
        if (!m_dir.isValid())
            return "no temporary folder";
        // Three separate ports: plain clients, TLS clients, and the server-to-server port that
        // Atheme uses as its uplink.
        m_port = freePort();
        m_tlsPort = freePort();
        m_linkPort = freePort();
        const QString d = m_dir.path();
        // A self-signed certificate for the TLS port.
        const int made = QProcess::execute("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes",
                                                       "-subj", "/CN=127.0.0.1", "-days", "2", "-keyout",
                                                       d + "/key.pem", "-out", d + "/cert.pem"});
        // QProcess::execute gives the exit code, or a negative value if openssl could not be
        // started or crashed. Any non-zero result counts as a failure.
        if (made != 0)
            return "openssl could not make a certificate";
        writeFile("motd", "Welcome to the Kovador IRCv3 test network\n");
        // The arguments fill the placeholders in order. %1 is the plain client port. %2 is the
        // link port, used both by the servers bind and by the link block. %3 is the temporary
        // folder, used for the certificate, key, motd, pid and log. %4 is the TLS port. The cap,
        // ircv3, servertime, namesx, sasl and services_account modules provide what the test
        // checks. The sasl block's requiressl="no" lets a login be attempted on the plain port.
        writeFile(
            "inspircd.conf",
            QString("<server name=\"irc3.kova.test\" description=\"Kovador IRCv3 test\" network=\"KovaTest\" "
                    "id=\"42X\">\n"
                    "<admin name=\"Test\" nick=\"test\" email=\"test@kova.example\">\n"
                    "<bind address=\"127.0.0.1\" port=\"%1\" type=\"clients\">\n"
                    "<bind address=\"127.0.0.1\" port=\"%2\" type=\"servers\">\n"
                    "<module name=\"ssl_gnutls\">\n"
                    "<sslprofile name=\"Clients\" provider=\"gnutls\" certfile=\"%3/cert.pem\" "
                    "keyfile=\"%3/key.pem\" hash=\"sha256\" requestclientcert=\"no\">\n"
                    "<bind address=\"127.0.0.1\" port=\"%4\" type=\"clients\" sslprofile=\"Clients\">\n"
                    "<connect name=\"main\" allow=\"*\" maxchans=\"20\" localmax=\"1000\" globalmax=\"1000\" "
                    "useident=\"no\" pingfreq=\"120\" timeout=\"60\" threshold=\"100000\" "
                    "commandrate=\"1000000\" fakelag=\"off\" hardsendq=\"1M\" softsendq=\"1M\" "
                    "recvq=\"16384\" limit=\"1000\" resolvehostnames=\"no\">\n"
                    "<files motd=\"%3/motd\">\n<pid file=\"%3/inspircd.pid\">\n"
                    "<log method=\"file\" type=\"* -USERINPUT -USEROUTPUT\" level=\"default\" "
                    "target=\"%3/ircd.log\">\n"
                    "<performance clonesonconnect=\"no\" nouserdns=\"yes\" softlimit=\"1000\">\n"
                    "<limits maxnick=\"30\">\n<dns timeout=\"1\">\n"
                    "<module name=\"cap\">\n<module name=\"ircv3\">\n<module name=\"ircv3_servertime\">\n"
                    "<module name=\"ircv3_ctctags\">\n<module name=\"namesx\">\n<module name=\"sasl\">\n"
                    "<module name=\"services_account\">\n<module name=\"spanningtree\">\n"
                    "<link name=\"services.kova.test\" ipaddr=\"127.0.0.1\" port=\"%2\" "
                    "allowmask=\"127.0.0.0/8\" sendpass=\"linkpass\" recvpass=\"linkpass\">\n"
                    "<uline server=\"services.kova.test\" silent=\"yes\">\n"
                    "<sasl target=\"services.kova.test\" requiressl=\"no\">\n")
                .arg(m_port)
                .arg(m_linkPort)
                .arg(d)
                .arg(m_tlsPort));
        // The uplink port %1 is the ircd's link port, and the passwords match its link block.
        // saslserv/plain answers SASL PLAIN, and nickserv/register answers the REGISTER command
        // that registerAccount sends.
        writeFile(
            "atheme.conf",
            QString("loadmodule \"modules/protocol/inspircd\";\nloadmodule \"modules/backend/opensex\";\n"
                    "loadmodule \"modules/crypto/pbkdf2v2\";\nloadmodule \"modules/nickserv/main\";\n"
                    "loadmodule \"modules/nickserv/register\";\nloadmodule \"modules/nickserv/identify\";\n"
                    "loadmodule \"modules/saslserv/main\";\nloadmodule \"modules/saslserv/plain\";\n"
                    "serverinfo { name = \"services.kova.test\"; desc = \"Kovador test services\"; "
                    "numeric = \"00A\"; recontime = 1; netname = \"KovaTest\"; "
                    "hidehostsuffix = \"users.kova.test\"; adminname = \"test\"; "
                    "adminemail = \"test@kova.example\"; registeremail = \"test@kova.example\"; "
                    "mta = \"/bin/true\"; loglevel = { error; info; admin; network; }; maxlogins = 5; "
                    "maxusers = 5; mdlimit = 30; emaillimit = 10; emailtime = 300; auth = none; "
                    "casemapping = rfc1459; };\n"
                    "uplink \"irc3.kova.test\" { host = \"127.0.0.1\"; send_password = \"linkpass\"; "
                    "receive_password = \"linkpass\"; port = %1; };\n"
                    "nickserv { nick = \"NickServ\"; user = \"NickServ\"; host = \"services.kova.test\"; "
                    "real = \"Nickname Services\"; maxnicks = 5; expire = 30; };\n"
                    "saslserv { nick = \"SaslServ\"; user = \"SaslServ\"; host = \"services.kova.test\"; "
                    "real = \"SASL Authentication Agent\"; };\n"
                    "general { flood_msgs = 0; flood_time = 10; ratelimit_uses = 0; ratelimit_period = 60; "
                    "kline_time = 7; clone_time = 0; commit_interval = 5; uplink_sendq_limit = 1048576; "
                    "language = \"en\"; immune_level = immune; };\n")
                .arg(m_linkPort));
        // Atheme keeps its database under the folder given with -D, which must exist before it
        // starts.
        QDir(d).mkpath("data");
        // Merging stderr into stdout lets readAll see every message, including the "is now
        // running" line waited for below.
        m_ircd.setProcessChannelMode(QProcess::MergedChannels);
        // It refuses to run as root without being told that it may.
        m_ircd.start("inspircd", {"--nofork", "--config", d + "/inspircd.conf", "--runasroot"});
        if (!m_ircd.waitForStarted(10000))
            return "inspircd did not start: " + m_ircd.errorString();
        // The ircd counts as ready when its output says so or when a TCP connect to the client
        // port succeeds. reachable() is asked once more after the timeout, in case the last poll
        // missed a port that had just opened.
        if (!waitUntil([&] { return m_ircd.readAll().contains("is now running") || reachable(); }, 20000) &&
            !reachable())
            return "inspircd is not listening: " + QString::fromLocal8Bit(m_ircd.readAll());
        m_services.setProcessChannelMode(QProcess::MergedChannels);
        m_services.start("atheme-services", {"-n", "-c", d + "/atheme.conf", "-D", d + "/data", "-l",
                                             d + "/atheme.log", "-p", d + "/atheme.pid"});
        if (!m_services.waitForStarted(10000))
            return "atheme-services did not start: " + m_services.errorString();
        // readAll drains the buffer on each poll, so the output is collected across polls. This
        // keeps the marker findable even when it arrives in pieces, and gives the whole text for
        // the error message.
        QByteArray servicesOutput;
        if (!waitUntil(
                [&] {
                    servicesOutput += m_services.readAll();
                    return servicesOutput.contains("finished synching with uplink");
                },
                20000))
            return "the services did not link: " + QString::fromLocal8Bit(servicesOutput);
        // An empty string means both servers are up and linked.
        return QString();
    }

    // Registers an account with NickServ from a client of that nick.
    QString registerAccount(const QString &account)
    {
        // NickServ registers the nick of whoever sends REGISTER, so the client connects under the
        // account name.
        RawIrcClient client(account);
        if (!client.connectTo(m_port) || !client.registerNick())
            return "the registering client could not connect";
        // REGISTER takes the password and then an e-mail address.
        client.send("PRIVMSG NickServ :REGISTER " + QByteArray(Password) + " " + account.toUtf8() +
                    "@kova.example");
        // waitForLine gives an empty string when no matching line arrives in time.
        const QString answer = client.waitForLine(" is now registered");
        if (answer.isEmpty())
            return "NickServ did not register " + account + ": " + client.lines().join('\n');
        // The result of waiting for the server to close the socket is not checked, because the
        // account is already registered by then.
        client.send("QUIT :done");
        waitUntil([&] { return client.socket().state() == QAbstractSocket::UnconnectedState; }, 5000);
        return QString();
    }

    quint16 port() const { return m_port; }
    quint16 tlsPort() const { return m_tlsPort; }

private:
    // A single 500 ms connection attempt to the plain client port.
    bool reachable()
    {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, m_port);
        return s.waitForConnected(500);
    }
    // Writes UTF-8 text to a file inside the temporary folder, replacing any earlier content.
    void writeFile(const QString &name, const QString &text)
    {
        QFile f(m_dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(text.toUtf8());
    }
    // m_dir is declared before the processes, so it is destroyed after them: the folder outlives
    // the servers that use it.
    QTemporaryDir m_dir;
    QProcess m_ircd, m_services;
    // All ports stay 0 until start() picks them.
    quint16 m_port = 0, m_tlsPort = 0, m_linkPort = 0;
};

// Puts a password into the secret store and waits for the answer.
QString storePassword(const QString &account, const QString &password)
{
    // `context` is the receiver for the callback. `error` starts as a non-empty text, so a timeout
    // with no answer is reported as a failure. The callers expect an empty string on success.
    QObject context;
    QString error = "no answer";
    bool done = false;
    SecretStore::write(SecretStore::chatPasswordKey(account), password, &context, [&](const QString &e) {
        error = e;
        done = true;
    });
    waitUntil([&] { return done; }, 20000);
    return error;
}

// Lays out the chat's settings before each test. The helpers poll the text shown in the Incoming
// view and the session's join state.
struct ChatIrcv3Test : ::testing::Test, ChatTestProgram {
    void SetUp() override { ASSERT_TRUE(layOutChat()); }
    static bool shows(frmChat &chat, const QString &text)
    {
        return chat.Incoming->toPlainText().contains(text);
    }
    static bool waitShown(frmChat &chat, const QString &text, int timeoutMs = 20000)
    {
        return waitUntil([&] { return shows(chat, text); }, timeoutMs);
    }
    static bool waitInChannel(frmChat &chat)
    {
        return waitUntil([&] { return chat.session().joinState() == IrcSession::InChannel; }, 20000);
    }
    static std::string dump(frmChat &chat) { return chat.Incoming->toPlainText().toStdString(); }
};

// Runs three connections to the same network one after another: TLS with the right password, plain
// without permission to log in, and plain with permission but a wrong password.
TEST_F(ChatIrcv3Test, CapabilitiesAndASaslLoginWithAGoodAndABadPassword)
{
    Ircv3Network network;
    const QString failure = network.start();
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    ASSERT_EQ(network.registerAccount("kovauser"), QString());
    ASSERT_EQ(storePassword("kovauser", Ircv3Network::Password), QString());

    // Over TLS (the test's certificate is accepted when asked about).
    context.options.UseTLS = true;
    context.options.Port = QString::number(network.tlsPort());
    context.options.ChatAccount = "kovauser";
    // The Yes answers the question about the test's self-signed certificate.
    prompter.queueAnswer(Answer::Yes);

    // An operator with a voice too, already in the channel.
    RawIrcClient opal("opal");
    ASSERT_TRUE(opal.connectTo(network.port()));
    ASSERT_TRUE(opal.registerNick());
    opal.send("JOIN #kova");
    // Numeric 366 ends the NAMES list, which marks opal's join as complete.
    ASSERT_FALSE(opal.waitForLine(" 366 ").isEmpty());
    // As the first to join, opal is already an operator. The voice added here makes opal's name
    // carry two marks, "@+opal", which only multi-prefix reports in full.
    opal.send("MODE #kova +v opal");
    ASSERT_FALSE(opal.waitForLine("MODE #kova +v").isEmpty());

    {
        frmChat chat(context);
        chat.show();
        ASSERT_TRUE(waitInChannel(chat)) << dump(chat);
        EXPECT_TRUE(chat.connection().isEncrypted());
        EXPECT_TRUE(shows(chat, "*** You are logged in as kovauser.")) << dump(chat);
        EXPECT_EQ(chat.session().account(), "kovauser");
        for (const char *cap :
             {"multi-prefix", "server-time", "message-tags", "away-notify", "account-notify"})
            EXPECT_TRUE(chat.session().capabilities().contains(cap)) << cap;
        // multi-prefix: every mark of a name.
        EXPECT_EQ(chat.session().names(), QStringList({"@+opal", "KOVA2kBeta5a"}));
        // server-time: the server's time stamp before the line.
        opal.send("PRIVMSG #kova :stamped by the server");
        ASSERT_TRUE(waitShown(chat, "<opal> stamped by the server")) << dump(chat);
        // Cuts out the whole displayed line holding the message: everything from the newline
        // before "<opal> stamped" up to the next newline. For example, "...\n[hh:mm] <opal>
        // stamped by the server\n..." yields "[hh:mm] <opal> stamped by the server".
        const QString text = chat.Incoming->toPlainText();
        const QString line =
            text.mid(text.lastIndexOf('\n', text.indexOf("<opal> stamped")) + 1).section('\n', 0, 0);
        EXPECT_TRUE(
            QRegularExpression("^\\[\\d\\d:\\d\\d\\] <opal> stamped by the server$").match(line).hasMatch())
            << line.toStdString();
        // away-notify.
        opal.send("AWAY :gone for lunch");
        ASSERT_TRUE(waitShown(chat, "*** opal is away (gone for lunch)")) << dump(chat);
        opal.send("AWAY");
        ASSERT_TRUE(waitShown(chat, "*** opal is back")) << dump(chat);
        // account-notify: opal logs in to an account of its own.
        opal.send("PRIVMSG NickServ :REGISTER " + QByteArray(Ircv3Network::Password) + " opal@kova.example");
        ASSERT_TRUE(waitShown(chat, "*** opal is logged in as opal")) << dump(chat);
        // Dropping the operator mode leaves "+opal". The list widget's first row must follow the
        // session's names.
        opal.send("MODE #kova -o opal");
        ASSERT_TRUE(waitUntil([&] { return chat.session().names().contains("+opal"); })) << dump(chat);
        EXPECT_EQ(chat.NameList->item(0)->text(), "+opal");
    }

    // The certificate question came up exactly once and used the queued answer.
    EXPECT_TRUE(prompter.allAnswersUsed());
    prompter.clear();

    // Without TLS the password is not sent, unless the user allows it.
    context.options.UseTLS = false;
    context.options.Port = QString::number(network.port());
    {
        frmChat chat(context);
        ASSERT_TRUE(waitInChannel(chat)) << dump(chat);
        // This is the plain port and the login-without-TLS option is off, so the chat must not
        // send the password.
        EXPECT_TRUE(shows(chat, "*** Not logging in as kovauser: the connection is not encrypted"))
            << dump(chat);
        EXPECT_TRUE(chat.session().account().isEmpty());
        EXPECT_TRUE(chat.session().capabilities().contains("multi-prefix"));
    }

    // Allowed, with a wrong password: said in a sentence, and the chat goes
    // on without the login.
    context.options.ChatLoginWithoutTls = true;
    // Replaces the stored password with a wrong one for the next login.
    ASSERT_EQ(storePassword("kovauser", "not-the-password"), QString());
    {
        frmChat chat(context);
        ASSERT_TRUE(waitInChannel(chat)) << dump(chat);
        EXPECT_TRUE(shows(chat, "*** Logging in as kovauser failed (")) << dump(chat);
        EXPECT_TRUE(shows(chat, "the chat goes on without logging in."));
        EXPECT_TRUE(chat.session().account().isEmpty());
        // The raw 904 numeric must not appear; only the sentence above should.
        EXPECT_FALSE(shows(chat, " 904 "));
        // A failed login shows no dialog.
        EXPECT_TRUE(prompter.messages().isEmpty());
    }
    // The password is in no settings file.
    QFile ini(settings->fileName());
    if (ini.open(QIODevice::ReadOnly))
        EXPECT_FALSE(ini.readAll().contains(Ircv3Network::Password));
}

} // namespace
