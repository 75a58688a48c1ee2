#include "app/workflows/voice_workflow_app_context.h"

#include "platform/session/running_application.h"

namespace venkal {

VoiceWorkflowAppContext VoiceWorkflowAppContext::frontmost(const RunningApplication& application, const std::optional<QString>& windowTitle)
{
    const auto present = [](const std::optional<QString>& text) { return text && !text->isEmpty() ? text : std::nullopt; };
    return VoiceWorkflowAppContext { present(application.localizedName), present(application.bundleIdentifier), present(windowTitle) };
}

OrderedJsonObject VoiceWorkflowAppContext::encode() const
{
    OrderedJsonObject object;
    const auto insertPresent = [&object](const char* key, const std::optional<QString>& value) {
        if (value)
            object.insert(QLatin1String(key), *value);
    };
    insertPresent("app_name", appName);
    insertPresent("app_bundle_identifier", appBundleIdentifier);
    insertPresent("window_title", windowTitle);
    return object;
}

} // namespace venkal
