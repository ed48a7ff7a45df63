/*
 * Registers the chat window type with the main window's registry: its name, frame flags, and a
 * factory that builds a frmChat and passes each of its nickname changes on to the registry's host.
 */
#include "chat/ui/ChatWindowRegistration.h"

#include "chat/ui/frmChat.h"
#include "shell/ui/WindowRegistry.h"

#include <QPointer>

namespace kova
{

void registerChatWindow(shell::WindowRegistry &windows)
{
    // The hooks reach the main window only while its registry lives.
    const QPointer<shell::WindowRegistry> registry(&windows);

    shell::WindowType t;
    t.name = QStringLiteral("frmChat");
    t.subWindowFlags = frmChat::SubWindowFlags();
    t.create = [registry](AppContext &ctx, QWidget *) -> QWidget * {
        auto *w = new frmChat(ctx);
        w->setObjectName(QStringLiteral("frmChat"));
        QObject::connect(w, &frmChat::NickNameChanged, w, [registry](const QString &nick) {
            // Once the registry is destroyed the guarded pointer reads null, and the change is
            // dropped.
            if (shell::WindowHost *h = registry ? registry->host() : nullptr)
                h->setNickName(nick);
        });
        return w;
    };
    windows.registerWindow(std::move(t));
}

} // namespace kova
