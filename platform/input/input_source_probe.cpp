#include "platform/input/input_source_probe.h"

namespace venkal {

CorrectionInputSourceKind input_source_names::kindOfIBusEngine(const QString& engineName)
{
    if (engineName.isEmpty())
        return CorrectionInputSourceKind::unknown;
    return engineName.startsWith(QStringLiteral("xkb:")) ? CorrectionInputSourceKind::plainKeyboardLayout
                                                          : CorrectionInputSourceKind::inputMethod;
}

CorrectionInputSourceKind input_source_names::kindOfFcitxInputMethod(const QString& inputMethod)
{
    if (inputMethod.isEmpty())
        return CorrectionInputSourceKind::unknown;
    return inputMethod.startsWith(QStringLiteral("keyboard-")) ? CorrectionInputSourceKind::plainKeyboardLayout
                                                                : CorrectionInputSourceKind::inputMethod;
}

} // namespace venkal
