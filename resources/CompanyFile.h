#pragma once
#include <QList>
#include <QString>
#include <array>

namespace kova
{
class INIFunctions;
}

namespace kova::resources
{

// One company of "Companys.ini".
struct Company {
    QString WWW;
    QString FTP;
    QString Telephone;
    QString Fax;
    QString BBS;
    std::array<QString, 3> Address;
    QString Games;
    QString Other;
    std::array<QString, 7> Email;

    // The keys in the order they are written, with their values.
    QList<std::pair<QString, QString>> keyValues() const;
    // The three address lines joined by CR LF.
    QString addressText() const;

    // What the links hand to the desktop.
    QString homePageTarget() const { return WWW; }
    QString ftpTarget() const { return QStringLiteral("ftp://") + FTP; }
    QString emailTarget(int index) const { return QStringLiteral("mailto:") + Email.at(index); }
};

constexpr const char *CompanyFileName = "Companys.ini";

Company readCompany(INIFunctions &ini, const QString &file, const QString &name);
// False when a value did not reach the file.
bool writeCompany(INIFunctions &ini, const QString &file, const QString &name, const Company &company);

} // namespace kova::resources
