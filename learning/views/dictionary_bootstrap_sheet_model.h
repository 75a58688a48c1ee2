#pragma once

#include "app/learning/suggested_dictionary_entry.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <variant>

namespace venkal {

class AppState;
enum class InterfaceLanguage;

// The hub's operations behind the glossary builder.
struct DictionaryBootstrapActions {
    // The suggestions for the three texts as typed, or the message of a failed generation;
    // `done` runs once, possibly later.
    using Result = std::variant<QList<SuggestedDictionaryEntry>, QString>;
    std::function<void(const QString& context, const QString& names, const QString& sample,
        std::function<void(Result)> done)>
        generate;
    // Imports the ticked, valid suggestions; the number imported.
    std::function<qint64(const QList<SuggestedDictionaryEntry>&, const QString& source)> importSuggestions;
};

// The glossary builder ("Build Glossary with AI") as plain state: the three inputs, the review
// list the generation returned (edited in place, nothing reaching the dictionary before the
// import), the section's state, every text in the interface language, and Generate and
// Import. Every presentation starts from a fresh model. GUI thread.
class DictionaryBootstrapSheetModel : public QObject {
    Q_OBJECT
public:
    static constexpr const char* surface = "dictionary_bootstrap_sheet";
    static constexpr int idealWidth = 760;
    static constexpr int minimumHeight = 720;

    enum class Section { empty, generating, review, noNewTerms, failed };

    DictionaryBootstrapSheetModel(AppState& state, DictionaryBootstrapActions actions, std::function<void()> dismiss,
        QObject* parent = nullptr);
    ~DictionaryBootstrapSheetModel() override;

    InterfaceLanguage language() const;
    QString text(const QString& chinese, const QString& english) const;

    const QString& contextDescription() const { return m_contextDescription; }
    const QString& namedTerms() const { return m_namedTerms; }
    const QString& sampleText() const { return m_sampleText; }
    void setContextDescription(const QString& value);
    void setNamedTerms(const QString& value);
    void setSampleText(const QString& value);
    const QList<SuggestedDictionaryEntry>& suggestions() const { return m_suggestions; }
    bool isGenerating() const { return m_isGenerating; }
    const QString& generationError() const { return m_generationError; }
    bool didGenerate() const { return m_didGenerate; }

    bool hasAnyInput() const;
    int selectedSuggestionCount() const;
    Section section() const;
    bool canGenerate() const { return !m_isGenerating && hasAnyInput(); }
    bool canImport() const { return selectedSuggestionCount() > 0; }

    // Row edits, by the suggestion's id; the alias text is parsed at every edit.
    void setSelected(const QUuid& id, bool selected);
    void setPreferred(const QUuid& id, const QString& preferred);
    void setAliasesText(const QUuid& id, const QString& text);
    void setDomain(const QUuid& id, const QString& domain);
    // Cut at the ASCII comma only, pieces trimmed, then normalized (one spelling per term key).
    static QStringList parseAliases(const QString& text);
    static QString aliasesText(const SuggestedDictionaryEntry& suggestion);

    QString title() const;
    QString closeLabel() const;
    QString contextSectionTitle() const;
    QString contextFieldTitle() const;
    QString contextPlaceholder() const;
    QString namesFieldTitle() const;
    QString namesPrompt() const;
    QString sampleFieldTitle() const;
    QString samplePlaceholder() const;
    QString hint() const;
    QString reviewSectionTitle() const;
    QString progressText() const;
    QString emptyText() const;
    QString selectedCountText() const;
    QString preferredPrompt() const;
    QString aliasesPrompt() const;
    QString domainPrompt() const;
    QString reasonLabel() const;
    QString generateTitle() const;
    QString importTitle() const;
    QString modeTitle(PersonalDictionaryApplicationMode mode) const;

    void appeared();
    void disappeared();
    void generateSuggestions();
    void importSelectedSuggestions();
    void close();

signals:
    void stateChanged();
    // The review list was replaced (not merely edited).
    void suggestionsReplaced();

private:
    SuggestedDictionaryEntry* suggestion(const QUuid& id);

    AppState& m_state;
    DictionaryBootstrapActions m_actions;
    std::function<void()> m_dismiss;
    QString m_contextDescription;
    QString m_namedTerms;
    QString m_sampleText;
    QList<SuggestedDictionaryEntry> m_suggestions;
    bool m_isGenerating = false;
    QString m_generationError;
    bool m_didGenerate = false;
};

} // namespace venkal
