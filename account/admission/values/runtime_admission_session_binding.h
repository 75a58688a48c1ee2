#pragma once

#include <QString>

namespace venkal {

// What an admission session is bound to: the account's data namespace, the installation and
// the absolute text of the admission endpoint. A session is only ever used for the same three.
struct RuntimeAdmissionSessionBinding {
    QString accountNamespace;
    QString installationID;
    QString admissionEndpointIdentity;

    bool operator==(const RuntimeAdmissionSessionBinding&) const = default;
};

} // namespace venkal
