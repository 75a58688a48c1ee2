#include "platform/system/hmac_sha256_key.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

namespace venkal {

std::optional<HmacSha256Key> HmacSha256Key::random()
{
    HmacSha256Key key;
    if (RAND_bytes(key.m_bytes.data(), int(key.m_bytes.size())) != 1)
        return std::nullopt;
    key.m_wiped = false;
    return key;
}

HmacSha256Key::HmacSha256Key(HmacSha256Key&& other) noexcept : m_bytes(other.m_bytes), m_wiped(other.m_wiped)
{
    other.wipe();
}

HmacSha256Key& HmacSha256Key::operator=(HmacSha256Key&& other) noexcept
{
    if (this != &other) {
        wipe();
        m_bytes = other.m_bytes;
        m_wiped = other.m_wiped;
        other.wipe();
    }
    return *this;
}

HmacSha256Key::~HmacSha256Key()
{
    wipe();
}

std::optional<Sha256Digest> HmacSha256Key::digest(QByteArrayView bytes) const
{
    if (m_wiped)
        return std::nullopt;
    Sha256Digest out {};
    unsigned int length = 0;
    static const unsigned char empty = 0;
    const unsigned char* data = bytes.isEmpty() ? &empty : reinterpret_cast<const unsigned char*>(bytes.data());
    if (!HMAC(EVP_sha256(), m_bytes.data(), int(m_bytes.size()), data, size_t(bytes.size()), out.data(), &length)
        || length != out.size())
        return std::nullopt;
    return out;
}

void HmacSha256Key::wipe()
{
    OPENSSL_cleanse(m_bytes.data(), m_bytes.size());
    m_wiped = true;
}

Sha256Digest sha256(QByteArrayView bytes)
{
    Sha256Digest out {};
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), size_t(bytes.size()), out.data());
    return out;
}

} // namespace venkal
