#pragma once

#include "tests/support/functions/fake_polish_functions.h"
#include "tests/support/services/venkal_fake_backend.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace venkal::testing {

// The answer of the test backend's voice translation function "cross_language_audio_v2" (and
// its "_test" name): a plain JSON answer, or, when the upload's "response_transport" field is
// "translation_learning_v1", the two-line NDJSON answer, the translation record at once and
// the learning record held until releaseLearningLines() (or sent with it when
// `holdsLearningLine` is off). Every multipart body is kept for a test to read.
class FakeCrossLanguageFunction {
public:
    explicit FakeCrossLanguageFunction(VenkalFakeBackend& backend);

    QString translation = QStringLiteral("Translated speech from the test backend.");
    QString transcript = QStringLiteral("Speech heard by the test backend.");
    bool holdsLearningLine = true;
    // What the learning record says. `custom` sends `learning` as it is; the others build the
    // record from the request's "learning_card_options" (its ids echoed, its format, cards that
    // quote the translation) with the server's "timing_ms", or break one rule of it.
    enum class LearningScenario {
        custom,
        requested, // a generated card of the format the options ask for (legacy without one)
        compact,
        selective,
        contrastive,
        legacy,
        empty,
        failed,
        disabled,
        oversized, // the learning line is 1,048,577 bytes
        otherCompanion, // the record names another card request
        blankTarget, // a contrastive card whose target is blank
        outcomeUnknownWithCard,
    };
    LearningScenario learningScenario = LearningScenario::custom;
    // "requested", "compact", ... "outcome_unknown_with_card"; none for another name.
    static std::optional<LearningScenario> learningScenarioNamed(const QString& name);
    // The learning record's payload under `custom`.
    QJsonObject learning { { QStringLiteral("status"), QStringLiteral("ready") } };
    // The records name another translation than the one asked for.
    bool mismatchedTranslationID = false;

    const QList<FakeMultipartBody>& requests() const { return m_requests; }
    int heldLearningLines() const { return m_backend.server().heldTailCount(); }
    void releaseLearningLines() { m_backend.server().releaseHeldTails(); }

    // The learning record of a scenario for the options the request sent.
    QJsonObject learningRecord(const QJsonObject& options) const;

private:
    LoopbackHttpResponse answer(const VenkalFakeBackend::FunctionCall& call);

    VenkalFakeBackend& m_backend;
    QList<FakeMultipartBody> m_requests;
};

} // namespace venkal::testing
