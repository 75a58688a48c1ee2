#include "smart-actions/writing-check/writing_check_suggestions_view_model.h"

#include "smart-actions/writing-check/writing_check_copy.h"
#include "smart-actions/writing-check/writing_check_layout.h"

#include <algorithm>

namespace venkal::WritingCheckSuggestionsView {

namespace {

using Label = WritingCheckCopy::DeliveryLabel;
using State = WritingCheckDelivery::ItemState;

QString label(Label label, InterfaceLanguage language)
{
    return WritingCheckCopy::delivery(label, language);
}

} // namespace

Toolbar toolbar(const WritingCheckDelivery& delivery, InterfaceLanguage language)
{
    Toolbar row;
    if (!delivery.canEditInPlace())
        return row;
    row.undo = Control { label(Label::undo, language), QStringLiteral("arrow.uturn.backward"), delivery.canUndo() };
    row.replaceAll = Control { label(Label::replaceAll, language), QStringLiteral("checkmark"), delivery.canReplaceAll() };
    return row;
}

QString modeHint(const WritingCheckDelivery& delivery, InterfaceLanguage language)
{
    return label(delivery.canEditInPlace() ? Label::inPlaceModeHint : Label::copyModeHint, language);
}

QStringList messages(const WritingCheckDelivery& delivery, InterfaceLanguage language)
{
    QStringList lines;
    if (delivery.content().droppedCount >= 1)
        lines << WritingCheckCopy::droppedNotice(language);
    if (const std::optional<WritingCheckDelivery::Notice> notice = delivery.notice()) {
        switch (*notice) {
        case WritingCheckDelivery::Notice::stale:
            lines << label(Label::staleNotice, language);
            break;
        case WritingCheckDelivery::Notice::unsupported:
            lines << label(Label::unsupportedNotice, language);
            break;
        case WritingCheckDelivery::Notice::unknown:
            lines << label(Label::unknownNotice, language);
            break;
        case WritingCheckDelivery::Notice::copyFailed:
            lines << WritingCheckCopy::copyFailedNotice(language);
            break;
        }
    }
    return lines;
}

Card card(const WritingCheckDelivery& delivery, const WritingSuggestion& suggestion, InterfaceLanguage language)
{
    const State state = delivery.itemState(suggestion);
    const bool inPlace = delivery.canEditInPlace();
    const bool busy = delivery.isBusy();
    const bool valid = delivery.isValid();
    Card card;
    card.original = suggestion.original;
    card.replacement = suggestion.replacement;
    card.detail = WritingCheckLayout::detailText(suggestion, language);
    card.opacity = state == State::ignored ? 0.55 : 1.0;
    const Control ignore { WritingCheckCopy::ignoreLabel(language), QStringLiteral("xmark"), !busy && valid };
    const Control replace { label(Label::replace, language), QStringLiteral("checkmark"), !busy && state != State::unknown };
    const Control copy { label(Label::copyReplacement, language), QStringLiteral("doc.on.doc"), !busy && valid };
    const Control copied { label(Label::copied, language), QStringLiteral("checkmark"), !busy && valid };
    const auto openLast = [&](Card::Last otherwise, const Control& control) {
        card.last = inPlace ? Card::Last::replace : otherwise;
        card.lastControl = inPlace ? replace : control;
    };
    switch (state) {
    case State::ignored:
        card.ignore = Card::Ignore::restore;
        card.ignoreControl = Control { label(Label::restore, language), QStringLiteral("arrow.uturn.backward"), !busy && valid };
        return card;
    case State::replaced:
        card.status = label(Label::replaced, language);
        card.last = Card::Last::copyReplacement;
        card.lastControl = copy;
        return card;
    case State::unknown:
        card.status = label(Label::unknownNotice, language);
        openLast(Card::Last::copyReplacement, copy);
        return card;
    case State::replacing:
        card.activity = label(Label::replace, language);
        break;
    case State::copying:
        card.activity = label(Label::copyReplacement, language);
        break;
    case State::copied:
        card.ignore = Card::Ignore::ignore;
        card.ignoreControl = ignore;
        openLast(Card::Last::copied, copied);
        return card;
    case State::pending:
    case State::failed:
        break;
    }
    card.ignore = Card::Ignore::ignore;
    card.ignoreControl = ignore;
    openLast(Card::Last::copyReplacement, copy);
    return card;
}

Footer footer(const WritingCheckDelivery& delivery, bool showsPreview, InterfaceLanguage language)
{
    Footer row;
    row.preview = Control { label(Label::preview, language),
        showsPreview ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"), true };
    row.previewValue = showsPreview ? QStringLiteral("1") : QStringLiteral("0");
    const QList<WritingSuggestion>& suggestions = delivery.content().suggestions;
    const bool anyKept = std::any_of(suggestions.cbegin(), suggestions.cend(),
        [&](const WritingSuggestion& s) { return delivery.itemState(s) != State::ignored; });
    const bool enabled = !delivery.isBusy() && delivery.isValid() && delivery.content().droppedCount == 0 && anyKept;
    row.copyRevised = delivery.copiedRevised()
        ? Control { label(Label::copied, language), QStringLiteral("checkmark"), enabled }
        : Control { label(Label::copyRevisedText, language), QStringLiteral("doc.on.doc"), enabled };
    return row;
}

QList<PreviewPiece> preview(const WritingCheckDelivery& delivery)
{
    const QString& source = delivery.content().sourceText;
    QList<PreviewPiece> pieces;
    qsizetype cursor = 0;
    for (const WritingSuggestion& suggestion : delivery.content().suggestions) {
        const qsizetype offset = std::clamp<qsizetype>(suggestion.offset, cursor, source.size());
        if (offset > cursor)
            pieces.append({ source.mid(cursor, offset - cursor), false });
        if (delivery.itemState(suggestion) == State::ignored)
            pieces.append({ suggestion.original, false });
        else
            pieces.append({ suggestion.replacement, true });
        cursor = std::min<qsizetype>(source.size(), offset + suggestion.original.size());
    }
    if (cursor < source.size())
        pieces.append({ source.mid(cursor), false });
    return pieces;
}

QString emptySymbol(int droppedCount)
{
    return droppedCount < 1 ? QStringLiteral("checkmark.circle") : QStringLiteral("info.circle");
}

QString emptyText(int droppedCount, InterfaceLanguage language)
{
    return WritingCheckCopy::emptyState(droppedCount, language);
}

} // namespace venkal::WritingCheckSuggestionsView
