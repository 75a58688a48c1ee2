#pragma once

#include "tests/support/services/venkal_fake_backend.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace venkal::testing {

// The answer of the test backend's "smart_reply" function (and "smart_reply_test") in its wire
// format: {"replies": [...], "timing_ms": {...}, "model": {...}}. By default as many replies as
// "candidate_count" asks for ("Reply 1", "Reply 2", ...); settable: the replies themselves
// (blanks among them), more replies than asked, an error status, no answer at all. Every
// request body is kept for a test to read.
class FakeSmartReplyFunction {
public:
    explicit FakeSmartReplyFunction(VenkalFakeBackend& backend);

    // Answered as they stand instead of the counted replies.
    std::optional<QStringList> replies;
    // Replies beyond the count asked for (five when three were asked: 2).
    int extraReplies = 0;
    std::optional<int> errorStatus;
    QString errorCode = QStringLiteral("model_overloaded");
    QString errorMessage = QStringLiteral("The model is busy.");
    bool hang = false;

    const QList<QJsonObject>& requests() const { return m_requests; }

private:
    LoopbackHttpResponse answer(const VenkalFakeBackend::FunctionCall& call);

    QList<QJsonObject> m_requests;
};

} // namespace venkal::testing
