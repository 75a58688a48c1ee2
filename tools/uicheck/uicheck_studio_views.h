#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

class QWidget;

namespace venkal::uicheck {

// The Studio's Discover and Mine pages on the test backend's "studio" catalog: Discover loading,
// failed, paused, loaded and with an add's feedback; Mine with the retired notice, a row that
// needs adding again, and no custom assistants; the whole Studio page. The page's width is the
// size's less the backdrop's margins (735 and 736 show both sides of the two-column width).
QStringList studioViewNames();
void studioView(QWidget* host, const QString& name, const QString& language, const QSize& size);

}  // namespace venkal::uicheck
