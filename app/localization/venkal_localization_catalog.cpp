#include "app/localization/venkal_localization_catalog.h"

#include <QFile>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace venkal {

namespace {

// Table cells hold line breaks and tabs escaped, so that every row is one line.
QString unescapedCell(QStringView cell)
{
    QString text;
    text.reserve(cell.size());
    for (qsizetype i = 0; i < cell.size(); ++i) {
        const QChar c = cell[i];
        if (c != QLatin1Char('\\') || i + 1 == cell.size()) {
            text.append(c);
            continue;
        }
        const QChar next = cell[++i];
        if (next == QLatin1Char('n'))
            text.append(QLatin1Char('\n'));
        else if (next == QLatin1Char('r'))
            text.append(QLatin1Char('\r'));
        else if (next == QLatin1Char('t'))
            text.append(QLatin1Char('\t'));
        else
            text.append(next);
    }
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

LocalizedTextSet::LocalizedTextSet(const QString& japanese, const QString& korean, const QString& french,
    const QString& german, const QString& spanish, const QString& portuguese)
{
    const QString* const texts[] = { &japanese, &korean, &french, &german, &spanish, &portuguese };
    for (std::size_t i = 0; i < m_ends.size(); ++i) {
        m_texts += texts[i]->toUtf8();
        m_ends[i] = quint32(m_texts.size());
    }
    m_texts.squeeze();
}

std::optional<QString> LocalizedTextSet::text(InterfaceLanguage language) const
{
    std::size_t index = 0;
    switch (language) {
    case InterfaceLanguage::japanese:
        index = 0;
        break;
    case InterfaceLanguage::korean:
        index = 1;
        break;
    case InterfaceLanguage::french:
        index = 2;
        break;
    case InterfaceLanguage::german:
        index = 3;
        break;
    case InterfaceLanguage::spanish:
        index = 4;
        break;
    case InterfaceLanguage::portuguese:
        index = 5;
        break;
    case InterfaceLanguage::english:
    case InterfaceLanguage::chinese:
        return std::nullopt;
    }
    const quint32 start = index == 0 ? 0 : m_ends[index - 1];
    return QString::fromUtf8(m_texts.constData() + start, qsizetype(m_ends[index] - start));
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

QString CompiledTemplateEntry::regexPattern(const QString& englishTemplate)
{
    // A placeholder never spans a line: every line terminator is excluded, not only "\n".
    static const QString placeholder = QStringLiteral("([^\\n\\r\\x{000B}\\x{000C}\\x{0085}\\x{2028}\\x{2029}]*?)");
    QString pattern = QStringLiteral("^");
    for (const TemplatePiece& piece : templatePieces(englishTemplate))
        pattern += piece.placeholder ? placeholder : QRegularExpression::escape(piece.grapheme);
    // "\z", not "$": "$" would also accept a text that ends in one more line break.
    pattern += QStringLiteral("\\z");
    return pattern;
}

int CompiledTemplateEntry::specificityScore(const QString& englishTemplate)
{
    return literalCount(templatePieces(englishTemplate));
}

std::optional<CompiledTemplateEntry> CompiledTemplateEntry::compile(const LocalizedCatalogEntry& entry, int priority)
{
    CompiledTemplateEntry compiled;
    // Compiled (and optimised) by its first match, not here: of the catalog's two hundred-odd
    // templates a session tries a few, and the whole set compiled at start-up cost about 2 MiB
    // of resident memory in the regular-expression engine's machine code alone.
    compiled.m_regex = QRegularExpression(regexPattern(entry.english));
    compiled.m_localized = entry.localized;
    compiled.m_priority = priority;

    const QList<TemplatePiece> pieces = templatePieces(entry.english);
    compiled.m_specificity = literalCount(pieces);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (pieces[i].placeholder)
            compiled.m_fixedBeside.append({ i > 0 && !pieces[i - 1].placeholder,
                i + 1 < pieces.size() && !pieces[i + 1].placeholder });
    }
    qsizetype first = 0;
    while (first < pieces.size() && !pieces[first].placeholder)
        compiled.m_literalPrefix += pieces[first++].grapheme;
    if (first < pieces.size()) {
        QStringList suffix;
        for (qsizetype last = pieces.size() - 1; last >= 0 && !pieces[last].placeholder; --last)
            suffix.prepend(pieces[last].grapheme);
        compiled.m_literalSuffix = suffix.join(QString());
    }
    return compiled;
}

std::optional<QStringList> CompiledTemplateEntry::values(const QString& english) const
{
    if (english.size() < m_literalPrefix.size() + m_literalSuffix.size() || !english.startsWith(m_literalPrefix)
        || !english.endsWith(m_literalSuffix))
        return std::nullopt;
    // A pattern that does not compile matches nothing.
    if (!m_regex.isValid())
        return std::nullopt;
    const QRegularExpressionMatch match = m_regex.match(english);
    if (!match.hasMatch())
        return std::nullopt;
    // A letter on both sides of a value's edge where a fixed part stands: the value would hold
    // part of a word whose rest is the template's own.
    const auto splitsWord = [&english](qsizetype edge) {
        return edge > 0 && edge < english.size() && english[edge - 1].isLetter() && english[edge].isLetter();
    };
    // Every group takes part in a match: the pattern is a plain sequence without alternatives.
    QStringList found;
    for (int k = 1; k <= m_regex.captureCount(); ++k) {
        const qsizetype start = match.capturedStart(k);
        const qsizetype end = match.capturedEnd(k);
        const auto [fixedBefore, fixedAfter] = m_fixedBeside.value(k - 1);
        if (start < end && ((fixedBefore && splitsWord(start)) || (fixedAfter && splitsWord(end))))
            return std::nullopt;
        found.append(match.captured(k));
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

VenkalLocalizationCatalog::VenkalLocalizationCatalog(
    const LocalizedCatalogList& generated, const LocalizedCatalogList& manual)
{
    for (const LocalizedCatalogList* list : { &generated, &manual }) {
        for (const LocalizedCatalogEntry& entry : list->exactEntries)
            m_exactTexts.insert(entry.english.normalized(QString::NormalizationForm_C), entry.localized);
    }
    m_compiledTemplates.reserve(generated.templateEntries.size() + manual.templateEntries.size());
    for (const auto& [list, priority] : { std::pair { &generated, 0 }, std::pair { &manual, 1 } }) {
        for (const LocalizedCatalogEntry& entry : list->templateEntries) {
            if (auto compiled = CompiledTemplateEntry::compile(entry, priority))
                m_compiledTemplates.push_back(std::move(*compiled));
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
    // Built once, by the first caller on whichever thread; the others wait for it.
    static const VenkalLocalizationCatalog catalog(LocalizedCatalogList::generated(), LocalizedCatalogList::manual());
    return catalog;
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
