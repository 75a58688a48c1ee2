#include "voice-commands/recovery/voice_command_preview_cipher_envelope.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace venkal {
namespace {

namespace envelope = VoiceCommandPreviewCipherEnvelope;

QByteArray combinedOf(const QByteArray& document)
{
    return QByteArray::fromBase64(QJsonDocument::fromJson(document).object().value("combined").toString().toLatin1());
}

QByteArray envelopeOf(const QByteArray& combined, int version = 1)
{
    QJsonObject object;
    object.insert("version", version);
    object.insert("combined", QString::fromLatin1(combined.toBase64()));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

TEST(VoiceCommandPreviewCipherEnvelope, SealsAsTheGcmKnownAnswersSay)
{
    // The published AES-256-GCM known answers without associated data: the zero key and
    // nonce over an empty plaintext and over one zero block (test cases 13 and 14 of the
    // mode's definition).
    const QByteArray zeroKey(32, '\0');
    const QByteArray zeroNonce(12, '\0');
    const struct {
        const char* what;
        QByteArray key;
        QByteArray nonce;
        QByteArray plaintext;
        QByteArray combinedHex;
    } cases[] = {
        { "case 13: empty plaintext", zeroKey, zeroNonce, {}, "000000000000000000000000530f8afbc74536b9a963b4f1c4cb738b" },
        { "case 14: one zero block", zeroKey, zeroNonce, QByteArray(16, '\0'),
            "000000000000000000000000cea7403d4d606b6e074ec5d3baf39d18d0d1c8a799996bf0265b98b5d48ab919" },
    };
    for (const auto& c : cases) {
        const auto sealed = envelope::sealWithNonce(c.plaintext, c.key, c.nonce);
        ASSERT_TRUE(sealed) << c.what;
        EXPECT_EQ(combinedOf(*sealed).toHex(), c.combinedHex) << c.what;
        EXPECT_EQ(QJsonDocument::fromJson(*sealed).object().value("version").toInt(), 1) << c.what;
        EXPECT_EQ(envelope::open(*sealed, c.key), c.plaintext) << c.what;
    }
    EXPECT_FALSE(envelope::sealWithNonce("x", QByteArray(16, '\0'), zeroNonce));
    EXPECT_FALSE(envelope::sealWithNonce("x", zeroKey, QByteArray(16, '\0')));
}

TEST(VoiceCommandPreviewCipherEnvelope, EveryWriteHasAFreshNonceAndOpensUnderItsKeyOnly)
{
    const QByteArray key = *envelope::randomBytes(32);
    const QByteArray plaintext = R"({"createdAt":1})";
    const auto first = envelope::seal(plaintext, key);
    const auto second = envelope::seal(plaintext, key);
    ASSERT_TRUE(first && second);
    EXPECT_NE(combinedOf(*first).left(12), combinedOf(*second).left(12));
    EXPECT_EQ(combinedOf(*first).size(), 12 + plaintext.size() + 16);
    EXPECT_EQ(envelope::open(*first, key), plaintext);
    EXPECT_FALSE(envelope::open(*first, *envelope::randomBytes(32)));
    EXPECT_FALSE(envelope::open(*first, QByteArray(16, 'k')));
}

TEST(VoiceCommandPreviewCipherEnvelope, DamagedOrForeignEnvelopesAreUnreadable)
{
    const QByteArray key(32, 'k');
    const QByteArray combined = combinedOf(*envelope::seal("some plaintext", key));
    // A flipped bit in the nonce, the ciphertext and the tag.
    for (qsizetype index : { qsizetype(0), qsizetype(11), qsizetype(12), combined.size() - 17, combined.size() - 16, combined.size() - 1 }) {
        QByteArray flipped = combined;
        flipped[index] = char(flipped[index] ^ 0x01);
        EXPECT_FALSE(envelope::open(envelopeOf(flipped), key)) << index;
    }
    EXPECT_TRUE(envelope::open(envelopeOf(combined), key));
    EXPECT_FALSE(envelope::open(envelopeOf(combined, 2), key));
    EXPECT_FALSE(envelope::open(envelopeOf(combined.left(27)), key));
    const auto empty = envelope::open(envelopeOf(combinedOf(*envelope::seal({}, key))), key);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEmpty());
    for (const QByteArray& foreign : { QByteArray("{}"), QByteArray("[]"), QByteArray("not json"),
             QByteArray(R"({"version":1})"), QByteArray(R"({"combined":"AAAA"})"), QByteArray(R"({"version":"1","combined":"AAAA"})"),
             QByteArray(R"({"version":1,"combined":"***"})"), QByteArray(R"({"version":1,"combined":7})") })
        EXPECT_FALSE(envelope::open(foreign, key)) << foreign.constData();
}

} // namespace
} // namespace venkal
