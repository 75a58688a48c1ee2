#pragma once

#include "app/design/controls/buttons/venkal_button_model.h"
#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/venkal_color_token_set.h"
#include "app/design/venkal_color_tokens.h"
#include "app/shell/tarvo_palette.h"
#include "ui-kit/surfaces/colour_contrast.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/access/keyboard_focus.h"
#include "ui-kit/layout/overlay_scroll_bar.h"
#include "ui-kit/text/plain_label.h"
#include "ui-kit/surfaces/scheme_palette.h"
#include "voice-command-panel/cards/voice_command_panel_buttons.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QScrollBar>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <functional>

namespace venkal::voice_command_panel_controls {

// The small controls the voice-command panels make and update. A label shows plain text only
// (the backend's and the user's words never render as markup).
inline QLabel* plainLabel(const QString& objectName, QWidget* parent)
{
    auto* label = new PlainLabel(parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    return label;
}

// Reached by Tab, and never the default button: the panels bind nothing to Return.
inline QPushButton* button(const QString& objectName, QWidget* parent)
{
    auto* pushButton = new PanelPushButton(parent);
    pushButton->setObjectName(objectName);
    KeyboardFocus::enable(*pushButton, Qt::StrongFocus);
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

// `over` painted on the opaque `under`.
inline QColor composedOver(const QColor& over, const QColor& under) { return colour_contrast::composedOver(over, under); }

// The panel's background as it shows over the desktop: the footer's words are read on it.
inline QColor panelSurface()
{
    return TarvoPalette::shared().hudSurfaceShown(Qt::transparent);
}

// The fill of a row's card as it shows on the panel's background: the words of a row are read
// on it.
inline QColor rowSurface() { return composedOver(VenkalColorTokens::current().fillDefault, panelSurface()); }

// `colour` as words on `surface`: the colour itself where it reads there (4.5 to 1), else mixed
// towards white on a dark surface, black on a light one, just until it does. The dark
// appearance's brand blue and success green read on the panel but not on the lighter card the
// rows sit on.
inline QColor legibleOn(const QColor& colour, const QColor& surface) { return colour_contrast::legibleOn(colour, surface); }

// The panels' word actions in the brand's colour, read where the button's words lie: on its own
// bevel when it has one, which the creative look fills lighter than the card under it. That look's
// panels are translucent over its theme, which shows lighter through them than reckoned over
// black, so its words take the soft brand blue, which reads there as its white words do.
inline QColor brandWordsOn(const QColor& surface, const QAbstractButton* button = nullptr)
{
    const TarvoPaletteValues& colours = TarvoPalette::shared().current();
    const bool creative = TarvoPalette::shared().mode() == TarvoAppearanceMode::creative;
    const auto* pushButton = qobject_cast<const QPushButton*>(button);
    const QColor under = pushButton && !pushButton->isFlat() ? composedOver(VenkalControlLook::neutralFill(), surface) : surface;
    return legibleOn(creative ? colours.brandSoft : colours.brand, under);
}

// The current appearance's colours on a control the style draws itself (a box, a menu button, a
// menu, a popup): without them it keeps the desktop's light palette in a dark panel. Set only when
// they differ, so that a repeated call repaints nothing.
inline void takeAppearanceColours(QWidget* widget)
{
    const TarvoPaletteValues& colours = TarvoPalette::shared().current();
    QPalette palette = widget->palette();
    scheme_palette::setTextAndField(palette, colours.textPrimary, VenkalControlLook::inputSurface());
    for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive }) {
        palette.setColor(group, QPalette::Window, colours.panel);
        palette.setColor(group, QPalette::AlternateBase, colours.card);
        palette.setColor(group, QPalette::Button, colours.neutralFill);
        palette.setColor(group, QPalette::ButtonText, colours.textPrimary);
        palette.setColor(group, QPalette::Highlight, colours.brand);
        palette.setColor(group, QPalette::HighlightedText, colours.textOnAccent);
        palette.setColor(group, QPalette::PlaceholderText, colours.textTertiary);
    }
    palette.setColor(QPalette::Disabled, QPalette::Window, colours.panel);
    palette.setColor(QPalette::Disabled, QPalette::Button, colours.neutralFill);
    for (const QPalette::ColorRole role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        palette.setColor(QPalette::Disabled, role, colours.textTertiary);
    if (palette != widget->palette())
        widget->setPalette(palette);
}

// A panel's scroll bar: the kit's thin thumb in a faded colour of the words, not the desktop
// style's light trough and arrows, which stand out on the dark panels. Set again only when the
// appearance changed its colour.
inline void takeAppearanceScrollBar(QScrollBar* bar)
{
    const QColor thumb = VenkalControlLook::scrollThumb();
    static constexpr char kThumb[] = "venkal.panelScrollThumb";
    if (bar->property(kThumb).value<QColor>() == thumb)
        return;
    bar->setProperty(kThumb, thumb);
    OverlayScrollBar::apply(*bar, thumb);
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
