#pragma once

#include "app/localization/interface_language.h"

#include <QString>

#include <optional>

namespace venkal {

// An error type of a feature library that the hub reports without knowing it: it says its own
// user text in every interface language, the code analytics records and the diagnostic text the
// error center keeps. `CaughtError` holds such errors by this interface, so the hub includes no
// feature header, and hands the concrete value back to the feature that asks for its type.
class ReportableError {
public:
    virtual ~ReportableError() = default;

    // The type's name, as the error center records it.
    virtual QString reportedTypeName() const = 0;
    // The user's text in the interface language.
    virtual QString message(InterfaceLanguage language) const = 0;
    // The stable snake_case code of analytics; empty when the type has none.
    virtual QString analyticsCode() const = 0;
    // An English diagnostic text for the error center, never shown to the user.
    virtual std::optional<QString> serverDebugDetail() const = 0;
    // The HTTP status of a failed request, where the error carries one.
    virtual std::optional<int> reportedHTTPStatus() const { return std::nullopt; }
    // What the person can do about it, as the title of the panel that tells it ("Sign in
    // again"); none where trying again is what helps, and the panel's own title stands.
    virtual std::optional<QString> title(InterfaceLanguage) const { return std::nullopt; }

protected:
    ReportableError() = default;
    ReportableError(const ReportableError&) = default;
    ReportableError& operator=(const ReportableError&) = default;
    // Values of derived types compare their own fields; the interface adds none.
    bool operator==(const ReportableError&) const { return true; }
};

} // namespace venkal
