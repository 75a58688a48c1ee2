#pragma once

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>

namespace venkal::voice_command_panel_controls {

// The small controls the voice-command panels make and update. A label shows plain text only
// (the backend's and the user's words never render as markup).
inline QLabel* plainLabel(const QString& objectName, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// Reached by Tab, and never the default button: the panels bind nothing to Return.
inline QPushButton* button(const QString& objectName, QWidget* parent)
{
    auto* pushButton = new QPushButton(parent);
    pushButton->setObjectName(objectName);
    pushButton->setFocusPolicy(Qt::StrongFocus);
    pushButton->setAutoDefault(false);
    return pushButton;
}

// Sets a text only when it differs: an unchanged label is neither laid out nor repainted again.
inline void setText(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
}

inline void setText(QAbstractButton* button, const QString& text)
{
    if (button->text() != text)
        button->setText(text);
}

inline void showIf(QWidget* widget, bool shown)
{
    if (widget->isVisibleTo(widget->parentWidget()) != shown)
        widget->setVisible(shown);
}

// Sets one colour of the widget's palette only when it differs.
inline void setColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour)
{
    QPalette palette = widget->palette();
    if (palette.color(role) == colour)
        return;
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

// The panels' own keys: Return and Enter are bound to nothing (an editor has committed on them
// already; Space presses the focused button), Escape runs `escape`. True when the key was one of
// them, taken.
inline bool takePanelKey(QKeyEvent* event, const std::function<void()>& escape)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        return true;
    case Qt::Key_Escape:
        event->accept();
        escape();
        return true;
    default:
        return false;
    }
}

} // namespace venkal::voice_command_panel_controls
