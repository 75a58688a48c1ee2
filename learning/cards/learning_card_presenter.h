#pragma once

#include "learning/cards/learning_card_inbox.h"

#include <QSet>
#include <QUuid>

#include <optional>

namespace venkal {

// The card HUD as the learning cards hand it their cards: the card views implement it. Without
// one a card lives on its history entry only. GUI thread.
class LearningCardPresenter {
public:
    virtual ~LearningCardPresenter() = default;

    // Adds the card to the HUD's inbox and lets the HUD show it as its rules say.
    virtual void enqueue(const LearningCardInbox::Entry& entry) = 0;
    // Takes these entries' cards (none: all) out of the HUD.
    virtual void remove(const std::optional<QSet<QUuid>>& entryIDs) = 0;
    // Stops any card text being read aloud.
    virtual void stopSpeech() { }
};

} // namespace venkal
