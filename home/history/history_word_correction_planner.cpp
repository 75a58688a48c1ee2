#include "home/history/history_word_correction_planner.h"

#include "learning/correction/correction_candidate_extractor.h"

#include <QTextBoundaryFinder>

#include <vector>

namespace venkal {

namespace {

constexpr qsizetype kWindowReach = 256;

char32_t firstScalar(QStringView text)
{
    if (text.isEmpty())
        return 0;
    if (text[0].isHighSurrogate() && text.size() > 1 && text[1].isLowSurrogate())
        return QChar::surrogateToUcs4(text[0], text[1]);
    return text[0].unicode();
}

char32_t lastScalar(QStringView text)
{
    if (text.isEmpty())
        return 0;
    const qsizetype last = text.size() - 1;
    if (text[last].isLowSurrogate() && last > 0 && text[last - 1].isHighSurrogate())
        return QChar::surrogateToUcs4(text[last - 1], text[last]);
    return text[last].unicode();
}

// Character boundaries of a text, in code units: boundaries[i] is where character i starts;
// the last element is the text's length.
std::vector<qsizetype> characterBoundaries(const QString& text)
{
    std::vector<qsizetype> boundaries { 0 };
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() != -1)
        boundaries.push_back(finder.position());
    if (boundaries.back() != text.size())
        boundaries.push_back(text.size());
    return boundaries;
}

bool isLetterOrNumber(QStringView character)
{
    const char32_t scalar = firstScalar(character);
    return QChar::isLetter(scalar) || QChar::isNumber(scalar);
}

bool isWhiteSpace(QStringView character)
{
    return QChar::isSpace(firstScalar(character));
}

} // namespace

std::optional<HistoryWordCorrectionPlanner::CharacterRange> HistoryWordCorrectionPlanner::firstBoundaryAlignedRange(
    const QString& needle, const QString& text)
{
    const bool leftFree = !needle.isEmpty() && CorrectionTextScript::isUnspaced(firstScalar(needle));
    const bool rightFree = !needle.isEmpty() && CorrectionTextScript::isUnspaced(lastScalar(needle));
    if (text.isEmpty() || needle.isEmpty())
        return std::nullopt;
    const std::vector<qsizetype> boundaries = characterBoundaries(text);
    const qsizetype count = qsizetype(boundaries.size()) - 1;
    auto character = [&](qsizetype index) {
        return QStringView(text).mid(boundaries[size_t(index)], boundaries[size_t(index + 1)] - boundaries[size_t(index)]);
    };
    // Canonically equivalent forms match ("é" precomposed or as "e" and its accent): each
    // character is compared in its composed form, and a match starts and ends on characters,
    // as the one the entry is edited at must.
    const QString wanted = needle.normalized(QString::NormalizationForm_C);
    std::vector<QString> composed;
    composed.reserve(size_t(count));
    for (qsizetype index = 0; index < count; ++index)
        composed.push_back(character(index).toString().normalized(QString::NormalizationForm_C));
    // Overlapping occurrences are tried too: every character may start one.
    for (qsizetype start = 0; start < count; ++start) {
        qsizetype matched = 0;
        qsizetype end = start;
        while (end < count && matched < wanted.size()
            && QStringView(wanted).mid(matched).startsWith(composed[size_t(end)])) {
            matched += composed[size_t(end)].size();
            ++end;
        }
        if (matched != wanted.size())
            continue;
        const bool leftAccepted = start == 0 || leftFree || !isLetterOrNumber(character(start - 1));
        const bool rightAccepted = rightFree || end == count || !isLetterOrNumber(character(end));
        if (leftAccepted && rightAccepted)
            return CharacterRange { start, end };
    }
    return std::nullopt;
}

HistoryWordCorrectionPlanner::CharacterRange HistoryWordCorrectionPlanner::window(CharacterRange range, const QString& text)
{
    const std::vector<qsizetype> boundaries = characterBoundaries(text);
    const qsizetype count = qsizetype(boundaries.size()) - 1;
    auto whiteAt = [&](qsizetype index) {
        return isWhiteSpace(QStringView(text).mid(
            boundaries[size_t(index)], boundaries[size_t(index + 1)] - boundaries[size_t(index)]));
    };
    const qsizetype tentativeStart = std::max<qsizetype>(0, range.first - kWindowReach);
    qsizetype start = tentativeStart;
    for (qsizetype steps = 0; start > 0 && !whiteAt(start - 1); ++steps) {
        if (steps == kWindowReach) {
            start = tentativeStart;
            break;
        }
        --start;
    }
    const qsizetype tentativeEnd = std::min<qsizetype>(count, range.second + kWindowReach);
    qsizetype end = tentativeEnd;
    if (tentativeEnd < count) {
        end = tentativeEnd;
        qsizetype examined = 0;
        while (true) {
            if (end == count)
                break;
            if (examined == kWindowReach) {
                end = tentativeEnd;
                break;
            }
            if (whiteAt(end))
                break;
            ++end;
            ++examined;
        }
    }
    return { start, end };
}

HistoryWordCorrectionValidation HistoryWordCorrectionPlanner::validate(
    const QString& outputText, const QString& observed, const QString& preferred)
{
    using Kind = HistoryWordCorrectionValidation::Kind;
    const QString trimmedObserved = observed.trimmed();
    const QString trimmedPreferred = preferred.trimmed();
    if (trimmedObserved.isEmpty() || trimmedPreferred.isEmpty())
        return { Kind::empty, {} };
    if (trimmedObserved == trimmedPreferred)
        return { Kind::unchanged, {} };
    const std::optional<CharacterRange> occurrence = firstBoundaryAlignedRange(trimmedObserved, outputText);
    if (!occurrence)
        return { Kind::notInText, {} };
    const CharacterRange around = window(*occurrence, outputText);
    const std::vector<qsizetype> boundaries = characterBoundaries(outputText);
    auto units = [&](qsizetype from, qsizetype to) {
        return outputText.mid(boundaries[size_t(from)], boundaries[size_t(to)] - boundaries[size_t(from)]);
    };
    const QString before = units(around.first, around.second);
    const QString after = units(around.first, occurrence->first) + trimmedPreferred + units(occurrence->second, around.second);
    const CorrectionExtractionResult result = CorrectionCandidateExtractor::analyze({ before, after }, false);
    if (const QList<CorrectionCandidate>* candidates = result.candidates())
        return { Kind::ready, *candidates };
    return { Kind::inadmissible, {} };
}

} // namespace venkal
