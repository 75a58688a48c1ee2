#pragma once

#include <QString>

namespace venkal {

// Which kind of keyboard input source is selected.
enum class CorrectionInputSourceKind {
    // Typed keys produce characters directly, without a composition (marked text) stage.
    plainKeyboardLayout,
    // An input method or another source through which typing may pass marked text.
    inputMethod,
    // The selected source could not be read.
    unknown,
};

// Tells which kind of input source the desktop's input framework has selected. Answers at
// once from what it knows; an implementation that has to ask the framework does so elsewhere.
// GUI thread.
class InputSourceProbe {
public:
    virtual ~InputSourceProbe() = default;
    virtual CorrectionInputSourceKind currentKind() = 0;
};

// The input frameworks' names for plain layouts: IBus engines "xkb:..." and Fcitx5 input
// methods "keyboard-...". An empty name is no answer.
namespace input_source_names {
CorrectionInputSourceKind kindOfIBusEngine(const QString& engineName);
CorrectionInputSourceKind kindOfFcitxInputMethod(const QString& inputMethod);
} // namespace input_source_names

} // namespace venkal
