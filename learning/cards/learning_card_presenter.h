#pragma once

#include "learning/cards/learning_card_inbox.h"

#include <QSet>
#include <QString>
#include <QUuid>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace venkal {

// The card HUD as the learning cards hand it their cards: the card views implement it. Without
// one a card lives on its history entry only. GUI thread.
class LearningCardPresenter {
public:
    // What the HUD tells the learning cards: a card became visible (its entry), and each
    // interaction as an analytics event (name, parameters).
    struct Callbacks {
        std::function<void(const QUuid&)> onShown;
        std::function<void(const QString&, const QVariantMap&)> onInteraction;
    };

    virtual ~LearningCardPresenter() = default;

    // Adds the card to the HUD's inbox and lets the HUD show it as its rules say.
    virtual void enqueue(const LearningCardInbox::Entry& entry) = 0;
    // Takes these entries' cards (none: all) out of the HUD.
    virtual void remove(const std::optional<QSet<QUuid>>& entryIDs) = 0;
    // Stops any card text being read aloud.
    virtual void stopSpeech() { }
    // A recording started or stopped: the card gives way to it and comes back after it.
    virtual void setRecording(bool recording) { Q_UNUSED(recording); }
};

} // namespace venkal
