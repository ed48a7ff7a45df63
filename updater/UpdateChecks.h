#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace kova::updater
{

struct CatalogueEntry;

// Ed25519 signatures (libsodium) over the bytes of a file as served. A
// signature travels beside its file as "<file>.sig", one line of base64; keys
// are kept as one line of base64 too.
namespace signing
{

constexpr int PublicKeyBytes = 32;
constexpr int SecretKeyBytes = 64;
constexpr int SignatureBytes = 64;

struct KeyPair {
    QByteArray publicKey;
    QByteArray secretKey;
};

// False when the library cannot start (then nothing can be checked).
bool ready();
KeyPair makeKeyPair();
QByteArray sign(const QByteArray &message, const QByteArray &secretKey);
bool verify(const QByteArray &message, const QByteArray &signature, const QByteArray &publicKey);

// The text forms: base64 on one line. decode gives an empty array for text
// that is not base64 of the expected length.
QByteArray encode(const QByteArray &raw);
QByteArray decode(const QByteArray &text, int expectedBytes);

// The signature's address or file beside a file.
inline QString signatureName(const QString &file)
{
    return file + QStringLiteral(".sig");
}

// What a signature vouches for besides the bytes: the name the file is
// served under (a file cannot be passed off as another), a serial that grows
// with every signing (an older release cannot be offered again) and an
// expiry (a server cannot hold back newer releases for ever). The ".sig"
// file is a few lines of text:
//   kova-signature 2
//   name KOVASettings.ini
//   serial 5
//   expires 2027-01-12T18:00:00Z
//   signature <base64 of the Ed25519 signature>
// The signature covers the first four lines (each ending in LF), followed by
// the file's bytes.
struct Envelope {
    QString name;
    qint64 serial = 0;
    QDateTime expires; // UTC
    QByteArray signature;
};

// The signed text of an envelope, without the signature line.
QByteArray envelopeHead(const Envelope &envelope);
QByteArray writeEnvelope(const Envelope &envelope);
// False when the text is no envelope of this kind (an old one-line
// signature, a web page, garbage); *oldFormat tells the old signature apart.
bool readEnvelope(const QByteArray &text, Envelope &envelope, bool *oldFormat = nullptr);
// Signs the bytes as the named file with the serial and expiry.
QByteArray signEnvelope(const QByteArray &bytes, const QString &name, qint64 serial, const QDateTime &expires,
                        const QByteArray &secretKey);

// The date an expiry is shown with in messages.
QString expiryText(const QDateTime &expires);

} // namespace signing

// The highest serial accepted for each file from the update server, kept in
// a small INI file of the updater's own ("[Serials]", file name = serial).
class SerialRecord
{
public:
    explicit SerialRecord(QString path = QString()) : m_path(std::move(path)) {}
    qint64 highest(const QString &fileName) const;
    // False when the record could not be written.
    bool remember(const QString &fileName, qint64 serial) const;
    const QString &path() const { return m_path; }

private:
    QString m_path;
};

// How far the server's files are trusted: the key they must be signed with,
// whether a user without a key chose to take unsigned files, and where the
// accepted serials are kept.
struct UpdateTrust {
    QByteArray publicKey; // raw; empty: no key
    bool allowUnsigned = false;
    QString serialsFile;

    bool keyed() const { return !publicKey.isEmpty(); }
};

// Checks a file fetched from the server against its envelope (the ".sig"
// text, empty when there was none). Empty text when it may be used, else one
// sentence on why it was refused. On success *serial is the envelope's
// serial (0 when unsigned files are taken without a key).
QString checkSignedFile(const QByteArray &bytes, const QByteArray &envelopeText, const QString &fileName,
                        const UpdateTrust &trust, qint64 *serial = nullptr,
                        const QDateTime &now = QDateTime::currentDateTimeUtc());

// Names no file from the server may have, because the updater keeps a file
// of its own under it (the key, the record of installs, the serials):
// compared without regard to case, as the last part of a path.
bool isReservedName(const QString &name);

// Why the archive of a catalogue entry may not be installed, or empty text.
// With an update key set, only archives whose SHA-256 the (signed) catalogue
// gives are installed; without one, nothing is, unless the user allowed
// unsigned updates.
QString archiveCheckRefusal(const CatalogueEntry &entry, const UpdateTrust &trust);

// The line shown in the window and printed on every run when the user
// allowed unsigned updates and no key is set.
QString unsignedWarning();
// Why nothing from the server is taken without a key.
QString noKeyRefusal(const QString &fileName);

} // namespace kova::updater
