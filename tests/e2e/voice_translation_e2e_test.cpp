// A voice translation with the learning extension on, with the real program on a private
// desktop (tests/support/desktop/dictation_session.h): a signed-in account that is not a guest, the
// extension added from the catalog, the translation assistant's chord, the words. The
// translation lands in the target's field, its history entry carries the learning card the
// test backend generated, and the card's panel comes up over the desktop.
#include "tests/e2e/e2e_session_options.h"
#include "tests/support/desktop/target_app.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/desktop/dictation_session.h"
#include "tests/support/runner/test_wait.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace venkal::testing {
namespace {

// What the test backend's voice translation answers by default.
const QString kTranslationE2eOutput = QStringLiteral("Translated speech from the test backend.");

class VoiceTranslationEndToEnd : public E2eSessionTest { };

TEST_F(VoiceTranslationEndToEnd, ASignedInTranslationKeepsItsLearningCardOnTheEntryAndShowsIt)
{
    DictationSession::Options options = e2eBuildSessionOptions();
    options.signedInAccount = DictationSession::Options::SignedInAccount { QStringLiteral("learner-1") };
    options.officialCatalog = QStringLiteral("studio");
    options.learningExtension = true;
    session = std::make_unique<DictationSession>(options);
    const QString started = session->start();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    const SpokenClip clip = SpokenClip::make(QStringLiteral("hello from venkal"), session->logDirectory());
    ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();

    // The stored session was resumed, not replaced by a guest's.
    ASSERT_TRUE(waitUntil([&] { return session->backend().output().contains("identity: /v1/token"); },
        "the program refreshes the signed-in account's token"));
    EXPECT_FALSE(session->backend().output().contains("identity: /v1/accounts:signUp")) << "a guest was signed up";

    ASSERT_EQ(session->focusTarget(QStringLiteral("singleLine")), QString());
    const QString dictated = session->dictateWithShortcut(QStringLiteral("ctrl+alt"), clip);
    ASSERT_TRUE(dictated.isEmpty()) << dictated.toStdString();

    const auto landed = session->target().waitForLine(
        e2eFieldLineHolding(QStringLiteral("singleLine"), kTranslationE2eOutput), "the translation lands in the target's field");
    ASSERT_TRUE(landed.has_value()) << session->venkal().output().right(4000).toStdString();

    // The entry carries the card, kept once it is stored.
    const QString data = session->desktop().environment().value(QStringLiteral("XDG_DATA_HOME"));
    QList<QJsonObject> entries;
    ASSERT_TRUE(waitUntil(
        [&] {
            entries = e2eHistoryEntries(data, kTranslationE2eOutput);
            return entries.size() == 1 && entries.first().contains(QLatin1String("learningCard"));
        },
        "the history entry of the translation carries its learning card"))
        << entries.size() << " entries; " << (entries.isEmpty() ? std::string() : QJsonDocument(entries.first()).toJson().toStdString());
    // Generated for this entry, in a format the confirmed catalog offers, and shown.
    const QJsonObject card = entries.first().value(QLatin1String("learningCard")).toObject();
    EXPECT_EQ(card.value(QLatin1String("status")).toString(), QLatin1String("generated"));
    EXPECT_FALSE(card.value(QLatin1String("card_format")).toString().isEmpty()) << "no format asked of the catalog";
    EXPECT_EQ(card.value(QLatin1String("parent_value_delivery_id")).toString(),
        entries.first().value(QLatin1String("id")).toString().toLower());
    EXPECT_TRUE(card.value(QLatin1String("card")).isObject());

    // And the card's panel is up; the entry records that it was shown once the panel showed,
    // which on a loaded machine comes after the card itself was stored.
    EXPECT_TRUE(waitUntil([&] { return session->windowWithRoleShown("venkal-learning-card-hud"); },
        "the learning card's panel (window role venkal-learning-card-hud) is mapped"))
        << session->venkal().output().right(4000).toStdString();
    EXPECT_TRUE(waitUntil(
        [&] {
            entries = e2eHistoryEntries(data, kTranslationE2eOutput);
            return entries.size() == 1
                && entries.first().value(QLatin1String("learningCardDiagnostic")).toString() == QLatin1String("shown");
        },
        "the history entry records its learning card as shown"))
        << entries.size() << " entries; " << (entries.isEmpty() ? std::string() : QJsonDocument(entries.first()).toJson().toStdString());
    EXPECT_TRUE(session->criticalLines().isEmpty()) << session->criticalLines().join(u'\n').toStdString();
}

} // namespace
} // namespace venkal::testing
