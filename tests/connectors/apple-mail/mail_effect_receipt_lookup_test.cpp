// The mail automation's look-up over the application's effect ledgers: which ledger answers,
// and how each stored state reads.

#include "connectors/apple-mail/mail_effect_receipt_lookup.h"

#include "tests/connectors/support/stored_effect_receipts.h"
#include "tests/support/runner/test_wait.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::resultOf;
using MailState = AppleMailEffectReceipt::State;

using StoredReceipts = testing::StoredEffectReceipts;

VoiceCommandEffectReceipt receipt(const QString& key, VoiceCommandEffectState state, bool retryAllowed = false)
{
    return testing::storedReceipt(key, state, retryAllowed);
}

TEST(MailEffectReceiptLookup, TheVoiceCommandLedgerAnswersFirstThenTheCastLedger)
{
    auto voice = std::make_shared<StoredReceipts>();
    auto casts = std::make_shared<StoredReceipts>();
    voice->stored.insert(QStringLiteral("both"), receipt(QStringLiteral("both"), VoiceCommandEffectState::accepted));
    casts->stored.insert(QStringLiteral("both"), receipt(QStringLiteral("both"), VoiceCommandEffectState::dispatching));
    casts->stored.insert(QStringLiteral("cast"), receipt(QStringLiteral("cast"), VoiceCommandEffectState::failed, true));
    const auto lookup = mailEffectReceiptLookup(voice, casts);

    const auto both = resultOf(lookup(QStringLiteral("both")));
    ASSERT_TRUE(both);
    EXPECT_EQ(both->state, MailState::accepted);
    EXPECT_TRUE(casts->reads.isEmpty()) << "the cast ledger is not asked once the voice ledger answered";

    const auto cast = resultOf(lookup(QStringLiteral("cast")));
    ASSERT_TRUE(cast);
    EXPECT_EQ(cast->effectKey, QStringLiteral("cast"));
    EXPECT_EQ(cast->state, MailState::failed);
    EXPECT_TRUE(cast->retryAllowed);

    EXPECT_FALSE(resultOf(lookup(QStringLiteral("neither"))));
    // A ledger the application could not make answers none: the draft is refused, never let through.
    EXPECT_FALSE(resultOf(mailEffectReceiptLookup(nullptr, nullptr)(QStringLiteral("both"))));
    EXPECT_EQ(resultOf(mailEffectReceiptLookup(nullptr, casts)(QStringLiteral("both")))->state, MailState::dispatching);
}

TEST(MailEffectReceiptLookup, EveryStoredStateReadsAsTheSameMailState)
{
    const std::pair<VoiceCommandEffectState, MailState> rows[] = {
        { VoiceCommandEffectState::prepared, MailState::prepared },
        { VoiceCommandEffectState::dispatching, MailState::dispatching },
        { VoiceCommandEffectState::created, MailState::created },
        { VoiceCommandEffectState::accepted, MailState::accepted },
        { VoiceCommandEffectState::failedBeforeWrite, MailState::failedBeforeWrite },
        { VoiceCommandEffectState::failed, MailState::failed },
        { VoiceCommandEffectState::outcomeUnknown, MailState::outcomeUnknown },
        { VoiceCommandEffectState::cancelled, MailState::cancelled },
    };
    for (const auto& [stored, expected] : rows)
        EXPECT_EQ(mailEffectReceipt(receipt(QStringLiteral("k"), stored)).state, expected) << int(stored);
}

} // namespace
} // namespace venkal
