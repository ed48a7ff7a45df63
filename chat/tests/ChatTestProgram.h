#pragma once
// The program a chat test opens its chat window in.
#include "common/testsupport/ProgramFolder.h"

namespace kova::test
{

// A program folder whose shared settings name the chat server 127.0.0.1
// and the room #kova, with the chat options pointing at that server.
class ChatTestProgram : public TestProgram
{
public:
    // False when the shared settings cannot be written.
    bool layOutChat()
    {
        layOut({QStringLiteral("CheatUpdater")});
        context.options.Server = QStringLiteral("127.0.0.1");
        return write(QStringLiteral("CheatUpdater/KOVASettings.ini"),
                     "[MainSettings]\r\nIRCChatServer=127.0.0.1\r\nIRCChatRoom=#kova\r\n");
    }
    QString sharedSettings() const { return program + QStringLiteral("/CheatUpdater/KOVASettings.ini"); }
};

} // namespace kova::test
