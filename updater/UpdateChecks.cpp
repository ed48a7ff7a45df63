#include "UpdateChecks.h"
#include "Catalogue.h"

#include <sodium.h>

namespace kova::updater
{

namespace signing
{

bool ready()
{
    static const bool ok = sodium_init() >= 0;
    return ok;
}

KeyPair makeKeyPair()
{
    KeyPair pair;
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
    const auto result =
        QByteArray::fromBase64Encoding(text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!result || result.decoded.size() != expectedBytes)
        return {};
    return result.decoded;
}

} // namespace signing

QString archiveCheckRefusal(const CatalogueEntry &entry, bool keyed)
{
    if (keyed && entry.sha256.isEmpty())
        return QStringLiteral("The catalogue gives no SHA-256 for ") + entry.fileName +
               QStringLiteral(". With an update key set only archives the signed catalogue vouches for are "
                              "installed.");
    return QString();
}

} // namespace kova::updater
