#include "smart-actions/panel/smart_translate_hud_presentation.h"

#include "app/design/hud/hud_paint.h"
#include "app/design/venkal_typography.h"
#include "app/localization/vocabulary_titles.h"
#include "catalog/official_action_result_layout.h"
#include "catalog/views/official_parameter_picker_widget.h"
#include "content-actions/content_action_parameter_layout.h"
#include "app/localization/text_characters.h"
#include "smart-actions/panel/smart_translate_hud_result_text.h"
#include "smart-actions/writing-check/writing_check_copy.h"
#include "smart-actions/writing-check/writing_check_layout.h"
#include "ui-kit/text/tracked_text.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace venkal {

namespace {

using Presentation = SmartTranslateHUDPresentation;

QFont mediumFont(qreal size)
{
    return VenkalTypography::textViewFont(size, PlatformFontWeight::medium);
}

int ceilInt(qreal value)
{
    return int(std::ceil(value));
}

bool isBlank(const QString& text)
{
    return SmartTranslateHUDResultText::trimmedWhitespace(text).isEmpty();
}

} // namespace

int Presentation::measuredTextWidth(const QString& text)
{
    QString measured = TextCharacters::prefix(text, 32);
    if (measured.isEmpty())
        measured = QStringLiteral(" ");
    return ceilInt(QFontMetricsF(mediumFont(12)).horizontalAdvance(measured)) + 32;
}

int Presentation::measuredStatusLabelWidth(const QString& text)
{
    return ceilInt(QFontMetricsF(mediumFont(16)).horizontalAdvance(text));
}

int Presentation::panelWidth() const
{
    if (mode == Mode::result)
        return 560;
    if (isStatusLayout())
        return std::clamp(measuredStatusLabelWidth(commandPhase.label(interfaceLanguage)) + 132, 428, 680);
    const QString& measured = isBlank(messageText) ? placeholder : messagePreviewText.value_or(messageText);
    return std::clamp(measuredTextWidth(measured) + 196, 632, 680);
}

TrackedTextStyle Presentation::hintStyle() const
{
    TrackedTextStyle style;
    style.font = HUDPaint::figtree(HUDPaint::Face::medium, 12);
    style.maxLines = isWarning ? 0 : 1;
    style.minimumScale = isWarning ? 1.0 : 0.82;
    style.alignment = Qt::AlignLeft | (isWarning ? Qt::AlignTop : Qt::AlignVCenter);
    return style;
}

int Presentation::hintBlockHeight() const
{
    if (!hint)
        return 0;
    // One line takes 26 with its spacing; each wrapped line adds its own height.
    QString shown = *hint;
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    const TrackedTextLayout layout(shown, hintStyle());
    const qreal wrapped = layout.sizeForWidth(panelWidth() - 32).height();
    const qreal oneLine = TrackedTextLayout(QStringLiteral("Hg"), hintStyle()).sizeForWidth(panelWidth() - 32).height();
    return 26 + std::max(0, ceilInt(wrapped - oneLine));
}

int Presentation::naturalDraftPanelHeight() const
{
    const int allowance = expansionAllowance();
    const int hinted = hintBlockHeight();
    if (isInputExpanded)
        return allowance + 264 + hinted;
    const bool hasActions = !actionOptions.empty() || !moreActionOptions.empty();
    return hinted + (hasActions ? 112 : 72) + allowance;
}

int Presentation::panelHeight(bool isResultExpanded) const
{
    if (mode == Mode::draft) {
        if (isStatusLayout())
            return 72;
        const int natural = naturalDraftPanelHeight();
        return draftPanelMaxHeight ? std::min(natural, *draftPanelMaxHeight) : natural;
    }
    if (officialResult) {
        const int height = OfficialActionResultLayout::preferredHeight(*officialResult, interfaceLanguage, panelWidth() - 28)
            + 58;
        return resultPanelMaxHeight ? std::min(height, *resultPanelMaxHeight) : height;
    }
    if (writingCheck)
        return writingCheckPanelHeight();

    const ResultTextMetrics metrics = resultTextLayoutMetrics(displayedResultText());
    const int visible = resultVisibleTextHeight(metrics, isResultExpanded && isLong(metrics));
    const int body = std::max(visible + 24, 44);
    if (!resultPanelMaxHeight)
        return body + 100;
    const int limit = *resultPanelMaxHeight;
    const int room = std::max(limit - 100, 1);
    return std::min(std::min(body, room) + 100, limit);
}

bool Presentation::exposesExpansion(const ContentActionPresentationItem& item) const
{
    if (!parameterKinds(item.definition.kind).empty())
        return true;
    const auto official = officialParametersByActionID.constFind(item.definition.id);
    return official != officialParametersByActionID.cend() && !official->empty();
}

const ContentActionPresentationItem* Presentation::expandedItem() const
{
    if (!expandedActionID)
        return nullptr;
    const auto found = std::find_if(actionOptions.begin(), actionOptions.end(),
        [&](const ContentActionPresentationItem& item) { return item.definition.id == *expandedActionID; });
    return found == actionOptions.end() ? nullptr : &*found;
}

int Presentation::expansionAllowance() const
{
    const ContentActionPresentationItem* item = expandedItem();
    if (!item || !exposesExpansion(*item))
        return 0;
    const auto official = officialParametersByActionID.constFind(item->definition.id);
    if (official != officialParametersByActionID.cend() && !official->empty()) {
        // The gap of 8 above the area, its padding (14 above, 12 below), its 16-high title and
        // footer and the two gaps of 8 around the picker: at 132 and 66 for each further group
        // the picker's groups (a caption over 36-high chips, 16 apart) do not fit and the
        // draft's column cuts the footer, so the area holds what the picker takes where that
        // is more.
        constexpr int areaFrame = 8 + 14 + 16 + 8 + 8 + 16 + 12;
        const int parameters = int(official->size());
        return std::max(132 + 66 * (parameters - 1), areaFrame + OfficialParameterPickerWidget::heightFor(parameters));
    }
    const int kinds = int(parameterKinds(item->definition.kind).size());
    const int base = kinds <= 1 ? 110 : 132;
    return stacksParameterGroups() ? base + 62 * (kinds - 1) : base;
}

bool Presentation::stacksParameterGroups() const
{
    const ContentActionPresentationItem* item = expandedItem();
    if (!item)
        return false;
    const std::vector<ContentActionParameterKind> kinds = parameterKinds(item->definition.kind);
    if (kinds.empty())
        return false;
    if (std::any_of(kinds.begin(), kinds.end(), isMenuParameter))
        return true;
    const auto has = [&](ContentActionParameterKind kind) { return std::find(kinds.begin(), kinds.end(), kind) != kinds.end(); };
    if (!has(ContentActionParameterKind::register_))
        return false;

    using ContentActionParameterLayout::optionWidth;
    const int outputChip = has(ContentActionParameterKind::outputLanguage) ? optionWidth(defaultLanguageTitle()) + 8 : 0;
    const TranslationTargetLanguage shown = expandedParameters.targetLanguage.value_or(
        expandedParameters.outputLanguage.value_or(
            languageShortlist.empty() ? TranslationTargetLanguage::english : languageShortlist.front()));
    const int languageChip = optionWidth(title(shown, interfaceLanguage));
    int registers = 0;
    for (const ContentActionRegister value :
        { ContentActionRegister::formal, ContentActionRegister::neutral, ContentActionRegister::casual })
        registers += optionWidth(title(value, interfaceLanguage));
    const int row = outputChip + languageChip + 8 + 76 + 20 + (registers + 16);
    const int available = panelWidth() - (mode == Mode::result ? 28 : 32) - 24;
    return row > available;
}

bool Presentation::isDraftClamped() const
{
    if (mode != Mode::draft || !commandPhase.isReady() || !draftPanelMaxHeight)
        return false;
    const int allowance = expansionAllowance();
    return *draftPanelMaxHeight < naturalDraftPanelHeight() - allowance + std::min(allowance, 110);
}

int Presentation::expansionViewportHeight() const
{
    const int allowance = expansionAllowance();
    if (isDraftClamped() || !draftPanelMaxHeight)
        return allowance;
    return std::clamp(*draftPanelMaxHeight - (naturalDraftPanelHeight() - allowance), 0, allowance);
}

bool Presentation::expansionNeedsScrolling() const
{
    return !isDraftClamped() && expansionViewportHeight() < expansionAllowance();
}

QString Presentation::defaultLanguageTitle() const
{
    return interface_language::textInRow(interfaceLanguage,
        { "Match source", "Como el original", "Wie die Quelle", "Comme la source", "Como o original", "跟随原文",
            "原文に合わせる", "원문에 맞춤" });
}

QString Presentation::displayedResultText() const
{
    return SmartTranslateHUDResultText::displayedText(translatedText, selectedAction);
}

qreal Presentation::resultLineHeight()
{
    const QFontMetricsF metrics(mediumFont(14));
    // Qt's descent is positive: ascender − descender + leading.
    return metrics.ascent() + metrics.descent() + metrics.leading();
}

int Presentation::fourLineHeight()
{
    return ceilInt(4 * resultLineHeight() + 9);
}

int Presentation::resultTextWidth() const
{
    return std::max(panelWidth() - 28 - 28 - 12, 180);
}

Presentation::ResultTextMetrics Presentation::resultTextLayoutMetrics(const QString& text) const
{
    // A blank text takes no room; any other is measured as it is shown, so a translation that
    // starts with blank lines is measured with them (summaries arrive trimmed already).
    if (SmartTranslateHUDResultText::trimmedWhitespace(text).isEmpty())
        return {};
    // QTextLayout breaks lines only at line separators. A line takes its fonts' ascent and
    // descent plus the face's leading (negative for Figtree), as the line height does.
    QString laidText = text;
    laidText.replace(QLatin1Char('\n'), QChar::LineSeparator);
    const QFont font = mediumFont(14);
    const qreal leading = QFontMetricsF(font).leading();
    QTextLayout layout(laidText, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    int lines = 0;
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(resultTextWidth());
        // QTextLine::height() rounds each line up; the sum of the unrounded lines is rounded once.
        height += (lines > 0 ? 3 : 0) + line.ascent() + line.descent() + leading;
        ++lines;
    }
    layout.endLayout();
    return { std::max(lines, 1), std::max(ceilInt(height), ceilInt(resultLineHeight())) };
}

bool Presentation::isLong(const ResultTextMetrics& metrics)
{
    return metrics.lineCount >= 5 || metrics.height > fourLineHeight() + 1;
}

bool Presentation::isLongResult() const
{
    return isLong(resultTextLayoutMetrics(displayedResultText()));
}

int Presentation::resultMeasuredTextHeight(const QString& text, bool isExpanded) const
{
    return resultMeasuredTextHeight(resultTextLayoutMetrics(text), isExpanded);
}

int Presentation::resultMeasuredTextHeight(const ResultTextMetrics& metrics, bool isExpanded)
{
    const int height = metrics.height;
    if (isExpanded) {
        if (metrics.lineCount > 4 || height > fourLineHeight() + 1)
            return height + ceilInt(2 * (resultLineHeight() + 3));
        return height;
    }
    return metrics.lineCount < 5 ? height + 3 : fourLineHeight();
}

int Presentation::resultVisibleTextHeight(const QString& text, bool isExpanded) const
{
    return resultVisibleTextHeight(resultTextLayoutMetrics(text), isExpanded);
}

int Presentation::resultVisibleTextHeight(const ResultTextMetrics& metrics, bool isExpanded) const
{
    const int measured = resultMeasuredTextHeight(metrics, isExpanded);
    int cap = 320;
    if (resultPanelMaxHeight)
        cap = *resultPanelMaxHeight - 100 < 1 ? 1 : std::clamp(*resultPanelMaxHeight - 124, 1, 320);
    if (isExpanded)
        return std::min(measured, cap);
    return std::min({ measured, fourLineHeight(), cap });
}

int Presentation::writingCheckContentWidth() const
{
    return panelWidth() - (mode == Mode::result ? 28 : 32);
}

int Presentation::writingCheckListHeight() const
{
    if (!writingCheck)
        return 0;
    const qreal width = writingCheckContentWidth();
    // The mode hint and the list's own margins, the dropped-suggestions notice, the cards.
    qreal height = 52 + WritingCheckLayout::totalListHeight(writingCheck->suggestions, interfaceLanguage, width);
    if (writingCheck->droppedCount > 0)
        height += 6 + WritingCheckLayout::incompleteHeight(interfaceLanguage, width);
    const int list = int(std::ceil(height));
    if (!resultPanelMaxHeight)
        return list;
    return std::min(list, std::max(*resultPanelMaxHeight - 138, 96));
}

int Presentation::writingCheckPanelHeight() const
{
    if (!writingCheck)
        return 0;
    // The toolbar, the footer and the panel's margins and header around the list.
    if (!writingCheck->suggestions.isEmpty())
        return writingCheckListHeight() + 138;
    const qreal width = std::max(writingCheckContentWidth() - 28 - 32, 180);
    const qreal text = WritingCheckLayout::measuredHeight(
        WritingCheckCopy::emptyState(writingCheck->droppedCount, interfaceLanguage), 14, PlatformFontWeight::medium, width);
    return int(std::ceil(std::max<qreal>(text + 24, 56))) + 58;
}

} // namespace venkal
