#pragma once

#include "app/learning/cards/learning_card_outcome.h"
#include "app/localization/interface_language.h"

#include <QString>

namespace venkal {

// The labels of legacy card entries and the sentence for each outcome, in one interface language.
class LearningCardCopy {
public:
    explicit LearningCardCopy(InterfaceLanguage language) : m_language(language) { }

    // "word", "phrase" and "grammar" (exactly) get their label; any other type stays as it is.
    QString typeLabel(const QString& type) const;
    QString statusMessage(LearningCardStatus status) const;

private:
    InterfaceLanguage m_language;
};

} // namespace venkal
