// kova-sign: makes update keys and signs an update server's settings folder.
//
//   kova-sign keygen SECRET-FILE PUBLIC-FILE
//       a new Ed25519 key pair; the public file is what ships beside
//       KOVAUpdate as "update-key.pub" (or goes into a user's settings). An
//       existing secret file is never overwritten.
//   kova-sign sign [--expires DAYS] SECRET-FILE SETTINGS-FOLDER [ARCHIVE-FOLDER]
//       with ARCHIVE-FOLDER: fills in the SHA-256 (the fifth field) of every
//       catalogue line whose archive lies in ARCHIVE-FOLDER/<CategoriesDL
//       folder>/<file>; then writes "<file>.sig" beside "KOVASettings.ini" and
//       beside each catalogue it names. Each signature covers the file's name,
//       a serial one above that of the signature it replaces, and an expiry
//       DAYS from now (30 by default).
//   kova-sign verify PUBLIC-FILE FILE
//       checks FILE against FILE.sig
// Exit status: 0 done, 1 failed, 2 usage.
#include "updater/Installer.h"
#include "updater/UpdateChecks.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kova::updater;

namespace
{

int usage()
{
    std::fprintf(stderr,
                 "Usage: kova-sign keygen SECRET-FILE PUBLIC-FILE\n"
                 "       kova-sign sign [--expires DAYS] SECRET-FILE SETTINGS-FOLDER [ARCHIVE-FOLDER]\n"
                 "       kova-sign verify PUBLIC-FILE FILE\n");
    return 2;
}

int fail(const QString &text)
{
    std::fprintf(stderr, "kova-sign: %s\n", qPrintable(text));
    return 1;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();
}

QByteArray readFile(const QString &path, bool *ok = nullptr)
{
    QFile f(path);
    const bool opened = f.open(QIODevice::ReadOnly);
    if (ok)
        *ok = opened;
    return opened ? f.readAll() : QByteArray();
}

// The key = value pairs of one section, in file order (INI syntax: names
// without regard to case, blanks around names and values trimmed).
QList<std::pair<QString, QString>> section(const QByteArray &ini, const QString &name)
{
    QList<std::pair<QString, QString>> out;
    bool inside = false;
    for (QByteArray raw : ini.split('\n')) {
        const QString line = QString::fromLatin1(raw).trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            inside = line.mid(1, line.size() - 2).trimmed().compare(name, Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (inside && eq > 0)
            out.append({line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
    }
    return out;
}

QString value(const QList<std::pair<QString, QString>> &pairs, const QString &key)
{
    for (const auto &[k, v] : pairs)
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            return v;
    return QString();
}

bool plainName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           name != QLatin1String(".") && name != QLatin1String("..");
}

// Sets the fifth field of each line whose archive is found; other lines and
// the line ends stay as they are.
QByteArray withChecksums(const QByteArray &catalogue, const QString &archives, int &filled,
                         QStringList &missing)
{
    QByteArray out;
    const QList<QByteArray> lines = catalogue.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines.at(i);
        const bool cr = line.endsWith('\r');
        if (cr)
            line.chop(1);
        QList<QByteArray> fields = line.split('|');
        if (fields.size() >= 4) {
            const QString file = QString::fromLatin1(fields.at(1));
            bool ok = false;
            const QByteArray bytes =
                plainName(file) ? readFile(archives + QLatin1Char('/') + file, &ok) : QByteArray();
            if (ok) {
                const QByteArray sha = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
                while (fields.size() < 5)
                    fields.append(QByteArray());
                fields[4] = sha;
                line = fields.join('|');
                ++filled;
            } else {
                missing << file;
            }
        }
        out += line;
        if (cr)
            out += '\r';
        if (i + 1 < lines.size())
            out += '\n';
    }
    return out;
}

// The secret file is made new, readable by its owner only, before a byte
// of the key is written into it; an existing one is never replaced.
bool writeSecret(const QString &path, const QByteArray &bytes, QString &why)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        why = errno == EEXIST ? path + QStringLiteral(" exists; a secret key is never overwritten")
                              : QStringLiteral("cannot create ") + path + QStringLiteral(": ") +
                                    QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const bool owned = ::fchmod(fd, 0600) == 0;
    const bool ok = WriteAllSyncedAndClose(fd, owned ? bytes : QByteArray()) && owned;
    if (!ok) {
        why = QStringLiteral("cannot write ") + path;
        ::unlink(QFile::encodeName(path).constData());
    }
    return ok;
}

int keygen(const QString &secretFile, const QString &publicFile)
{
    const signing::KeyPair pair = signing::makeKeyPair();
    if (pair.publicKey.isEmpty())
        return fail(QStringLiteral("libsodium could not start"));
    QString why;
    if (!writeSecret(secretFile, signing::encode(pair.secretKey) + '\n', why))
        return fail(why);
    if (!writeFile(publicFile, signing::encode(pair.publicKey) + '\n'))
        return fail(QStringLiteral("cannot write ") + publicFile);
    std::printf("public key: %s\n", signing::encode(pair.publicKey).constData());
    return 0;
}

// The serial of the signature beside a file, 0 when there is none (or only
// one of the old form).
qint64 previousSerial(const QString &path)
{
    signing::Envelope e;
    return signing::readEnvelope(readFile(signing::signatureName(path)), e) ? e.serial : 0;
}

int signFolder(const QString &secretFile, const QString &folder, const QString &archiveFolder, int days)
{
    const QByteArray secret = signing::decode(readFile(secretFile), signing::SecretKeyBytes);
    if (secret.isEmpty())
        return fail(QStringLiteral("no secret key in ") + secretFile);
    const QString settingsPath = QDir(folder).filePath(QStringLiteral("KOVASettings.ini"));
    bool ok = false;
    const QByteArray settings = readFile(settingsPath, &ok);
    if (!ok)
        return fail(QStringLiteral("cannot read ") + settingsPath);
    const auto categories = section(settings, QStringLiteral("Categories"));
    const auto folders = section(settings, QStringLiteral("CategoriesDL"));
    QStringList files{QStringLiteral("KOVASettings.ini")};
    for (const auto &[category, file] : categories) {
        if (!plainName(file))
            return fail(QStringLiteral("the catalogue name \"") + file +
                        QStringLiteral("\" is no plain file name"));
        if (isReservedName(file))
            return fail(QStringLiteral("the catalogue name \"") + file +
                        QStringLiteral("\" is that of a file the updater keeps for itself"));
        files << file;
        if (archiveFolder.isEmpty())
            continue;
        const QString path = QDir(folder).filePath(file);
        const QByteArray catalogue = readFile(path, &ok);
        if (!ok)
            return fail(QStringLiteral("cannot read ") + path);
        int filled = 0;
        QStringList missing;
        const QString sub = value(folders, category);
        const QByteArray updated =
            withChecksums(catalogue, QDir(archiveFolder).filePath(sub.isEmpty() ? QStringLiteral(".") : sub),
                          filled, missing);
        if (updated != catalogue && !writeFile(path, updated))
            return fail(QStringLiteral("cannot write ") + path);
        std::printf("%s: %d checksums", qPrintable(file), filled);
        if (!missing.isEmpty())
            std::printf(" (no archive for %s: installing them needs a checksum)",
                        qPrintable(missing.join(", ")));
        std::printf("\n");
    }
    for (const QString &file : std::as_const(files)) {
        const QString path = QDir(folder).filePath(file);
        const QByteArray bytes = readFile(path, &ok);
        if (!ok)
            return fail(QStringLiteral("cannot read ") + path);
        const qint64 serial = previousSerial(path) + 1;
        const QDateTime expires = QDateTime::currentDateTimeUtc().addDays(days);
        const QByteArray envelope = signing::signEnvelope(bytes, file, serial, expires, secret);
        if (envelope.isEmpty() || !writeFile(signing::signatureName(path), envelope))
            return fail(QStringLiteral("cannot write ") + signing::signatureName(path));
        std::printf("signed %s: serial %lld, expires %s\n", qPrintable(file), static_cast<long long>(serial),
                    qPrintable(signing::expiryText(expires)));
    }
    return 0;
}

int verifyFile(const QString &publicFile, const QString &file)
{
    UpdateTrust trust;
    trust.publicKey = signing::decode(readFile(publicFile), signing::PublicKeyBytes);
    if (trust.publicKey.isEmpty())
        return fail(QStringLiteral("no public key in ") + publicFile);
    const QString name = QFileInfo(file).fileName();
    qint64 serial = 0;
    const QString refusal =
        checkSignedFile(readFile(file), readFile(signing::signatureName(file)), name, trust, &serial);
    if (!refusal.isEmpty())
        return fail(refusal);
    signing::Envelope e;
    signing::readEnvelope(readFile(signing::signatureName(file)), e);
    std::printf("%s: good signature, serial %lld, expires %s\n", qPrintable(file),
                static_cast<long long>(serial), qPrintable(signing::expiryText(e.expires)));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList a = app.arguments().mid(1);
    if (a.size() == 3 && a.at(0) == QLatin1String("keygen"))
        return keygen(a.at(1), a.at(2));
    if (!a.isEmpty() && a.at(0) == QLatin1String("sign")) {
        int days = 30;
        for (qsizetype i = 1; i < a.size(); ++i) {
            if (a.at(i) != QLatin1String("--expires"))
                continue;
            bool ok = false;
            days = a.value(i + 1).toInt(&ok);
            if (!ok || days < 1 || days > 36500)
                return usage();
            a.remove(i, 2);
            break;
        }
        if (a.size() == 3 || a.size() == 4)
            return signFolder(a.at(1), a.at(2), a.value(3), days);
    }
    if (a.size() == 3 && a.at(0) == QLatin1String("verify"))
        return verifyFile(a.at(1), a.at(2));
    return usage();
}
