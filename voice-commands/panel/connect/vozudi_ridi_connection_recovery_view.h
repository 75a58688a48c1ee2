#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace venkal {

class VozudiRidiInlineConnectionModel;

// The inline connect view the preview panel shows for an outcome whose application must first
// be connected: a title, one button per option it can connect here, the last failure, and
// a cancel. Texts are plain text.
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
    QPushButton* m_cancel = nullptr;
};

} // namespace venkal
