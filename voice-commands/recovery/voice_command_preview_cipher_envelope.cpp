#include "voice-commands/recovery/voice_command_preview_cipher_envelope.h"

#include "app/storage/json_decoding.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "platform/linux/libcrypto_functions.h"

#include <memory>

namespace venkal::VoiceCommandPreviewCipherEnvelope {

namespace {

struct CipherContextFree {
    decltype(LibcryptoFunctions::cipherContextFree) free;
    void operator()(EVP_CIPHER_CTX* context) const { free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

CipherContext newCipherContext(const LibcryptoFunctions& crypto)
{
    return CipherContext(crypto.cipherContextNew(), CipherContextFree { crypto.cipherContextFree });
}

const unsigned char* bytes(const QByteArray& data)
{
    return reinterpret_cast<const unsigned char*>(data.constData());
}

unsigned char* bytes(QByteArray& data)
{
    return reinterpret_cast<unsigned char*>(data.data());
}

} // namespace

std::optional<QByteArray> randomBytes(int count)
{
    const LibcryptoFunctions* crypto = libcryptoFunctions();
    if (!crypto)
        return std::nullopt;
    QByteArray random(count, Qt::Uninitialized);
    if (crypto->randomBytes(bytes(random), count) != 1)
        return std::nullopt;
    return random;
}

std::optional<QByteArray> seal(const QByteArray& plaintext, const QByteArray& key)
{
    const auto nonce = randomBytes(nonceLength);
    if (!nonce)
        return std::nullopt;
    return sealWithNonce(plaintext, key, *nonce);
}

std::optional<QByteArray> sealWithNonce(const QByteArray& plaintext, const QByteArray& key, const QByteArray& nonce)
{
    const LibcryptoFunctions* crypto = libcryptoFunctions();
    if (!crypto || key.size() != keyLength || nonce.size() != nonceLength)
        return std::nullopt;
    CipherContext context = newCipherContext(*crypto);
    if (!context || crypto->encryptInit(context.get(), crypto->aes256Gcm(), nullptr, nullptr, nullptr) != 1
        || crypto->cipherContextControl(context.get(), EVP_CTRL_GCM_SET_IVLEN, nonceLength, nullptr) != 1
        || crypto->encryptInit(context.get(), nullptr, nullptr, bytes(key), bytes(nonce)) != 1)
        return std::nullopt;
    QByteArray combined = nonce;
    combined.resize(nonceLength + plaintext.size() + tagLength);
    int written = 0;
    if (!plaintext.isEmpty()
        && crypto->encryptUpdate(context.get(), bytes(combined) + nonceLength, &written, bytes(plaintext), int(plaintext.size())) != 1)
        return std::nullopt;
    int finished = 0;
    if (crypto->encryptFinal(context.get(), bytes(combined) + nonceLength + written, &finished) != 1
        || written + finished != plaintext.size()
        || crypto->cipherContextControl(context.get(), EVP_CTRL_GCM_GET_TAG, tagLength, bytes(combined) + nonceLength + plaintext.size()) != 1)
        return std::nullopt;
    QJsonObject envelope;
    envelope.insert(QStringLiteral("version"), 1);
    envelope.insert(QStringLiteral("combined"), QString::fromLatin1(combined.toBase64()));
    return QJsonDocument(envelope).toJson(QJsonDocument::Compact);
}

std::optional<QByteArray> open(const QByteArray& envelope, const QByteArray& key)
{
    const LibcryptoFunctions* crypto = libcryptoFunctions();
    if (!crypto || key.size() != keyLength)
        return std::nullopt;
    const auto object = json::readObjectDocument(envelope);
    if (!object)
        return std::nullopt;
    const auto version = json::readRequired(*object, QStringLiteral("version"), QString(), json::readInt64);
    const auto text = json::readRequired(*object, QStringLiteral("combined"), QString(), json::readString);
    if (!version || *version != 1 || !text)
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(text->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const QByteArray& combined = decoded.decoded;
    if (combined.size() < nonceLength + tagLength)
        return std::nullopt;
    const qsizetype cipherLength = combined.size() - nonceLength - tagLength;
    CipherContext context = newCipherContext(*crypto);
    if (!context || crypto->decryptInit(context.get(), crypto->aes256Gcm(), nullptr, nullptr, nullptr) != 1
        || crypto->cipherContextControl(context.get(), EVP_CTRL_GCM_SET_IVLEN, nonceLength, nullptr) != 1
        || crypto->decryptInit(context.get(), nullptr, nullptr, bytes(key), bytes(combined)) != 1)
        return std::nullopt;
    QByteArray plaintext(cipherLength, Qt::Uninitialized);
    int written = 0;
    if (cipherLength > 0
        && crypto->decryptUpdate(context.get(), bytes(plaintext), &written, bytes(combined) + nonceLength, int(cipherLength)) != 1)
        return std::nullopt;
    QByteArray tag = combined.right(tagLength);
    if (crypto->cipherContextControl(context.get(), EVP_CTRL_GCM_SET_TAG, tagLength, bytes(tag)) != 1)
        return std::nullopt;
    int finished = 0;
    if (crypto->decryptFinal(context.get(), bytes(plaintext) + written, &finished) != 1)
        return std::nullopt;
    plaintext.resize(written + finished);
    return plaintext;
}

} // namespace venkal::VoiceCommandPreviewCipherEnvelope
