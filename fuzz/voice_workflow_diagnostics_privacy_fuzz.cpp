// The diagnostics privacy filter over any JSON document: it never crashes, what it keeps holds
// only strings, numbers, booleans, lists and maps, and filtering its result again changes
// nothing (a kept value is kept whole, under the same keys).
#include "voice-workflows/payloads/voice_workflow_diagnostics_privacy.h"

#include <QJsonDocument>
#include <QVariantList>
#include <QVariantMap>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

static bool onlyJsonTypes(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap:
        for (const QVariant& entry : value.toMap())
            if (!onlyJsonTypes(entry))
                return false;
        return true;
    case QMetaType::QVariantList:
        for (const QVariant& element : value.toList())
            if (!onlyJsonTypes(element))
                return false;
        return true;
    case QMetaType::QString:
    case QMetaType::Bool:
    case QMetaType::Double:
    case QMetaType::LongLong:
    case QMetaType::Int:
        return true;
    default:
        return false;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using venkal::VoiceWorkflowDiagnosticsPrivacy;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (document.isNull())
        return 0;
    const QVariant root = document.toVariant();
    for (const char* key : { "root", "details" }) {
        const auto kept = VoiceWorkflowDiagnosticsPrivacy::sanitizedValue(root, QLatin1String(key));
        if (!kept)
            continue;
        if (!onlyJsonTypes(*kept))
            std::abort();
        const auto again = VoiceWorkflowDiagnosticsPrivacy::sanitizedValue(*kept, QLatin1String(key));
        if (!again || *again != *kept)
            std::abort();
    }
    return 0;
}
