#include "smart-actions/writing-check/writing_check_trimmed_target.h"

#include <QChar>
#include <QStringView>

#include <utility>

namespace venkal {
namespace {

// Separators (spaces, line and paragraph separators) and the line ends U+000A to U+000D and
// U+0085.
bool setAside(char32_t scalar)
{
    if ((scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85)
        return true;
    switch (QChar::category(scalar)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

// The scalar that ends at `end` (UTF-16 index), and its length in code units.
std::pair<char32_t, qsizetype> scalarBefore(QStringView text, qsizetype end)
{
    const QChar last = text[end - 1];
    if (last.isLowSurrogate() && end >= 2 && text[end - 2].isHighSurrogate())
        return { QChar::surrogateToUcs4(text[end - 2], last), 2 };
    return { last.unicode(), 1 };
}

std::pair<char32_t, qsizetype> scalarAt(QStringView text, qsizetype start)
{
    const QChar first = text[start];
    if (first.isHighSurrogate() && start + 1 < text.size() && text[start + 1].isLowSurrogate())
        return { QChar::surrogateToUcs4(first, text[start + 1]), 2 };
    return { first.unicode(), 1 };
}

} // namespace

std::shared_ptr<WritingCheckTargetTransport> WritingCheckTrimmedTarget::bind(
    std::shared_ptr<WritingCheckTargetTransport> target, const QString& rawText, const QString& sentText)
{
    if (!target || sentText.isEmpty())
        return nullptr;
    if (sentText == rawText)
        return target;
    const QStringView raw(rawText);
    qsizetype start = 0;
    while (start < raw.size()) {
        const auto [scalar, units] = scalarAt(raw, start);
        if (!setAside(scalar))
            break;
        start += units;
    }
    qsizetype end = raw.size();
    while (end > start) {
        const auto [scalar, units] = scalarBefore(raw, end);
        if (!setAside(scalar))
            break;
        end -= units;
    }
    if (raw.sliced(start, end - start) != QStringView(sentText))
        return nullptr;
    return std::make_shared<WritingCheckTrimmedTarget>(
        std::move(target), rawText.first(start), rawText.sliced(end));
}

WritingCheckTrimmedTarget::WritingCheckTrimmedTarget(
    std::shared_ptr<WritingCheckTargetTransport> base, QString prefix, QString suffix)
    : m_base(std::move(base)), m_prefix(std::move(prefix)), m_suffix(std::move(suffix))
{
}

QCoro::Task<WritingCheckMutationOutcome> WritingCheckTrimmedTarget::replace(
    QString expectedSource, AccessibilityRange range, QString replacement)
{
    const std::shared_ptr<WritingCheckTargetTransport> base = m_base;
    auto writing = base->replace(m_prefix + expectedSource + m_suffix,
        AccessibilityRange { range.location + m_prefix.size(), range.length }, std::move(replacement));
    co_return co_await std::move(writing);
}

void WritingCheckTrimmedTarget::invalidate() { m_base->invalidate(); }

} // namespace venkal
