#pragma once

#include "app/localization/interface_language.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace venkal {

class LocalizedTextColumns;

// The six translations of one English text or template.
class LocalizedTextSet {
public:
    LocalizedTextSet() = default;
    LocalizedTextSet(const QString& japanese, const QString& korean, const QString& french, const QString& german,
        const QString& spanish, const QString& portuguese);
    // The translation for a catalog language; nothing for English and Chinese, which
    // always come from the use site.
    std::optional<QString> text(InterfaceLanguage language) const;
    // The text of the language of a column (0 to 5, in the order above) in UTF-8; a set of its
    // own lends its bytes, valid while it lives.
    QByteArray utf8(std::size_t column) const;

private:
    friend class VenkalLocalizationCatalog;
    LocalizedTextSet(std::shared_ptr<LocalizedTextColumns> columns, quint32 row);

    // A set of its own: where each of the six ends, then the six in UTF-8, one after the
    // other, in the order above. A catalog of a thousand rows kept as six strings each in
    // UTF-16 held three quarters of a megabyte for the process's life.
    QByteArray m_texts;
    // A row of the catalog: its texts are in the catalog's columns, one per language, of which
    // a session keeps the one it shows.
    std::shared_ptr<LocalizedTextColumns> m_columns;
    quint32 m_row = 0;
};

// One row of a catalog list: an English text (exact entry) or English template (template
// entry, placeholders "{0}" to "{3}") with its translations.
struct LocalizedCatalogEntry {
    QString english;
    LocalizedTextSet localized;
};

// One of the two lists the catalog is built from.
struct LocalizedCatalogList {
    QList<LocalizedCatalogEntry> exactEntries;
    QList<LocalizedCatalogEntry> templateEntries;

    // The lists compiled into the program (resources/localization/).
    static LocalizedCatalogList generated();
    static LocalizedCatalogList manual();
    // Reads a list from two tables (header row, then English and the six translations
    // separated by tabs, "\n", "\t" and "\\" escaped). A missing table gives no entries.
    static LocalizedCatalogList read(const QString& exactPath, const QString& templatePath);
};

// One template ready for matching.
class CompiledTemplateEntry {
public:
    // The template split into its fixed parts; a template that is no valid UTF-16 matches nothing.
    static std::optional<CompiledTemplateEntry> compile(const LocalizedCatalogEntry& entry, int priority);

    // The fixed texts of an English template around its placeholders, in order: one more than
    // there are placeholders, each made of whole graphemes, empty where two placeholders or a
    // placeholder and the template's start or end meet.
    static QStringList fixedParts(const QString& englishTemplate);
    // The number of graphemes of the template outside its placeholders.
    static int specificityScore(const QString& englishTemplate);

    // The translated template with the values taken from a finished English text, or
    // nothing when the text does not match or the language is English or Chinese. Given the
    // Chinese text the use site built with the same values, every value must stand in it
    // too: a value that does not is a word of a fixed English text, read by a template it
    // only resembles ("Reply ready" is no "Reply {0}").
    std::optional<QString> render(
        const QString& english, InterfaceLanguage language, const QString& chinese = QString()) const;

    const QStringList& fixedParts() const { return m_fixedParts; }
    const LocalizedTextSet& localized() const { return m_localized; }
    int specificity() const { return m_specificity; }
    int priority() const { return m_priority; }

private:
    friend class VenkalLocalizationCatalog;
    CompiledTemplateEntry() = default;

    // The values taken from a finished English text, or nothing when it does not match: the
    // fixed parts stand in the text in order, from its very start to its very end, and each
    // value between them is the shortest that lets the rest match, never holding a line
    // terminator. The fixed parts match the text exactly and whole: a value never ends or
    // begins inside a word that a fixed part begins or ends ("Recording {0}s" does not take
    // "Recording sessions").
    std::optional<QStringList> values(const QString& english) const;

    QStringList m_fixedParts;
    LocalizedTextSet m_localized;
    int m_specificity = 0;
    int m_priority = 0;
    bool m_matchesNothing = false;
};

// The interface texts of the six catalog languages, keyed by the English text. Built once,
// then read-only and safe to read from any thread.
class VenkalLocalizationCatalog {
public:
    // The catalog of the compiled-in lists, built on first use.
    static const VenkalLocalizationCatalog& shared();

    // Manual entries win over generated ones: exact entries by replacement (a later
    // duplicate over an earlier one), templates by priority at equal specificity.
    VenkalLocalizationCatalog(const LocalizedCatalogList& generated, const LocalizedCatalogList& manual);

    // The exact entry's translation; keys compare as canonically equivalent text, with no
    // trimming or case folding.
    std::optional<QString> localizedText(const QString& english, InterfaceLanguage language) const;
    // The rendering of the first template, in matching order, that renders the text (with
    // the Chinese text of the same values, when given, as CompiledTemplateEntry::render reads it).
    std::optional<QString> localizedTemplate(
        const QString& english, InterfaceLanguage language, const QString& chinese = QString()) const;

    const QHash<QString, LocalizedTextSet>& exactTexts() const { return m_exactTexts; }
    // Most literal graphemes first, then manual before generated, then list order.
    const std::vector<CompiledTemplateEntry>& compiledTemplates() const { return m_compiledTemplates; }

    // The translations of every language but this one given back, where the catalog can read
    // them again from the lists it was built from (the shared catalog can): a text asked for in
    // another language reads that language's again first, so it is there at once. English and
    // Chinese keep none. Safe beside lookups on other threads.
    void keepOnlyLanguage(InterfaceLanguage language) const;
    // The catalog languages whose translations are held now.
    QList<InterfaceLanguage> heldLanguages() const;

    // The lists the catalog is built from, to read again what it gave back.
    using ListsReader = std::function<std::pair<LocalizedCatalogList, LocalizedCatalogList>()>;
    VenkalLocalizationCatalog(const LocalizedCatalogList& generated, const LocalizedCatalogList& manual, ListsReader reread);

private:
    QHash<QString, LocalizedTextSet> m_exactTexts;
    std::vector<CompiledTemplateEntry> m_compiledTemplates;
    std::shared_ptr<LocalizedTextColumns> m_columns;
};

} // namespace venkal
