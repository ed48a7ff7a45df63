#pragma once
#include <QObject>
#include <QString>
#include <functional>

namespace kova
{

// Passwords kept in the desktop's secret store (the Secret Service, KWallet,
// the platform keychain) through QtKeychain. Nothing is ever written to a
// settings file: without a secret store, reading and writing fail and say so.
// The answers come asynchronously, on the thread of `context`, and never
// after `context` is gone.
namespace SecretStore
{
inline constexpr const char *Service = "Kovador";

void read(const QString &key, QObject *context,
          std::function<void(const QString &password, const QString &error)> done);
void write(const QString &key, const QString &password, QObject *context,
           std::function<void(const QString &error)> done);

// The key of the password of a chat login.
inline QString chatPasswordKey(const QString &account)
{
    return QStringLiteral("chat:") + account;
}
} // namespace SecretStore

} // namespace kova
