#pragma once

#include "app/localization/interface_language.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace venkal {

// The complete content of the smart-reply panel: the message to answer (draft) or the reply
// options (result), with the sizes measured from it in Figtree medium 12 (the system font of
// that weight when the face is missing). The smart-reply flow builds a new one for every
// change. GUI thread.
struct SmartReplyHUDPresentation {
    enum class Mode { draft, result };

    Mode mode = Mode::draft;
    QString messageText;
    std::optional<QString> messagePreviewText;
    bool isMessagePreviewReadOnly = false;
    QString placeholder;
    std::optional<QString> hint;
    InterfaceLanguage interfaceLanguage = InterfaceLanguage::english;
    std::optional<QString> resultTitle;
    QStringList replyCandidates;
    bool isWarning = false;
    // Carried for the callers; the panel does not consult it.
    bool allowsTextEditing = false;
    bool shouldFocusInput = false;
    std::function<void(const QString&)> onTextChange;
    std::function<void()> onSubmit;
    std::function<void(int index)> onCopy;
    std::function<void()> onClose;

    static constexpr int resultWidth = 648;
    static constexpr int draftHeight = 80;
    static constexpr int maximumDraftWidth = 760;
    static constexpr int surfaceInset = 13;

    int panelWidth() const;
    // panelWidth − 26: the visible surface, 13 px narrower than the panel on each side.
    int contentWidth() const { return panelWidth() - 2 * surfaceInset; }
    int panelHeight() const;
    // The larger of 64 and the card's text column (its option title, when there are several
    // candidates, over the reply) as its labels lay it out, rounded up, + 24.
    int cardHeight(const QString& candidate) const;
    // The width a candidate's text wraps at, the text column's: 494 at the result width with the
    // Copy button beside it, 568 without.
    int candidateTextWidth() const;

    // The draft field's text: the preview when set, else the message.
    QString shownMessage() const { return messagePreviewText.value_or(messageText); }
    // "Reply ready" unless the result title says otherwise.
    QString badgeText() const;
    // "1 reply option", else "N reply options" (N at least 1).
    QString resultSubtitle() const;
    // Only with two or more candidates: "Reply 1", "Reply 2", ...
    std::optional<QString> optionTitle(int index) const;
    QString copyTitle() const;

    static int measuredTextWidth(const QString& text);
};

} // namespace venkal
