#pragma once

#include <QString>

namespace venkal {

class VenkalCopy;
struct VenkalUpdateCheckResult;

// What a finished update check the user asked for says, on the status line and beside the
// control that asked for it.
QString updateCheckOutcomeMessage(const VenkalCopy& copy, const VenkalUpdateCheckResult& result, const QString& current);
// While that check runs.
QString updateCheckRunningMessage(const VenkalCopy& copy);

}  // namespace venkal
