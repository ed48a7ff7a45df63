/*
 * Signs update files with Ed25519 through libsodium and decides whether a fetched file or archive
 * may be used. signEnvelope builds the head with envelopeHead, signs the head followed by the
 * file's bytes, and writeEnvelope appends the base64 signature line. On the client,
 * checkSignedFile parses the text with readEnvelope, rebuilds the same head and verifies it with
 * the bytes against the trusted key, then checks the name, the expiry and the serial against
 * SerialRecord. checkSignedFile only reads the serial record; storing an accepted serial through
 * remember is left to the caller.
 */
#include "updater/UpdateChecks.h"
#include "common/ProfileFile.h"
#include "updater/Catalogue.h"

#include <QFileInfo>
#include <QStringList>
#include <sodium.h>

namespace kova::updater
{

namespace signing
{

bool ready()
{
    // A function-local static runs sodium_init once, even with several threads. Later calls reuse
    // the cached result; sodium_init returns 1 when it was already started, hence the test for >=
    // 0.
    static const bool ok = sodium_init() >= 0;
    return ok;
}

KeyPair makeKeyPair()
{
    KeyPair pair;
    // When the library cannot start, both keys stay empty, which callers can detect.
    if (!ready())
        return pair;
    pair.publicKey.resize(crypto_sign_PUBLICKEYBYTES);
    pair.secretKey.resize(crypto_sign_SECRETKEYBYTES);
    crypto_sign_keypair(reinterpret_cast<unsigned char *>(pair.publicKey.data()),
                        reinterpret_cast<unsigned char *>(pair.secretKey.data()));
    return pair;
}

QByteArray sign(const QByteArray &message, const QByteArray &secretKey)
{
    // A missing library or a key of the wrong length gives an empty array, which signEnvelope
    // treats as failure.
    if (!ready() || secretKey.size() != crypto_sign_SECRETKEYBYTES)
        return {};
    QByteArray signature(crypto_sign_BYTES, Qt::Uninitialized);
    crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char *>(message.constData()),
                         static_cast<unsigned long long>(message.size()),
                         reinterpret_cast<const unsigned char *>(secretKey.constData()));
    return signature;
}

bool verify(const QByteArray &message, const QByteArray &signature, const QByteArray &publicKey)
{
    // The lengths are checked first because libsodium reads fixed-size buffers through these
    // pointers.
    if (!ready() || signature.size() != crypto_sign_BYTES || publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
                                       reinterpret_cast<const unsigned char *>(message.constData()),
                                       static_cast<unsigned long long>(message.size()),
                                       reinterpret_cast<const unsigned char *>(publicKey.constData())) == 0;
}

QByteArray encode(const QByteArray &raw)
{
    return raw.toBase64();
}

QByteArray decode(const QByteArray &text, int expectedBytes)
{
    // Surrounding blanks and a stray CR are trimmed, and any other non-base64 character aborts
    // decoding. A wrong decoded length also gives empty, e.g. a 32-byte key decoded where 64 bytes
    // are expected.
    const auto result =
        QByteArray::fromBase64Encoding(text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!result || result.decoded.size() != expectedBytes)
        return {};
    return result.decoded;
}

namespace
{
constexpr const char *EnvelopeMagic = "kova-signature 2";
// The text is refused before it is split: a valid envelope is five short lines.
constexpr int MaxEnvelopeBytes = 4096;
} // namespace

QByteArray envelopeHead(const Envelope &envelope)
{
    return QByteArray(EnvelopeMagic) + '\n' + "name " + envelope.name.toUtf8() + '\n' + "serial " +
           QByteArray::number(envelope.serial) + '\n' + "expires " +
           envelope.expires.toUTC().toString(Qt::ISODate).toLatin1() + '\n';
}

QByteArray writeEnvelope(const Envelope &envelope)
{
    return envelopeHead(envelope) + "signature " + encode(envelope.signature) + '\n';
}

bool readEnvelope(const QByteArray &text, Envelope &envelope, bool *oldFormat)
{
    if (oldFormat)
        *oldFormat = false;
    if (text.size() > MaxEnvelopeBytes)
        return false;
    // CRLF line ends and trailing blank lines are accepted, so an envelope saved by a text editor
    // still parses.
    QList<QByteArray> lines = text.split('\n');
    for (QByteArray &l : lines)
        if (l.endsWith('\r'))
            l.chop(1);
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    // One line that decodes to exactly 64 bytes is the old bare signature. It is reported through
    // oldFormat but still refused.
    if (lines.size() == 1 && !decode(lines.first(), SignatureBytes).isEmpty()) {
        if (oldFormat)
            *oldFormat = true;
        return false;
    }
    // Exactly five lines, in this order, with each prefix; the mid() offsets below skip those
    // prefixes.
    if (lines.size() != 5 || lines.at(0) != EnvelopeMagic || !lines.at(1).startsWith("name ") ||
        !lines.at(2).startsWith("serial ") || !lines.at(3).startsWith("expires ") ||
        !lines.at(4).startsWith("signature "))
        return false;
    Envelope e;
    e.name = QString::fromUtf8(lines.at(1).mid(5));
    bool ok = false;
    e.serial = lines.at(2).mid(7).toLongLong(&ok);
    // Non-digits or blanks make toLongLong fail. Zero and negative serials are refused as well.
    if (!ok || e.serial < 1)
        return false;
    e.expires = QDateTime::fromString(QString::fromLatin1(lines.at(3).mid(8)), Qt::ISODate);
    if (!e.expires.isValid())
        return false;
    // Kept in UTC so the rebuilt head writes the same Z form the signer wrote and the expiry
    // compares with a UTC now.
    e.expires = e.expires.toUTC();
    e.signature = decode(lines.at(4).mid(10), SignatureBytes);
    if (e.signature.isEmpty() || e.name.isEmpty())
        return false;
    // The head is signed as written: a line changed in any way (blanks, the
    // form of the date) no longer matches.
    if (envelopeHead(e) != lines.mid(0, 4).join('\n') + '\n')
        return false;
    // The caller's envelope is changed only when every check passed.
    envelope = e;
    return true;
}

QByteArray signEnvelope(const QByteArray &bytes, const QString &name, qint64 serial, const QDateTime &expires,
                        const QByteArray &secretKey)
{
    Envelope e{name, serial, expires.toUTC(), {}};
    // Whole seconds: the head is compared as written.
    e.expires = QDateTime::fromSecsSinceEpoch(e.expires.toSecsSinceEpoch(), Qt::UTC);
    // Head first, then the bytes: the same order checkSignedFile rebuilds for verify.
    e.signature = sign(envelopeHead(e) + bytes, secretKey);
    if (e.signature.isEmpty())
        return {};
    return writeEnvelope(e);
}

QString expiryText(const QDateTime &expires)
{
    return expires.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm")) + QStringLiteral(" UTC");
}

} // namespace signing

qint64 SerialRecord::highest(const QString &fileName) const
{
    // Without a record file every file counts as never seen, so any serial of 1 or more passes.
    if (m_path.isEmpty())
        return 0;
    // A missing or non-numeric value converts to 0.
    return Profile::read(m_path, QStringLiteral("Serials"), fileName).toLongLong();
}

bool SerialRecord::remember(const QString &fileName, qint64 serial) const
{
    // The record never goes down: an equal or lower serial returns true without writing.
    if (m_path.isEmpty() || serial <= highest(fileName))
        return true;
    // Reading the value back confirms that the write took effect.
    return Profile::write(m_path, QStringLiteral("Serials"), fileName, QString::number(serial)) &&
           highest(fileName) == serial;
}

namespace
{
QString howToSign()
{
    return QStringLiteral("The server must be signed with \"kova-sign sign SECRET-FILE SETTINGS-FOLDER "
                          "ARCHIVE-FOLDER\".");
}
} // namespace

QString checkSignedFile(const QByteArray &bytes, const QByteArray &envelopeText, const QString &fileName,
                        const UpdateTrust &trust, qint64 *serial, const QDateTime &now)
{
    if (serial)
        *serial = 0;
    // Without a key, files are either all taken (serial stays 0) or all refused.
    if (!trust.keyed())
        return trust.allowUnsigned ? QString() : noKeyRefusal(fileName);
    if (envelopeText.trimmed().isEmpty())
        return QStringLiteral("The file ") + fileName +
               QStringLiteral(" from the update server is not signed. ") + howToSign();
    signing::Envelope e;
    bool old = false;
    if (!signing::readEnvelope(envelopeText, e, &old)) {
        if (old)
            return QStringLiteral("The file ") + fileName +
                   QStringLiteral(" is signed in the old form, which does not cover its name, serial and "
                                  "expiry. ") +
                   howToSign();
        return QStringLiteral("The signature of ") + fileName + QStringLiteral(" cannot be read. ") +
               howToSign();
    }
    // Name, serial and expiry come from the envelope, so they mean nothing until the signature
    // over them has matched.
    if (!signing::verify(signing::envelopeHead(e) + bytes, e.signature, trust.publicKey))
        return QStringLiteral("The signature of ") + fileName +
               QStringLiteral(" does not match the update key: the file was changed or not signed by the "
                              "update server.");
    // Case-sensitive comparison: a different spelling of the name is refused.
    if (e.name != fileName)
        return QStringLiteral("The file ") + fileName + QStringLiteral(" was signed as ") + e.name +
               QStringLiteral(": a file served under another name is refused.");
    // An expiry equal to now is still accepted.
    if (now > e.expires)
        return fileName + QStringLiteral(" expired on ") + signing::expiryText(e.expires) +
               QStringLiteral("; the server has not been signed again.");
    const qint64 have = SerialRecord(trust.serialsFile).highest(fileName);
    // An equal serial passes, so the same release can be fetched again. With 5 recorded, serial 5
    // passes and 4 is refused.
    if (e.serial < have)
        return QStringLiteral("an older release of %1 was offered (serial %2, already have %3) and refused")
            .arg(fileName)
            .arg(e.serial)
            .arg(have);
    // *serial is set only on success, so a refusal leaves it 0.
    if (serial)
        *serial = e.serial;
    return QString();
}

bool isReservedName(const QString &name)
{
    QString last = name;
    last.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (last.endsWith(QLatin1Char('/')))
        last.chop(1);
    // "Data\\Current.INI" becomes "Data/Current.INI", then "Current.INI", which matches
    // current.ini. With no slash, lastIndexOf gives -1 and the whole name is kept.
    last = last.mid(last.lastIndexOf(QLatin1Char('/')) + 1).trimmed();
    for (const char *reserved : {"update-key.pub", "current.ini", "update-serials.ini"})
        if (last.compare(QLatin1String(reserved), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString archiveCheckRefusal(const CatalogueEntry &entry, const UpdateTrust &trust)
{
    // Reserved names are refused first, even when unsigned updates are allowed.
    if (isReservedName(entry.fileName))
        return QStringLiteral("The archive ") + entry.fileName +
               QStringLiteral(" has the name of a file the updater keeps for itself and is refused.");
    if (!trust.keyed())
        return trust.allowUnsigned ? QString() : noKeyRefusal(entry.fileName);
    // With a key, an entry without a SHA-256 is refused, since nothing signed covers its bytes.
    if (entry.sha256.isEmpty())
        return QStringLiteral("The catalogue gives no SHA-256 for ") + entry.fileName +
               QStringLiteral(". With an update key set only archives the signed catalogue vouches for are "
                              "installed.");
    return QString();
}

QString unsignedWarning()
{
    return QStringLiteral("Warning: no update key is set and [Updater] AllowUnsigned=1: updates are taken "
                          "unsigned, as anyone on the way to the server may have changed them.");
}

QString noKeyRefusal(const QString &fileName)
{
    return QStringLiteral("No update key is installed, so ") + fileName +
           QStringLiteral(" cannot be checked and was refused. Install the program with its update key, set "
                          "[Updater] PublicKey, or set [Updater] AllowUnsigned=1 to take unsigned updates.");
}

} // namespace kova::updater
