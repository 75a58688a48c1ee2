#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace venkal {

// The synchronous decision of a paste into a HUD field, apart from the widget: what the
// field should read afterwards, and whether the paste replaced its whole content. QtCore.
struct HUDInputFieldPaste {
    QString pastedText;
    QString currentText;
    // The selection in UTF-16 units of currentText; an empty selection is the caret.
    qsizetype selectionStart = 0;
    qsizetype selectionLength = 0;

    // Whether the selection lies inside the text.
    bool isValidSelection() const;
    // The paste replaced everything: the selection starts at 0 and spans the whole text.
    bool isCompleteReplacement() const;
    // The current text with the selection replaced by the pasted text.
    QString expectedText() const;
};

// The one format read of a HUD field that may still deliver: every paste voids the one
// before, so a late read of an earlier paste never lands on a newer text.
class HUDInputFieldFormatReadToken {
public:
    // A new read, voiding any earlier.
    QUuid begin();
    void clear() { m_pending.reset(); }
    bool isCurrent(const QUuid& token) const { return m_pending && *m_pending == token; }

private:
    std::optional<QUuid> m_pending;
};

} // namespace venkal
