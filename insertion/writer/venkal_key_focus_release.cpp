#include "insertion/writer/venkal_key_focus_release.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace venkal {

namespace {

bool keyFocusIsEditableText(const QWidget* widget)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(widget))
        return !line->isReadOnly() && line->isEnabled();
    if (const auto* text = qobject_cast<const QTextEdit*>(widget))
        return !text->isReadOnly() && text->isEnabled();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly() && plain->isEnabled();
    return false;
}

} // namespace

bool isVenkalNonActivatingPanel(const QWidget* window)
{
    if (!window || !window->isWindow())
        return false;
    const Qt::WindowType type = window->windowType();
    const bool panel = type == Qt::Tool || type == Qt::ToolTip || type == Qt::SplashScreen;
    return panel && window->testAttribute(Qt::WA_ShowWithoutActivating);
}

bool releaseVenkalKeyFocusIfPossible()
{
    QWidget* key = QApplication::activeWindow();
    if (!key || !isVenkalNonActivatingPanel(key))
        return false;
    if (keyFocusIsEditableText(key->focusWidget()))
        return false;
    const bool wasVisible = key->isVisible();
    key->hide();
    if (wasVisible)
        key->show(); // WA_ShowWithoutActivating keeps the window from taking the focus back.
    return true;
}

} // namespace venkal
