// The IRC session fed whatever a server may send, in pieces, with the
// user's commands in between; every shown line goes through the colour
// renderer as the chat window does.
#include "chat/ColourText.h"
#include "chat/IrcSession.h"
#include "fuzz/FuzzSupport.h"

using namespace kova;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::ensureCoreApp();
    const QList<QByteArray> parts = fuzz::splitInput(fuzz::bytesOf(data, size), 8);
    fuzz::NullPrompter prompter;
    IrcSession session(prompter);
    qint64 shown = 0;
    QObject::connect(&session, &IrcSession::show, [&shown](const QString &text) {
        shown += text.size();
        ParseColourText(text);
    });
    QObject::connect(&session, &IrcSession::sendLine, [&session](const QString &line) {
        if (session.encode(line).size() > IrcSession::MaxLineBytes)
            fuzz::fail("a line longer than IRC allows was sent", line.left(100));
    });
    session.setServer(QStringLiteral("irc.example.net"));
    session.setNick(QStringLiteral("Fuzzer"));
    session.startConnecting();
    session.connectionEstablished();
    for (int i = 0; i < parts.size(); ++i) {
        if (i == 3) {
            // The user types: the lines of this part are commands or text.
            for (const QByteArray &line : parts.at(i).split('\n'))
                session.submitInput(QString::fromUtf8(line));
            continue;
        }
        if (i == 5)
            session.autoJoinTick();
        session.dataArrived(parts.at(i));
    }
    for (const QString &name : session.names())
        IrcSession::GetNick(name);
    if (shown > 64 * qint64(size) + 1024 * 1024)
        fuzz::fail("far more text shown than arrived");
    session.stop();
    return 0;
}
