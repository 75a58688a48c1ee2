#pragma once

#include "app/localization/interface_language.h"
#include "app/settings/translation_target_language.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace venkal {

// The streaming reader of one translation-with-learning answer; it belongs to the translation
// learning feature, the route only hands it from the lifecycle to the translation client.
class TranslationLearningStream;

// What a learning card is asked for alongside a voice translation.
struct TranslationLearningOptions {
    QString parentID; // the recording's id, lower case
    QString companionID; // a new id, lower case
    QString targetLanguage; // the target's raw value
    QString level;
    InterfaceLanguage interfaceLanguage = InterfaceLanguage::english;
    std::optional<QString> cardFormat;
    QString explanationLanguage = QStringLiteral("follow_speech");

    // "response_transport" and "learning_card_options", merged into the voice translation's
    // form fields; none when the options cannot be written as JSON.
    std::optional<QMap<QString, QString>> fields() const;

    bool operator==(const TranslationLearningOptions&) const = default;
};

// Proves later that a card request still belongs to the account and configuration it was made for.
struct LearningCardTicket {
    QUuid id;
    QUuid entryID;
    QUuid accountGeneration;
    QUuid configurationGeneration;

    bool operator==(const LearningCardTicket&) const = default;
};

// The card handed over after the translation was delivered.
struct LearningCardRequest {
    QString sourceText;
    QString translationText;
    QString targetLanguage;
    QString level;
    InterfaceLanguage interfaceLanguage = InterfaceLanguage::english;
    QString parentValueDeliveryID;
    QString companionDeliveryID;
    QString explanationLanguage;
    std::optional<QString> cardFormat;

    bool operator==(const LearningCardRequest&) const = default;
};

// The learning-card lifecycle as the voice translation route uses it. The hub hands the route
// none while it has no lifecycle: no card is then asked for.
class TranslationLearningCards {
public:
    virtual ~TranslationLearningCards() = default;

    // The official learning extension is added, enabled and current, a session exists, and
    // the account is not a guest.
    virtual bool isEligible() const = 0;
    virtual QString level(TranslationTargetLanguage target) const = 0;
    virtual std::optional<QString> cardFormat() const = 0;
    virtual std::shared_ptr<TranslationLearningStream> makeStream(const TranslationLearningOptions& options) = 0;
    virtual QUuid configurationGeneration() const = 0;
    // Cancels pending card work of these entries.
    virtual void invalidateRequest(const QSet<QUuid>& entryIDs) = 0;
    // Keeps the ticket's pending work and reports the pending entries.
    virtual void storePending(const LearningCardTicket& ticket, std::shared_ptr<TranslationLearningStream> stream) = 0;
    virtual std::optional<QUuid> activeEntryID() const = 0;
    virtual void setActiveEntryID(const std::optional<QUuid>& entryID) = 0;
};

} // namespace venkal
