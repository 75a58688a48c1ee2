#pragma once

#include <QByteArray>

#include <optional>

namespace venkal {

// The file form of an encrypted snapshot: {"version": 1, "combined": Base64 of nonce (12
// bytes), ciphertext and GCM tag (16 bytes)}, sealed with AES-256-GCM under a 32-byte key, a
// fresh nonce for every write and no associated data. The account binding lives inside the
// plaintext. The recovery snapshots and the effect ledgers share it.
namespace VoiceCommandPreviewCipherEnvelope {

inline constexpr int keyLength = 32;
inline constexpr int nonceLength = 12;
inline constexpr int tagLength = 16;

// The envelope's compact JSON; nothing when the key is not 32 bytes or the cipher or the random
// source fails.
std::optional<QByteArray> seal(const QByteArray& plaintext, const QByteArray& key);

// As `seal`, with the nonce given (12 bytes): for known-answer checks of the cipher.
std::optional<QByteArray> sealWithNonce(const QByteArray& plaintext, const QByteArray& key, const QByteArray& nonce);

// The plaintext; nothing when the document is no envelope of version 1, its box is not Base64 or
// shorter than nonce and tag, or the tag does not verify under `key`.
std::optional<QByteArray> open(const QByteArray& envelope, const QByteArray& key);

// `count` bytes from the system's cryptographically secure generator; nothing when it fails.
std::optional<QByteArray> randomBytes(int count);

} // namespace VoiceCommandPreviewCipherEnvelope
} // namespace venkal
