#include "onboarding/setup/expression_onboarding_sheet_model.h"

#include "app/onboarding/onboarding_session_preparation.h"

#include "onboarding/setup/expression_onboarding_sheet_text.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <array>
#include <cmath>

namespace venkal {

using Sheet = ExpressionOnboardingSheetModel;

namespace {

AnalyticsValue text(const QString& value)
{
    return AnalyticsValue(value);
}

AnalyticsValue integer(qint64 value)
{
    return AnalyticsValue(value);
}

QCoro::Task<void> requestBothPermissions(QPointer<ExpressionOnboardingSheetModel> sheet,
    ExpressionOnboardingSheetHost* host, std::function<void()> done)
{
    co_await host->requestSetupPermissions();
    if (sheet)
        done();
}

QCoro::Task<void> prepareAhead(QPointer<OnboardingSessionPreparation> preparation, ExpressionOnboardingSheetHost* host)
{
    if (!preparation)
        co_return;
    OnboardingSessionPreparation::Operation operation = [host] { return host->prepareLiveDemo(); };
    auto task = preparation->prepare(false, std::move(operation));
    co_await task;
}

} // namespace

ExpressionProfile ExpressionOnboardingSheetModel::Draft::profile() const
{
    ExpressionProfile made = originalProfile;
    made.displayName = displayName;
    made.identity = identity;
    return made.normalized();
}

std::optional<Sheet::Step> ExpressionOnboardingSheetModel::stepFromRawValue(qint64 raw)
{
    if (raw < 0 || raw > 6)
        return std::nullopt;
    return Step(raw);
}

const QList<Sheet::Step>& ExpressionOnboardingSheetModel::stepOrder()
{
    static const QList<Step> order { Step::coreValue, Step::permissions, Step::voiceDemo, Step::voiceWorkflow, Step::profile };
    return order;
}

std::optional<Sheet::Step> ExpressionOnboardingSheetModel::nextStep(Step step)
{
    const qsizetype at = stepOrder().indexOf(step);
    if (at < 0 || at + 1 >= stepOrder().size())
        return std::nullopt;
    return stepOrder().at(at + 1);
}

qint64 ExpressionOnboardingSheetModel::setupProgressIndex(Step step)
{
    const qsizetype at = stepOrder().indexOf(step == Step::translationDemo ? Step::voiceDemo : step);
    return at < 0 ? 1 : at + 1;
}

QString ExpressionOnboardingSheetModel::analyticsName(Step step)
{
    switch (step) {
    case Step::coreValue:
        return QStringLiteral("core_value");
    case Step::permissions:
        return QStringLiteral("permissions");
    case Step::voiceDemo:
        return QStringLiteral("ai_input_flow");
    case Step::translationDemo:
        return QStringLiteral("translation_demo");
    case Step::voiceWorkflow:
        return QStringLiteral("voice_workflow");
    case Step::customAgent:
        return QStringLiteral("custom_agent");
    case Step::profile:
        break;
    }
    return QStringLiteral("profile");
}

std::optional<Sheet::Step> ExpressionOnboardingSheetModel::resumeCandidate(qint64 stored)
{
    switch (stored) {
    case 0:
        return Step::coreValue;
    case 1:
        return Step::permissions;
    case 2:
    case 3:
        return Step::voiceDemo;
    case 4:
    case 5:
    case 40:
        return Step::voiceWorkflow;
    case 6:
        return Step::profile;
    default:
        return std::nullopt;
    }
}

double ExpressionOnboardingSheetModel::analyticsSeconds(double elapsed)
{
    const double rounded = std::round(elapsed * 10.0) / 10.0;
    return rounded < 0 || std::isnan(rounded) ? 0.0 : rounded;
}

QString ExpressionOnboardingSheetModel::setupButtonTitle(InterfaceLanguage language)
{
    static const expression_onboarding_text::LanguageRow titles { "Start setup", "Iniciar configuración", "Einrichtung starten", "Commencer la configuration",
        "Iniciar configuração", "开始设置", "設定を開始", "설정 시작" };
    return expression_onboarding_text::inLanguage(titles, language);
}

QString ExpressionOnboardingSheetModel::guestSetupBanner(InterfaceLanguage language)
{
    static const expression_onboarding_text::LanguageRow banners { "Guest setup is not ready yet. Retry preparation before the live demo.",
        "La sesión invitada aún no está lista. Vuelve a prepararla antes de la demostración.",
        "Die Gastsitzung ist noch nicht bereit. Versuche die Vorbereitung vor der Live-Demo erneut.",
        "La session invité n’est pas prête. Réessayez la préparation avant la démonstration.",
        "A sessão de convidado ainda não está pronta. Tente prepará-la novamente antes da demonstração.",
        "访客会话还没准备好。请在真实演练前重试准备。", "ゲストセッションの準備ができていません。実際のデモの前に再試行してください。",
        "게스트 세션이 아직 준비되지 않았습니다. 실제 데모 전에 준비를 다시 시도하세요." };
    return expression_onboarding_text::inLanguage(banners, language);
}

QString ExpressionOnboardingSheetModel::restoredBanner(InterfaceLanguage language, bool movedByPermissions)
{
    static const expression_onboarding_text::LanguageRow resumed { "Restored your place and will keep refreshing permissions.",
        "Posición restaurada. Seguiremos actualizando permisos.", "Position wiederhergestellt. Berechtigungen werden weiter aktualisiert.",
        "Position restaurée. Les permissions resteront actualisées.", "Posição restaurada. Continuaremos atualizando permissões.",
        "已恢复到上次位置，并继续刷新权限状态。", "前回の位置に戻りました。権限状態を引き続き更新します。",
        "이전 위치를 복원했습니다. 권한 상태를 계속 새로고침합니다." };
    static const expression_onboarding_text::LanguageRow moved { "Restored your place and refreshed permissions.", "Posición restaurada y permisos actualizados.",
        "Position wiederhergestellt und Berechtigungen aktualisiert.", "Position restaurée et permissions actualisées.",
        "Posição restaurada e permissões atualizadas.", "已恢复到上次位置，并校正权限状态。", "前回の位置に戻り、権限状態を更新しました。",
        "이전 위치를 복원하고 권한 상태를 새로고침했습니다." };
    return expression_onboarding_text::inLanguage(movedByPermissions ? moved : resumed, language);
}

QString ExpressionOnboardingSheetModel::permissionsReadyBanner(InterfaceLanguage language)
{
    static const expression_onboarding_text::LanguageRow banners { "Microphone and Accessibility are ready. You can continue.",
        "Micrófono y accesibilidad listos. Puedes continuar.", "Mikrofon und Bedienungshilfen sind bereit. Du kannst fortfahren.",
        "Le micro et l'accessibilité sont prêts. Vous pouvez continuer.", "Microfone e acessibilidade prontos. Você pode continuar.",
        "麦克风和辅助功能已就绪，可以继续。", "マイクとアクセシビリティが有効です。続行できます。",
        "마이크와 손쉬운 사용이 준비되었습니다. 계속할 수 있습니다." };
    return expression_onboarding_text::inLanguage(banners, language);
}

QString ExpressionOnboardingSheetModel::previewUserName(InterfaceLanguage language)
{
    static const expression_onboarding_text::LanguageRow names { "Preview User", "Usuario de vista previa", "Vorschaunutzer", "Utilisateur aperçu",
        "Usuário de prévia", "预览用户", "プレビューユーザー", "미리보기 사용자" };
    return expression_onboarding_text::inLanguage(names, language);
}

ExpressionOnboardingSheetModel::ExpressionOnboardingSheetModel(ExpressionOnboardingSheetHost& host, EntryMode mode,
    OnboardingSessionPreparation& preparation, std::function<double()> now, QObject* parent)
    : QObject(parent)
    , m_host(host)
    , m_mode(mode)
    , m_preparation(preparation)
    , m_now(std::move(now))
{
    connect(&m_appleApps, &OnboardingAppleApps::statesChanged, this, &ExpressionOnboardingSheetModel::changed);
    connect(&m_appleApps, &OnboardingAppleApps::isConnectingChanged, this, &ExpressionOnboardingSheetModel::changed);
}

void ExpressionOnboardingSheetModel::setDraft(const Draft& draft)
{
    if (m_draft == draft)
        return;
    m_draft = draft;
    emit changed();
}

void ExpressionOnboardingSheetModel::setBanner(std::optional<Banner> banner)
{
    if (m_banner == banner)
        return;
    m_banner = std::move(banner);
    emit changed();
}

void ExpressionOnboardingSheetModel::setInputFlowMode(InputFlowMode mode)
{
    if (m_inputFlowMode == mode)
        return;
    m_inputFlowMode = mode;
    handleInputFlowModeChanged();
    emit changed();
}

Sheet::Practice& ExpressionOnboardingSheetModel::practice(Step step)
{
    return step == Step::translationDemo ? m_translation : m_voice;
}

void ExpressionOnboardingSheetModel::setPracticeCompleted(Step step, bool completed)
{
    practice(step).completed = completed;
    emit changed();
}

void ExpressionOnboardingSheetModel::setPracticeOutput(Step step, const QString& output)
{
    Practice& shown = practice(step);
    if (shown.output == output)
        return;
    shown.output = output;
    // A new text of the active practice may be its result.
    if (currentLiveDemoStep() == step)
        acceptDemoOutputIfNeeded(output, step);
    emit changed();
}

void ExpressionOnboardingSheetModel::setPreviewPermissions(PermissionSnapshot permissions)
{
    m_previewPermissions = permissions;
    emit changed();
}

void ExpressionOnboardingSheetModel::setPreviewSignedInAccount(std::optional<QString> account)
{
    m_previewSignedInAccount = std::move(account);
    emit changed();
}

PermissionSnapshot ExpressionOnboardingSheetModel::effectivePermissions() const
{
    return m_mode == EntryMode::preview ? m_previewPermissions : m_host.permissions();
}

std::optional<QString> ExpressionOnboardingSheetModel::effectiveSignedInAccount() const
{
    if (m_mode == EntryMode::preview)
        return m_previewSignedInAccount;
    if (!m_host.hasAccountSession() || m_host.isGuestSession())
        return std::nullopt;
    return m_host.accountIdentifier();
}

std::optional<Sheet::Step> ExpressionOnboardingSheetModel::currentLiveDemoStep() const
{
    if (m_step == Step::translationDemo)
        return Step::translationDemo;
    if (m_step == Step::voiceDemo)
        return m_inputFlowMode == InputFlowMode::translate ? Step::translationDemo : Step::voiceDemo;
    return std::nullopt;
}

bool ExpressionOnboardingSheetModel::canAdvance() const
{
    switch (m_step) {
    case Step::permissions: {
        const PermissionSnapshot permissions = effectivePermissions();
        return permissions.microphone && permissions.accessibility;
    }
    case Step::voiceDemo:
        return m_voice.completed || m_translation.completed;
    case Step::translationDemo:
        return m_translation.completed || !m_translation.output.trimmed().isEmpty();
    case Step::profile:
        return !m_draft.displayName.trimmed().isEmpty();
    case Step::coreValue:
    case Step::voiceWorkflow:
    case Step::customAgent:
        break;
    }
    return true;
}

QString ExpressionOnboardingSheetModel::authState() const
{
    if (!m_host.hasAccountSession())
        return QStringLiteral("signed_out");
    return m_host.isGuestSession() ? QStringLiteral("guest") : QStringLiteral("signed_in");
}

void ExpressionOnboardingSheetModel::persistOnboardingProgress()
{
    if (m_mode == EntryMode::preview || m_step == Step::coreValue)
        return;
    m_host.saveOnboardingProgress(m_draft.profile(), qint64(m_step));
}

Sheet::Step ExpressionOnboardingSheetModel::resolvedResumeStep(Step candidate) const
{
    const PermissionSnapshot permissions = m_host.permissions();
    const bool granted = permissions.microphone && permissions.accessibility;
    const qsizetype at = stepOrder().indexOf(candidate);
    const qsizetype permissionsAt = stepOrder().indexOf(Step::permissions);
    const bool afterPermissions = at >= 0 ? at > permissionsAt : qint64(candidate) >= 2;
    if (afterPermissions && !granted)
        return Step::permissions;
    if (candidate == Step::permissions)
        return granted ? Step::voiceDemo : Step::permissions;
    return candidate;
}

Sheet::Step ExpressionOnboardingSheetModel::initialStepForCurrentSession() const
{
    if (m_mode == EntryMode::preview)
        return Step::coreValue;
    const std::optional<ExpressionWorkspace::OnboardingProgress> stored = m_host.onboardingProgress();
    if (!stored)
        return Step::coreValue;
    const std::optional<Step> candidate = resumeCandidate(stored->stepRawValue);
    return candidate ? resolvedResumeStep(*candidate) : Step::coreValue;
}

void ExpressionOnboardingSheetModel::restoreProgressIfNeeded()
{
    std::optional<qint64> restoredRaw;
    if (m_mode == EntryMode::preview) {
        m_draft = Draft { {}, {}, ExpressionProfile::empty() };
        m_previewPermissions = PermissionSnapshot {};
        m_previewSignedInAccount.reset();
        m_voice.output.clear();
        m_translation.output.clear();
        m_voice.completed = false;
        m_translation.completed = false;
    } else if (const std::optional<ExpressionWorkspace::OnboardingProgress> stored = m_host.onboardingProgress()) {
        if (stored->stepRawValue == 0) {
            m_host.clearOnboardingProgress();
        } else {
            const ExpressionProfile profile = stored->draftProfile.normalized();
            m_draft = Draft { profile.displayName, profile.identity, profile };
            restoredRaw = stored->stepRawValue;
        }
    }
    const Step start = initialStepForCurrentSession();
    if (m_step != start)
        m_step = start;
    m_shouldAutoAdvancePermissionsAfterResume = start == Step::permissions;
    if (restoredRaw) {
        const std::optional<Step> candidate = resumeCandidate(*restoredRaw);
        const bool moved = candidate && start != *candidate;
        m_banner = Banner { restoredBanner(m_host.interfaceLanguage(), moved), moved ? BannerTint::secondary : BannerTint::primary };
    } else {
        m_banner.reset();
    }
    emit changed();
}

void ExpressionOnboardingSheetModel::hydrateDraftFromCurrentAccountIfNeeded()
{
    if (m_mode == EntryMode::preview || !m_draft.displayName.trimmed().isEmpty())
        return;
    const std::optional<QString> name = m_host.preferredProfileName();
    if (name && !name->isEmpty()) {
        m_draft.displayName = *name;
        emit changed();
    }
}

void ExpressionOnboardingSheetModel::updateStepBaselines(Step step)
{
    const auto reset = [this](Practice& practice) {
        practice.baselineOutput = m_host.lastOutput().trimmed();
        practice.output.clear();
        practice.completed = false;
        practice.outputFocusTrigger = QUuid::createUuid();
        practice.interaction = DemoInteractionState::of(DemoInteractionState::Kind::idle);
    };
    if (step == Step::translationDemo) {
        reset(m_translation);
    } else if (step == Step::voiceDemo) {
        // The input-flow step hosts both practices.
        reset(m_voice);
        reset(m_translation);
    }
}

void ExpressionOnboardingSheetModel::handleOnAppear()
{
    m_sessionStartedAt = m_now();
    m_stepStartedAt = m_sessionStartedAt;
    restoreProgressIfNeeded();
    hydrateDraftFromCurrentAccountIfNeeded();
    m_lastLivePermissions = m_host.permissions();
    m_host.refreshPermissionStatuses();
    persistOnboardingProgress();
    updateStepBaselines(m_step);
    updateOnboardingHotkeyGate(m_step);
    hydrateDemoPrompts(false);
    if (m_step != Step::coreValue && m_mode == EntryMode::initialSetup) {
        // Ahead of the live practice; its answer matters only when a practice needs access.
        QCoro::connect(prepareAhead(QPointer<OnboardingSessionPreparation>(&m_preparation), &m_host), this, [] {});
    }
    prepareLiveDemoAccessIfNeeded(m_step, false);
    reinstallKeyMonitor();
    rearmShortcutHint();
    if (m_mode == EntryMode::initialSetup) {
        const bool resumed = m_step != Step::coreValue;
        m_host.logEvent(QStringLiteral("onboarding_started"),
            { { QStringLiteral("flow_version"), text(flowVersion) }, { QStringLiteral("auth_state"), text(authState()) },
                { QStringLiteral("entry_point"), text(resumed ? QStringLiteral("resume") : QStringLiteral("first_run")) },
                { QStringLiteral("app_version"), text(m_host.appVersion()) },
                { QStringLiteral("starting_step_name"), text(analyticsName(m_step)) },
                { QStringLiteral("step_index"), integer(setupProgressIndex(m_step)) },
                { QStringLiteral("total_steps"), integer(totalSteps) }, { QStringLiteral("is_resumed"), AnalyticsValue(resumed) } });
        m_host.trackStepViewed(analyticsName(m_step), setupProgressIndex(m_step), totalSteps, flowVersion);
    }
    emit changed();
}

void ExpressionOnboardingSheetModel::beginSetup()
{
    if (m_step != Step::coreValue)
        return;
    if (m_mode == EntryMode::preview) {
        if (canAdvance())
            advanceToNextStep(QStringLiteral("continue"));
        return;
    }
    if (m_host.hasAccountSession()) {
        advanceToNextStep(QStringLiteral("start_setup"));
        return;
    }
    setBanner(std::nullopt);
    m_host.trackGuestContinue();
    ExpressionOnboardingSheetHost& host = m_host;
    const InterfaceLanguage language = m_host.interfaceLanguage();
    // The user moves on at once; a guest session that cannot be made says so on the next step.
    m_preparation.beginSetup([this] { advanceToNextStep(QStringLiteral("start_setup")); },
        [&host] { return host.continueWithAnonymousSession(); },
        [guard = QPointer<ExpressionOnboardingSheetModel>(this), language](bool ready) {
            if (!ready && guard)
                guard->setBanner(Banner { guestSetupBanner(language), BannerTint::secondary });
        });
}

void ExpressionOnboardingSheetModel::advanceToNextStep(const QString& reason)
{
    if (!stepOrder().contains(m_step))
        return;
    if (const std::optional<Step> next = nextStep(m_step)) {
        advanceDirectly(*next, reason);
        return;
    }
    if (effectiveSignedInAccount()) {
        finishOnboarding();
        return;
    }
    // Without an account the final sign-in choice takes the profile's place; the step stays.
    m_isShowingFinalSignInChoice = true;
    emit changed();
}

void ExpressionOnboardingSheetModel::advanceDirectly(Step step, const QString& reason)
{
    if (m_step == Step::permissions) {
        const PermissionSnapshot permissions = effectivePermissions();
        if (!permissions.microphone || !permissions.accessibility)
            return;
    }
    trackCurrentStepCompleted(step, reason);
    m_step = step;
    handleStepChanged(step);
}

void ExpressionOnboardingSheetModel::handleStepChanged(Step step)
{
    // A connection run of the desktop apps ends with their step.
    if (step != Step::voiceWorkflow)
        m_appleConnection.cancel();
    m_stepStartedAt = m_now();
    m_banner.reset();
    persistOnboardingProgress();
    updateStepBaselines(step);
    updateOnboardingHotkeyGate(step);
    prepareLiveDemoAccessIfNeeded(step, false);
    reinstallKeyMonitor();
    rearmShortcutHint();
    if (step == Step::voiceDemo)
        focusActiveInputFlowOutput();
    if (step == Step::profile)
        focusInitialProfileFieldIfNeeded();
    else if (step != Step::voiceDemo)
        m_profileFieldFocus.reset();
    if (m_mode == EntryMode::initialSetup)
        m_host.trackStepViewed(analyticsName(step), setupProgressIndex(step), totalSteps, flowVersion);
    emit changed();
}

void ExpressionOnboardingSheetModel::enableMicrophonePermission()
{
    if (m_mode == EntryMode::preview) {
        m_previewPermissions.microphone = true;
        emit changed();
        return;
    }
    m_host.logEvent(QStringLiteral("onboarding_perm_check_tap"), { { QStringLiteral("permission_type"), text(QStringLiteral("microphone")) } });
    m_host.refreshPermissionStatuses();
    m_host.requestMicrophonePermission();
}

void ExpressionOnboardingSheetModel::enableAccessibilityPermission()
{
    if (m_mode == EntryMode::preview) {
        m_previewPermissions.accessibility = true;
        emit changed();
        return;
    }
    m_host.logEvent(QStringLiteral("onboarding_perm_check_tap"), { { QStringLiteral("permission_type"), text(QStringLiteral("accessibility")) } });
    // Granted meanwhile (the card was drawn before): the settings are where it can be changed.
    if (m_host.permissions().accessibility)
        m_host.openAccessibilitySettings();
    else
        m_host.requestAccessibilityPermission();
}

void ExpressionOnboardingSheetModel::requestAllPermissions()
{
    if (m_isRequestingPermissions)
        return;
    m_isRequestingPermissions = true;
    m_hasAttemptedPermissionSetup = true;
    emit changed();
    const QPointer<ExpressionOnboardingSheetModel> self(this);
    QCoro::connect(requestBothPermissions(self, &m_host,
                       [self] {
                           self->m_isRequestingPermissions = false;
                           emit self->changed();
                       }),
        this, [] {});
}

void ExpressionOnboardingSheetModel::permissionsPrimaryAction()
{
    if (m_isRequestingPermissions)
        return;
    if (canAdvance())
        advanceToNextStep(QStringLiteral("continue"));
    else
        requestAllPermissions();
}

void ExpressionOnboardingSheetModel::livePermissionsRead()
{
    const PermissionSnapshot live = m_host.permissions();
    if (m_lastLivePermissions && *m_lastLivePermissions == live) {
        emit changed();
        return;
    }
    const bool first = !m_lastLivePermissions;
    m_lastLivePermissions = live;
    if (!first)
        handlePermissionsChanged(live);
    emit changed();
}

void ExpressionOnboardingSheetModel::handlePermissionsChanged(PermissionSnapshot live)
{
    if (m_mode != EntryMode::preview && m_step == Step::permissions) {
        const auto state = [](bool granted) { return text(granted ? QStringLiteral("granted") : QStringLiteral("missing")); };
        m_host.logEvent(QStringLiteral("onboarding_permission_result"),
            { { QStringLiteral("step_name"), text(analyticsName(Step::permissions)) },
                { QStringLiteral("step_index"), integer(setupProgressIndex(Step::permissions)) },
                { QStringLiteral("mic_perm"), state(live.microphone) }, { QStringLiteral("ax_perm"), state(live.accessibility) },
                { QStringLiteral("all_granted"), AnalyticsValue(live.microphone && live.accessibility) } });
    }
    if (!m_shouldAutoAdvancePermissionsAfterResume)
        return;
    if (m_step != Step::permissions) {
        m_shouldAutoAdvancePermissionsAfterResume = false;
        return;
    }
    if (!live.microphone || !live.accessibility)
        return;
    m_shouldAutoAdvancePermissionsAfterResume = false;
    advanceToNextStep(QStringLiteral("permissions_auto_ready"));
    setBanner(Banner { permissionsReadyBanner(m_host.interfaceLanguage()), BannerTint::primary });
}

void ExpressionOnboardingSheetModel::setDisplayName(const QString& typed)
{
    if (m_draft.displayName == typed)
        return;
    m_draft.displayName = typed;
    persistOnboardingProgress();
    emit changed();
}

void ExpressionOnboardingSheetModel::setIdentity(const QString& typed)
{
    if (m_draft.identity == typed)
        return;
    m_draft.identity = typed;
    persistOnboardingProgress();
    emit changed();
}

void ExpressionOnboardingSheetModel::setProfileFieldFocus(std::optional<ProfileFieldFocus> focus)
{
    if (m_profileFieldFocus == focus)
        return;
    m_profileFieldFocus = focus;
    emit changed();
}

void ExpressionOnboardingSheetModel::focusInitialProfileFieldIfNeeded()
{
    if (m_step != Step::profile || m_profileFieldFocus)
        return;
    const QPointer<ExpressionOnboardingSheetModel> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            // A click into a field meanwhile keeps its focus.
            if (self && self->m_step == Step::profile && !self->m_profileFieldFocus)
                self->setProfileFieldFocus(ProfileFieldFocus::displayName);
        },
        Qt::QueuedConnection);
}

void ExpressionOnboardingSheetModel::submitProfileField(ProfileFieldFocus row)
{
    if (row == ProfileFieldFocus::displayName)
        setProfileFieldFocus(ProfileFieldFocus::identity);
    else if (canAdvance())
        submitProfileAndContinue();
}

void ExpressionOnboardingSheetModel::submitProfileAndContinue()
{
    if (m_step != Step::profile || !canAdvance())
        return;
    if (m_mode == EntryMode::initialSetup)
        m_host.trackPersonalizationSubmitted(m_draft.profile());
    advanceToNextStep(QStringLiteral("profile_saved"));
}

bool ExpressionOnboardingSheetModel::isFinalSignInBusy() const
{
    return m_isFinishing || (m_mode == EntryMode::initialSetup && m_host.isSigningIn());
}

void ExpressionOnboardingSheetModel::handleFinalStepSignInChoice()
{
    m_host.logEvent(QStringLiteral("onboarding_sign_in_tap"), { { QStringLiteral("provider"), text(QStringLiteral("google")) } });
    const QPointer<ExpressionOnboardingSheetModel> self(this);
    QCoro::connect(signIn(), this, [self](bool signedIn) {
        // A failed or cancelled sign-in says so on the status line; the choice stays.
        if (signedIn && self)
            self->finishOnboarding();
    });
}

QCoro::Task<bool> ExpressionOnboardingSheetModel::signIn()
{
    if (m_mode == EntryMode::preview) {
        m_previewSignedInAccount = previewAccountAddress;
        if (m_draft.displayName.trimmed().isEmpty())
            m_draft.displayName = previewUserName(m_host.interfaceLanguage());
        emit changed();
        co_return true;
    }
    const QPointer<ExpressionOnboardingSheetModel> self(this);
    const bool signedIn = co_await m_host.signInWithGoogle();
    if (signedIn && self)
        self->hydrateDraftFromCurrentAccountIfNeeded();
    co_return signedIn;
}

void ExpressionOnboardingSheetModel::trackCurrentStepCompleted(std::optional<Step> next, const QString& reason)
{
    if (m_mode == EntryMode::preview)
        return;
    AnalyticsParameters parameters { { QStringLiteral("flow_version"), text(flowVersion) },
        { QStringLiteral("demo_branch"), std::nullopt }, { QStringLiteral("demo_outcome"), std::nullopt },
        { QStringLiteral("apps_connected_count"), std::nullopt }, { QStringLiteral("step_name"), text(analyticsName(m_step)) },
        { QStringLiteral("step_index"), integer(setupProgressIndex(m_step)) }, { QStringLiteral("total_steps"), integer(totalSteps) },
        { QStringLiteral("next_step_name"), next ? std::optional(text(analyticsName(*next))) : std::nullopt },
        { QStringLiteral("next_step_index"), next ? std::optional(integer(setupProgressIndex(*next))) : std::nullopt },
        { QStringLiteral("duration_sec"), AnalyticsValue::decimal(analyticsSeconds(m_now() - m_stepStartedAt)) },
        { QStringLiteral("reason"), text(reason) }, { QStringLiteral("auth_state"), text(authState()) } };
    m_host.logEvent(QStringLiteral("onboarding_step_completed"), parameters);
}

void ExpressionOnboardingSheetModel::closeOnboarding()
{
    cancelShortcutHint();
    m_hasKeyMonitor = false;
    if (m_mode == EntryMode::preview) {
        m_host.dismissSheet();
        return;
    }
    // The report runs after the sheet is gone: what it says is taken now.
    const QString stepName = analyticsName(m_step);
    const qint64 stepIndex = setupProgressIndex(m_step);
    const double elapsed = analyticsSeconds(m_now() - m_sessionStartedAt);
    const ExpressionProfile profile = m_draft.profile();
    const qint64 raw = qint64(m_step);
    ExpressionOnboardingSheetHost& host = m_host;
    // A host that is an object of its own ends the queued report with it: it may go first (the
    // window closing with the program).
    QObject* context = dynamic_cast<QObject*>(&m_host);
    m_host.dismissSheet();
    QMetaObject::invokeMethod(
        context ? context : QCoreApplication::instance(),
        [&host, stepName, stepIndex, elapsed, profile, raw] {
            const QString auth = !host.hasAccountSession() ? QStringLiteral("signed_out")
                : host.isGuestSession()                    ? QStringLiteral("guest")
                                                           : QStringLiteral("signed_in");
            host.logEvent(QStringLiteral("onboarding_skipped"),
                { { QStringLiteral("flow_version"), text(flowVersion) }, { QStringLiteral("step_name"), text(stepName) },
                    { QStringLiteral("step_index"), integer(stepIndex) }, { QStringLiteral("duration_sec"), AnalyticsValue::decimal(elapsed) },
                    { QStringLiteral("auth_state"), text(auth) } });
            host.dismissOnboarding(profile, raw);
        },
        Qt::QueuedConnection);
}

void ExpressionOnboardingSheetModel::finishOnboarding()
{
    if (m_isFinishing)
        return;
    m_isFinishing = true;
    if (m_mode == EntryMode::preview) {
        m_isFinishing = false;
        m_host.dismissSheet();
        return;
    }
    trackCurrentStepCompleted(std::nullopt, QStringLiteral("finish"));
    const double elapsed = m_now() - m_sessionStartedAt;
    m_host.logEvent(QStringLiteral("onboarding_completed"),
        { { QStringLiteral("flow_version"), text(flowVersion) }, { QStringLiteral("dict_selected_count"), integer(0) },
            { QStringLiteral("final_step_name"), text(analyticsName(m_step)) }, { QStringLiteral("total_steps"), integer(totalSteps) },
            { QStringLiteral("duration_sec"), AnalyticsValue::decimal(analyticsSeconds(elapsed)) },
            { QStringLiteral("duration_ms"), integer(qint64(std::trunc(std::max(0.0, elapsed) * 1000.0))) },
            { QStringLiteral("completion_path"), text(QStringLiteral("standard")) },
            { QStringLiteral("completed_steps_count"), integer(totalSteps) }, { QStringLiteral("auth_state"), text(authState()) } });
    m_host.completeOnboarding(m_draft.profile());
    m_isFinishing = false;
    m_host.dismissSheet();
}

} // namespace venkal

#include "moc_expression_onboarding_sheet_model.cpp"
