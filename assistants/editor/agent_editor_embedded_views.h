#pragma once

#include "app/settings/translation_target_language.h"

#include <functional>

class QWidget;

namespace venkal {

class AppState;

// Views of other features the editor shows inside its built-in panels; the program hands over
// the makers of those it contains. Without a maker the section is left out.
struct AgentEditorEmbeddedViews {
    // The content-action list of the built-in Smart Actions assistant, with its own state
    // starting empty.
    std::function<QWidget*(AppState& state, QWidget* parent)> contentActionSettings;
    // The learning extension's settings for a target language, shown in the built-in Voice
    // Translation assistant's Extensions panel (with its remove button, on the voice
    // translation editor's analytics surface).
    std::function<QWidget*(AppState& state, TranslationTargetLanguage currentTargetLanguage, QWidget* parent)>
        learningExtensionSettings;
};

} // namespace venkal
