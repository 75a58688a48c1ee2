#include "app/learning/correction_pair.h"

namespace venkal {

QString canonicalCorrectionText(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C).trimmed();
}

}  // namespace venkal
