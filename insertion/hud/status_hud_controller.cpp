#include "insertion/hud/status_hud_controller.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

Q_LOGGING_CATEGORY(lcStatusHUD, "venkal.hud")

namespace venkal {

void StatusHUDRecordingLevel::setValue(double value)
{
    if (value == m_value)
        return;
    m_value = value;
    emit valueChanged();
}

StatusHUDController::StatusHUDController(std::function<void()> willPresent, QObject* parent)
    : QObject(parent)
    , m_willPresent(std::move(willPresent))
{
}

StatusHUDController::~StatusHUDController() = default;

QString StatusHUDController::kindName(Kind kind)
{
    switch (kind) {
    case Kind::recording: return QStringLiteral("recording");
    case Kind::uploading: return QStringLiteral("uploading");
    case Kind::transcribing: return QStringLiteral("transcribing");
    case Kind::polishing: return QStringLiteral("polishing");
    case Kind::candidateSelection: return QStringLiteral("candidateSelection");
    case Kind::success: return QStringLiteral("success");
    case Kind::error: return QStringLiteral("error");
    }
    return QString();
}

QString StatusHUDController::reasonName(DismissReason reason)
{
    switch (reason) {
    case DismissReason::replaced: return QStringLiteral("replaced");
    case DismissReason::manual: return QStringLiteral("manual");
    case DismissReason::autoHide: return QStringLiteral("autoHide");
    }
    return QString();
}

void StatusHUDController::show(Presentation presentation, std::optional<double> autoHideAfter,
    bool allowsCompletionTransition, std::shared_ptr<VenkalHUDScreenContext> placementContext)
{
    Q_UNUSED(allowsCompletionTransition);
    if (m_willPresent)
        m_willPresent();
    if (placementContext)
        m_placementContext = std::move(placementContext);
    std::function<void()> replacedDismiss = m_current ? m_current->onDismiss : std::function<void()> {};
    qCInfo(lcStatusHUD).noquote() << "show" << kindName(presentation.kind) << "title:" << presentation.title
                                  << "lifecycle:" << presentation.lifecycleID.value_or(QStringLiteral("-"));
    m_current = std::move(presentation);
    const quint64 shown = ++m_presentationCount;
    emit presentationChanged();
    if (replacedDismiss)
        replacedDismiss();
    if (autoHideAfter) {
        QTimer::singleShot(std::chrono::milliseconds(qRound64(*autoHideAfter * 1000)), this, [this, shown] {
            if (m_presentationCount == shown && m_current)
                hide(DismissReason::autoHide);
        });
    }
}

bool StatusHUDController::showToast(const QString& message, double autoHideAfter)
{
    if (!m_current)
        return false;
    qCInfo(lcStatusHUD).noquote() << "toast" << message;
    m_current->toast = Toast { message };
    const quint64 generation = ++m_toastGeneration;
    const quint64 shown = m_presentationCount;
    emit presentationChanged();
    QTimer::singleShot(std::chrono::milliseconds(qRound64(autoHideAfter * 1000)), this, [this, generation, shown] {
        if (m_toastGeneration == generation && m_presentationCount == shown && m_current) {
            m_current->toast.reset();
            emit presentationChanged();
        }
    });
    return true;
}

void StatusHUDController::hide(DismissReason reason)
{
    if (!m_current)
        return;
    qCInfo(lcStatusHUD).noquote() << "hide" << kindName(m_current->kind) << "reason:" << reasonName(reason)
                                  << "lifecycle:" << m_current->lifecycleID.value_or(QStringLiteral("-"));
    std::function<void()> dismiss = m_current->onDismiss;
    m_current.reset();
    emit presentationChanged();
    if (dismiss)
        dismiss();
}

void StatusHUDController::setCurrentPresentation(const Presentation& presentation)
{
    if (!m_current)
        return;
    m_current = presentation;
}

} // namespace venkal
