#pragma once

#include "voice-lab/workspace/benchmark_lab_model.h"

#include <QWidget>

#include <memory>

class QVBoxLayout;

namespace venkal {

class TarvoRootViewModel;
class VoiceLabCorpusWidget;

// The voice testing workspace: the header with its section switch over the corpus capture
// page or the single-run page with its run, latest-result and history panels. Redrawn from the
// model after every change of it; leaving the page (destroying the widget) ends the corpus
// capture as the model says.
class BenchmarkLabWidget : public QWidget {
    Q_OBJECT
public:
    explicit BenchmarkLabWidget(std::unique_ptr<BenchmarkLabModel> model, QWidget* parent = nullptr);
    ~BenchmarkLabWidget() override;

    BenchmarkLabModel& model() const { return *m_model; }
    // Draws the model's state now instead of at the next turn of the event loop.
    void rebuildNow();

    // The page maker of the root view; `makeHost` answers a new host for every visit.
    static std::function<QWidget*(TarvoRootViewModel&, QWidget*)> pageMaker(
        std::function<std::shared_ptr<BenchmarkLabHost>()> makeHost);

private:
    void scheduleRebuild();
    QWidget* makeHeader(QWidget* parent);
    QWidget* makeSingleRunPage(QWidget* parent);
    QWidget* makeRunPanel(QWidget* parent);
    QWidget* makeLatestPanel(QWidget* parent);
    QWidget* makeHistoryPanel(QWidget* parent);
    QWidget* makeLatestResultCard(const BenchmarkLiveRun& run, QWidget* parent);
    QWidget* makeHistoryCard(const BenchmarkLiveRun& run, QWidget* parent);

    std::unique_ptr<BenchmarkLabModel> m_model;
    QVBoxLayout* m_stack;
    QWidget* m_content = nullptr;
    bool m_rebuildScheduled = false;
};

} // namespace venkal
