#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace venkal {

// A backend client whose route can be warmed up with a light request, so that the first
// real request finds the connection open. The request never fails from the caller's view:
// a route that cannot be reached, answers badly or times out has still been tried.
class PrewarmableEndpoint {
public:
    virtual ~PrewarmableEndpoint() = default;
    // Sends the light request with the ID token when one is given and not blank.
    virtual QCoro::Task<void> prewarmEndpoint(std::optional<QString> idToken) = 0;
};

} // namespace venkal
