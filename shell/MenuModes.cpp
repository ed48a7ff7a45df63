#include "shell/MenuModes.h"

#include <QStringList>

namespace kova::shell
{

// Maps a window mode to (menu entry name, visible) pairs for the caller to apply. An unknown mode
// returns an empty list, which changes nothing.
QList<QPair<QString, bool>> menuVisibility(const QString &mode)
{
    // Entries kept for the cheat files window (printing and copying).
    static const QStringList printAndEdit = {QStringLiteral("mnuFilePrint"), QStringLiteral("mnuEdit")};
    // Entries only the database window has a use for.
    static const QStringList databaseOnly = {
        QStringLiteral("mnuOpen"),      QStringLiteral("mnuNew"),       QStringLiteral("mnuSave"),
        QStringLiteral("mnuSaveAs"),    QStringLiteral("mnuData"),      QStringLiteral("fsep2"),
        QStringLiteral("fsep4"),        QStringLiteral("fsep1"),        QStringLiteral("mnuEditUndo"),
        QStringLiteral("mnuEditRedo"),  QStringLiteral("esep0"),        QStringLiteral("mnuEditCut"),
        QStringLiteral("mnuEditPaste"), QStringLiteral("mnuEditDelete")};

    QList<QPair<QString, bool>> out;
    if (mode == QLatin1String("CheatDatabase")) {
        // The database mode shows every listed entry. fsep3 is not listed in this mode, so it
        // keeps whatever state it had.
        for (const QString &n : printAndEdit + databaseOnly)
            out.append({n, true});
    } else if (mode == QLatin1String("CheatFiles")) {
        for (const QString &n : printAndEdit)
            out.append({n, true});
        for (const QString &n : databaseOnly)
            out.append({n, false});
        // The cheat files mode hides fsep3 along with the database-only entries.
        out.append({QStringLiteral("fsep3"), false});
    } else if (mode == QLatin1String("Other")) {
        for (const QString &n : printAndEdit + databaseOnly)
            out.append({n, false});
        // "Other" hides every listed entry, including fsep3.
        out.append({QStringLiteral("fsep3"), false});
    }
    return out;
}

} // namespace kova::shell
