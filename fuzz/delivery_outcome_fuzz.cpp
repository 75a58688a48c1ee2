// The delivery outcome's JSON decoder: what decodes encodes back to an equal outcome.
#include "insertion/writeback/outcome/delivery_outcome.h"

#include <QJsonDocument>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!document.isObject())
        return 0;
    const auto decoded = venkal::DeliveryOutcome::fromJson(document.object());
    if (!decoded)
        return 0;
    const auto again = venkal::DeliveryOutcome::fromJson(decoded->toJson());
    if (!again || !(*again == *decoded))
        std::abort();
    return 0;
}
