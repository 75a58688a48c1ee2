#pragma once

#include <QLineEdit>
#include <QPointer>

namespace venkal {

// The profile sheet's one-line text field: borderless on the input surface with a hairline and
// corners of 4, Figtree medium 14, the placeholder in the secondary text colour. It becomes the
// application's active own editor when it takes the focus and on every edit, so a dictation
// started there writes into it. The bound value reaches it only through `setBoundText`, which
// never replaces what the user is editing; only the user's edits (typing, pasting, a
// dictation's insertion) reach `edited`.
class ProfileSingleLineField : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int fieldHeight = 48;
    static constexpr int horizontalPadding = 12;

    // `owner`: the sheet, named to the own-editor registry.
    ProfileSingleLineField(QWidget* owner, QWidget* parent = nullptr);

    // The binding's value: shown unless the field is being edited.
    void setBoundText(const QString& text);
    bool isEditing() const { return m_isEditing; }

    QSize sizeHint() const override;

signals:
    void edited(const QString& text);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyColours();
    void registerAsActiveEditor();

    QPointer<QWidget> m_owner;
    bool m_isEditing = false;
    bool m_isApplyingProgrammaticChange = false;
};

}  // namespace venkal
