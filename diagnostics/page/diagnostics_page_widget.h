#pragma once

#include "diagnostics/page/diagnostics_page_model.h"

#include <QWidget>

#include <memory>

class QVBoxLayout;

namespace venkal {

class TarvoRootViewModel;

// The internal Diagnostics page: the test environment, the UI preview lab, the writeback
// fixture, the staged pipeline figures and the error log, in the order and under the switches
// the model gives. Redrawn from the host after every change it reports.
class DiagnosticsPageWidget : public QWidget {
    Q_OBJECT
public:
    explicit DiagnosticsPageWidget(std::unique_ptr<DiagnosticsPageHost> host, QWidget* parent = nullptr);
    ~DiagnosticsPageWidget() override;

    const DiagnosticsPageModel& model() const { return m_model; }
    void rebuildNow();

    // The root view's page maker over the hub and the root view's own state.
    static std::function<QWidget*(TarvoRootViewModel&, QWidget*)> pageMaker();

private:
    void scheduleRebuild();
    QWidget* makeTestEnvironment(QWidget* parent);
    QWidget* makePreviewLab(QWidget* parent);
    QWidget* makeWritebackFixture(QWidget* parent);
    QWidget* makePipeline(QWidget* parent);
    QWidget* makeErrorLog(QWidget* parent);

    std::unique_ptr<DiagnosticsPageHost> m_host;
    DiagnosticsPageModel m_model;
    QVBoxLayout* m_stack;
    QWidget* m_content = nullptr;
    bool m_rebuildScheduled = false;
};

// The page's host over the hub and the root view.
std::unique_ptr<DiagnosticsPageHost> makeHubDiagnosticsPageHost(TarvoRootViewModel& root);

} // namespace venkal
