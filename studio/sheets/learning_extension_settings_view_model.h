#pragma once

#include "app/settings/translation_target_language.h"
#include "catalog/discover_analytics.h"
#include "catalog/learning_extension_settings_model.h"
#include "catalog/studio_discover_view_model.h"
#include "studio/sheets/official_sheet_parts.h"

#include <QObject>

#include <optional>

namespace venkal {

// The learning extension's settings: its add card while it can be added; once added, the
// learning cards switch, its parameters, a level per target language, the latest voice
// translation's learning tip, and History's learning cards. Every change goes through the
// Discover host at once. GUI thread.
class LearningExtensionSettingsViewModel : public QObject {
    Q_OBJECT
public:
    struct Inputs {
        OfficialSheetServices services;
        TranslationTargetLanguage currentTargetLanguage = TranslationTargetLanguage::english;
        DiscoverAnalytics::Surface surface = DiscoverAnalytics::Surface::studioMine;
        bool showsRemoveButton = false;
    };
    struct LevelChip {
        QString level;
        QString title;
        bool isSelected = false;
        bool operator==(const LevelChip&) const = default;
    };

    explicit LearningExtensionSettingsViewModel(Inputs inputs, QObject* parent = nullptr);

    const Inputs& inputs() const { return m_inputs; }
    InterfaceLanguage language() const;
    LearningExtensionAreaState areaState() const;
    const OfficialCatalogEntry* catalogEntry() const;
    const AddedOfficialItem* item() const;

    // The add card.
    QString cardTitle() const;
    QString cardSummary() const;
    QString addTitle() const;
    bool isAddEnabled() const;
    bool isAdding() const { return m_isAdding; }
    std::optional<QString> addFeedbackMessage() const;
    void add();

    // The added settings.
    QString switchTitle() const;
    bool isSwitchOn() const;
    void setSwitch(bool on);
    bool showsPicker() const;
    QList<OfficialCatalogParameter> visibleParameters() const;
    QMap<QString, OfficialParameterValue> selection() const;
    void setSelection(const QMap<QString, OfficialParameterValue>& selection);
    QString levelHeading() const;
    QString levelExplanation() const;
    QList<TranslationTargetLanguage> listedLanguages() const;
    QString languageTitle(TranslationTargetLanguage language) const;
    QList<LevelChip> levelChips(TranslationTargetLanguage language) const;
    void chooseLevel(const QString& level, TranslationTargetLanguage language);
    // The latest voice translation's learning tip: none without an entry, or with neither a
    // pending request nor an outcome for the latest one.
    std::optional<QString> sessionStatus() const;
    QString sessionStatusTitle() const;
    QString historyTitle() const;

signals:
    void changed();

private:
    Inputs m_inputs;
    bool m_isAdding = false;
    std::optional<DiscoverAddFeedback> m_addFeedback;
};

} // namespace venkal
