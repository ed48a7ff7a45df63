// kovadb: the cheat database from the command line, on the same logic
// libraries as the main program and without a screen.
#include "common/AppPaths.h"
#include "kovadb/Kovadb.h"

#include <QCoreApplication>
#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Kovador!"));
    // The same data as the programs: an installed copy's catalogue and
    // template are the user's own.
    QString why;
    if (!kova::AppPaths::useFolders(QCoreApplication::applicationDirPath(), &why))
        std::fprintf(stderr, "kovadb: %s\n", qPrintable(why));
    kova::kovadb::Console console;
    console.progress = isatty(fileno(stderr));
    return kova::kovadb::Run(app.arguments().mid(1), console);
}
