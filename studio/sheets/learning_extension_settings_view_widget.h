#pragma once

#include "app/shell/venkal_sheet_window.h"
#include "studio/sheets/learning_extension_settings_view_model.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace venkal {


// The learning extension's settings drawn from their model, rebuilt whenever the workspace,
// the history or the learning-card outcomes change. Hosts embed it: the Studio's edit sheet
// of the extension and the voice translation's editor.
class LearningExtensionSettingsView final : public QWidget {
    Q_OBJECT
public:
    explicit LearningExtensionSettingsView(LearningExtensionSettingsViewModel::Inputs inputs, QWidget* parent = nullptr);

    LearningExtensionSettingsViewModel& model() { return *m_model; }
    VenkalSheetWindow* historySheet() const { return m_history; }

private:
    void rebuild();
    void openHistory();

    LearningExtensionSettingsViewModel* m_model;
    QVBoxLayout* m_column = nullptr;
    QPointer<VenkalSheetWindow> m_history;
};

// The Studio's sheet of the added learning extension: its header, the settings and Done
// (with Remove while the extension is added and usable here).
class LearningExtensionEditSheetWidget final : public QWidget {
    Q_OBJECT
public:
    LearningExtensionEditSheetWidget(OfficialSheetServices services, std::function<void()> dismiss, QWidget* parent = nullptr);
    static VenkalSheetWindow* present(QWidget* window, OfficialSheetServices services);

    // The language voice translation translates into now: the first built-in voice translation
    // assistant's, else the input preferences' target.
    static TranslationTargetLanguage currentTargetLanguage(const AppState& hub);
};

} // namespace venkal
