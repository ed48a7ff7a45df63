// Review files, the reviews' catalogue entries and "Companys.ini".
//
// Every read goes through the INI functions, which read the whole file each
// time; one review or company of a file (and one system of the catalogue)
// per input reaches the same code as all of them, without the cost of
// reading the file again for every entry.
#include "common/INIFunctions.h"
#include "fuzz/FuzzSupport.h"
#include "resources/CompanyFile.h"
#include "resources/ReviewFile.h"

#include <QDir>

using namespace kova;
using namespace kova::resources;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::ensureCoreApp();
    const QList<QByteArray> parts = fuzz::splitInput(fuzz::bytesOf(data, size), 2);
    const QString file = fuzz::writeScratch(QStringLiteral("review.ini"), parts.at(0));
    fuzz::NullPrompter prompter;
    INIFunctions ini(prompter);

    const QStringList names = sectionNames(ini, file);
    sortedWithoutCase(names);
    const uint8_t choice = size ? data[size / 2] : 0;
    for (const QString &name : names.mid(names.isEmpty() ? 0 : choice % names.size(), 1)) {
        const Review review = readReview(ini, file, name);
        review.keyValues();
        review.reviewText();
        const Company company = readCompany(ini, file, name);
        company.keyValues();
        company.addressText();
        company.ftpTarget();
        company.emailTarget(0);
    }

    const QString catalogue = fuzz::writeScratch(QStringLiteral("CheatDB.ini"), parts.at(1));
    const QString folder = fuzz::scratchFolder() + QStringLiteral("/Reviews");
    QDir().mkpath(folder);
    const QStringList systems = reviewSystems(ini, catalogue);
    for (const QString &system : systems.mid(systems.isEmpty() ? 0 : (choice / 3) % systems.size(), 2)) {
        QString why;
        const QString found = reviewFileFor(ini, catalogue, folder, system, &why);
        // A review file is looked for in the reviews folder only ("." names
        // the folder itself, which is not a file and is not outside it).
        const QString clean = QDir::cleanPath(found);
        if (!found.isEmpty() && clean != folder && !clean.startsWith(folder + QLatin1Char('/')))
            fuzz::fail("a review file outside the reviews folder", found);
    }
    return 0;
}
