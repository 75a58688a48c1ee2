#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace venkal {

// A pasteboard as the bounded capture sees it: a change count, items with ordered types, the
// data of one type, and the plain-text string. The helper's X side and the application's
// in-process side implement it, so the capture itself exists once.
class ClipboardCaptureSource {
public:
    virtual ~ClipboardCaptureSource();

    // Raised by every change of the contents; a source that cannot tell reports a different
    // value on every call (unknown counts as changed).
    virtual std::int64_t changeCount() = 0;
    // The items' types, in order; none when they cannot be listed.
    virtual std::optional<QList<QStringList>> itemTypes() = 0;
    // The data of `type` on item `item`; none when it cannot be read. Data longer than
    // `byteLimit` may be refused (none) without being read in full.
    virtual std::optional<QByteArray> data(int item, const QString& type, std::int64_t byteLimit) = 0;
    // The plain-text string, none when there is none.
    virtual std::optional<QString> plainTextString() = 0;
    // Monotonic seconds; the capture's deadline is measured on it.
    virtual double uptimeSeconds();
};

} // namespace venkal
