#pragma once

#include <QPlainTextEdit>

namespace venkal {

// The snippet composer's body editor: plain text only (a rich paste arrives as its text), no
// substitutions, Figtree medium 14 in the theme's text colour, no frame or background, scrolling
// once the body is taller than the editor. It is registered as one of the application's own
// editors when made and becomes the active one when it takes the focus, so a dictation started
// in it lands there. The bound body always replaces what it shows when the two differ, also
// while the user edits; only the user's changes reach `edited`.
class CommonTextBodyEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CommonTextBodyEditor(QWidget* parent = nullptr);

    void setBoundText(const QString& text);

signals:
    void edited(const QString& text);

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    void applyTheme();

    bool m_isApplyingProgrammaticChange = false;
};

} // namespace venkal
