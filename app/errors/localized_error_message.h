#pragma once

#include "app/localization/interface_language.h"

#include <QString>

#include <functional>
#include <optional>

namespace venkal {

class CaughtError;
struct VenkalUpdateInfo;

namespace error_texts {

// The backend's unsupported-version verdict an error carries, if any: the 426 answers of the
// AI functions and the authenticated services, and the admission's update-required case.
std::optional<VenkalUpdateInfo> requiredUpdateVerdict(const CaughtError& error);

// The user's text of a caught error in the interface language. The application's own error
// types are tried in a fixed order and give their own texts; anything else shows its
// description. `applyRequiredUpdate` is asked for every error that is not a mail-connector
// error or a retry wrapper; when it answers true (the error carried the unsupported-version
// verdict, now recorded) the text is the update notice. Server texts shown as received are
// made plain and bounded first.
QString localizedErrorMessage(const CaughtError& error, InterfaceLanguage language,
    const std::function<bool(const CaughtError&)>& applyRequiredUpdate, const LocalizedTextLookup& catalog = {});

} // namespace error_texts

} // namespace venkal
