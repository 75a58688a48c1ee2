#pragma once

#include <QSize>
#include <QStringList>

#include <memory>

class QWidget;

namespace venkal::uicheck {

QStringList viewNames();
// dark, light or creative; false for anything else.
bool setAppearance(const QString& mode);
// The view laid out in a window-sized root that paints the appearance's backdrop.
// Adds `view` centred in the host's column at its own (fixed) width: the column then asks the
// view's height for that width, so text that wraps in it keeps every line.
void addCentredAtItsWidth(QWidget* host, QWidget* view);

std::unique_ptr<QWidget> makeView(const QString& name, const QString& language, const QSize& size);

}  // namespace venkal::uicheck
