#pragma once

#include <QString>

class QWidget;

namespace venkal::uicheck {

enum class LearningCardSampleFormat { legacy, compact, selective, contrastive };

// The learning-card HUD as it shows a card: a toast of each format, the pending entry, the
// second of three cards, a compact card with its details open, read-aloud playing, and the
// reading layout labelled in the language the user spoke (Italian).
enum class LearningCardHUDSample { toast, pending, navigation, details, speechPlaying, spokenItalian };
void learningCardHUDView(QWidget* host, const QString& language, LearningCardSampleFormat format, LearningCardHUDSample sample);

// The card of each format in History's card sheet.
void learningCardHistoryView(QWidget* host, const QString& language, LearningCardSampleFormat format);

} // namespace venkal::uicheck
