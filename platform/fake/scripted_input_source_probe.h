#pragma once

#include "platform/input/input_source_probe.h"

namespace venkal {

// Answers what the test sets; counts the questions.
class ScriptedInputSourceProbe final : public InputSourceProbe {
public:
    CorrectionInputSourceKind currentKind() override
    {
        ++questions;
        return kind;
    }

    CorrectionInputSourceKind kind = CorrectionInputSourceKind::plainKeyboardLayout;
    int questions = 0;
};

} // namespace venkal
