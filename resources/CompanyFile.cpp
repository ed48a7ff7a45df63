#include "resources/CompanyFile.h"

#include "common/INIFunctions.h"
#include "resources/ReviewFile.h"

namespace kova::resources
{

QList<std::pair<QString, QString>> Company::keyValues() const
{
    QList<std::pair<QString, QString>> kv = {
        {QStringLiteral("WWW"), WWW}, {QStringLiteral("FTP"), FTP}, {QStringLiteral("Telephone"), Telephone},
        {QStringLiteral("Fax"), Fax}, {QStringLiteral("BBS"), BBS},
    };
    for (int i = 0; i < 3; ++i)
        kv.append({QStringLiteral("Address%1").arg(i + 1), Address[i]});
    kv.append({QStringLiteral("Games"), Games});
    kv.append({QStringLiteral("Other"), Other});
    for (int i = 0; i < 7; ++i)
        kv.append({QStringLiteral("Email%1").arg(i + 1), Email[i]});
    return kv;
}

QString Company::addressText() const
{
    return Address[0] + QStringLiteral("\r\n") + Address[1] + QStringLiteral("\r\n") + Address[2];
}

Company readCompany(INIFunctions &ini, const QString &file, const QString &name)
{
    Company c;
    auto read = [&](const QString &key) { return ini.ReadValue(file, name, key); };
    c.WWW = read(QStringLiteral("WWW"));
    c.FTP = read(QStringLiteral("FTP"));
    c.Telephone = read(QStringLiteral("Telephone"));
    c.Fax = read(QStringLiteral("Fax"));
    c.BBS = read(QStringLiteral("BBS"));
    for (int i = 0; i < 3; ++i)
        c.Address[i] = read(QStringLiteral("Address%1").arg(i + 1));
    c.Games = read(QStringLiteral("Games"));
    c.Other = read(QStringLiteral("Other"));
    for (int i = 0; i < 7; ++i)
        c.Email[i] = read(QStringLiteral("Email%1").arg(i + 1));
    return c;
}

bool writeCompany(INIFunctions &ini, const QString &file, const QString &name, const Company &company)
{
    return writeKeys(ini, file, name, company.keyValues());
}

} // namespace kova::resources
