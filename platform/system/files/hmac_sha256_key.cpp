#include "platform/system/files/hmac_sha256_key.h"

#include <QCryptographicHash>

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace venkal {

namespace {

constexpr std::size_t kBlockSize = 64;

// Qt's own SHA-256: the program needs no cryptography library of its own for a digest, and
// every start saves loading one (its relocations alone kept about 1.4 MiB resident).
void addBytes(QCryptographicHash& hash, const std::uint8_t* bytes, std::size_t size)
{
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(bytes), qsizetype(size)));
}

Sha256Digest result(const QCryptographicHash& hash)
{
    const QByteArrayView view = hash.resultView();
    Sha256Digest out {};
    std::memcpy(out.data(), view.data(), std::min<std::size_t>(out.size(), std::size_t(view.size())));
    return out;
}

} // namespace

std::optional<HmacSha256Key> HmacSha256Key::random()
{
    HmacSha256Key key;
    std::size_t filled = 0;
    while (filled < key.m_bytes.size()) {
        const ssize_t got = getrandom(key.m_bytes.data() + filled, key.m_bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        filled += std::size_t(got);
    }
    key.m_wiped = false;
    return key;
}

HmacSha256Key HmacSha256Key::fromBytes(const std::array<std::uint8_t, 32>& bytes)
{
    HmacSha256Key key;
    key.m_bytes = bytes;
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
    // HMAC (RFC 2104) over SHA-256; the key is shorter than a block, so it is padded, not hashed.
    std::array<std::uint8_t, kBlockSize> pad {};
    for (std::size_t i = 0; i < kBlockSize; ++i)
        pad[i] = std::uint8_t((i < m_bytes.size() ? m_bytes[i] : 0) ^ 0x36);
    QCryptographicHash inner(QCryptographicHash::Sha256);
    addBytes(inner, pad.data(), pad.size());
    inner.addData(bytes);
    Sha256Digest innerDigest = result(inner);
    for (std::size_t i = 0; i < kBlockSize; ++i)
        pad[i] = std::uint8_t((i < m_bytes.size() ? m_bytes[i] : 0) ^ 0x5c);
    QCryptographicHash outer(QCryptographicHash::Sha256);
    addBytes(outer, pad.data(), pad.size());
    addBytes(outer, innerDigest.data(), innerDigest.size());
    explicit_bzero(pad.data(), pad.size());
    explicit_bzero(innerDigest.data(), innerDigest.size());
    return result(outer);
}

void HmacSha256Key::wipe()
{
    explicit_bzero(m_bytes.data(), m_bytes.size());
    m_wiped = true;
}

Sha256Digest sha256(QByteArrayView bytes)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(bytes);
    return result(hash);
}

} // namespace venkal
