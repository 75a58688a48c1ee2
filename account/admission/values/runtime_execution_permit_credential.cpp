#include "account/admission/values/runtime_execution_permit_credential.h"

#include <QDebug>

namespace venkal {

QString redactedDescription(const RuntimeExecutionPermitCredential&)
{
    return QStringLiteral("RuntimeExecutionPermitCredential(<redacted>)");
}

QDebug operator<<(QDebug debug, const RuntimeExecutionPermitCredential& credential)
{
    QDebugStateSaver saver(debug);
    debug.noquote().nospace() << redactedDescription(credential);
    return debug;
}

} // namespace venkal
