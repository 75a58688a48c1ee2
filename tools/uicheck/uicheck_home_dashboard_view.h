#pragma once

#include <QSize>
#include <QString>

class QWidget;

namespace venkal::uicheck {

// The Home page's dashboard at the size given: a month of dictations, translations, smart
// actions and workflow runs, three snippets and about an hour saved; or an empty profile.
void homeDashboardView(QWidget* host, const QString& language, const QSize& size, bool emptyProfile);

// The Home page of a desktop without a tray, with many parked voice commands and casts above
// the dashboard (one named by a headline longer than the window), as its parked-work card lists them.
void homeParkedWorkView(QWidget* host, const QString& language, const QSize& size);

} // namespace venkal::uicheck
