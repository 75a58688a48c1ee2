#include "connectors/apple-mail/apple_mail_draft.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using PreparationError = AppleMailPreparationError;
using PreparationCase = AppleMailPreparationError::Case;

AppleMailAccount account(QString id, QStringList addresses, bool enabled = true)
{
    return { std::move(id), QStringLiteral("Work"), std::move(addresses), enabled };
}

AppleMailDraftRequest request()
{
    return { QStringLiteral("acct-1"), QStringLiteral("me@example.com"), {}, {}, {}, QStringLiteral("Hi"), QStringLiteral("Body") };
}

const QList<AppleMailAccount> kAccounts { account(QStringLiteral("acct-1"), { QStringLiteral("me@example.com") }) };

std::optional<PreparationError> refusal(const AppleMailDraftRequest& r, const AppleMailAccountDiscovery& d = kAccounts)
{
    const auto prepared = AppleMailDraftPreparation::prepare(r, d);
    if (prepared)
        return std::nullopt;
    return prepared.error();
}

TEST(AppleMailPreparation, RefusalsInTheirOrder)
{
    const QString emoji = QString::fromUtf8("\U0001F468\u200D\U0001F469"); // three scalars
    QStringList sixtyFive;
    for (int i = 0; i < 65; ++i)
        sixtyFive.append(QStringLiteral("  "));

    const struct {
        const char* name;
        std::function<void(AppleMailDraftRequest&)> change;
        AppleMailAccountDiscovery discovery;
        std::optional<PreparationError> expected;
    } cases[] = {
        { "valid", [](AppleMailDraftRequest&) {}, kAccounts, std::nullopt },
        { "denied beats invalid", [](AppleMailDraftRequest& r) { r.sender.clear(); }, AppleMailPermissionDenied {},
            PreparationError::plain(PreparationCase::automationPermissionDenied) },
        { "blank sender first", [](AppleMailDraftRequest& r) { r.sender = QStringLiteral("  "); r.accountID.clear(); }, kAccounts,
            PreparationError::plain(PreparationCase::blankSender) },
        { "blank account", [](AppleMailDraftRequest& r) { r.accountID = QStringLiteral("\n"); }, kAccounts,
            PreparationError::plain(PreparationCase::accountSelectionRequired) },
        { "subject at 8000", [](AppleMailDraftRequest& r) { r.subject = QString(8000, QLatin1Char('s')); }, kAccounts, std::nullopt },
        { "subject at 8001", [](AppleMailDraftRequest& r) { r.subject = QString(8001, QLatin1Char('s')); }, kAccounts,
            PreparationError::tooLong(AppleMailBoundedField::subject, 8000) },
        { "emoji counts its scalars", [&](AppleMailDraftRequest& r) { r.subject = QString(7998, QLatin1Char('s')) + emoji; }, kAccounts,
            PreparationError::tooLong(AppleMailBoundedField::subject, 8000) },
        { "65 recipients before any entry", [&](AppleMailDraftRequest& r) { r.bcc = sixtyFive; }, kAccounts,
            PreparationError::limit(PreparationCase::tooManyRecipients, 64) },
        { "blank cc at 2", [](AppleMailDraftRequest& r) { r.cc = { QStringLiteral("a@x"), QStringLiteral("b@x"), QString() }; }, kAccounts,
            PreparationError::blankRecipient(AppleMailRecipientField::cc, 2) },
        { "long recipient", [](AppleMailDraftRequest& r) { r.to = { QString(513, QLatin1Char('r')) }; }, kAccounts,
            PreparationError::tooLong(AppleMailBoundedField::recipient, 512) },
        { "leading space sender", [](AppleMailDraftRequest& r) { r.sender = QStringLiteral(" me@example.com"); }, kAccounts,
            PreparationError::plain(PreparationCase::senderNotConfiguredForSelectedAccount) },
        { "sender case", [](AppleMailDraftRequest& r) { r.sender = QStringLiteral("Me@example.com"); }, kAccounts,
            PreparationError::plain(PreparationCase::senderNotConfiguredForSelectedAccount) },
        { "no accounts", [](AppleMailDraftRequest&) {}, QList<AppleMailAccount> {}, PreparationError::plain(PreparationCase::noEnabledAccounts) },
        { "disabled blank address", [](AppleMailDraftRequest&) {},
            QList<AppleMailAccount> { kAccounts.first(), account(QStringLiteral("old"), { QStringLiteral(" ") }, false) },
            PreparationError::plain(PreparationCase::blankAccountAddress) },
        { "duplicate ids", [](AppleMailDraftRequest&) {}, QList<AppleMailAccount> { kAccounts.first(), kAccounts.first() },
            PreparationError::plain(PreparationCase::selectedAccountUnavailable) },
    };
    for (const auto& c : cases) {
        AppleMailDraftRequest r = request();
        c.change(r);
        EXPECT_EQ(refusal(r, c.discovery), c.expected) << c.name;
    }
}

TEST(AppleMailPreparation, CatalogLimitsAndTheAggregate)
{
    QList<AppleMailAccount> many;
    for (int i = 0; i < 33; ++i)
        many.append(account(QStringLiteral("acct-%1").arg(i), { QStringLiteral("me@example.com") }));
    many[1].id = QStringLiteral("acct-1");
    EXPECT_EQ(refusal(request(), many), PreparationError::limit(PreparationCase::tooManyAccounts, 32));

    QList<AppleMailAccount> big { account(QStringLiteral("acct-1"), { QStringLiteral("me@example.com") }) };
    for (int i = 0; i < 64; ++i)
        big[0].emailAddresses.append(QStringLiteral("a%1@x").arg(i));
    EXPECT_EQ(refusal(request(), big), PreparationError::limit(PreparationCase::tooManyAccountAddresses, 64));

    // 8000 + 8000 in the request, the rest in the catalog's addresses.
    AppleMailDraftRequest r = request();
    r.subject = QString(8000, QLatin1Char('s'));
    r.body = QString(8000, QLatin1Char('b'));
    QList<AppleMailAccount> wide;
    for (int i = 0; i < 32; ++i) {
        AppleMailAccount a = account(i == 0 ? QStringLiteral("acct-1") : QStringLiteral("other-%1").arg(i), { QStringLiteral("me@example.com") });
        if (i != 0)
            a.emailAddresses = {};
        for (int j = 0; j < 6; ++j)
            a.emailAddresses.append(QString(500, QLatin1Char('a' + j)));
        wide.append(a);
    }
    EXPECT_EQ(refusal(r, wide), PreparationError::limit(PreparationCase::aggregatePayloadTooLarge, 100000));
    r.subject.clear();
    r.body.clear();
    const auto prepared = AppleMailDraftPreparation::prepare(r, wide);
    ASSERT_TRUE(prepared.hasValue()) << int(prepared.error().errorCase);
    EXPECT_EQ(prepared->selectedAccount.id, QStringLiteral("acct-1"));
}

} // namespace
} // namespace venkal
