/*
 * Exercises IrcSession with no socket. Tests push raw server bytes through dataArrived or
 * textArrived and call the connection events (established, failed, closed by the peer, certificate
 * refused) directly. Recorder then reads back, in order, every line the session sends, every text
 * it shows, caption changes and closes. The SessionTest fixture gives each test a session with a
 * scripted prompter, a settings file that names the room, and an open connection with the login
 * lines already cleared; enterChannel adds registration and a completed join. Shown texts carry
 * colour codes, written through ctl. The IrcMessage parser and the nickname case mapping are
 * tested as free functions.
 */
#include "chat/IrcSession.h"
#include "chat/tests/QtPrint.h"
#include "common/testsupport/ScriptedPrompter.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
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
        // The prefix tells apart a line that was sent and a text that was shown, even when both
        // have the same words.
        QObject::connect(&s, &IrcSession::sendLine, [this](const QString &l) { events << "send " + l; });
        QObject::connect(&s, &IrcSession::show, [this](const QString &l) { events << "show " + l; });
        QObject::connect(&s, &IrcSession::captionChanged,
                         [this](const QString &l) { events << "caption " + l; });
        QObject::connect(&s, &IrcSession::closeConnection, [this] { events << "close"; });
    }
};

struct SessionTest : ::testing::Test {
    ScriptedPrompter prompter;
    QTemporaryDir dir;
    // Members are built in declaration order, so the prompter exists before the session that takes
    // it, and the session before the recorder that connects to it.
    IrcSession session{prompter};
    Recorder rec{session};

    void SetUp() override
    {
        session.setServer("127.0.0.1");
        session.setNick("KOVA2kBeta5a");
        QFile ini(dir.filePath("KOVASettings.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // The room named here is what the auto-join reads.
        ini.write("[MainSettings]\r\nIRCChatServer=irc.test\r\nIRCChatRoom=#kova\r\n");
        ini.close();
        session.setSettingsFile(ini.fileName());
        // Opens the session as if the socket had connected; clearing afterwards drops the login
        // lines, so each test sees only its own events.
        session.connectionEstablished();
        rec.events.clear();
    }
    // The window's part of the auto-join: what it asks for is submitted.
    void joinAutomatically()
    {
        // The session is the context object, so the connection disappears with the session.
        QObject::connect(&session, &IrcSession::autoJoinRequested, &session,
                         [this](const QString &text) { session.submitInput(text); });
    }
    // QByteArray built from a C string stops at the first zero byte, so fed text never holds one.
    void feed(const char *text) { session.dataArrived(QByteArray(text)); }
    // Registered with irc.test and in #kova with the given names.
    void enterChannel(const char *names = "KOVA2kBeta5a @bob +carol")
    {
        feed(":irc.test 001 KOVA2kBeta5a :Welcome\r\n");
        session.submitInput("/join #kova");
        // The 353 reply lists the names and 366 ends the list; only the end moves the state to
        // InChannel.
        feed((QByteArray(":irc.test 353 KOVA2kBeta5a = #kova :") + names +
              "\r\n:irc.test 366 KOVA2kBeta5a #kova :End of NAMES list\r\n")
                 .constData());
        ASSERT_EQ(session.joinState(), IrcSession::InChannel);
        // Events are cleared so that the tests see only what follows the join.
        rec.events.clear();
    }
};

TEST_F(SessionTest, ConnectionEstablishedSendsNickAndUser)
{
    // SetUp already established one connection; starting again gives the full sequence from the
    // attempt on.
    session.startConnecting();
    session.connectionEstablished();
    ASSERT_EQ(rec.events.size(), 6);
    EXPECT_EQ(rec.events[0], "show *** Attempting to connect to 127.0.0.1...");
    EXPECT_EQ(rec.events[1], "show *** Connection established.");
    EXPECT_EQ(rec.events[2], "show *** Sending login information...");
    EXPECT_EQ(rec.events[3], "send CAP LS 302");
    EXPECT_EQ(rec.events[4], "send NICK KOVA2kBeta5a");
    EXPECT_TRUE(rec.events[5].startsWith("send USER email ")) << rec.events[5].toStdString();
    EXPECT_TRUE(rec.events[5].endsWith(" 127.0.0.1 :username")) << rec.events[5].toStdString();
    EXPECT_EQ(rec.events[5].count(' '), 5);
}

TEST_F(SessionTest, LinesSplitMidLineWaitForALineEnd)
{
    session.setServer("irc.test");
    feed(":irc.test NOTICE * :hel");
    // Text without a line end is held back, not shown in part.
    EXPECT_TRUE(rec.events.isEmpty());
    // Complete lines ahead of an incomplete one wait too.
    feed("lo\r\n:irc.test NOTICE * :wor");
    EXPECT_TRUE(rec.events.isEmpty());
    // A bare LF ends a line as well as CR LF does.
    feed("ld\r\n:irc.test NOTICE * :bare lf\n");
    // Server notices are shown in colour 12.
    EXPECT_EQ(rec.events, ctls({"show ^C12hello", "show ^C12world", "show ^C12bare lf"}));
    rec.events.clear();
    feed(":irc.test NOTICE * :bare cr\r");
    // The LF of a CR LF split between two arrivals makes no empty line.
    feed("\n:irc.test NOTICE * :next\r\n");
    EXPECT_EQ(rec.events, ctls({"show ^C12bare cr", "show ^C12next"}));
}

TEST_F(SessionTest, PingInBothFormsIsAnsweredWithItsToken)
{
    // The token is sent back after a colon whether or not the PING had one.
    const std::pair<const char *, const char *> cases[] = {
        {"PING :abc\r\n", "send PONG :abc"},
        {"PING abc\r\n", "send PONG :abc"},
        {"PING :irc.test\r\n", "send PONG :irc.test"},
        {"PING 1234567890\r\n", "send PONG :1234567890"},
    };
    for (const auto &[line, answer] : cases) {
        rec.events.clear();
        feed(line);
        EXPECT_EQ(rec.events, QStringList({answer})) << line;
    }
}

TEST_F(SessionTest, WelcomeRenamesTheServer)
{
    feed(":irc.test NOTICE * :before the welcome\r\n"
         ":irc.test 001 KOVA2kBeta5a :Welcome to the net\r\n"
         ":irc.test 002 KOVA2kBeta5a :Your host is irc.test\r\n"
         "NOTICE AUTH :*** Looking up your hostname\r\n"
         "PING :tok\r\n");
    // The welcome's prefix names the server from then on.
    EXPECT_EQ(session.server(), "irc.test");
    // A server notice before the welcome is shown, whatever the server's name.
    EXPECT_EQ(rec.events, ctls({"show ^C12before the welcome", "show ^C12Welcome to the net",
                                "show ^C12Your host is irc.test", "show ^C12*** Looking up your hostname",
                                "send PONG :tok"}));
    // Registration counts from the 001 welcome.
    EXPECT_TRUE(session.isRegistered());
}

TEST_F(SessionTest, NickInUseIsTriedWithASuffixThenAsked)
{
    QSignalSpy chosen(&session, &IrcSession::nickChosen);
    // Each refusal names the nick currently tried, read from the session as the loop runs, so each
    // one answers the previous attempt.
    for (const char *code : {"433", "432", "436"})
        feed((QByteArray(":irc.test ") + code + " * " + session.nick().toUtf8() + " :Refused\r\n")
                 .constData());
    // 433 and 436 read as in use, 432 as not accepted with the server's reason. The suffixes go _,
    // then __, then _1.
    EXPECT_EQ(rec.events, ctls({"show ^C6* KOVA2kBeta5a is already in use.",
                                "show ^C6* Trying KOVA2kBeta5a_...", "send NICK KOVA2kBeta5a_",
                                "show ^C6* KOVA2kBeta5a_ is not accepted by the server (Refused).",
                                "show ^C6* Trying KOVA2kBeta5a__...", "send NICK KOVA2kBeta5a__",
                                "show ^C6* KOVA2kBeta5a__ is already in use.",
                                "show ^C6* Trying KOVA2kBeta5a_1...", "send NICK KOVA2kBeta5a_1"}));
    EXPECT_EQ(session.nick(), "KOVA2kBeta5a_1");
    // No question is asked while suffixes remain.
    EXPECT_TRUE(prompter.calls().isEmpty());

    // Out of suffixes: the user is asked, and the answer becomes the nickname.
    rec.events.clear();
    // The answer is queued before the refusal that makes the session ask.
    prompter.queueInput(QString("KovaOther"));
    feed(":irc.test 433 * KOVA2kBeta5a_1 :Nickname already in use\r\n");
    ASSERT_EQ(prompter.calls().size(), 1);
    EXPECT_EQ(prompter.calls()[0].kind, "input");
    // The name the user gave goes out at once. nickChosen fires for it alone: the spy existed
    // during the suffix tries and still holds one entry.
    EXPECT_EQ(rec.events, ctls({"show ^C6* KOVA2kBeta5a_1 is already in use.", "send NICK KovaOther"}));
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0][0].toString(), "KovaOther");

    // Asked again and cancelled: the connection ends and the rest is dropped.
    rec.events.clear();
    prompter.queueInput(std::nullopt);
    // The two lines after the refusal arrive in the same data but are never handled.
    feed(":irc.test 433 * KovaOther :Nickname already in use\r\n:irc.test NOTICE * :ignored\r\nPING :x\r\n");
    EXPECT_EQ(rec.events,
              ctls({"show ^C6* KovaOther is already in use.", "show ^C7*** Disconnected", "close"}));
    EXPECT_FALSE(session.isOpen());
    rec.events.clear();
    feed("PING :later\r\n");
    // Once closed, later data is ignored; even a PING is not answered.
    EXPECT_TRUE(rec.events.isEmpty());
}

TEST_F(SessionTest, WelcomeToASuffixedNickKeepsItAndARefusedRenameKeepsTheConnection)
{
    feed(":irc.test 433 * KOVA2kBeta5a :Nickname already in use\r\n"
         ":irc.test 001 KOVA2kBeta5a_ :Welcome\r\n");
    // The welcome's nick is taken as ours, suffix included.
    EXPECT_EQ(session.nick(), "KOVA2kBeta5a_");
    rec.events.clear();
    session.submitInput("/nick Taken");
    feed(":irc.test 433 KOVA2kBeta5a_ Taken :Nickname already in use\r\n");
    // A refusal after registration neither tries suffixes nor asks; the old nick stays in use.
    EXPECT_EQ(rec.events, ctls({"send NICK Taken", "show ^C6* Taken is already in use."}));
    EXPECT_TRUE(session.isOpen());
    EXPECT_EQ(session.nick(), "KOVA2kBeta5a_");
    EXPECT_TRUE(prompter.calls().isEmpty());
}

TEST_F(SessionTest, WelcomeNamesUsAsTheServerKnowsUs)
{
    // A server with a shorter nickname limit cuts ours without a refusal:
    // its welcome is the only place that says so.
    feed(":irc.test 001 KOVA2kBet :Welcome\r\n");
    EXPECT_EQ(session.nick(), "KOVA2kBet");
}

TEST_F(SessionTest, ErrorAndOwnModeLines)
{
    feed("ERROR :Closing connection: KOVA2kBeta5a[host] (Server going down)\r\n"
         ":KOVA2kBeta5a MODE KOVA2kBeta5a :+i\r\n"
         "ERROR :no reason given\r\n");
    // A reason in parentheses at the end of an ERROR is shown alone; without one, the whole text
    // is shown. A mode change on our own nick is shown in colour 11.
    EXPECT_EQ(rec.events,
              ctls({"show ^C6 *** ERROR (Server going down)^C1", "show ^C11*** Your mode is now +i^C1",
                    "show ^C6 *** ERROR no reason given^C1"}));
}

TEST_F(SessionTest, JoiningReadsTopicNamesAndEndOfList)
{
    feed(":irc.test 001 KOVA2kBeta5a :Welcome\r\n");
    rec.events.clear();
    EXPECT_EQ(session.submitInput("/join #kova"), "");
    // Our join is shown. A message before the name list ends is not shown, and a line that is not
    // IRC is skipped.
    feed(":KOVA2kBeta5a!~email@localhost JOIN :#kova\r\n"
         ":someone!x@y PRIVMSG #kova :not yet shown\r\n"
         "garbage\r\n"
         ":irc.test 332 KOVA2kBeta5a #kova :Cheats: talk here\r\n"
         ":irc.test 333 KOVA2kBeta5a #kova irc.test 1700000000\r\n"
         ":irc.test 353 KOVA2kBeta5a = #kova :zed KOVA2kBeta5a @Bob +carol\r\n");
    // Names alone do not finish joining; the state waits for the end of the list.
    EXPECT_EQ(session.joinState(), IrcSession::JoinSent);
    feed(":irc.test 366 KOVA2kBeta5a #kova :End of NAMES list\r\n");
    EXPECT_EQ(session.joinState(), IrcSession::InChannel);
    EXPECT_EQ(session.channel(), "#kova");
    // The topic reply becomes the caption; the 333 reply adds nothing.
    EXPECT_EQ(rec.events, ctls({"send JOIN #kova", "show ^C9*** KOVA2kBeta5a has joined #kova",
                                "caption IRC Chat: Topic: Cheats: talk here"}));
    // Names are sorted without regard to case, with marks first: "+" and "@" come before letters,
    // and "KOVA2kBeta5a" comes before "zed".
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
    // dave has no mark, so the cases can tell a plain name from a marked one.
    enterChannel("KOVA2kBeta5a @bob +carol dave");
    // textArrived takes already decoded text, so these cases do not depend on byte decoding.
    session.textArrived(ctl(c.line) + "\r\n");
    QStringList shown;
    for (const QString &e : rec.events) {
        // Everything recorded must be a shown text, as no case is expected to send anything.
        EXPECT_TRUE(e.startsWith("show ")) << e.toStdString();
        shown << e.mid(5);
    }
    EXPECT_EQ(shown, ctls(c.shown));
    QStringList names;
    for (const char *n : c.namesAfter)
        names << n;
    EXPECT_EQ(session.names(), names);
}

// Nicks and channels are matched without regard to case: "kova2kbeta5a" is us and "#KOVA Carol"
// removes "+carol". A MODE moves the marks: +o-v gives dave "@" and takes carol's "+". Refusal
// numerics 401, 404, 442 and 482 are rewritten as sentences, while other ones keep the server's
// words. A prefix without "!" gives an empty address, and CTCP requests other than ACTION are not
// shown.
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
                      ChannelCase{"PrivateMessageShownOnceMarkedPrivate",
                                  ":bob!~b@host PRIVMSG kova2kbeta5a :psst",
                                  {"^C4(private) <bob>^C1 psst"},
                                  {"+carol", "@bob", "dave", "KOVA2kBeta5a"}},
                      ChannelCase{"Part",
                                  ":bob!~b@host PART #kova :see you",
                                  {"*** bob (~b@host) has left #kova (see you)"},
                                  {"+carol", "dave", "KOVA2kBeta5a"}},
                      ChannelCase{"Join",
                                  ":erin!~e@host JOIN :#kova",
                                  {"*** erin (~e@host) has joined #kova"},
                                  {"+carol", "@bob", "dave", "erin", "KOVA2kBeta5a"}},
                      ChannelCase{"Quit",
                                  ":carol!~c@host QUIT :Quit: bye",
                                  {"*** carol (~c@host) has quit Quit: bye"},
                                  {"@bob", "dave", "KOVA2kBeta5a"}},
                      ChannelCase{"KickRemovesTheKicked",
                                  ":bob!~b@host KICK #kova dave :out",
                                  {"*** dave was kicked by bob (out)"},
                                  {"+carol", "@bob", "KOVA2kBeta5a"}},
                      ChannelCase{"KickOfAMarkedNameWithoutReason",
                                  ":bob!~b@host KICK #KOVA Carol",
                                  {"*** Carol was kicked by bob"},
                                  {"@bob", "dave", "KOVA2kBeta5a"}},
                      ChannelCase{"KickInAnotherChannelChangesNothing",
                                  ":bob!~b@host KICK #other dave :out",
                                  {},
                                  {"+carol", "@bob", "dave", "KOVA2kBeta5a"}},
                      ChannelCase{"NickKeepsTheMark",
                                  ":bob!~b@host NICK :robert",
                                  {"*** bob is now known as robert"},
                                  {"+carol", "@robert", "dave", "KOVA2kBeta5a"}},
                      ChannelCase{"NickOfSomeoneNotHereIsNotShown",
                                  ":zoe!~z@host NICK :zed",
                                  {},
                                  {"+carol", "@bob", "dave", "KOVA2kBeta5a"}},
                      ChannelCase{"OwnNickChangeMovesTheName",
                                  ":KOVA2kBeta5a!~email@host NICK :kovanew",
                                  {"*** KOVA2kBeta5a is now known as kovanew"},
                                  {"+carol", "@bob", "dave", "kovanew"}},
                      ChannelCase{"NickBeginningWithOursIsSomeoneElse",
                                  ":KOVA2kBeta5a_!~x@host PRIVMSG #kova :hi",
                                  {"^C12<KOVA2kBeta5a_>^C1 hi"},
                                  {"+carol", "@bob", "dave", "KOVA2kBeta5a"}},
                      ChannelCase{"PrivateFromANickBeginningWithOurs",
                                  ":KOVA2kBeta5a_!~x@host PRIVMSG KOVA2kBeta5a :psst",
                                  {"^C4(private) <KOVA2kBeta5a_>^C1 psst"},
                                  {"+carol", "@bob", "dave", "KOVA2kBeta5a"}},
                      ChannelCase{"PrivateAction",
                                  ":bob!~b@host PRIVMSG KOVA2kBeta5a :^AACTION pokes you^A",
                                  {"^C4(private) * bob pokes you^C1"},
                                  {"+carol", "@bob", "dave", "KOVA2kBeta5a"}},
                      ChannelCase{"MessageTagsAndTrailingWithColons",
                                  "@msgid=abc;+draft/x=1\\s2 :bob!~b@host PRIVMSG #kova :a: b :c",
                                  {"^C12<bob>^C1 a: b :c"},
                                  {"+carol", "@bob", "dave", "KOVA2kBeta5a"}},
                      ChannelCase{"NoSuchNickReadAsASentence",
                                  ":irc.test 401 KOVA2kBeta5a nobody :No such nick",
                                  {"^C4*** Nobody called nobody is here (No such nick).^C1"},
                                  {"+carol", "@bob", "dave", "KOVA2kBeta5a"}},
                      ChannelCase{
                          "CannotSendReadAsASentence",
                          ":irc.test 404 KOVA2kBeta5a #kova :Cannot send to channel",
                          {"^C4*** Your message to #kova was not delivered: Cannot send to channel.^C1"},
                          {"+carol", "@bob", "dave", "KOVA2kBeta5a"}},
                      ChannelCase{"NotOnChannelReadAsASentence",
                                  ":irc.test 442 KOVA2kBeta5a #else :You're not on that channel",
                                  {"^C4*** You are not in #else: You're not on that channel.^C1"},
                                  {"+carol", "@bob", "dave", "KOVA2kBeta5a"}},
                      ChannelCase{"NotOperatorReadAsASentence",
                                  ":irc.test 482 KOVA2kBeta5a #kova :You are not channel operator",
                                  {"^C4*** You are not a channel operator in #kova: You are not channel "
                                   "operator.^C1"},
                                  {"+carol", "@bob", "dave", "KOVA2kBeta5a"}},
                      ChannelCase{"OtherRefusalKeepsItsWords",
                                  ":irc.test 441 KOVA2kBeta5a zoe #kova :They aren't on that channel",
                                  {"^C4*** zoe #kova: They aren't on that channel^C1"},
                                  {"+carol", "@bob", "dave", "KOVA2kBeta5a"}},
                      ChannelCase{"OpGivenMovesTheMark",
                                  ":bob!~b@host MODE #kova +o-v dave carol",
                                  {"*** bob sets mode +o-v dave carol on #kova"},
                                  {"@bob", "@dave", "carol", "KOVA2kBeta5a"}},
                      ChannelCase{"ErrorShownOnce",
                                  "ERROR :Closing link (Killed)",
                                  {"^C6 *** ERROR (Killed)^C1"},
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
                                  {"^C4(private) <bob>^C1 "},
                                  {"+carol", "@bob", "dave", "KOVA2kBeta5a"}},
                      ChannelCase{"OtherCtcpNotShown",
                                  ":bob!b@h PRIVMSG #kova :^AVERSION^A",
                                  {},
                                  {"+carol", "@bob", "dave", "KOVA2kBeta5a"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SessionTest, MalformedLinesNeverStopLaterLines)
{
    enterChannel();
    // Each malformed line is skipped on its own, so the valid line at the end is still handled.
    feed("\r\n:\r\n!\r\nPRIVMSG\r\n:x PRIVMSG\r\n:y!z JOIN\r\n:w NICK\r\nERROR\r\n:irc.test 999\r\n"
         ":bob!~b@h PRIVMSG #kova :still here\r\n");
    ASSERT_FALSE(rec.events.isEmpty());
    EXPECT_EQ(rec.events.last(), ctl("show ^C12<bob>^C1 still here"));
    // Malformed lines never close the session.
    EXPECT_TRUE(session.isOpen());
}

TEST_F(SessionTest, NoLineEndInSentLines)
{
    enterChannel();
    feed("PING :a\nb\r\n");
    // A line break typed into the input is removed rather than sent, so "two\nlines" goes out as
    // "twolines".
    session.submitInput("two\nlines");
    for (const QString &e : rec.events)
        if (e.startsWith("send ")) {
            EXPECT_FALSE(e.contains('\r') || e.contains('\n')) << e.toStdString();
        }
    EXPECT_EQ(rec.events.first(), "send PONG :ab");
    EXPECT_EQ(rec.events.at(1), "send PRIVMSG #kova :twolines");
}

TEST_F(SessionTest, EndlessLineIsCutOff)
{
    // Pieces of 4096 bytes with no line end; the cap of 1000 pieces ends the loop even if the
    // session never closes.
    const QByteArray piece(4096, 'x');
    int pieces = 0;
    while (session.isOpen() && pieces < 1000) {
        session.dataArrived(piece);
        ++pieces;
    }
    // The piece that first takes the held text past MaxPendingLine is the one that closes the
    // session.
    EXPECT_EQ(pieces, IrcSession::MaxPendingLine / 4096 + 1);
    ASSERT_EQ(rec.events.size(), 2);
    EXPECT_EQ(rec.events[0],
              ctl("show ^C4*** Disconnected: the server sent more than 65536 characters without a line "
                  "end.^C1"));
    EXPECT_EQ(rec.events[1], "close");
    // After the close, a line end that would complete the held text does nothing.
    session.dataArrived("\r\n");
    EXPECT_EQ(rec.events.size(), 2);
}

TEST_F(SessionTest, ManyHeldLinesAreHandledBeforeTheBufferGrowsTooLarge)
{
    session.setServer("irc.test");
    QByteArray flood;
    // Each line is 20 bytes of prefix, 80 bytes of text and CR LF: 102 bytes.
    const QByteArray line = ":irc.test NOTICE * :" + QByteArray(80, 'n') + "\r\n";
    // Just over MaxHeldText of complete lines arrive in one piece.
    while (flood.size() <= IrcSession::MaxHeldText)
        flood += line;
    const int lines = int(flood.size() / line.size());
    session.dataArrived(flood + ":irc.test NOTICE * :par");
    // Every complete line is shown, none dropped, even though the arrival was larger than
    // MaxHeldText.
    EXPECT_EQ(rec.events.size(), lines);
    EXPECT_TRUE(session.isOpen());
    // The unfinished line waited and is completed by the next arrival.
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
        {"/whois bob",
         "/whois bob",
         {"show ^C4*** Unknown command /WHOIS: the chat knows /join, /me, /msg, /nick and /reconnect.^C1"}},
        {"/join", "join", {}},
        {"/msg bob", "msg bob", {}},
    };
    for (const Case &c : cases) {
        rec.events.clear();
        EXPECT_EQ(session.submitInput(c.typed), c.left) << c.typed;
        EXPECT_EQ(rec.events, ctls(c.events)) << c.typed;
    }
    const auto messages = prompter.messages();
    // One message box for each of the two bare commands.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[0].text.endsWith(" KOVA::FrmChat::OutGoing_KeyPress"))
        << messages[0].text.toStdString();
    // The text starts with "5 " and ends with the routine's name, the form the window test checks
    // too.
    EXPECT_TRUE(messages[0].text.startsWith("5 ")) << messages[0].text.toStdString();
    EXPECT_EQ(messages[0].caption, "KOVA");

    rec.events.clear();
    QSignalSpy chosen(&session, &IrcSession::nickChosen);
    session.submitInput("/nick Other");
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0][0].toString(), "Other");

    // Joining another room while in one switches at once: the channel changes and the old names
    // are cleared.
    session.submitInput("/join #other");
    EXPECT_EQ(session.joinState(), IrcSession::JoinSent);
    EXPECT_EQ(session.channel(), "#other");
    EXPECT_TRUE(session.names().isEmpty());
}

TEST_F(SessionTest, TextThatCannotGoOutSaysWhyAndStaysInTheInputBox)
{
    // Not in a channel yet.
    EXPECT_EQ(session.submitInput("early"), "early");
    // Each reason names what to do next, and the text stays in the box.
    EXPECT_EQ(rec.events, ctls({"show ^C4*** Not sent: you are not in a channel. Type /join followed by a "
                                "channel name to join one.^C1"}));
    // Joining, before the names arrived.
    session.submitInput("/join #kova");
    rec.events.clear();
    EXPECT_EQ(session.submitInput("early"), "early");
    EXPECT_EQ(session.submitInput("/me waves"), "/me waves");
    EXPECT_EQ(rec.events, ctls({"show ^C4*** Not sent: still joining #kova.^C1",
                                "show ^C4*** Not sent: still joining #kova.^C1"}));
    // The connection is gone.
    session.closedByPeer(1, "gone");
    rec.events.clear();
    EXPECT_EQ(session.submitInput("anyone?"), "anyone?");
    EXPECT_EQ(session.submitInput("/join #kova"), "/join #kova");
    EXPECT_EQ(rec.events, ctls({"show ^C4*** Not sent: not connected to the chat server.^C1",
                                "show ^C4*** Not sent: not connected to the chat server.^C1"}));
}

TEST_F(SessionTest, FindNickRemovesTheNameWithEitherMarkOnly)
{
    // AddName keeps the list sorted without regard to case, marks first.
    for (const char *n : {"bobby", "bob", "@bob", "+bob", "Alice", "@bobby"})
        session.AddName(n);
    EXPECT_EQ(session.names(), QStringList({"+bob", "@bob", "@bobby", "Alice", "bob", "bobby"}));
    // Matching ignores case and any mark, so "+bob", "@bob" and "bob" all go, while "bobby" and
    // "@bobby" stay.
    session.FindNick("BOB");
    EXPECT_EQ(session.names(), QStringList({"@bobby", "Alice", "bobby"}));
    // A name not in the list changes nothing.
    session.FindNick("nobody");
    EXPECT_EQ(session.names(), QStringList({"@bobby", "Alice", "bobby"}));
    // GetNick cuts a prefix at its first "!"; a prefix without one is the nick.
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
    joinAutomatically();
    QSignalSpy spy(&session, &IrcSession::autoJoinRequested);

    // Lines before the welcome join nothing: the server would refuse a join
    // before registration.
    feed("NOTICE AUTH :*** Looking up your hostname\r\n:irc.test NOTICE * :hello\r\n");
    EXPECT_EQ(spy.size(), 0);
    EXPECT_EQ(session.joinState(), IrcSession::NotInChannel);
    // The welcome joins at once, and the rest of the welcome is still shown.
    feed(":irc.test 001 KOVA2kBeta5a :Welcome\r\n:irc.test 002 KOVA2kBeta5a :Host\r\n"
         ":irc.test 372 KOVA2kBeta5a :- message of the day\r\n");
    // Exactly one request, carrying the room read from the settings file.
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy[0][0].toString(), "/join #kova");
    EXPECT_EQ(session.joinState(), IrcSession::JoinSent);
    // The JOIN goes out as soon as the welcome is read, and the later lines of the same arrival
    // are still shown after it.
    EXPECT_EQ(rec.events.mid(rec.events.indexOf("send JOIN #kova")),
              ctls({"send JOIN #kova", "show ^C12Host", "show ^C12message of the day"}));
}

TEST_F(SessionTest, AutoJoinWithoutSettingsFileJoinsNothing)
{
    // A path that does not exist, so the settings cannot be read.
    session.setSettingsFile("/nonexistent/CheatUpdater/KOVASettings.ini");
    QObject::connect(&session, &IrcSession::autoJoinRequested, &session,
                     [this](const QString &text) { session.submitInput(text); });
    session.autoJoinTick();
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.messages()[0].caption, "File Not Found");
    // The missing file is reported in a box captioned "File Not Found", and a JOIN with no room
    // name still goes out.
    EXPECT_EQ(rec.events, QStringList({"send JOIN "}));
}

TEST_F(SessionTest, DisconnectNoticesAndNoJoinAfterTheEnd)
{
    feed(":127.0.0.1 NOTICE * :hi\r\n");
    rec.events.clear();
    session.closedByPeer(1, "The remote host closed the connection");
    EXPECT_EQ(rec.events,
              QStringList({"show *** Disconnected (1: The remote host closed the connection)", "close"}));
    EXPECT_FALSE(session.reconnectPending()); // not asked for here
    feed(":irc.test 001 KOVA2kBeta5a :Welcome\r\n");
    session.closedByPeer(1, "again");
    // After the close, neither a welcome nor a second close adds any event.
    EXPECT_EQ(rec.events.size(), 2);

    IrcSession other(prompter);
    Recorder rec2(other);
    other.setServer("127.0.0.1");
    // A session that never connected reports the failure in colour 4 and closes.
    other.connectFailed(0, "Connection refused");
    EXPECT_EQ(rec2.events,
              ctls({"show ^C4*** Unable to connect to 127.0.0.1 (0: Connection refused)^C1", "close"}));
}

TEST_F(SessionTest, ReceivedLinesAreUtf8WhenValidElseWindows1252)
{
    enterChannel();
    // "é" in UTF-8 split between two arrivals, then a Windows-1252 line
    // ("é" as one byte, "€" as 0x80), then UTF-8 beyond the code page.
    feed(":bob!b@h PRIVMSG #kova :caf\xc3");
    feed("\xa9 ok\r\n:carol!c@h PRIVMSG #kova :caf\xe9 \x80 5\r\n");
    feed(":dave!d@h PRIVMSG #kova :\xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80\r\n");
    // The first line is decoded only once its two arrivals are joined, so the split "é" is read
    // whole.
    EXPECT_EQ(rec.events, QStringList({ctl("show ^C12<bob>^C1 ") + QString::fromUtf8("café ok"),
                                       ctl("show ^C12<carol>^C1 ") + QString::fromUtf8("café € 5"),
                                       ctl("show ^C12<dave>^C1 ") + QString::fromUtf8("日本 😀")}));
}

TEST_F(SessionTest, OutgoingTextIsUtf8OrWindows1252)
{
    const QString text = QString::fromUtf8("café € 日");
    // UTF-8 is the default for outgoing text.
    EXPECT_EQ(session.encode(text), QByteArray("caf\xc3\xa9 \xe2\x82\xac \xe6\x97\xa5"));
    session.setOutgoingEncoding(IrcSession::Encoding::Windows1252);
    // Windows-1252 has "é" and "€" but no "日", which becomes "?".
    EXPECT_EQ(session.encode(text), QByteArray("caf\xe9 \x80 ?"));
}

// The line another client receives for a message we send.
int relayedBytes(const IrcSession &session, const QString &prefix, const QString &sent)
{
    // Another client receives ":" + prefix + " " + the line + CR LF, which is the size that must
    // stay within IRC's 512 bytes.
    return int(session.encode(":" + prefix + " " + sent).size()) + 2;
}

TEST_F(SessionTest, LongMessagesAreSplitAtWordsWithinTheLineLimit)
{
    struct Case {
        const char *name;
        QString text;
        IrcSession::Encoding encoding;
        // When true, the pieces rejoin with blanks; a single long word is cut anywhere and rejoins
        // with nothing between.
        bool wordsKept; // each piece ends at a blank
    };
    QString words, utf8, one;
    for (int i = 0; words.size() < 1500; ++i)
        words += QString("word%1 ").arg(i);
    // The text is cut to 1500 characters and trimmed so that no piece ends in an empty word.
    words = words.left(1500).trimmed();
    for (int i = 0; utf8.size() < 1500; ++i)
        utf8 += QString::fromUtf8("été 日本語 😀 ");
    utf8 = utf8.trimmed();
    one = QString(1500, 'x');
    const Case cases[] = {
        {"ascii words", words, IrcSession::Encoding::Utf8, true},
        {"multi-byte characters", utf8, IrcSession::Encoding::Utf8, true},
        {"one long word", one, IrcSession::Encoding::Utf8, false},
        {"windows-1252", QString::fromUtf8("élève ").repeated(300).trimmed(),
         IrcSession::Encoding::Windows1252, true},
    };
    enterChannel();
    // Our own join tells the address others see.
    const QString prefix = "KOVA2kBeta5a!~email@some.long.host.name.example";
    for (const Case &c : cases) {
        // The encoding is set per case because it changes how many characters fit in 512 bytes.
        session.setOutgoingEncoding(c.encoding);
        session.submitInput("/join #kova");
        // Rejoining with the long prefix tells the session how long its relayed prefix is, so each
        // split must leave room for it.
        feed((":" + prefix +
              " JOIN :#kova\r\n:irc.test 353 KOVA2kBeta5a = #kova :KOVA2kBeta5a\r\n"
              ":irc.test 366 KOVA2kBeta5a #kova :End\r\n")
                 .toUtf8()
                 .constData());
        rec.events.clear();
        EXPECT_EQ(session.submitInput(c.text), "") << c.name;
        QStringList sent, shown;
        for (const QString &e : rec.events) {
            if (e.startsWith("send "))
                sent << e.mid(5);
            else
                shown << e.mid(5);
        }
        // 1500 characters need at least three pieces of under 512 bytes.
        ASSERT_GT(sent.size(), 2) << c.name;
        QStringList pieces;
        for (const QString &line : sent) {
            ASSERT_TRUE(line.startsWith("PRIVMSG #kova :")) << c.name;
            EXPECT_LE(relayedBytes(session, prefix, line), 512) << c.name;
            // Close to the limit (the last piece may be short): the split
            // does not waste lines.
            if (&line != &sent.last())
                EXPECT_GT(relayedBytes(session, prefix, line), 490) << c.name;
            // 15 characters is the length of "PRIVMSG #kova :".
            pieces << line.mid(15);
        }
        EXPECT_EQ(pieces.join(c.wordsKept ? " " : ""), c.text) << c.name;
        // The echo shows what was sent, piece by piece.
        QStringList echoed;
        for (const QString &p : pieces)
            echoed << ctl("^C3<KOVA2kBeta5a>^C1 ") + p;
        // Each piece is echoed as its own line, in the order it was sent.
        EXPECT_EQ(shown, echoed) << c.name;
    }
}

TEST_F(SessionTest, NoLineOnTheWireExceedsTheLimit)
{
    enterChannel();
    // "ü" takes two bytes in UTF-8, so 2000 of them make 4000 bytes.
    const QString huge = QString::fromUtf8("ü").repeated(2000);
    // One-byte characters too, so that a cut one byte late cannot hide in a two-byte step.
    session.submitInput("/join #" + QString(2000, QLatin1Char('a')));
    session.submitInput("/join #" + huge);
    session.submitInput("/msg bob " + huge);
    session.submitInput("/me " + huge);
    // Even the answer to a PING with a huge token is cut to fit.
    feed(("PING :" + huge + "\r\n").toUtf8().constData());
    int lines = 0;
    for (const QString &e : rec.events)
        if (e.startsWith("send ")) {
            ++lines;
            // The encoded line plus CR LF is held to the 512-byte limit.
            EXPECT_LE(session.encode(e.mid(5)).size() + 2, 512) << e.left(40).toStdString();
            // A cut never splits a character.
            EXPECT_FALSE(e.back().isHighSurrogate());
        }
    // More than four lines means the long inputs were sent, not dropped.
    EXPECT_GT(lines, 4);
}

class JoinRefusedTest : public SessionTest, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(JoinRefusedTest, IsShownAndLeavesTheJoiningState)
{
    feed(":irc.test 001 KOVA2kBeta5a :Welcome\r\n");
    // Joining returns an empty box, as the text was used.
    EXPECT_EQ(session.submitInput("/join #locked"), "");
    rec.events.clear();
    // Each parameter is an IRC reply that refuses a join, fed for the room being joined.
    feed((QByteArray(":irc.test ") + GetParam() + " KOVA2kBeta5a #locked :Cannot join channel\r\n")
             .constData());
    EXPECT_EQ(rec.events,
              ctls({"show ^C4*** Cannot join #locked: Cannot join channel. Type /join #locked to try "
                    "again.^C1"}));
    // The refusal ends the join, so the state no longer says JoinSent.
    EXPECT_EQ(session.joinState(), IrcSession::NotInChannel);
    // A retry goes out.
    rec.events.clear();
    EXPECT_EQ(session.submitInput("/join #locked secret"), "");
    // The key after the room name is passed on unchanged.
    EXPECT_EQ(rec.events, QStringList({"send JOIN #locked secret"}));
    EXPECT_EQ(session.channel(), "#locked");
    EXPECT_EQ(session.joinState(), IrcSession::JoinSent);
}

INSTANTIATE_TEST_SUITE_P(Replies, JoinRefusedTest,
                         ::testing::Values("403", "405", "437", "471", "473", "474", "475", "477"));

TEST_F(SessionTest, ARefusalForAnotherChannelLeavesTheJoinAlone)
{
    feed(":irc.test 001 KOVA2kBeta5a :Welcome\r\n");
    session.submitInput("/join #kova");
    // A refusal naming another room is not for this join.
    feed(":irc.test 474 KOVA2kBeta5a #other :Cannot join channel (+b)\r\n");
    EXPECT_EQ(session.joinState(), IrcSession::JoinSent);
}

TEST_F(SessionTest, NameListChangesArriveOneAtATime)
{
    // A view that follows the signals ends up with the session's names.
    QStringList view;
    // Insertions come with the index they go to, so the view can follow without sorting.
    QObject::connect(&session, &IrcSession::nameInserted,
                     [&](int i, const QString &n) { view.insert(i, n); });
    QObject::connect(&session, &IrcSession::nameRemoved, [&](int i) { view.removeAt(i); });
    QObject::connect(&session, &IrcSession::namesCleared, [&] { view.clear(); });
    feed(":irc.test 001 KOVA2kBeta5a :Welcome\r\n");
    session.submitInput("/join #kova");
    QByteArray names;
    // 7919 shares no factor with 5000, so the names run through all 5000 numbers in a mixed order;
    // every seventh name has "@".
    for (int i = 0; i < 5000; ++i)
        names += (i % 7 == 0 ? "@" : "") + QByteArray("user") + QByteArray::number((i * 7919) % 5000) + ' ';
    // Slices of 400 bytes split the names over many 353 replies.
    for (int from = 0; from < names.size(); from += 400) {
        QByteArray part = names.mid(from, 400);
        feed((":irc.test 353 KOVA2kBeta5a = #kova :" + part + "\r\n").constData());
    }
    // A quit, a rename and a join after the list exercise removal and insertion at other places.
    feed(":irc.test 366 KOVA2kBeta5a #kova :End\r\n"
         ":user5!u@h QUIT :bye\r\n:user6!u@h NICK :zed\r\n:new!n@h JOIN :#kova\r\n");
    EXPECT_EQ(view, session.names());
    // The count check makes sure the list really filled.
    EXPECT_GT(view.size(), 4990);
}

TEST_F(SessionTest, ReconnectWaitsLongerEachTimeUpToFiveMinutes)
{
    const struct {
        int attempt;
        double random;
        int ms;
    } cases[] = {{1, 0.5, 2000},   {2, 0.5, 4000},   {3, 0.5, 8000},   {1, 0.0, 1500},   {1, 1.0, 2500},
                 {8, 0.5, 256000}, {9, 0.0, 300000}, {9, 0.5, 300000}, {40, 1.0, 300000}};
    for (const auto &c : cases)
        EXPECT_EQ(IrcSession::ReconnectDelayMs(c.attempt, c.random), c.ms) << c.attempt << " " << c.random;
}

TEST_F(SessionTest, ADroppedConnectionIsMadeAgainAndTheChannelJoinedAgain)
{
    session.setReconnectEnabled(true);
    session.setRandomSource([] { return 0.0; }); // 1.5 s, 3 s, ...
    joinAutomatically();
    // reconnectRequested is the session asking the window to connect again.
    QSignalSpy again(&session, &IrcSession::reconnectRequested);
    feed(":irc.test 001 KOVA2kBeta5a :Welcome\r\n");
    // The room and its key are what a reconnect must join again.
    session.submitInput("/join #other key");
    feed(":irc.test 366 KOVA2kBeta5a #other :End\r\n");
    rec.events.clear();

    session.closedByPeer(1, "gone");
    // 1500 ms is shown rounded up to 2 seconds.
    EXPECT_EQ(rec.events, ctls({"show *** Disconnected (1: gone)", "close",
                                "show ^C7*** Reconnecting in 2 seconds (attempt 1)...^C1"}));
    ASSERT_TRUE(session.reconnectPending());
    // The delay runs on a real timer, so the spy waits for it on the event loop.
    ASSERT_TRUE(again.wait(5000));
    // The window connects again; this one fails, the next waits longer.
    session.startConnecting();
    rec.events.clear();
    session.connectFailed(0, "Connection refused");
    // A failed attempt raises the count: 3000 ms for attempt 2.
    EXPECT_EQ(rec.events.last(), ctl("show ^C7*** Reconnecting in 3 seconds (attempt 2)...^C1"));
    session.startConnecting();
    session.connectionEstablished();
    EXPECT_EQ(session.server(), "127.0.0.1"); // the host again, not the old welcome's name
    rec.events.clear();
    feed(":irc.test 001 KOVA2kBeta5a :Welcome back\r\n");
    // The welcome after reconnecting joins the last room with its key.
    EXPECT_TRUE(rec.events.contains("send JOIN #other key"));
    // A welcome alone does not start the count afresh: the connection must last.
    EXPECT_EQ(session.reconnectAttempt(), 2);

    // Ends that we chose, and the window's end, reconnect nothing.
    rec.events.clear();
    // A refused certificate closes without scheduling a reconnect.
    session.certificateRefused("self-signed");
    EXPECT_FALSE(session.reconnectPending());
    session.startConnecting();
    session.closedByPeer(1, "gone");
    ASSERT_TRUE(session.reconnectPending());
    // stop cancels the pending reconnect and keeps later drops from scheduling one.
    session.stop();
    EXPECT_FALSE(session.reconnectPending());
    session.startConnecting();
    session.closedByPeer(1, "gone again");
    EXPECT_FALSE(session.reconnectPending());
}

TEST(IrcMessageTest, TheGrammarTakesTagsPrefixCommandAndParameters)
{
    struct Case {
        const char *line;
        QMap<QString, QString> tags;
        const char *nick, *user, *host, *command;
        QStringList params;
        bool trailing;
    };
    // Tags unescape "\s" to a blank and "\:" to ";". A command is upper-cased, and runs of blanks
    // separate parameters. A lone ":" gives an empty trailing parameter. A tag without "=" has an
    // empty value, and an empty line gives all fields empty.
    const Case cases[] = {
        {":bob!~b@host.example PRIVMSG #kova :hello :there",
         {},
         "bob",
         "~b",
         "host.example",
         "PRIVMSG",
         {"#kova", "hello :there"},
         true},
        {"@time=2026-12-13T10:05:00.000Z;msgid=a\\sb\\:c :bob!b@h JOIN #kova",
         {{"time", "2026-12-13T10:05:00.000Z"}, {"msgid", "a b;c"}},
         "bob",
         "b",
         "h",
         "JOIN",
         {"#kova"},
         false},
        {":irc.test 005 Kova CASEMAPPING=ascii PREFIX=(ov)@+ :are supported",
         {},
         "irc.test",
         "",
         "",
         "005",
         {"Kova", "CASEMAPPING=ascii", "PREFIX=(ov)@+", "are supported"},
         true},
        {"PING :token", {}, "", "", "", "PING", {"token"}, true},
        {"ping  many   blanks", {}, "", "", "", "PING", {"many", "blanks"}, false},
        {":nick@host QUIT :", {}, "nick", "", "host", "QUIT", {""}, true},
        {"@flag :s CAP * LS", {{"flag", ""}}, "s", "", "", "CAP", {"*", "LS"}, false},
        {"", {}, "", "", "", "", {}, false},
        {":onlyprefix", {}, "onlyprefix", "", "", "", {}, false},
    };
    for (const Case &c : cases) {
        const IrcMessage m = IrcMessage::parse(QString::fromUtf8(c.line));
        EXPECT_EQ(m.tags, c.tags) << c.line;
        EXPECT_EQ(m.nick, c.nick) << c.line;
        EXPECT_EQ(m.user, c.user) << c.line;
        EXPECT_EQ(m.host, c.host) << c.line;
        EXPECT_EQ(m.command, c.command) << c.line;
        EXPECT_EQ(m.params, c.params) << c.line;
        EXPECT_EQ(m.hasTrailing, c.trailing) << c.line;
    }
    // reply gives a numeric command as a number and -1 for a named one.
    EXPECT_EQ(IrcMessage::parse(":s 404 a b").reply(), 404);
    EXPECT_EQ(IrcMessage::parse(":s PRIVMSG a b").reply(), -1);
}

TEST(IrcMessageTest, NicksCompareByTheServersCaseMapping)
{
    EXPECT_TRUE(sameName("Kova[1]", "kova{1}", CaseMapping::Rfc1459));
    EXPECT_TRUE(sameName("a~b", "A^B", CaseMapping::Rfc1459));
    // StrictRfc1459 folds the brackets and "\" to "|" but not "~" to "^".
    EXPECT_FALSE(sameName("a~b", "A^B", CaseMapping::StrictRfc1459));
    EXPECT_TRUE(sameName("a|b", "A\\B", CaseMapping::StrictRfc1459));
    // Ascii folds letters only.
    EXPECT_FALSE(sameName("Kova[1]", "kova{1}", CaseMapping::Ascii));
    EXPECT_FALSE(sameName("Kova", "Kova_", CaseMapping::Rfc1459));
    EXPECT_EQ(caseMappingNamed("ascii"), CaseMapping::Ascii);
    EXPECT_EQ(caseMappingNamed("strict-rfc1459"), CaseMapping::StrictRfc1459);
    // A mapping name not known falls back to Rfc1459.
    EXPECT_EQ(caseMappingNamed("rfc7613"), CaseMapping::Rfc1459);
}

TEST_F(SessionTest, ANickThatBeginsWithOursIsAnotherPerson)
{
    session.setNick("Kova");
    feed(":irc.test 001 Kova :Welcome\r\n");
    session.submitInput("/join #kovador");
    feed(":Kova!~k@h JOIN :#kovador\r\n:irc.test 353 Kova = #kovador :@Kova\r\n:irc.test 366 Kova #kovador "
         ":End\r\n");
    rec.events.clear();
    // Kova_ begins with our nick "Kova" but is someone else; their join, message and private
    // message are shown as another user's.
    feed(":Kova_!~u@h JOIN :#kovador\r\n"
         ":Kova_!~u@h PRIVMSG #kovador :hello all\r\n"
         ":Kova_!~u@h PRIVMSG Kova :just you\r\n");
    EXPECT_EQ(session.names(), QStringList({"@Kova", "Kova_"}));
    feed(":Kova_!~u@h NICK :bob\r\n");
    // Their rename leaves our nick alone.
    EXPECT_EQ(session.nick(), "Kova");
    EXPECT_EQ(session.names(), QStringList({"@Kova", "bob"}));
    session.submitInput("mine");
    // A lowercase "kova" still reaches us as a private message.
    feed(":carol!~c@h PRIVMSG kova :secret\r\n");
    EXPECT_EQ(rec.events, ctls({"show *** Kova_ (~u@h) has joined #kovador", "show ^C12<Kova_>^C1 hello all",
                                "show ^C4(private) <Kova_>^C1 just you", "show *** Kova_ is now known as bob",
                                "send PRIVMSG #kovador :mine", "show ^C3<Kova>^C1 mine",
                                "show ^C4(private) <carol>^C1 secret"}));
}

TEST_F(SessionTest, TheServersCaseMappingDecidesWhoIsWho)
{
    session.setNick("Kova[1]");
    feed(":irc.test 001 Kova[1] :Welcome\r\n");
    rec.events.clear();
    // Before the server names a mapping, Rfc1459 is used, so "kova{1}" is us.
    feed(":bob!b@h PRIVMSG kova{1} :rfc1459 folds brackets\r\n");
    EXPECT_EQ(rec.events, ctls({"show ^C4(private) <bob>^C1 rfc1459 folds brackets"}));
    feed(":irc.test 005 Kova[1] CASEMAPPING=ascii :are supported on this server\r\n");
    EXPECT_EQ(session.caseMapping(), CaseMapping::Ascii);
    rec.events.clear();
    feed(":bob!b@h PRIVMSG kova{1} :another person\r\n");
    // Under ascii, "kova{1}" is another target, shown after the sender's name.
    EXPECT_EQ(rec.events, ctls({"show ^C12<bob:kova{1}>^C1 another person"}));
}

TEST_F(SessionTest, BeingKickedLeavesTheChannelAndRefusesTypedLines)
{
    enterChannel("KOVA2kBeta5a @opal carol");
    feed(":opal!~o@h KICK #kova carol :kick test\r\n"
         ":opal!~o@h KICK #kova KOVA2kBeta5a :you too\r\n");
    EXPECT_EQ(rec.events,
              ctls({"show *** carol was kicked by opal (kick test)",
                    "show ^C4*** You were kicked from #kova by opal (you too). Type /join #kova to "
                    "go back.^C1"}));
    EXPECT_EQ(session.joinState(), IrcSession::NotInChannel);
    EXPECT_TRUE(session.names().isEmpty());
    // No rejoin is pending because auto-rejoin was not turned on.
    EXPECT_FALSE(session.rejoinPending());
    rec.events.clear();
    EXPECT_EQ(session.submitInput("still here?"), "still here?");
    EXPECT_EQ(session.submitInput("/me waves"), "/me waves");
    // Typed lines are refused with the kick as the reason.
    EXPECT_EQ(rec.events,
              ctls({"show ^C4*** Not sent: you were kicked from #kova. Type /join #kova to go back.^C1",
                    "show ^C4*** Not sent: you were kicked from #kova. Type /join #kova to go back.^C1"}));
    // Back by hand.
    rec.events.clear();
    session.submitInput("/join #kova");
    EXPECT_EQ(rec.events, QStringList({"send JOIN #kova"}));
    // Joining by hand clears the record of the kick.
    EXPECT_TRUE(session.kickedFrom().isEmpty());
}

TEST_F(SessionTest, RejoiningAfterAKickWhenTheUserAskedForIt)
{
    joinAutomatically();
    // Auto-rejoin must be set before the kick to take effect.
    session.setAutoRejoin(true);
    enterChannel("KOVA2kBeta5a @opal");
    feed(":opal!~o@h KICK #kova KOVA2kBeta5a\r\n");
    EXPECT_EQ(rec.events,
              ctls({"show ^C4*** You were kicked from #kova by opal. Type /join #kova to go back.^C1",
                    "show ^C4*** Rejoining #kova in 3 seconds...^C1"}));
    EXPECT_TRUE(session.rejoinPending());
    rec.events.clear();
    // During the wait, typed lines are refused with the rejoin as the reason.
    EXPECT_EQ(session.submitInput("hello?"), "hello?");
    EXPECT_EQ(rec.events, ctls({"show ^C4*** Not sent: you were kicked from #kova and are rejoining it in a "
                                "moment.^C1"}));
    rec.events.clear();
    QSignalSpy join(&session, &IrcSession::autoJoinRequested);
    // The rejoin runs on a real timer, so the spy waits on the event loop.
    ASSERT_TRUE(join.wait(10000));
    EXPECT_EQ(rec.events, QStringList({"send JOIN #kova"}));
    EXPECT_EQ(session.joinState(), IrcSession::JoinSent);
}

TEST_F(SessionTest, WelcomeAndStatisticsReadAsSentences)
{
    feed(":irc.test 001 KOVA2kBeta5a :Welcome to the Internet Relay Network KOVA2kBeta5a!~email@localhost\r\n"
         ":irc.test 002 KOVA2kBeta5a :Your host is irc.test, running version ngircd-26.1\r\n"
         ":irc.test 003 KOVA2kBeta5a :This server has been started Sun Dec 13 2026\r\n"
         ":irc.test 004 KOVA2kBeta5a irc.test ngircd-26.1 abBcCFiIoqrRswx abehiIklmMnoOPqQrRstvVz\r\n"
         ":irc.test 005 KOVA2kBeta5a RFC2812 IRCD=ngIRCd CASEMAPPING=ascii PREFIX=(qaohv)~&@%+ :are "
         "supported on "
         "this server\r\n"
         ":irc.test 251 KOVA2kBeta5a :There are 2 users and 0 services on 1 servers\r\n"
         ":irc.test 252 KOVA2kBeta5a 1 :operator(s) online\r\n"
         ":irc.test 253 KOVA2kBeta5a 3 :unknown connection(s)\r\n"
         ":irc.test 254 KOVA2kBeta5a 10 :channels formed\r\n"
         ":irc.test 255 KOVA2kBeta5a :I have 2 users, 0 services and 0 servers\r\n"
         ":irc.test 265 KOVA2kBeta5a 2 5 :Current local users: 2, Max: 5\r\n"
         ":irc.test 266 KOVA2kBeta5a 2 5 :Current global users\r\n"
         ":irc.test 375 KOVA2kBeta5a :- irc.test message of the day\r\n"
         ":irc.test 372 KOVA2kBeta5a :- Welcome to the Kovador test server\r\n"
         ":irc.test 376 KOVA2kBeta5a :End of MOTD command\r\n");
    QStringList shown;
    for (const QString &e : rec.events)
        if (e.startsWith("show "))
            shown << e.mid(5);
    // The 004, 005 and 266 replies are rewritten as sentences; the "- " at the start of the
    // message-of-the-day lines is removed.
    EXPECT_EQ(shown,
              ctls({"^C12Welcome to the Internet Relay Network KOVA2kBeta5a!~email@localhost",
                    "^C12Your host is irc.test, running version ngircd-26.1",
                    "^C12This server has been started Sun Dec 13 2026",
                    "^C12The server irc.test runs ngircd-26.1; user modes abBcCFiIoqrRswx, channel modes "
                    "abehiIklmMnoOPqQrRstvVz.",
                    "^C12The server supports: RFC2812 IRCD=ngIRCd CASEMAPPING=ascii PREFIX=(qaohv)~&@%+.",
                    "^C12There are 2 users and 0 services on 1 servers", "^C121 operator(s) online",
                    "^C123 unknown connection(s)", "^C1210 channels formed",
                    "^C12I have 2 users, 0 services and 0 servers", "^C12Current local users: 2, Max: 5",
                    "^C12Current global users: 2, most: 5.", "^C12irc.test message of the day",
                    "^C12Welcome to the Kovador test server", "^C12End of MOTD command"}));
    // The CASEMAPPING token in 005 sets the case mapping.
    EXPECT_EQ(session.caseMapping(), CaseMapping::Ascii);
    // The marks of the server's PREFIX are the ones a name list carries.
    session.submitInput("/join #kova");
    feed(":irc.test 353 KOVA2kBeta5a = #kova :~owner %half KOVA2kBeta5a\r\n:irc.test 366 KOVA2kBeta5a #kova "
         ":End\r\n"
         ":owner!o@h NICK :boss\r\n:half!h@h PART #kova\r\n");
    // With PREFIX (qaohv)~&@%+, "~" and "%" count as marks: owner keeps "~" when renamed to boss,
    // and half leaves.
    EXPECT_EQ(session.names(), QStringList({"KOVA2kBeta5a", "~boss"}));
}

TEST_F(SessionTest, AttemptsGrowUntilTheLimitUnlessAConnectionLasted)
{
    session.setReconnectEnabled(true);
    session.setRandomSource([] { return 0.5; });
    // After three drops in a row the session stops trying.
    session.setMaxReconnectAttempts(3);
    // A connection that lasts at least 200 ms resets the count.
    session.setStableConnectionMs(200);
    QSignalSpy stopped(&session, &IrcSession::reconnectStopped);
    QSignalSpy again(&session, &IrcSession::reconnectRequested);
    auto welcomeThenDrop = [&](int waitMs) {
        session.startConnecting();
        session.connectionEstablished();
        feed(":irc.test 001 KOVA2kBeta5a :Welcome\r\n");
        if (waitMs > 0)
            QTest::qWait(waitMs);
        rec.events.clear();
        session.closedByPeer(1, "dropped");
    };
    welcomeThenDrop(0);
    EXPECT_EQ(rec.events.last(), ctl("show ^C7*** Reconnecting in 2 seconds (attempt 1)...^C1"));
    welcomeThenDrop(0);
    // With a random value of 0.5: 2000 ms, then 4000.
    EXPECT_EQ(rec.events.last(), ctl("show ^C7*** Reconnecting in 4 seconds (attempt 2)...^C1"));
    // A connection that held counts from the start again.
    welcomeThenDrop(400);
    EXPECT_EQ(rec.events.last(), ctl("show ^C7*** Reconnecting in 2 seconds (attempt 1)...^C1"));
    welcomeThenDrop(0);
    welcomeThenDrop(0);
    // Attempt 3 is 8000 ms.
    EXPECT_EQ(rec.events.last(), ctl("show ^C7*** Reconnecting in 8 seconds (attempt 3)...^C1"));
    welcomeThenDrop(0);
    // The fourth drop goes past the limit: nothing is scheduled, and the user is told how to try
    // again.
    EXPECT_EQ(rec.events.last(),
              ctl("show ^C4*** Stopped reconnecting after 3 attempts. Type /reconnect or press "
                  "Reconnect to try again.^C1"));
    EXPECT_FALSE(session.reconnectPending());
    EXPECT_TRUE(session.reconnectGaveUp());
    // reconnectStopped fires once, when the session gives up.
    EXPECT_EQ(stopped.size(), 1);
    rec.events.clear();
    EXPECT_EQ(session.submitInput("hello"), "hello");
    EXPECT_EQ(rec.events,
              ctls({"show ^C4*** Not sent: not connected to the chat server. Type /reconnect to try "
                    "again.^C1"}));
    // By hand: at once, and counted from the start.
    again.clear();
    // /reconnect asks for a connection at once, clears the given-up state and counts from zero.
    EXPECT_EQ(session.submitInput("/reconnect"), "");
    EXPECT_EQ(again.size(), 1);
    EXPECT_FALSE(session.reconnectGaveUp());
    EXPECT_EQ(session.reconnectAttempt(), 0);
}

struct CapCase {
    const char *name;
    bool encrypted;
    bool allowPlain;
    const char *account;
    std::vector<const char *> serverLines;
    std::vector<const char *> expected; // what the session sends and shows after CAP LS 302, NICK, USER
};

class CapTest : public SessionTest, public ::testing::WithParamInterface<CapCase>
{
};

TEST_P(CapTest, NegotiatesCapabilitiesAndLogsIn)
{
    const CapCase &c = GetParam();
    // The password contains a blank, which the encoded login must keep.
    session.setSaslLogin(c.account, "pa ss", c.allowPlain);
    session.setEncrypted(c.encrypted);
    session.startConnecting();
    session.connectionEstablished();
    rec.events.clear();
    for (const char *line : c.serverLines)
        feed((QByteArray(line) + "\r\n").constData());
    QStringList got;
    for (const QString &e : rec.events)
        if (!e.startsWith("caption"))
            got << e;
    EXPECT_EQ(got, ctls(c.expected));
}

// "kova\0kova\0pa ss" in base64.
INSTANTIATE_TEST_SUITE_P(
    Sasl, CapTest,
    ::testing::Values(
        CapCase{"NoAccountAsksForTheWantedOnes",
                true,
                false,
                "",
                {":irc.test CAP * LS * :multi-prefix sasl=PLAIN,EXTERNAL account-notify",
                 ":irc.test CAP * LS :server-time away-notify message-tags other",
                 ":irc.test CAP * ACK :multi-prefix server-time message-tags away-notify account-notify"},
                {"send CAP REQ :multi-prefix server-time message-tags away-notify account-notify",
                 "send CAP END"}},
        CapCase{"GoodPassword",
                true,
                false,
                "kova",
                {":irc.test CAP * LS :sasl multi-prefix", ":irc.test CAP * ACK :multi-prefix sasl",
                 "AUTHENTICATE +", ":irc.test 900 * kova!u@h kova :You are now logged in as kova",
                 ":irc.test 903 * :SASL authentication successful"},
                {"send CAP REQ :multi-prefix sasl", "send AUTHENTICATE PLAIN",
                 "send AUTHENTICATE a292YQBrb3ZhAHBhIHNz", "show ^C4*** You are logged in as kova.^C1",
                 "send CAP END"}},
        CapCase{"BadPasswordGoesOnWithoutLogin",
                true,
                false,
                "kova",
                {":irc.test CAP * LS :sasl", ":irc.test CAP * ACK :sasl", "AUTHENTICATE +",
                 ":irc.test 904 * :SASL authentication failed", ":irc.test 001 KOVA2kBeta5a :Welcome"},
                {"send CAP REQ :sasl", "send AUTHENTICATE PLAIN", "send AUTHENTICATE a292YQBrb3ZhAHBhIHNz",
                 "show ^C4*** Logging in as kova failed (SASL authentication failed). Check the account and "
                 "password "
                 "in Options > Chat; the chat goes on without logging in.^C1",
                 "send CAP END", "show ^C12Welcome"}},
        CapCase{
            "NoPasswordInTheClearUnlessAllowed",
            false,
            false,
            "kova",
            {":irc.test CAP * LS :sasl multi-prefix", ":irc.test CAP * ACK :multi-prefix"},
            {"show ^C4*** Not logging in as kova: the connection is not encrypted, and the password would "
             "travel in the clear. Turn on TLS in Options > Chat (or allow logging in without it).^C1",
             "send CAP REQ :multi-prefix", "send CAP END"}},
        CapCase{"InTheClearWhenAllowed",
                false,
                true,
                "kova",
                {":irc.test CAP * LS :sasl", ":irc.test CAP * NAK :sasl"},
                {"send CAP REQ :sasl", "send CAP END"}},
        CapCase{"AServerWithoutCapabilities",
                true,
                false,
                "kova",
                {":irc.test 421 * CAP :Unknown command", ":irc.test 001 KOVA2kBeta5a :Welcome"},
                {"show ^C12Welcome"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SessionTest, ServerTimeStampsTheLinesThatCarryIt)
{
    session.startConnecting();
    session.connectionEstablished();
    // server-time is granted, so time tags are read from now on.
    feed(":irc.test CAP * LS :server-time\r\n:irc.test CAP * ACK :server-time\r\n");
    enterChannel();
    feed("@time=2026-12-13T10:05:00.000Z :bob!b@h PRIVMSG #kova :then\r\n:bob!b@h PRIVMSG #kova :now\r\n");
    // The stamp is shown in local time, so the expected text is converted the same way and the
    // check holds in any time zone.
    const QString at = QDateTime(QDate(2026, 12, 13), QTime(10, 5), Qt::UTC).toLocalTime().toString("HH:mm");
    EXPECT_EQ(rec.events,
              ctls({("show [" + at + "] ^C12<bob>^C1 then").toUtf8().constData(), "show ^C12<bob>^C1 now"}));
}

} // namespace
