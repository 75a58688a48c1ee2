#include "app/localization/venkal_localization_catalog.h"

#include <QFile>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace venkal {

namespace {

// Table cells hold line breaks and tabs escaped, so that every row is one line. Most cells hold
// no escape at all and are taken as they stand; the others are copied a run at a time between
// their escapes (the tables are read at every start, some 450 KB of them).
QString unescapedCell(QStringView cell)
{
    qsizetype escape = cell.indexOf(QLatin1Char('\\'));
    if (escape < 0 || escape + 1 == cell.size())
        return cell.toString();
    QString text;
    text.reserve(cell.size());
    qsizetype from = 0;
    while (escape >= 0 && escape + 1 < cell.size()) {
        text.append(cell.mid(from, escape - from));
        const QChar next = cell[escape + 1];
        if (next == QLatin1Char('n'))
            text.append(QLatin1Char('\n'));
        else if (next == QLatin1Char('r'))
            text.append(QLatin1Char('\r'));
        else if (next == QLatin1Char('t'))
            text.append(QLatin1Char('\t'));
        else
            text.append(next);
        from = escape + 2;
        escape = cell.indexOf(QLatin1Char('\\'), from);
    }
    // The rest, with a lone backslash at the very end kept as it stands.
    text.append(cell.mid(from));
    return text;
}

QList<LocalizedCatalogEntry> readCatalogTable(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString contents = QString::fromUtf8(file.readAll());
    QList<LocalizedCatalogEntry> entries;
    bool header = true;
    for (const QStringView line : QStringView(contents).split(QLatin1Char('\n'))) {
        if (header) {
            header = false;
            continue;
        }
        if (line.isEmpty())
            continue;
        const QList<QStringView> cells = line.split(QLatin1Char('\t'));
        if (cells.size() != 7)
            continue;
        // Columns: English, Japanese, Korean, French, German, Spanish, Portuguese.
        entries.append({ unescapedCell(cells[0]),
            { unescapedCell(cells[1]), unescapedCell(cells[2]), unescapedCell(cells[3]), unescapedCell(cells[4]),
                unescapedCell(cells[5]), unescapedCell(cells[6]) } });
    }
    return entries;
}

// A template read as user-perceived characters, with its placeholders recognised: a "{"
// followed, before the next "}", only by numeric characters (or by nothing).
struct TemplatePiece {
    bool placeholder = false;
    QString grapheme; // the literal character; empty for a placeholder
};

QList<TemplatePiece> templatePieces(const QString& englishTemplate)
{
    QStringList graphemes;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, englishTemplate);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        graphemes.append(englishTemplate.mid(start, end - start));
        start = end;
    }

    const auto isNumber = [](const QString& grapheme) {
        const QList<uint> scalars = grapheme.toUcs4();
        return !scalars.isEmpty() && QChar::isNumber(scalars.first());
    };
    QList<TemplatePiece> pieces;
    for (qsizetype i = 0; i < graphemes.size(); ++i) {
        if (graphemes[i] == QLatin1String("{")) {
            qsizetype close = i + 1;
            while (close < graphemes.size() && graphemes[close] != QLatin1String("}"))
                ++close;
            if (close < graphemes.size()
                && std::all_of(graphemes.begin() + i + 1, graphemes.begin() + close, isNumber)) {
                pieces.append({ true, QString() });
                i = close;
                continue;
            }
        }
        pieces.append({ false, graphemes[i] });
    }
    return pieces;
}

int literalCount(const QList<TemplatePiece>& pieces)
{
    return int(std::count_if(pieces.begin(), pieces.end(), [](const TemplatePiece& p) { return !p.placeholder; }));
}

} // namespace

namespace {

// The catalog languages in the order of the tables' columns (after English).
constexpr std::array<InterfaceLanguage, 6> kCatalogColumnLanguages { InterfaceLanguage::japanese,
    InterfaceLanguage::korean, InterfaceLanguage::french, InterfaceLanguage::german, InterfaceLanguage::spanish,
    InterfaceLanguage::portuguese };

std::optional<std::size_t> catalogColumn(InterfaceLanguage language)
{
    const auto found = std::find(kCatalogColumnLanguages.begin(), kCatalogColumnLanguages.end(), language);
    if (found == kCatalogColumnLanguages.end())
        return std::nullopt;
    return std::size_t(found - kCatalogColumnLanguages.begin());
}

constexpr qsizetype kOwnEndsBytes = qsizetype(kCatalogColumnLanguages.size() * sizeof(quint32));

} // namespace

// One language's translations of every row of the catalog, in UTF-8, one after the other, and
// where each ends.
struct LocalizedTextColumn {
    QByteArray texts;
    std::vector<quint32> ends;
    bool held = false;
};

// The catalog's translations, one column per catalog language. A column given back is read
// again, all the missing ones at once, by the first text asked for in its language.
class LocalizedTextColumns {
public:
    using Columns = std::array<LocalizedTextColumn, 6>;
    using Reader = std::function<Columns()>;

    LocalizedTextColumns(Columns columns, Reader reread)
        : m_columns(std::move(columns)), m_reread(std::move(reread))
    { }

    QString text(std::size_t column, quint32 row) const
    {
        const std::lock_guard lock(m_mutex);
        if (!m_columns[column].held && m_reread) {
            Columns again = m_reread();
            for (std::size_t c = 0; c < m_columns.size(); ++c) {
                if (!m_columns[c].held)
                    m_columns[c] = std::move(again[c]);
            }
        }
        const LocalizedTextColumn& held = m_columns[column];
        if (row >= held.ends.size())
            return QString();
        const quint32 start = row == 0 ? 0 : held.ends[row - 1];
        return QString::fromUtf8(held.texts.constData() + start, qsizetype(held.ends[row] - start));
    }

    void keepOnly(std::optional<std::size_t> kept)
    {
        if (!m_reread)
            return;
        const std::lock_guard lock(m_mutex);
        for (std::size_t c = 0; c < m_columns.size(); ++c) {
            if (c != kept)
                m_columns[c] = LocalizedTextColumn {};
        }
    }

    bool held(std::size_t column) const
    {
        const std::lock_guard lock(m_mutex);
        return m_columns[column].held;
    }

private:
    mutable std::mutex m_mutex;
    mutable Columns m_columns;
    const Reader m_reread;
};

LocalizedTextSet::LocalizedTextSet(const QString& japanese, const QString& korean, const QString& french,
    const QString& german, const QString& spanish, const QString& portuguese)
{
    const QString* const texts[] = { &japanese, &korean, &french, &german, &spanish, &portuguese };
    std::array<quint32, 6> ends {};
    QByteArray utf8;
    for (std::size_t i = 0; i < ends.size(); ++i) {
        utf8 += texts[i]->toUtf8();
        ends[i] = quint32(utf8.size());
    }
    m_texts.reserve(kOwnEndsBytes + utf8.size());
    m_texts.append(reinterpret_cast<const char*>(ends.data()), kOwnEndsBytes);
    m_texts.append(utf8);
}

LocalizedTextSet::LocalizedTextSet(std::shared_ptr<LocalizedTextColumns> columns, quint32 row)
    : m_columns(std::move(columns)), m_row(row)
{ }

QByteArray LocalizedTextSet::utf8(std::size_t column) const
{
    if (m_columns)
        return m_columns->text(column, m_row).toUtf8();
    if (m_texts.size() < kOwnEndsBytes)
        return QByteArray();
    std::array<quint32, 6> ends {};
    std::memcpy(ends.data(), m_texts.constData(), std::size_t(kOwnEndsBytes));
    const quint32 start = column == 0 ? 0 : ends[column - 1];
    // Shares the set's bytes: no copy while the set lives, which it does while its list is read.
    return QByteArray::fromRawData(m_texts.constData() + kOwnEndsBytes + start, qsizetype(ends[column] - start));
}

std::optional<QString> LocalizedTextSet::text(InterfaceLanguage language) const
{
    const std::optional<std::size_t> index = catalogColumn(language);
    if (!index)
        return std::nullopt;
    if (m_columns)
        return m_columns->text(*index, m_row);
    if (m_texts.size() < kOwnEndsBytes)
        return QString();
    std::array<quint32, 6> ends {};
    std::memcpy(ends.data(), m_texts.constData(), std::size_t(kOwnEndsBytes));
    const quint32 start = *index == 0 ? 0 : ends[*index - 1];
    return QString::fromUtf8(m_texts.constData() + kOwnEndsBytes + start, qsizetype(ends[*index] - start));
}

LocalizedCatalogList LocalizedCatalogList::read(const QString& exactPath, const QString& templatePath)
{
    return { readCatalogTable(exactPath), readCatalogTable(templatePath) };
}

LocalizedCatalogList LocalizedCatalogList::generated()
{
    return read(
        QStringLiteral(":/localization/generated_exact.tsv"), QStringLiteral(":/localization/generated_templates.tsv"));
}

LocalizedCatalogList LocalizedCatalogList::manual()
{
    return read(
        QStringLiteral(":/localization/manual_exact.tsv"), QStringLiteral(":/localization/manual_templates.tsv"));
}

namespace {

QStringList fixedPartsOf(const QList<TemplatePiece>& pieces)
{
    QStringList parts { QString() };
    for (const TemplatePiece& piece : pieces) {
        if (piece.placeholder)
            parts.append(QString());
        else
            parts.last() += piece.grapheme;
    }
    return parts;
}

} // namespace

QStringList CompiledTemplateEntry::fixedParts(const QString& englishTemplate)
{
    return fixedPartsOf(templatePieces(englishTemplate));
}

int CompiledTemplateEntry::specificityScore(const QString& englishTemplate)
{
    return literalCount(templatePieces(englishTemplate));
}

std::optional<CompiledTemplateEntry> CompiledTemplateEntry::compile(const LocalizedCatalogEntry& entry, int priority)
{
    // Every template is compiled at every start: its characters are found once for both.
    const QList<TemplatePiece> pieces = templatePieces(entry.english);
    CompiledTemplateEntry compiled;
    compiled.m_fixedParts = fixedPartsOf(pieces);
    compiled.m_localized = entry.localized;
    compiled.m_priority = priority;
    compiled.m_specificity = literalCount(pieces);
    compiled.m_matchesNothing = !QStringView(entry.english).isValidUtf16();
    return compiled;
}

namespace {

// The line terminators a value never holds: a value is part of one line.
bool isTemplateLineTerminator(QChar c)
{
    switch (c.unicode()) {
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

// Whether a value ending at the position would cut a character in two.
bool cutsSurrogatePair(const QString& text, qsizetype at)
{
    return at > 0 && at < text.size() && text[at].isLowSurrogate() && text[at - 1].isHighSurrogate();
}

// Takes the values from the one at `index` on, the first starting at `at`: each the shortest run
// after which the next fixed part stands and the rest still matches, the last one running to
// where the last fixed part ends the text (which the caller has seen it does). The spans found
// are written into `spans`; false when no way through matches.
bool takeTemplateValues(const QString& text, const QStringList& parts, qsizetype index, qsizetype at,
    std::vector<std::pair<qsizetype, qsizetype>>& spans)
{
    const QString& next = parts[index + 1];
    qsizetype lineEnd = at;
    while (lineEnd < text.size() && !isTemplateLineTerminator(text[lineEnd]))
        ++lineEnd;
    if (index + 2 == parts.size()) {
        const qsizetype end = text.size() - next.size();
        if (end < at || end > lineEnd || cutsSurrogatePair(text, end))
            return false;
        spans[std::size_t(index)] = { at, end };
        return true;
    }
    for (qsizetype end = text.indexOf(next, at); end != -1 && end <= lineEnd; end = text.indexOf(next, end + 1)) {
        if (cutsSurrogatePair(text, end))
            continue;
        spans[std::size_t(index)] = { at, end };
        if (takeTemplateValues(text, parts, index + 1, end + next.size(), spans))
            return true;
    }
    return false;
}

} // namespace

std::optional<QStringList> CompiledTemplateEntry::values(const QString& english) const
{
    const QString& prefix = m_fixedParts.first();
    const QString& suffix = m_fixedParts.last();
    const qsizetype placeholders = m_fixedParts.size() - 1;
    if (m_matchesNothing || !QStringView(english).isValidUtf16())
        return std::nullopt;
    if (placeholders == 0)
        return english == prefix ? std::optional<QStringList>(QStringList()) : std::nullopt;
    if (english.size() < prefix.size() + suffix.size() || !english.startsWith(prefix) || !english.endsWith(suffix))
        return std::nullopt;
    std::vector<std::pair<qsizetype, qsizetype>> spans(static_cast<std::size_t>(placeholders));
    if (!takeTemplateValues(english, m_fixedParts, 0, prefix.size(), spans))
        return std::nullopt;
    // A letter on both sides of a value's edge where a fixed part stands: the value would hold
    // part of a word whose rest is the template's own.
    const auto splitsWord = [&english](qsizetype edge) {
        return edge > 0 && edge < english.size() && english[edge - 1].isLetter() && english[edge].isLetter();
    };
    QStringList found;
    for (qsizetype k = 0; k < placeholders; ++k) {
        const auto [start, end] = spans[std::size_t(k)];
        const bool fixedBefore = !m_fixedParts[k].isEmpty();
        const bool fixedAfter = !m_fixedParts[k + 1].isEmpty();
        if (start < end && ((fixedBefore && splitsWord(start)) || (fixedAfter && splitsWord(end))))
            return std::nullopt;
        found.append(english.mid(start, end - start));
    }
    return found;
}

std::optional<QString> CompiledTemplateEntry::render(
    const QString& english, InterfaceLanguage language, const QString& chinese) const
{
    if (language == InterfaceLanguage::english || language == InterfaceLanguage::chinese)
        return std::nullopt;
    // The translation is unpacked only for the template that matches, not for each one tried.
    const std::optional<QStringList> taken = values(english);
    if (!taken)
        return std::nullopt;
    if (!chinese.isEmpty()) {
        for (const QString& value : *taken) {
            if (!chinese.contains(value.trimmed()))
                return std::nullopt;
        }
    }
    const std::optional<QString> translated = m_localized.text(language);
    if (!translated)
        return std::nullopt;
    QString working = *translated;
    for (qsizetype k = taken->size(); k >= 1; --k)
        working.replace(QLatin1Char('{') + QString::number(k - 1) + QLatin1Char('}'), taken->at(k - 1));
    return working;
}

namespace {

// Each row's translations by language, in the rows' order: one row per distinct exact key (the
// later duplicate's texts over the earlier one's), then one per template in list order, the
// generated list first. `exactRows` gets each key's row.
LocalizedTextColumns::Columns catalogColumns(
    const LocalizedCatalogList& generated, const LocalizedCatalogList& manual, QHash<QString, quint32>* exactRows)
{
    QHash<QString, quint32> rows;
    std::vector<const LocalizedTextSet*> sets;
    for (const LocalizedCatalogList* list : { &generated, &manual }) {
        for (const LocalizedCatalogEntry& entry : list->exactEntries) {
            const QString key = entry.english.normalized(QString::NormalizationForm_C);
            const auto found = rows.constFind(key);
            if (found != rows.cend()) {
                sets[*found] = &entry.localized;
                continue;
            }
            rows.insert(key, quint32(sets.size()));
            sets.push_back(&entry.localized);
        }
    }
    for (const LocalizedCatalogList* list : { &generated, &manual }) {
        for (const LocalizedCatalogEntry& entry : list->templateEntries)
            sets.push_back(&entry.localized);
    }
    LocalizedTextColumns::Columns columns;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        LocalizedTextColumn& column = columns[c];
        column.ends.reserve(sets.size());
        for (const LocalizedTextSet* set : sets) {
            column.texts += set->utf8(c);
            column.ends.push_back(quint32(column.texts.size()));
        }
        column.texts.squeeze();
        column.held = true;
    }
    if (exactRows)
        *exactRows = std::move(rows);
    return columns;
}

} // namespace

VenkalLocalizationCatalog::VenkalLocalizationCatalog(
    const LocalizedCatalogList& generated, const LocalizedCatalogList& manual)
    : VenkalLocalizationCatalog(generated, manual, {})
{ }

VenkalLocalizationCatalog::VenkalLocalizationCatalog(
    const LocalizedCatalogList& generated, const LocalizedCatalogList& manual, ListsReader reread)
{
    QHash<QString, quint32> exactRows;
    LocalizedTextColumns::Reader columnsAgain;
    if (reread) {
        columnsAgain = [reread = std::move(reread)] {
            const auto [generatedAgain, manualAgain] = reread();
            return catalogColumns(generatedAgain, manualAgain, nullptr);
        };
    }
    m_columns = std::make_shared<LocalizedTextColumns>(catalogColumns(generated, manual, &exactRows), std::move(columnsAgain));
    m_exactTexts.reserve(exactRows.size());
    for (auto row = exactRows.cbegin(); row != exactRows.cend(); ++row)
        m_exactTexts.insert(row.key(), LocalizedTextSet(m_columns, row.value()));
    m_compiledTemplates.reserve(generated.templateEntries.size() + manual.templateEntries.size());
    quint32 row = quint32(exactRows.size());
    for (const auto& [list, priority] : { std::pair { &generated, 0 }, std::pair { &manual, 1 } }) {
        for (const LocalizedCatalogEntry& entry : list->templateEntries) {
            const quint32 templateRow = row++;
            if (auto compiled = CompiledTemplateEntry::compile(entry, priority)) {
                compiled->m_localized = LocalizedTextSet(m_columns, templateRow);
                m_compiledTemplates.push_back(std::move(*compiled));
            }
        }
    }
    std::stable_sort(m_compiledTemplates.begin(), m_compiledTemplates.end(),
        [](const CompiledTemplateEntry& a, const CompiledTemplateEntry& b) {
            if (a.specificity() != b.specificity())
                return a.specificity() > b.specificity();
            return a.priority() > b.priority();
        });
}

const VenkalLocalizationCatalog& VenkalLocalizationCatalog::shared()
{
    // Built once, by the first caller on whichever thread; the others wait for it. What it
    // gives back is read again from the compiled-in lists.
    static const VenkalLocalizationCatalog catalog(LocalizedCatalogList::generated(), LocalizedCatalogList::manual(),
        [] { return std::pair { LocalizedCatalogList::generated(), LocalizedCatalogList::manual() }; });
    return catalog;
}

void VenkalLocalizationCatalog::keepOnlyLanguage(InterfaceLanguage language) const
{
    m_columns->keepOnly(catalogColumn(language));
}

QList<InterfaceLanguage> VenkalLocalizationCatalog::heldLanguages() const
{
    QList<InterfaceLanguage> held;
    for (std::size_t c = 0; c < kCatalogColumnLanguages.size(); ++c) {
        if (m_columns->held(c))
            held.append(kCatalogColumnLanguages[c]);
    }
    return held;
}

std::optional<QString> VenkalLocalizationCatalog::localizedText(
    const QString& english, InterfaceLanguage language) const
{
    if (m_exactTexts.isEmpty())
        return std::nullopt;
    const auto found = m_exactTexts.constFind(english.normalized(QString::NormalizationForm_C));
    if (found == m_exactTexts.cend())
        return std::nullopt;
    return found->text(language);
}

std::optional<QString> VenkalLocalizationCatalog::localizedTemplate(
    const QString& english, InterfaceLanguage language, const QString& chinese) const
{
    if (language == InterfaceLanguage::english || language == InterfaceLanguage::chinese)
        return std::nullopt;
    for (const CompiledTemplateEntry& entry : m_compiledTemplates) {
        if (auto rendered = entry.render(english, language, chinese))
            return rendered;
    }
    return std::nullopt;
}

} // namespace venkal
