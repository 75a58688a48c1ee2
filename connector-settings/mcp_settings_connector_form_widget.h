#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace venkal {

class MCPSettingsConnectorFormModel;

// The connector editor form drawn from its model: the name, endpoint and masked token rows the
// kind needs, each paste button beside its row, the status line and the save. The pasteboard is
// read when a paste button is pressed. Texts are plain text.
class MCPSettingsConnectorFormWidget final : public QWidget {
    Q_OBJECT
public:
    explicit MCPSettingsConnectorFormWidget(MCPSettingsConnectorFormModel& model, QWidget* parent = nullptr);

    MCPSettingsConnectorFormModel& model() const { return m_model; }

private:
    void sync();
    // The folder chooser, modal, with the form's recovery hooks around it.
    void chooseVault();

    MCPSettingsConnectorFormModel& m_model;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_endpoint = nullptr;
    QLineEdit* m_token = nullptr;
    QPushButton* m_chooseVault = nullptr;
    QPushButton* m_pasteEndpoint = nullptr;
    QPushButton* m_pasteToken = nullptr;
    QPushButton* m_save = nullptr;
    QLabel* m_status = nullptr;
};

} // namespace venkal
