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
std::unique_ptr<QWidget> makeView(const QString& name, const QString& language, const QSize& size);

}  // namespace venkal::uicheck
