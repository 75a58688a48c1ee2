#pragma once

#include <QByteArrayView>

#include <array>
#include <cstdint>
#include <optional>

namespace venkal {

using Sha256Digest = std::array<std::uint8_t, 32>;

// A random 256-bit key that exists in this process's memory only, for HMAC-SHA-256 digests
// that may only ever be compared with digests made under the same key. Its bytes are wiped
// when it is wiped, moved from or destroyed. Move-only.
class HmacSha256Key {
public:
    // A fresh key from the system's random source; nothing when the source fails.
    static std::optional<HmacSha256Key> random();
    // A key of known bytes, so that digests can be checked against published values.
    static HmacSha256Key fromBytes(const std::array<std::uint8_t, 32>& bytes);

    HmacSha256Key(HmacSha256Key&& other) noexcept;
    HmacSha256Key& operator=(HmacSha256Key&& other) noexcept;
    HmacSha256Key(const HmacSha256Key&) = delete;
    HmacSha256Key& operator=(const HmacSha256Key&) = delete;
    ~HmacSha256Key();

    // Nothing once wiped or when the digest cannot be made.
    std::optional<Sha256Digest> digest(QByteArrayView bytes) const;
    void wipe();
    bool isWiped() const { return m_wiped; }

private:
    HmacSha256Key() = default;

    std::array<std::uint8_t, 32> m_bytes {};
    bool m_wiped = true;
};

// SHA-256 of the bytes.
Sha256Digest sha256(QByteArrayView bytes);

} // namespace venkal
