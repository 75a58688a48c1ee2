#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace venkal {

class VenkalHUDScreenContext;

// The level bars of the recording HUD: a value in 0...1 that notifies only when it changes.
class StatusHUDRecordingLevel : public QObject {
    Q_OBJECT
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY valueChanged)
public:
    using QObject::QObject;
    double value() const { return m_value; }
    void setValue(double value);
signals:
    void valueChanged();

private:
    double m_value = 0;
};

// The floating status HUD of a dictation: what it shows (one presentation at a time), its
// toast, its level bars and its dismissal. This build keeps it without a window: every
// presentation, toast and dismissal is kept here for its readers and logged under
// "venkal.hud" with its kind, title and lifecycle id, so a person can follow the phases of
// a recording in the log. GUI thread only.
class StatusHUDController : public QObject {
    Q_OBJECT
public:
    enum class Kind { recording, uploading, transcribing, polishing, candidateSelection, success, error };
    enum class Entrance { animated, immediate };
    enum class DismissReason { replaced, manual, autoHide };

    struct Toast {
        QString message;
    };
    struct Action {
        enum class Role { primary, secondary };
        QUuid id;
        QString title;
        Role role = Role::primary;
        std::function<void()> handler;
    };

    struct Presentation {
        Kind kind = Kind::recording;
        QString title;
        QString detail;
        double level = 0;
        std::optional<double> progressOverride;
        QDateTime progressStartedAt;
        std::function<void()> onCancel;
        std::optional<Toast> toast;
        std::optional<QString> celebration;
        bool showsDetail = false;
        QList<Action> actions;
        QStringList candidateRows;
        int selectedCandidateIndex = 0;
        std::optional<QString> textInput;
        std::optional<QString> appIconResourceName;
        QString appIconFallbackText;
        std::optional<QString> symbolName;
        bool requestsKeyWindow = false;
        bool reassertsZOrder = false;
        std::function<void()> onDeactivate;
        std::optional<QString> lifecycleID;
        Entrance entrance = Entrance::animated;
        std::function<void()> onDismiss;
    };

    // `willPresent` runs before every presentation is shown: the HUD arbiter hides every
    // other panel there.
    explicit StatusHUDController(std::function<void()> willPresent = {}, QObject* parent = nullptr);
    ~StatusHUDController() override;

    static QString kindName(Kind kind);
    static QString reasonName(DismissReason reason);

    // Replaces the current presentation (whose dismiss handler runs with `replaced`). With an
    // auto-hide delay the presentation hides itself after that many seconds unless another
    // one replaced it.
    void show(Presentation presentation, std::optional<double> autoHideAfter = std::nullopt,
        bool allowsCompletionTransition = false, std::shared_ptr<VenkalHUDScreenContext> placementContext = nullptr);
    // Puts a toast on the current presentation for that many seconds; false when nothing is shown.
    bool showToast(const QString& message, double autoHideAfter);
    // Hides the current presentation and runs its dismiss handler; nothing when none is shown.
    void hide(DismissReason reason);

    const std::optional<Presentation>& currentPresentation() const { return m_current; }
    // Stores a changed copy of the shown presentation (the meter loop's level) without
    // presenting it anew; nothing when none is shown.
    void setCurrentPresentation(const Presentation& presentation);
    bool isVisible() const { return m_current.has_value(); }
    void setWillPresent(std::function<void()> willPresent) { m_willPresent = std::move(willPresent); }
    StatusHUDRecordingLevel& recordingLevel() { return m_recordingLevel; }
    const std::shared_ptr<VenkalHUDScreenContext>& placementContext() const { return m_placementContext; }
    void setPlacementContext(std::shared_ptr<VenkalHUDScreenContext> context) { m_placementContext = std::move(context); }
    // Presentations shown since the controller was made; a new show() counts one.
    quint64 presentationCount() const { return m_presentationCount; }

signals:
    void presentationChanged();

private:
    std::function<void()> m_willPresent;
    std::optional<Presentation> m_current;
    quint64 m_presentationCount = 0;
    quint64 m_toastGeneration = 0;
    StatusHUDRecordingLevel m_recordingLevel;
    std::shared_ptr<VenkalHUDScreenContext> m_placementContext;
};

} // namespace venkal
