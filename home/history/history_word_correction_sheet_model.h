#pragma once

#include "app/learning/history_word_correction.h"
#include "app/localization/interface_language.h"

#include <QString>

#include <functional>
#include <optional>

namespace venkal {

// The word-fix sheet of one history entry as plain state: the entry's output, what the user
// typed as recognized and as it should be, and the failure text of the last save. The planner
// judges the two texts on every read, for the hint and for whether Remember is enabled. Only a
// save answered `saved` dismisses the sheet. GUI thread.
class HistoryWordCorrectionSheetModel {
public:
    static constexpr int width = 420;
    static constexpr int padding = 20;
    static constexpr int spacing = 14;
    static constexpr int outputMaximumHeight = 160;

    // (observed, preferred) as typed, untrimmed: the save trims them itself.
    using Save = std::function<HistoryWordCorrectionResult(const QString& observed, const QString& preferred)>;

    HistoryWordCorrectionSheetModel(QString outputText, InterfaceLanguage language, Save onSave,
        std::function<void()> dismiss, LocalizedTextLookup catalog = {});

    const QString& outputText() const { return m_outputText; }
    InterfaceLanguage language() const { return m_language; }
    const QString& observed() const { return m_observed; }
    const QString& preferred() const { return m_preferred; }
    const std::optional<QString>& message() const { return m_message; }
    // Editing either field clears the last save's failure text.
    void setObserved(const QString& value);
    void setPreferred(const QString& value);

    HistoryWordCorrectionValidation validation() const;
    // The failure text of the last save, else the planner's refusal of the typed texts when
    // it is worth saying (not in the text, not a dictionary word); none otherwise.
    std::optional<QString> hint() const;
    bool canSave() const;

    QString title() const;
    QString observedLabel() const;
    QString preferredLabel() const;
    QString cancelTitle() const;
    QString saveTitle() const;

    // Hands the typed texts to the save; what it answers decides whether the sheet closes.
    HistoryWordCorrectionResult save();
    void cancel();

private:
    QString m_outputText;
    InterfaceLanguage m_language;
    Save m_onSave;
    std::function<void()> m_dismiss;
    LocalizedTextLookup m_catalog;
    QString m_observed;
    QString m_preferred;
    std::optional<QString> m_message;
};

} // namespace venkal
