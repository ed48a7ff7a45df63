// kovadb: the cheat database from the command line, on the same logic
// libraries as the main program and without a screen.
#include "Kovadb.h"

#include <QCoreApplication>
#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Kovador!"));
    kova::kovadb::Console console;
    console.progress = isatty(fileno(stderr));
    return kova::kovadb::Run(app.arguments().mid(1), console);
}
