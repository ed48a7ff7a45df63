#pragma once
#include <QByteArray>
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

} // namespace signing

// Why the archive of a catalogue entry may not be installed, or empty text.
// With an update key set, only archives whose SHA-256 the (signed) catalogue
// gives are installed.
QString archiveCheckRefusal(const CatalogueEntry &entry, bool keyed);

} // namespace kova::updater
