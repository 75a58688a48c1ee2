#include "account/admission/values/runtime_admission_session_credential.h"

#include <QDebug>

namespace venkal {

QString redactedDescription(const RuntimeAdmissionSessionCredential&)
{
    return QStringLiteral("RuntimeAdmissionSessionCredential(<redacted>)");
}

QDebug operator<<(QDebug debug, const RuntimeAdmissionSessionCredential& credential)
{
    QDebugStateSaver saver(debug);
    debug.noquote().nospace() << redactedDescription(credential);
    return debug;
}

} // namespace venkal
