#pragma once

#include "connectors/configuration/studio_preference_catalog.h"
#include "platform/system/tasks/cancellation_token.h"

#include <QObject>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace venkal {

// The catalog the studio's preference view shows and the one load or save that may run for
// it. Starting work abandons the work before it (a new generation; the old completion then
// changes nothing); a result is taken only for the scope the work began with, and whole: a
// save shows nothing before its result, so a failure has nothing to undo. GUI thread; owned by
// one view.
class StudioPreferenceLoadingState final : public QObject {
    Q_OBJECT
public:
    // Loads or saves and answers the catalog as it then is; none when it failed.
    using Loader = std::function<QCoro::Task<std::optional<StudioPreferenceCatalog>>(CancellationToken cancellation)>;

    explicit StudioPreferenceLoadingState(QObject* parent = nullptr);
    ~StudioPreferenceLoadingState() override;

    const std::optional<StudioPreferenceCatalog>& catalog() const { return m_catalog; }
    bool isLoading() const { return m_isLoading; }
    bool hasLoadedOptions() const { return m_hasLoadedOptions; }
    bool hasError() const { return m_hasError; }
    std::optional<VoiceCommandOutcomeKind> savingKind() const { return m_savingKind; }

    // Abandons the running work; what is shown stays.
    void cancel();
    // The local catalog, when the view is shown or the account or connectors changed; none is
    // an error (no catalog could be built).
    void showLocal(const std::optional<StudioPreferenceCatalog>& catalog);
    // After a preference was cleared: of the same scope, the loaded options stay and the saved
    // preferences are the local catalog's explicit ones; of another, the local one whole.
    void updateLocal(const StudioPreferenceCatalog& local);
    // False when nothing was started: no catalog, or a load or save already running.
    bool refresh(Loader loader);
    // False when nothing was started: no catalog, or a save already running. A running load
    // gives way.
    bool save(VoiceCommandOutcomeKind kind, Loader loader);

signals:
    void changed();

private:
    bool start(std::optional<VoiceCommandOutcomeKind> kind, Loader loader);
    QCoro::Task<void> run(QUuid token, VoiceCommandCapabilityProfileScope startScope, Loader loader, CancellationToken cancellation);
    void settle(bool failed);

    std::optional<StudioPreferenceCatalog> m_catalog;
    bool m_isLoading = false;
    bool m_hasLoadedOptions = false;
    bool m_hasError = false;
    std::optional<VoiceCommandOutcomeKind> m_savingKind;
    QUuid m_generation = QUuid::createUuid();
    std::optional<CancellationToken> m_operation;
};

} // namespace venkal
