#pragma once

// What the tests of the onboarding windows share: the main window's root view that presents
// both of them, and an offscreen screen with window frames for a test run in a child.

#include "app/shell/root/tarvo_root_view_model.h"
#include "app/shell/root/tarvo_root_view_widget.h"
#include "app/shell/root/tarvo_sheet_factories.h"
#include "onboarding/flow/venkal_onboarding_flow.h"
#include "onboarding/setup/expression_onboarding_sheet.h"
#include "tests/app/design/design_test_resources.h"

#include <QFile>
#include <QMargins>
#include <QProcessEnvironment>
#include <QSize>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>

#include <memory>

namespace venkal::testing {

// The root view over `root`, with the first-run window and the setup sheet as its sheets, not
// shown yet.
inline std::unique_ptr<TarvoRootViewWidget> onboardingMainView(TarvoRootViewModel& root)
{
    qputenv("VENKAL_DEV_ASSET_DIR", checkoutResourcesFolder().toUtf8());
    auto view = std::make_unique<TarvoRootViewWidget>(root);
    TarvoSheetFactories sheets;
    sheets.onboarding = VenkalOnboardingFlow::present;
    sheets.setupSheet = ExpressionOnboardingSheet::present;
    view->setSheetFactories(sheets);
    return view;
}

// Where `window` stands on the screen with its frame, the frame's margins read now: a widget's
// frameGeometry() holds the frame of its last move, and a window manager that sets the frame after
// its last move leaves that without the frame.
inline QRect frameOnScreen(const QWidget& window)
{
    const QMargins frame = window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
    return window.geometry().marginsAdded(frame);
}

// The environment of a child on the offscreen platform with one screen of `size` pixels and a
// frame around every window, at `scale` (QT_SCALE_FACTOR); the file is written into `dir`.
inline QProcessEnvironment offscreenScreenWithFrames(const QTemporaryDir& dir, QSize size, int scale = 1)
{
    QFile config(dir.filePath(QStringLiteral("screens.json")));
    if (config.open(QIODevice::WriteOnly)) {
        config.write(QStringLiteral(R"({ "windowFrameMargins": true, "screens": [ { "name": "screen", "x": 0, "y": 0,
            "width": %1, "height": %2, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 } ] })")
                         .arg(size.width())
                         .arg(size.height())
                         .toUtf8());
        config.close();
    }
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config.fileName());
    if (scale != 1)
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
    return environment;
}

} // namespace venkal::testing
