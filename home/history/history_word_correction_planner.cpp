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

qsizetype characterIndexAt(const std::vector<qsizetype>& boundaries, qsizetype unit)
{
    const auto found = std::lower_bound(boundaries.begin(), boundaries.end(), unit);
    return found != boundaries.end() && *found == unit ? qsizetype(found - boundaries.begin()) : -1;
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
    qsizetype searchFrom = 0; // a character index
    while (searchFrom < count) {
        const qsizetype unitStart = text.indexOf(needle, boundaries[size_t(searchFrom)]);
        if (unitStart < 0)
            return std::nullopt;
        const qsizetype start = characterIndexAt(boundaries, unitStart);
        const qsizetype end = characterIndexAt(boundaries, unitStart + needle.size());
        if (start >= 0 && end >= 0) {
            const bool leftAccepted = start == 0 || leftFree || !isLetterOrNumber(character(start - 1));
            const bool rightAccepted = rightFree || end == count || !isLetterOrNumber(character(end));
            if (leftAccepted && rightAccepted)
                return CharacterRange { start, end };
        }
        // Overlapping occurrences are tried too: go on after the match's first character.
        const qsizetype matchCharacter = start >= 0 ? start : characterIndexAt(boundaries, unitStart) ;
        searchFrom = (matchCharacter >= 0 ? matchCharacter
                                          : qsizetype(std::upper_bound(boundaries.begin(), boundaries.end(), unitStart)
                                                - boundaries.begin()) - 1)
            + 1;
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
