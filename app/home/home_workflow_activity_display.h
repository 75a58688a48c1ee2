#pragma once

#include "app/home/home_workflow_activity_snapshot.h"

#include <QString>

#include <optional>

namespace venkal {

enum class InterfaceLanguage;

// What the history list shows of a recent workflow activity.
namespace home_workflow_activity_display {

// The topic worth showing: none when it only names the action (an intent's title in any
// language, or a phrase such as "create task"); for a calendar the calendar's name before a
// colon and a trailing date are cut off, unless that leaves nothing.
std::optional<QString> topicPreview(const HomeWorkflowActivity& activity);
// The intent (not "other") and the destination names, joined by " · ".
std::optional<QString> displayMetadata(const HomeWorkflowActivity& activity, InterfaceLanguage language);
// The row's title, never empty: the topic, else the metadata, else "Action completed".
QString displayTopic(const HomeWorkflowActivity& activity, InterfaceLanguage language);

} // namespace home_workflow_activity_display

// The cloud speech recognition of a backend's provider name: trimmed, lower-cased, "-" read as "_"; none for a name this build does not know.
std::optional<HomeWorkflowCloudSTTProvider> homeWorkflowCloudSTTProvider(const std::optional<QString>& provider);

} // namespace venkal
