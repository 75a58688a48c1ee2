#pragma once

#include "app/localization/interface_language.h"

#include <QString>

#include <optional>

namespace venkal {

// The three kinds of suggestion a writing check names, matched exactly ("Spelling" is none).
enum class WritingCheckCategory { spelling, grammar, punctuation };

std::optional<WritingCheckCategory> writingCheckCategory(const QString& raw);

// Every text of the writing-check panel. The control labels and messages are fixed in all
// eight languages; the category labels and the panel's other texts are English and Chinese,
// the other languages through the localization catalog.
namespace WritingCheckCopy {

enum class DeliveryLabel {
    replace,
    replaceAll,
    replaced,
    undo,
    copyReplacement,
    copied,
    copyRevisedText,
    preview,
    restore,
    copyModeHint,
    inPlaceModeHint,
    staleNotice,
    unknownNotice,
    unsupportedNotice,
};

QString delivery(DeliveryLabel label, InterfaceLanguage language);
QString categoryLabel(WritingCheckCategory category, InterfaceLanguage language);
// "Nothing to fix" below one dropped suggestion, else the dropped-suggestions notice.
QString emptyState(int droppedCount, InterfaceLanguage language);
QString droppedNotice(InterfaceLanguage language);
QString ignoreLabel(InterfaceLanguage language);
QString copyFailedNotice(InterfaceLanguage language);

} // namespace WritingCheckCopy

} // namespace venkal
