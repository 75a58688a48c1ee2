#pragma once

namespace venkal {

// The outcome of one learning-card request for one history entry. The hub stores, orders and
// removes these values without reading them; their fields come with the learning cards.
struct LearningCardOutcome {
    bool operator==(const LearningCardOutcome&) const = default;
};

} // namespace venkal
