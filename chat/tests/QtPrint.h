/*
 * Gives test failure output a readable form for QString and QStringList: text in quotes, with
 * control characters 1 and 3 shown as ^A and ^C.
 */
#pragma once
// Readable QString values in test failure output.
#include <QString>
#include <QStringList>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    QString shown = s;
    shown.replace(QChar(1), QLatin1String("^A")).replace(QChar(3), QLatin1String("^C"));
    *os << '"' << shown.toStdString() << '"';
}

// Prints e.g. {"a", "b", }, with a comma after every item.
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '{';
    for (const QString &s : l) {
        PrintTo(s, os);
        *os << ", ";
    }
    *os << '}';
}
