#include "IrcSession.h"
#include "QtPrint.h"
#include "ScriptedPrompter.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kova;

namespace
{

// "^C", "^A" in a readable text stand for the control characters 3 and 1.
QString ctl(const char *text)
{
    QString s = QString::fromUtf8(text);
    s.replace(QLatin1String("^C"), QString(QChar(3)));
    s.replace(QLatin1String("^A"), QString(QChar(1)));
    return s;
}

QStringList ctls(const std::vector<const char *> &texts)
{
    QStringList out;
    for (const char *t : texts)
        out << ctl(t);
    return out;
}

// Everything the session gives out, in order: "send ...", "show ...",
// "caption ...", "close".
struct Recorder {
    QStringList events;
    explicit Recorder(IrcSession &s)
    {
        QObject::connect(&s, &IrcSession::sendLine, [this](const QString &l) { events << "send " + l; });
        QObject::connect(&s, &IrcSession::show, [this](const QString &l) { events << "show " + l; });
        QObject::connect(&s, &IrcSession::captionChanged,
                         [this](const QString &l) { events << "caption " + l; });
        QObject::connect(&s, &IrcSession::closeConnection, [this] { events << "close"; });
    }
};

struct SessionTest : ::testing::Test {
    ScriptedPrompter prompter;
    IrcSession session{prompter};
    Recorder rec{session};

    void SetUp() override
    {
        session.setServer("127.0.0.1");
        session.setNick("KOVA2kBeta5a");
    }
    void feed(const char *text) { session.dataArrived(QByteArray(text)); }
    // Registered with irc.test and in #kova with the given names.
    void enterChannel(const char *names = "KOVA2kBeta5a @bob +carol")
    {
        feed(":irc.test 001 KOVA2kBeta5a :Welcome\r\n");
        session.submitInput("/join #kova");
        feed((QByteArray(":irc.test 353 KOVA2kBeta5a = #kova :") + names +
              "\r\n:irc.test 366 KOVA2kBeta5a #kova :End of NAMES list\r\n")
                 .constData());
        ASSERT_EQ(session.joinState(), IrcSession::InChannel);
        rec.events.clear();
    }
};

TEST_F(SessionTest, ConnectionEstablishedSendsNickAndUser)
{
    session.startConnecting();
    session.connectionEstablished();
    ASSERT_EQ(rec.events.size(), 5);
    EXPECT_EQ(rec.events[0], "show *** Attempting to connect to 127.0.0.1...");
    EXPECT_EQ(rec.events[1], "show *** Connection established.");
    EXPECT_EQ(rec.events[2], "show *** Sending login information...");
    EXPECT_EQ(rec.events[3], "send NICK KOVA2kBeta5a");
    EXPECT_TRUE(rec.events[4].startsWith("send USER email ")) << rec.events[4].toStdString();
    EXPECT_TRUE(rec.events[4].endsWith(" 127.0.0.1 :username")) << rec.events[4].toStdString();
    EXPECT_EQ(rec.events[4].count(' '), 5);
}

TEST_F(SessionTest, LinesSplitMidLineWaitForALineEnd)
{
    session.setServer("irc.test");
    feed(":irc.test NOTICE * :hel");
    EXPECT_TRUE(rec.events.isEmpty());
    // Complete lines ahead of an incomplete one wait too.
    feed("lo\r\n:irc.test NOTICE * :wor");
    EXPECT_TRUE(rec.events.isEmpty());
    feed("ld\r\n:irc.test NOTICE * :bare lf\n");
    EXPECT_EQ(rec.events, ctls({"show ^C12hello", "show ^C12world", "show ^C12bare lf"}));
    rec.events.clear();
    feed(":irc.test NOTICE * :bare cr\r");
    // The LF of a CR LF split between two arrivals makes no empty line.
    feed("\n:irc.test NOTICE * :next\r\n");
    EXPECT_EQ(rec.events, ctls({"show ^C12bare cr", "show ^C12next"}));
}

TEST_F(SessionTest, PingIsAnsweredTwice)
{
    feed("PING :abc\r\n");
    EXPECT_EQ(rec.events, QStringList({"send PONG 127.0.0.1", "send PONG abc 127.0.0.1"}));
    EXPECT_FALSE(session.autoJoinPending()); // a ping is no server line
}

TEST_F(SessionTest, WelcomeRenamesTheServer)
{
    feed(":irc.test NOTICE * :before the welcome\r\n"
         ":irc.test 001 KOVA2kBeta5a :Welcome to the net\r\n"
         ":irc.test 002 KOVA2kBeta5a :Your host is irc.test\r\n"
         "NOTICE AUTH :*** Looking up your hostname\r\n"
         "PING :tok\r\n");
    EXPECT_EQ(session.server(), "irc.test");
    EXPECT_EQ(rec.events, ctls({"show ^C12Welcome to the net", "show ^C12Your host is irc.test",
                                "show ^C12*** Looking up your hostname", "send PONG irc.test",
                                "send PONG tok irc.test"}));
    EXPECT_TRUE(session.autoJoinPending());
}

TEST_F(SessionTest, NickInUseClosesAndDropsTheRest)
{
    feed(":irc.test 433 * KOVA2kBeta5a :Nickname already in use\r\n:irc.test NOTICE * :ignored\r\nPING "
         ":x\r\n");
    EXPECT_EQ(rec.events,
              ctls({"show ^C6* KOVA2kBeta5a is already in use.", "show ^C7*** Disconnected", "close"}));
    EXPECT_FALSE(session.autoJoinPending());
    EXPECT_FALSE(session.isOpen());
    rec.events.clear();
    feed("PING :later\r\n");
    EXPECT_TRUE(rec.events.isEmpty());
}

TEST_F(SessionTest, ErrorAndOwnModeLines)
{
    feed("ERROR :Closing connection: KOVA2kBeta5a[host] (Server going down)\r\n"
         ":KOVA2kBeta5a MODE KOVA2kBeta5a :+i\r\n"
         "ERROR :no reason given\r\n");
    EXPECT_EQ(rec.events,
              ctls({"show ^C6 *** ERROR (Server going down)^C1", "show ^C11*** Your mode is now +i^C1",
                    "show ^C6 *** ERROR no reason given^C1"}));
}

TEST_F(SessionTest, JoiningReadsTopicNamesAndEndOfList)
{
    feed(":irc.test 001 KOVA2kBeta5a :Welcome\r\n");
    rec.events.clear();
    EXPECT_EQ(session.submitInput("/join #kova"), "");
    feed(":KOVA2kBeta5a!~email@localhost JOIN :#kova\r\n"
         ":someone!x@y PRIVMSG #kova :not yet shown\r\n"
         "garbage\r\n"
         ":irc.test 332 KOVA2kBeta5a #kova :Cheats: talk here\r\n"
         ":irc.test 333 KOVA2kBeta5a #kova irc.test 1700000000\r\n"
         ":irc.test 353 KOVA2kBeta5a = #kova :zed KOVA2kBeta5a @Bob +carol\r\n");
    EXPECT_EQ(session.joinState(), IrcSession::JoinSent);
    feed(":irc.test 366 KOVA2kBeta5a #kova :End of NAMES list\r\n");
    EXPECT_EQ(session.joinState(), IrcSession::InChannel);
    EXPECT_EQ(session.channel(), "#kova");
    EXPECT_EQ(rec.events, ctls({"send JOIN #kova", "show ^C9*** KOVA2kBeta5a has joined #kova",
                                "caption IRC Chat: Topic: Cheats: talk here"}));
    EXPECT_EQ(session.names(), QStringList({"+carol", "@Bob", "KOVA2kBeta5a", "zed"}));
}

struct ChannelCase {
    const char *name;
    const char *line;
    std::vector<const char *> shown;
    std::vector<const char *> namesAfter;
};

class InChannelTest : public SessionTest, public ::testing::WithParamInterface<ChannelCase>
{
};

TEST_P(InChannelTest, ShowsAndUpdatesNames)
{
    const ChannelCase &c = GetParam();
    enterChannel("KOVA2kBeta5a @bob +carol dave");
    session.textArrived(ctl(c.line) + "\r\n");
    QStringList shown;
    for (const QString &e : rec.events) {
        EXPECT_TRUE(e.startsWith("show ")) << e.toStdString();
        shown << e.mid(5);
    }
    EXPECT_EQ(shown, ctls(c.shown));
    QStringList names;
    for (const char *n : c.namesAfter)
        names << n;
    EXPECT_EQ(session.names(), names);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, InChannelTest,
    ::testing::Values(ChannelCase{"ChannelMessage",
                                  ":bob!~b@host PRIVMSG #kova :hi there",
                                  {"^C12<bob>^C1 hi there"},
                                  {"+carol", "@bob", "dave", "KOVA2kBeta5a"}},
                      ChannelCase{"Action",
                                  ":bob!~b@host PRIVMSG #kova :^AACTION waves hello^A",
                                  {"* bob waves hello"},
                                  {"+carol", "@bob", "dave", "KOVA2kBeta5a"}},
                      ChannelCase{"PrivateMessageShownTwice",
                                  ":bob!~b@host PRIVMSG kova2kbeta5a :psst",
                                  {"^C4<PrvMsgFrom :bob>^C1bob-- psst^C1", "--bob-- psst"},
                                  {"+carol", "@bob", "dave", "KOVA2kBeta5a"}},
                      ChannelCase{"Part",
                                  ":bob!~b@host PART #kova :see you",
                                  {"*** bob (~b@host) has left #kova :see you"},
                                  {"+carol", "dave", "KOVA2kBeta5a"}},
                      ChannelCase{"Join",
                                  ":erin!~e@host JOIN :#kova",
                                  {"*** erin (~e@host) has joined #kova"},
                                  {"+carol", "@bob", "dave", "erin", "KOVA2kBeta5a"}},
                      ChannelCase{"Quit",
                                  ":carol!~c@host QUIT :Quit: bye",
                                  {"*** carol (~c@host) has quit Quit: bye"},
                                  {"@bob", "dave", "KOVA2kBeta5a"}},
                      ChannelCase{"KickRemovesTheKicker",
                                  ":bob!~b@host KICK #kova dave :out",
                                  {"*** bob (~b@host) has quit out"},
                                  {"+carol", "dave", "KOVA2kBeta5a"}},
                      ChannelCase{"NickDropsTheMark",
                                  ":bob!~b@host NICK :robert",
                                  {"*** bob is now known as robert"},
                                  {"+carol", "dave", "KOVA2kBeta5a", "robert"}},
                      ChannelCase{"OwnNickChangeMovesTheName",
                                  ":KOVA2kBeta5a!~email@host NICK :kovanew",
                                  {"*** KOVA2kBeta5a is now known as kovanew"},
                                  {"+carol", "@bob", "dave", "kovanew"}},
                      ChannelCase{"NickBeginningWithOwnIsShortened",
                                  ":KOVA2kBeta5aX!~x@host PRIVMSG #kova :hi",
                                  {"PRIVMSG #kova :hi"},
                                  {"+carol", "@bob", "dave", "KOVA2kBeta5a"}},
                      ChannelCase{"OtherLineShownUnchanged",
                                  ":irc.test 401 KOVA2kBeta5a nobody :No such nick",
                                  {":irc.test 401 KOVA2kBeta5a nobody :No such nick"},
                                  {"+carol", "@bob", "dave", "KOVA2kBeta5a"}},
                      ChannelCase{"ErrorShownTwice",
                                  "ERROR :Closing link (Killed)",
                                  {"^C6 *** ERROR (Killed)^C1", "ERROR :Closing link (Killed)"},
                                  {"+carol", "@bob", "dave", "KOVA2kBeta5a"}},
                      ChannelCase{"UserWithoutBang",
                                  ":bob PRIVMSG #kova :no address",
                                  {"^C12<bob>^C1 no address"},
                                  {"+carol", "@bob", "dave", "KOVA2kBeta5a"}},
                      ChannelCase{"PartWithoutBang",
                                  ":dave PART #kova",
                                  {"*** dave () has left #kova"},
                                  {"+carol", "@bob", "KOVA2kBeta5a"}},
                      ChannelCase{"PrivateMessageWithoutText",
                                  ":bob!b@h PRIVMSG KOVA2kBeta5a",
                                  {"^C4<PrvMsgFrom :bob>^C1bob-- KOVA2kBeta5a^C1", "--bob-- KOVA2kBeta5a"},
                                  {"+carol", "@bob", "dave", "KOVA2kBeta5a"}},
                      ChannelCase{"ShortCtcp",
                                  ":bob!b@h PRIVMSG #kova :^AVERSION^A",
                                  {"* bob "},
                                  {"+carol", "@bob", "dave", "KOVA2kBeta5a"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SessionTest, MalformedLinesNeverStopLaterLines)
{
    enterChannel();
    feed("\r\n:\r\n!\r\nPRIVMSG\r\n:x PRIVMSG\r\n:y!z JOIN\r\n:w NICK\r\nERROR\r\n:irc.test 999\r\n"
         ":bob!~b@h PRIVMSG #kova :still here\r\n");
    ASSERT_FALSE(rec.events.isEmpty());
    EXPECT_EQ(rec.events.last(), ctl("show ^C12<bob>^C1 still here"));
    EXPECT_TRUE(session.isOpen());
}

TEST_F(SessionTest, NoLineEndInSentLines)
{
    enterChannel();
    feed("PING :a\nb\r\n");
    session.submitInput("two\nlines");
    for (const QString &e : rec.events)
        if (e.startsWith("send ")) {
            EXPECT_FALSE(e.contains('\r') || e.contains('\n')) << e.toStdString();
        }
    EXPECT_EQ(rec.events.first(), "send PONG irc.test");
    EXPECT_EQ(rec.events.at(1), "send PONG ab irc.test");
}

TEST_F(SessionTest, EndlessLineIsCutOff)
{
    const QByteArray piece(4096, 'x');
    int pieces = 0;
    while (session.isOpen() && pieces < 1000) {
        session.dataArrived(piece);
        ++pieces;
    }
    EXPECT_EQ(pieces, IrcSession::MaxPendingLine / 4096 + 1);
    ASSERT_EQ(rec.events.size(), 2);
    EXPECT_EQ(rec.events[0],
              ctl("show ^C4*** Disconnected: the server sent more than 65536 characters without a line "
                  "end.^C1"));
    EXPECT_EQ(rec.events[1], "close");
    session.dataArrived("\r\n");
    EXPECT_EQ(rec.events.size(), 2);
}

TEST_F(SessionTest, ManyHeldLinesAreHandledBeforeTheBufferGrowsTooLarge)
{
    session.setServer("irc.test");
    QByteArray flood;
    const QByteArray line = ":irc.test NOTICE * :" + QByteArray(80, 'n') + "\r\n";
    while (flood.size() <= IrcSession::MaxHeldText)
        flood += line;
    const int lines = int(flood.size() / line.size());
    session.dataArrived(flood + ":irc.test NOTICE * :par");
    EXPECT_EQ(rec.events.size(), lines);
    EXPECT_TRUE(session.isOpen());
    session.dataArrived("tial\r\n");
    EXPECT_EQ(rec.events.last(), ctl("show ^C12partial"));
}

TEST_F(SessionTest, InputCommands)
{
    struct Case {
        const char *typed;
        const char *left; // what the input box keeps
        std::vector<const char *> events;
    };
    enterChannel();
    const Case cases[] = {
        {"hello all", "", {"send PRIVMSG #kova :hello all", "show ^C3<KOVA2kBeta5a>^C1 hello all"}},
        {"", "", {}},
        {"/me waves", "", {"send PRIVMSG #kova :^AACTION waves^A", "show ^C4<KOVA2kBeta5a>^C4 waves"}},
        {"/ME grins", "", {"send PRIVMSG #kova :^AACTION grins^A", "show ^C4<KOVA2kBeta5a>^C4 grins"}},
        {"/msg bob hi there", "", {"send PRIVMSG bob :hi there", "show =->bob<-= hi there"}},
        {"/nick Newbie", "", {"send NICK Newbie"}},
        {"/whois bob", "", {}},
        {"/join", "join", {}},
        {"/msg bob", "msg bob", {}},
    };
    for (const Case &c : cases) {
        rec.events.clear();
        EXPECT_EQ(session.submitInput(c.typed), c.left) << c.typed;
        EXPECT_EQ(rec.events, ctls(c.events)) << c.typed;
    }
    const auto messages = prompter.messages();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[0].text.endsWith(" KOVA::FrmChat::OutGoing_KeyPress"))
        << messages[0].text.toStdString();
    EXPECT_TRUE(messages[0].text.startsWith("5 ")) << messages[0].text.toStdString();
    EXPECT_EQ(messages[0].caption, "KOVA");

    rec.events.clear();
    QSignalSpy chosen(&session, &IrcSession::nickChosen);
    session.submitInput("/nick Other");
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0][0].toString(), "Other");

    session.submitInput("/join #other");
    EXPECT_EQ(session.joinState(), IrcSession::JoinSent);
    EXPECT_EQ(session.channel(), "#other");
    EXPECT_TRUE(session.names().isEmpty());
}

TEST_F(SessionTest, BeforeTheNamesArriveTextIsNotSent)
{
    session.submitInput("/join #kova");
    rec.events.clear();
    EXPECT_EQ(session.submitInput("early"), "");
    EXPECT_EQ(session.submitInput("/me waves"), "");
    EXPECT_EQ(rec.events, ctls({"show ^C4<KOVA2kBeta5a>^C4 waves"}));
}

TEST_F(SessionTest, FindNickRemovesTheNameWithEitherMarkOnly)
{
    for (const char *n : {"bobby", "bob", "@bob", "+bob", "Alice", "@bobby"})
        session.AddName(n);
    EXPECT_EQ(session.names(), QStringList({"+bob", "@bob", "@bobby", "Alice", "bob", "bobby"}));
    session.FindNick("BOB");
    EXPECT_EQ(session.names(), QStringList({"@bobby", "Alice", "bobby"}));
    session.FindNick("nobody");
    EXPECT_EQ(session.names(), QStringList({"@bobby", "Alice", "bobby"}));
    EXPECT_EQ(IrcSession::GetNick("bob!~b@host"), "bob");
    EXPECT_EQ(IrcSession::GetNick("bob"), "bob");
}

TEST_F(SessionTest, AutoJoinReadsTheChannelFromTheSharedSettings)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("KOVASettings.ini");
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[MainSettings]\r\nIRCChatServer=irc.test\r\nIRCChatRoom=#kova\r\n");
    f.close();
    session.setSettingsFile(ini);
    QObject::connect(&session, &IrcSession::autoJoinRequested, &session,
                     [this](const QString &text) { session.submitInput(text); });

    feed(":irc.test 001 KOVA2kBeta5a :Welcome\r\n");
    ASSERT_TRUE(session.autoJoinPending());
    rec.events.clear();
    // The countdown keeps its first start; it fires once.
    feed(":irc.test 002 KOVA2kBeta5a :Host\r\n");
    QSignalSpy spy(&session, &IrcSession::autoJoinRequested);
    ASSERT_TRUE(spy.wait(10000));
    EXPECT_EQ(spy[0][0].toString(), "/join #kova");
    EXPECT_FALSE(session.autoJoinPending());
    EXPECT_EQ(session.joinState(), IrcSession::JoinSent);
    EXPECT_TRUE(rec.events.contains("send JOIN #kova"));
    feed(":irc.test 003 KOVA2kBeta5a :More\r\n");
    EXPECT_FALSE(session.autoJoinPending());
}

TEST_F(SessionTest, AutoJoinWithoutSettingsFileJoinsNothing)
{
    session.setSettingsFile("/nonexistent/CheatUpdater/KOVASettings.ini");
    QObject::connect(&session, &IrcSession::autoJoinRequested, &session,
                     [this](const QString &text) { session.submitInput(text); });
    session.autoJoinTick();
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.messages()[0].caption, "File Not Found");
    EXPECT_EQ(rec.events, QStringList({"send JOIN "}));
}

TEST_F(SessionTest, DisconnectNoticesAndNoJoinAfterTheEnd)
{
    feed(":127.0.0.1 NOTICE * :hi\r\n");
    ASSERT_TRUE(session.autoJoinPending());
    rec.events.clear();
    session.closedByPeer(1, "The remote host closed the connection");
    EXPECT_EQ(rec.events,
              QStringList({"show *** Disconnected (1: The remote host closed the connection)", "close"}));
    EXPECT_FALSE(session.autoJoinPending());
    session.closedByPeer(1, "again");
    EXPECT_EQ(rec.events.size(), 2);

    IrcSession other(prompter);
    Recorder rec2(other);
    other.setServer("127.0.0.1");
    other.connectFailed(0, "Connection refused");
    EXPECT_EQ(rec2.events,
              ctls({"show ^C4*** Unable to connect to 127.0.0.1 (0: Connection refused)^C1", "close"}));
}

} // namespace
