#pragma once

#include <QSize>
#include <QString>

class QWidget;

namespace venkal {
class AppState;
enum class InterfaceLanguage;
}

namespace venkal::uicheck {

// The one sample hub of the tool, in the language, over in-memory stores.
AppState& uicheckSampleHub(InterfaceLanguage language);
// A language code ("en", "zh-Hans", "ja") as an interface language; English for others.
InterfaceLanguage uicheckLanguage(const QString& code);

// The main window's views, each built into `host` (a column with a box layout).
enum class MainWindowSample { regular, folded, requiredUpdate, accountPanel, signInDialog, keyboardFocus, settings, about };
void mainWindowView(QWidget* host, const QString& language, const QSize& size, MainWindowSample sample);
void requiredUpdateView(QWidget* host, const QString& language);
void accountPanelView(QWidget* host, const QString& language);
void sidebarControlsView(QWidget* host, const QString& language);
// The profile sheet's content over the sample profile.
void profileSheetView(QWidget* host, const QString& language);

}  // namespace venkal::uicheck
