#include "account/signin/apple_sign_in_nonce.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <cassert>

namespace venkal {

const QString& AppleSignInNonce::alphabet()
{
    static const QString characters
        = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVXYZabcdefghijklmnopqrstuvwxyz-._");
    return characters;
}

AppleSignInNonce::RandomSource AppleSignInNonce::systemSource()
{
    return [](int count) -> Result<QByteArray, int> {
        QByteArray bytes(count, Qt::Uninitialized);
        for (char& byte : bytes)
            byte = char(QRandomGenerator::system()->generate() & 0xffu);
        return bytes;
    };
}

Result<QString, int> AppleSignInNonce::random(int length, const RandomSource& source)
{
    assert(length > 0);
    QString nonce;
    nonce.reserve(length);
    while (nonce.size() < length) {
        const auto bytes = source(16);
        if (!bytes)
            return Unexpected { bytes.error() };
        for (const char byte : bytes.value()) {
            if (nonce.size() == length)
                break;
            const auto value = static_cast<unsigned char>(byte);
            if (value < 64)
                nonce.append(alphabet().at(value));
        }
    }
    return nonce;
}

QString AppleSignInNonce::sha256(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace venkal
