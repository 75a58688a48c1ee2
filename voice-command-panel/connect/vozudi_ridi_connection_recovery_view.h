#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace venkal {

class MCPSettingsConnectorFormWidget;
class VozudiRidiInlineConnectionModel;

// The inline connect view the preview panel shows for an outcome whose application must first
// be connected: a title, one button per option with the setup it needs (connected at once,
// the settings window, or the option's settings form opened under the buttons), the last
// failure, and a cancel. Texts are plain text.
class VozudiRidiConnectionRecoveryView final : public QWidget {
    Q_OBJECT
public:
    explicit VozudiRidiConnectionRecoveryView(VozudiRidiInlineConnectionModel& model, QWidget* parent = nullptr);

    VozudiRidiInlineConnectionModel& model() const { return m_model; }

private:
    void sync();

    VozudiRidiInlineConnectionModel& m_model;
    QLabel* m_status = nullptr;
    QList<QPushButton*> m_optionButtons;
    QVBoxLayout* m_formSlot = nullptr;
    QPointer<MCPSettingsConnectorFormWidget> m_formWidget;
    QPushButton* m_cancel = nullptr;
};

} // namespace venkal
