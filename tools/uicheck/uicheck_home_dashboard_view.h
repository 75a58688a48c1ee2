#pragma once

#include <QSize>
#include <QString>

class QWidget;

namespace venkal::uicheck {

// The Home page's dashboard at the size given: a month of dictations, translations, smart
// actions and workflow runs, three snippets and about an hour saved; or an empty profile.
void homeDashboardView(QWidget* host, const QString& language, const QSize& size, bool emptyProfile);

} // namespace venkal::uicheck
