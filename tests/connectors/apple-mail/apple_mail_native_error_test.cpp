#include "app/errors/caught_error.h"
#include "app/errors/localized_error_message.h"
#include "app/localization/interface_language.h"
#include "connector-errors/apple-mail/apple_mail_native_error.h"
#include "connector-errors/connector_failure.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

TEST(AppleMailNativeError, TheUserReadsOneTextForEachKindOfTrouble)
{
    using Case = AppleMailNativeError::Case;
    const struct {
        AppleMailNativeError error;
        const char* english;
    } cases[] = {
        { AppleMailNativeError(Case::outcomeUnknown, 12), "Open Evolution, check its mail account settings, then retry the connection check." },
        { AppleMailNativeError(Case::replayProhibited), "Open Evolution, check its mail account settings, then retry the connection check." },
        { AppleMailNativeError(Case::noEnabledAccounts), "Open Evolution and set up or enable a mail account, then check again." },
        { AppleMailNativeError(Case::permissionDenied),
            "Venkal cannot write to the mail Drafts folder. Check that the folder exists and that you can write to it, then check again." },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(error_texts::localizedErrorMessage(CaughtError(c.error), InterfaceLanguage::english, {}), QString::fromUtf8(c.english));
        EXPECT_FALSE(c.error.message(InterfaceLanguage::german).isEmpty());
    }
    EXPECT_EQ(AppleMailNativeError(Case::outcomeUnknown, 12).analyticsCode(), QStringLiteral("apple_mail_outcome_unknown"));
    // Only an unknown outcome carries the draft's id.
    EXPECT_FALSE(AppleMailNativeError(Case::writeFailed, 3).outgoingMessageID().has_value());
    // One of the connector failures, kept whole.
    const ConnectorFailure failure = AppleMailNativeError(Case::outcomeUnknown, 12);
    ASSERT_TRUE(failure.as<AppleMailNativeError>());
    EXPECT_EQ(failure.as<AppleMailNativeError>()->outgoingMessageID(), 12);
}

} // namespace
} // namespace venkal
