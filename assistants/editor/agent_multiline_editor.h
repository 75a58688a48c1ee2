#pragma once

#include <QPlainTextEdit>

#include <optional>

namespace venkal {

// The assistant editor's multi-line field: plain text in Figtree medium 14 (the sheet frames it
// on the input surface), its placeholder shown while the text is blank. Every change, however it comes
// (typing, a paste, a drop, an input method's commit, a dictation result written into it),
// is held to `maxCharacters` characters as the save counts them (what it cleans away, such as
// a direction override or a zero-width space, counts for nothing): an insertion is clipped to the room left (none left:
// nothing changes) and the caret stands right after what was kept; a deletion always goes
// through, also while the text is over the limit. The field is one of the application's own
// editors and becomes the active one whenever it is edited or its caret moves, so a dictation
// started in it lands there, clipped the same way.
class AgentMultilineEditor : public QPlainTextEdit {
    Q_OBJECT

public:
    static constexpr int horizontalInset = 16;
    static constexpr int verticalInset = 14;
    static constexpr qreal cornerRadius = 4;

    explicit AgentMultilineEditor(QWidget* parent = nullptr);

    void setMaxCharacters(std::optional<int> maxCharacters) { m_maxCharacters = maxCharacters; }
    std::optional<int> maxCharacters() const { return m_maxCharacters; }
    void setPlaceholder(const QString& placeholder);
    const QString& placeholder() const { return m_placeholder; }
    bool showsPlaceholder() const;
    // Shows the bound text; an equal text leaves the caret where it is.
    void setBoundText(const QString& text);
    void setMinimumFieldHeight(int height);

signals:
    // The text after a change the user (or a dictation) made, as kept.
    void edited(const QString& text);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyTheme();
    void capChange();
    void markActive();

    std::optional<int> m_maxCharacters;
    QString m_placeholder;
    QString m_accepted;
    bool m_applying = false;
};

} // namespace venkal
