#pragma once

#include "app/localization/interface_language.h"

#include <QString>

namespace venkal::professional_assistant_texts {

// The question panel.
QString questionCaptured(InterfaceLanguage language, const QString& agentName);
QString blankQuestion(InterfaceLanguage language);
QString questionPlaceholder(InterfaceLanguage language);
QString blankQuestionHint(InterfaceLanguage language);
QString submitHint(InterfaceLanguage language);

// The answer.
QString insertedIntoEditor(InterfaceLanguage language, const QString& agentName);
QString insertedTitle(InterfaceLanguage language);
QString insertedDetail(InterfaceLanguage language);
QString readyToCopy(InterfaceLanguage language, const QString& agentName);
QString resultTitle(InterfaceLanguage language);
QString resultSubtitle(InterfaceLanguage language);

} // namespace venkal::professional_assistant_texts
