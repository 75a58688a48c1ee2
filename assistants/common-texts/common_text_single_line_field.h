#pragma once

#include <QLineEdit>
#include <QPointer>

namespace venkal {

// The snippet composer's title editor: a borderless one-line field in Figtree medium 14 and the
// theme's text colour. It becomes the application's active own editor (owned by `owner`, the
// sheet) when it takes the focus and on every edit, so a dictation started in it lands there
// and flows back like typing. The bound title reaches it only through `setBoundText`, which
// leaves the field alone while the user edits it; only the user's changes (typing, pasting, an
// insertion) reach `edited`, never the field's own assignment.
class CommonTextSingleLineField : public QLineEdit {
    Q_OBJECT
public:
    explicit CommonTextSingleLineField(QWidget* owner, QWidget* parent = nullptr);

    void setBoundText(const QString& text);
    bool isEditing() const { return m_isEditing; }

signals:
    void edited(const QString& text);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void applyTheme();
    void registerAsActiveEditor();

    QPointer<QWidget> m_owner;
    bool m_isEditing = false;
    bool m_isApplyingProgrammaticChange = false;
};

} // namespace venkal
