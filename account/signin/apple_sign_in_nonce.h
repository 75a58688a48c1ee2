#pragma once

#include "platform/system/tasks/result.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace venkal {

// The nonce of Sign in with Apple: drawn from the system's secure random source over a fixed
// 64-character alphabet, sent hashed in the request and unhashed with the credential.
class AppleSignInNonce {
public:
    // Fills the given number of bytes, or fails with the source's status.
    using RandomSource = std::function<Result<QByteArray, int>(int count)>;

    // "0123456789ABCDEFGHIJKLMNOPQRSTUVXYZabcdefghijklmnopqrstuvwxyz-._": the capitals skip W.
    static const QString& alphabet();
    static RandomSource systemSource();

    // Rounds of 16 random bytes: a byte below 64 adds the alphabet's character at its position,
    // any other byte is dropped. The length must be positive.
    static Result<QString, int> random(int length, const RandomSource& source = systemSource());
    // SHA-256 of the text's UTF-8 bytes as 64 lower-case hexadecimal digits.
    static QString sha256(const QString& text);
};

} // namespace venkal
