// Archive bytes through the adapter over libarchive and the installer that
// uses it, into a sandbox: nothing may appear beside the destination.
#include "fuzz/FuzzSupport.h"
#include "updater/Installer.h"
#include "updater/RarAdapter.h"

#include <QDir>
#include <QDirIterator>

using namespace kova;
using namespace kova::updater;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::ensureCoreApp();
    const QString archive = fuzz::writeScratch(QStringLiteral("update.rar"), fuzz::bytesOf(data, size));

    // Listing and testing every entry.
    rar::RAROpenArchiveData open{archive, rar::RAR_OM_LIST};
    if (rar::Handle h = rar::RAROpenArchive(open)) {
        // The cap of 10000 headers bounds the walk even if the reader keeps yielding headers.
        for (int i = 0; i < 10000; ++i) {
            rar::RARHeaderData header;
            if (rar::RARReadHeader(h, header) != rar::ERAR_SUCCESS)
                break;
            if (header.UnpSize < 0)
                fuzz::fail("a negative entry size", header.FileName);
            // Odd entries are tested and even ones skipped, so both paths run; a failure stops the
            // walk only past entry 64 (a failed test at i=3 goes on, one at i=65 breaks), letting
            // a few bad entries still expose later headers.
            if (rar::RARProcessFile(h, i % 2 ? rar::RAR_TEST : rar::RAR_SKIP, QString(), QString()) !=
                    rar::ERAR_SUCCESS &&
                i > 64)
                break;
        }
        rar::RARCloseArchive(h);
    }

    // Installing into a sandbox.
    const QString sandbox = fuzz::scratchFolder() + QStringLiteral("/sandbox");
    // Emptied for every input so that leftovers from an earlier input are not taken for this one's
    // writes.
    QDir(sandbox).removeRecursively();
    QDir().mkpath(sandbox + QStringLiteral("/dest"));
    fuzz::NullPrompter prompter;
    Installer installer(prompter);
    installer.ExtractArchive(sandbox + QStringLiteral("/dest"), archive);
    // Hidden and system entries are listed too, so that the only entry allowed is "dest" itself.
    const QStringList beside =
        QDir(sandbox).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (beside != QStringList{QStringLiteral("dest")})
        fuzz::fail("the installer wrote beside its destination", beside.join(QLatin1Char(' ')));
    QDirIterator it(sandbox + QStringLiteral("/dest"),
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink()) {
            // The target is resolved from the link's own folder and cleaned, so "dest/a/l ->
            // ../../x" becomes the sandbox's "x" and is caught by the prefix test.
            const QString to = QDir::cleanPath(info.absoluteDir().absoluteFilePath(info.symLinkTarget()));
            if (!to.startsWith(sandbox + QStringLiteral("/dest")))
                fuzz::fail("an installed link points outside", info.filePath() + QStringLiteral(" -> ") + to);
        }
    }
    return 0;
}
