#pragma once

#include "studio/sheets/official_agent_shortcut_field_model.h"

#include <QWidget>

namespace venkal {

class HotkeyRecorderWidget;
class KeyboardMap;
class TrackedTextLabel;

// The shortcut field drawn from its model: the caption, the value box with the recorder
// beside it (the button alone), and the feedback lines under the row while there are any.
// The owner calls refresh() after the shortcut or its feedback changed.
class OfficialAgentShortcutFieldWidget final : public QWidget {
    Q_OBJECT
public:
    OfficialAgentShortcutFieldWidget(OfficialAgentShortcutFieldModel::Inputs inputs, KeyboardMap* keyboard,
        QWidget* parent = nullptr);

    const OfficialAgentShortcutFieldModel& model() const { return m_model; }
    HotkeyRecorderWidget* recorder() const { return m_recorder; }
    void refresh();

private:
    class ValueBox;

    OfficialAgentShortcutFieldModel m_model;
    ValueBox* m_value = nullptr;
    HotkeyRecorderWidget* m_recorder = nullptr;
    QWidget* m_feedback = nullptr;
    TrackedTextLabel* m_message = nullptr;
    TrackedTextLabel* m_guidance = nullptr;
};

} // namespace venkal
