#pragma once

#include "app/workflows/voice_command_plan_values.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace venkal {

class StudioIntentPreferencesModel;

// The studio's intent preferences drawn from their model: the header with Refresh, the load
// failure line and one row per kind (its title, the chosen destination with its app's icon, and
// the chevron that opens the kind's picker in a popup under it). Texts are plain text. Shown,
// it starts the model; hidden or gone, it ends it.
class StudioIntentPreferencesWidget final : public QWidget {
    Q_OBJECT
public:
    explicit StudioIntentPreferencesWidget(StudioIntentPreferencesModel& model, QWidget* parent = nullptr);
    ~StudioIntentPreferencesWidget() override;

    StudioIntentPreferencesModel& model() const { return m_model; }
    // The open picker's popup; none while every picker is closed.
    QWidget* picker() const { return m_popup; }
    static QString pickerButtonName(VoiceCommandOutcomeKind kind);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();
    void rebuildRows();
    void syncPicker();
    void fillPicker(VoiceCommandOutcomeKind kind);

    StudioIntentPreferencesModel& m_model;
    QPointer<StudioIntentPreferencesModel> m_modelAlive;
    QLabel* m_busy = nullptr;
    QAbstractButton* m_refresh = nullptr;
    QLabel* m_error = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QPointer<QWidget> m_rowsContent;
    QString m_rowsSignature;
    // A widget pointer: the popup is watched while it is torn down, when it is a frame no more.
    QPointer<QWidget> m_popup;
    std::optional<VoiceCommandOutcomeKind> m_popupKind;
    bool m_appeared = false;
};

} // namespace venkal
