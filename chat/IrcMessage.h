#pragma once
#include <QMap>
#include <QString>
#include <QStringList>

namespace kova
{

// One received IRC line taken apart by the message grammar:
//   ['@' tags ' '] [':' prefix ' '] command {' ' middle} [' :' trailing]
// with the prefix split into nick, user and host (nick!user@host; a server
// prefix has only a name, kept as the nick). The trailing parameter, when
// present, is the last of `params` and `hasTrailing` is set.
struct IrcMessage {
    QMap<QString, QString> tags;
    QString prefix;
    QString nick;
    QString user;
    QString host;
    QString command; // upper case; a reply number stays as its three digits
    QStringList params;
    bool hasTrailing = false;

    static IrcMessage parse(const QString &line);
    // The parameter at `i`, empty when there is none.
    QString param(int i) const { return i >= 0 && i < params.size() ? params.at(i) : QString(); }
    // The last parameter (the trailing one when there is one).
    QString last() const { return params.isEmpty() ? QString() : params.last(); }
    // The reply number, or -1 for a command word.
    int reply() const;
    // The prefix names a user (it has a user or host part), not a server.
    bool fromUser() const { return !user.isEmpty() || !host.isEmpty(); }
};

// How the server folds nicks and channel names for comparison (its
// CASEMAPPING from the 005 reply).
enum class CaseMapping { Rfc1459, StrictRfc1459, Ascii };

CaseMapping caseMappingNamed(const QString &name);
QString foldCase(const QString &text, CaseMapping mapping);
bool sameName(const QString &a, const QString &b, CaseMapping mapping);

} // namespace kova
