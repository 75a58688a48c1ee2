#include "onboarding/screens/venkal_onboarding_screen_widget.h"

#include "app/design/controls/surfaces/venkal_control_look.h"
#include "ui-kit/surfaces/colour_contrast.h"
#include "app/design/controls/text/venkal_selectable_text_widget.h"
#include "app/design/venkal_color_tokens.h"
#include "app/design/venkal_typography.h"
#include "app/localization/venkal_copy.h"
#include "onboarding/demos/voice/venkal_onboarding_utterance_card_widget.h"
#include "onboarding/demos/voice/venkal_onboarding_vozudi_ridi_loop_widget.h"
#include "onboarding/demos/voice/venkal_onboarding_waveform_widget.h"
#include "onboarding/screens/venkal_onboarding_apple_app_icon.h"
#include "onboarding/screens/venkal_onboarding_readiness_choice.h"
#include "onboarding/demos/voice/venkal_onboarding_example_list_widget.h"
#include "onboarding/demos/keys/venkal_onboarding_key_caps_widget.h"
#include "onboarding/demos/keys/venkal_onboarding_shortcut_recap_card_widget.h"
#include "onboarding/demos/smart-actions/venkal_onboarding_smart_actions_screen_widget.h"
#include "platform/session/desktop_reduce_motion.h"
#include "ui-kit/access/keyboard_focus.h"
#include "ui-kit/text/plain_label.h"

#include <QButtonGroup>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace venkal {

namespace {

using Step = VenkalOnboardingFlowModel::Step;
using Kind = VoiceWorkflowConnectorKind;
using Connection = OnboardingAppleApps::ConnectionState;
using Phase = OnboardingVozudiRidiLifecycle::Phase;
using SmartPhase = VenkalOnboardingFlowModel::SmartActionsPhase;

} // namespace

VenkalOnboardingScreenWidget::VenkalOnboardingScreenWidget(VenkalOnboardingFlowModel& flow,
    VenkalOnboardingFlowHost& host, VenkalOnboardingScreenActions actions, QWidget* parent)
    : QWidget(parent)
    , m_flow(flow)
    , m_host(host)
    , m_actions(std::move(actions))
    , m_step(flow.step())
{
    setObjectName(QStringLiteral("onboarding-screen-") + VenkalOnboardingFlowModel::stepName(m_step));
    setMaximumWidth(maximumWidth);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(24);
    switch (m_step) {
    case Step::welcome:
        buildWelcome();
        break;
    case Step::crossAppValue:
        buildCrossAppValue();
        break;
    case Step::readiness:
        buildReadiness();
        break;
    case Step::voiceDemo:
        buildVoiceDemo();
        break;
    case Step::textActionsDemo:
        buildSmartActionsDemo();
        break;
    case Step::done:
        buildDone();
        break;
    }
    refresh();
}

QString onboardingShortcutsNote(InterfaceLanguage language)
{
    // Settings has no shortcuts; the tray menu lists each agent with its shortcut.
    return VenkalCopy(language).text(QStringLiteral("托盘菜单的「启动 Agent」里列着你的各个 Agent 和它们的快捷键。"),
        QStringLiteral("Your agents and their shortcuts are listed under Run Agent in the tray menu."));
}

QString VenkalOnboardingScreenWidget::text(const char* chinese, const char* english) const
{
    return VenkalCopy(m_host.interfaceLanguage()).text(QString::fromUtf8(chinese), QString::fromUtf8(english));
}

QLabel* VenkalOnboardingScreenWidget::makeLabel(const QString& shown, const char* objectName, VenkalTextStyle style, bool strong)
{
    auto* label = new PlainLabel(shown, this);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    label->setFont(VenkalTypography::font(style));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, strong ? VenkalControlLook::textPrimary() : VenkalControlLook::textSecondary());
    label->setPalette(palette);
    return label;
}

QLabel* VenkalOnboardingScreenWidget::addLabel(const QString& shown, const char* objectName, int pixelSize, bool strong)
{
    auto* label = new PlainLabel(shown, this);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    label->setFont(VenkalControlLook::figtree(strong ? VenkalControlLook::Weight::semibold : VenkalControlLook::Weight::regular, pixelSize));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, strong ? VenkalControlLook::textPrimary() : VenkalControlLook::textSecondary());
    label->setPalette(palette);
    m_column->addWidget(label);
    return label;
}

void VenkalOnboardingScreenWidget::refresh()
{
    if (m_refresh)
        m_refresh();
}

void VenkalOnboardingScreenWidget::buildWelcome()
{
    auto* titles = new QVBoxLayout;
    titles->setSpacing(8);
    m_column->addLayout(titles);
    titles->addWidget(makeLabel(text("欢迎使用 Venkal", "Welcome to Venkal"), "onboarding-welcome-title", VenkalTextStyle::detailTitle, true));
    titles->addWidget(makeLabel(text("说出来，Venkal 就去做。开始前需要两项权限。", "Say it. Venkal's on it. First, two permissions."),
        "onboarding-welcome-subtitle", VenkalTextStyle::body));

    const InterfaceLanguage language = m_host.interfaceLanguage();
    const auto state = [this] {
        return m_actions.welcomeState ? m_actions.welcomeState() : VenkalOnboardingWelcomeState {};
    };
    const auto requestMicrophone = [this] {
        if (m_actions.requestMicrophone)
            m_actions.requestMicrophone();
    };
    const auto requestAccessibility = [this] {
        if (m_actions.requestAccessibility)
            m_actions.requestAccessibility();
    };
    auto* cards = new QVBoxLayout;
    cards->setSpacing(12);
    auto* microphone = new VenkalOnboardingPermissionCardWidget(
        VenkalOnboardingPermissionCard::microphone(state(), language, requestMicrophone), this);
    microphone->setObjectName(QStringLiteral("onboarding-permission-microphone"));
    auto* accessibility = new VenkalOnboardingPermissionCardWidget(
        VenkalOnboardingPermissionCard::accessibility(state(), language, requestAccessibility), this);
    accessibility->setObjectName(QStringLiteral("onboarding-permission-accessibility"));
    cards->addWidget(microphone);
    cards->addWidget(accessibility);
    m_column->addLayout(cards);

    auto* guide = new VenkalOnboardingAccessibilityGuideWidget(language, [this] {
        if (m_actions.openPrivacySettings)
            m_actions.openPrivacySettings(PermissionsManager::accessibilitySettingsAnchor);
    }, this);
    m_column->addWidget(guide);

    auto* privacy = new QHBoxLayout;
    privacy->setSpacing(8);
    privacy->addStretch(1);
    privacy->addWidget(new VenkalOnboardingSymbolWidget(QStringLiteral("lock"), 12, QSize(14, 14),
                           [] { return VenkalControlLook::textSecondary(); }, this),
        0, Qt::AlignVCenter);
    QLabel* privacyLine = makeLabel(text("不会在后台录音，也不会读取你没有选中的文字。",
                                       "Never records in the background, and never reads text you haven't selected."),
        "onboarding-welcome-privacy", VenkalTextStyle::meta);
    privacyLine->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    privacy->addWidget(privacyLine, 0, Qt::AlignVCenter);
    privacy->addStretch(1);
    m_column->addLayout(privacy);

    m_refresh = [=] {
        const VenkalOnboardingWelcomeState now = state();
        microphone->setCard(VenkalOnboardingPermissionCard::microphone(now, language, requestMicrophone));
        accessibility->setCard(VenkalOnboardingPermissionCard::accessibility(now, language, requestAccessibility));
        guide->setVisible(now.showsGuide());
    };
}

void VenkalOnboardingScreenWidget::buildCrossAppValue()
{
    auto* titles = new QVBoxLayout;
    titles->setSpacing(8);
    m_column->addLayout(titles);
    titles->addWidget(makeLabel(text("连接你的日历、待办、便笺和邮件", "Connect your calendar, tasks, notes and mail"),
        "onboarding-apps-title", VenkalTextStyle::detailTitle, true));
    titles->addWidget(makeLabel(text("说出你想做的事 —— Venkal 会写到该去的地方。", "Say what you want — Venkal writes it where it belongs."),
        "onboarding-apps-body", VenkalTextStyle::body));

    auto* demo = new QVBoxLayout;
    demo->setSpacing(24);
    demo->addWidget(new VenkalOnboardingWaveformWidget({ 23, 5, 3, 52 }, this), 0, Qt::AlignHCenter);
    const QStringList examples {
        text("「周五中午和 Alex 吃午饭」", "“Lunch with Alex Friday at noon”"),
        text("「记一下：这趟旅行的三个想法」", "“Note to self: three ideas for the trip”"),
        text("「提醒我下班后去取快递」", "“Remind me to pick up the package after work”"),
        text("「给 Sarah 写封邮件草稿，说明天的会」", "“Draft an email to Sarah about tomorrow’s meeting”"),
    };
    demo->addWidget(new VenkalOnboardingUtteranceCardWidget({ examples, 2.2 }, this));
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addStretch(1);
    const InterfaceLanguage language = m_host.interfaceLanguage();
    std::array<VenkalOnboardingAppleAppIconWidget*, 4> icons {};
    for (size_t i = 0; i < icons.size(); ++i) {
        icons[i] = new VenkalOnboardingAppleAppIconWidget(OnboardingAppleApps::kinds[i], language, this);
        connect(icons[i], &VenkalOnboardingAppleAppIconWidget::privacySettingsRequested, this, [this](const QString& anchor) {
            if (m_actions.openPrivacySettings)
                m_actions.openPrivacySettings(anchor);
        });
        row->addWidget(icons[i], 0, Qt::AlignVCenter);
    }
    row->addStretch(1);
    demo->addLayout(row);
    m_column->addLayout(demo);

    QLabel* notice = makeLabel(QString(), "onboarding-apps-notice", VenkalTextStyle::meta);
    m_column->addWidget(notice);
    m_refresh = [=, this] {
        for (size_t i = 0; i < icons.size(); ++i)
            icons[i]->setState(m_flow.appleApps().state(OnboardingAppleApps::kinds[i]));
        const std::optional<QString> shown
            = onboarding_apple_app::notice(m_flow.hasAttemptedAppleApps(), m_flow.appleApps(), language);
        notice->setText(shown.value_or(QString()));
        notice->setVisible(shown.has_value());
    };
}

void VenkalOnboardingScreenWidget::buildReadiness()
{
    auto* titles = new QVBoxLayout;
    titles->setSpacing(8);
    m_column->addLayout(titles);
    titles->addWidget(makeLabel(text("现在方便出声吗？", "Can you speak out loud right now?"), "onboarding-readiness-title",
        VenkalTextStyle::detailTitle, true));
    titles->addWidget(makeLabel(text("接下来教你两个快捷键，其中一个需要说话。",
                                    "Next, you'll learn two shortcuts. One of them uses your voice."),
        "onboarding-readiness-subtitle", VenkalTextStyle::body));

    const auto liveChoice = [this] {
        return VenkalOnboardingReadinessChoiceWidget::Choice { true, QStringLiteral("mic"),
            text("方便，动手试一遍", "Yes, try it for real"),
            text("真实运行一次，会在已连接的 app 里建一条草稿。", "Runs for real and creates a draft in a connected app."),
            m_flow.liveDemoUnavailableReason() };
    };
    const VenkalOnboardingReadinessChoiceWidget::Choice watchChoice { false, QStringLiteral("play"),
        text("不方便，只看演示", "Not now, just show me"),
        text("不用出声，之后随时可以再试。", "No speaking needed. You can try it anytime later."), std::nullopt };
    auto* live = new VenkalOnboardingReadinessChoiceWidget(liveChoice(), this);
    live->setObjectName(QStringLiteral("onboarding-readiness-live"));
    auto* watch = new VenkalOnboardingReadinessChoiceWidget(watchChoice, this);
    watch->setObjectName(QStringLiteral("onboarding-readiness-watch"));
    auto* choices = new QHBoxLayout;
    choices->setSpacing(12);
    choices->addWidget(live, 1);
    choices->addWidget(watch, 1);
    m_column->addLayout(choices);
    connect(live, &QAbstractButton::clicked, this, [this, live] {
        if (live->isAvailable())
            m_flow.setPrefersLiveDemo(true);
    });
    connect(watch, &QAbstractButton::clicked, this, [this] { m_flow.setPrefersLiveDemo(false); });

    auto* caps = new VenkalOnboardingKeyCapsWidget(
        { VenkalOnboardingFlowModel::shortcutKeyGroups(m_host.homeWorkflowShortcut(), m_host.smartActionsShortcut()), 0.5, 0.2, 1.4 }, this);
    m_column->addWidget(caps, 0, Qt::AlignHCenter);

    m_refresh = [=, this] {
        const VenkalOnboardingReadinessChoiceWidget::Choice now = liveChoice();
        const bool liveSelected = !now.unavailableReason && m_flow.prefersLiveDemo();
        live->update(now, liveSelected);
        watch->update(watchChoice, !liveSelected);
    };
}

void VenkalOnboardingScreenWidget::addHeading(const QString& eyebrow, const QString& title, const char* name)
{
    auto* heading = new QVBoxLayout;
    heading->setSpacing(4);
    QLabel* top = makeLabel(eyebrow, (QByteArray(name) + "-eyebrow").constData(), VenkalTextStyle::meta);
    QPalette palette = top->palette();
    // The brand colour itself is too faint for words on the light window.
    palette.setColor(QPalette::WindowText,
        colour_contrast::legibleOn(VenkalColorTokens::current().brandDefault, VenkalControlLook::content()));
    top->setPalette(palette);
    heading->addWidget(top);
    heading->addWidget(makeLabel(title, (QByteArray(name) + "-title").constData(), VenkalTextStyle::detailTitle, true));
    m_column->addLayout(heading);
}

void VenkalOnboardingScreenWidget::buildVoiceDemo()
{
    addHeading(text("快捷键 1/2 · Vozudi Ridi", "Shortcut 1 of 2 · Vozudi Ridi"),
        text("一句话，跨 app 完成。", "Turn one sentence into cross-app action."), "onboarding-voice");
    auto* prompt = new QVBoxLayout;
    prompt->setSpacing(12);
    if (const std::optional<Hotkey> shortcut = m_host.homeWorkflowShortcut()) {
        VenkalOnboardingKeyCaps::Group group = onboardingKeyCapGroup(*shortcut, QString());
        group.caption.reset();
        if (!group.caps.isEmpty())
            prompt->addWidget(new VenkalOnboardingKeyCapsWidget({ { group }, 0.5, 0.2, 1.4 }, this), 0, Qt::AlignHCenter);
    }
    QLabel* status = makeLabel(QString(), "onboarding-voice-status", VenkalTextStyle::bodyStrong, true);
    prompt->addWidget(status);
    m_column->addLayout(prompt);
    // Live, the lines to say; watched, the requests play themselves out as a preview.
    const InterfaceLanguage language = m_host.interfaceLanguage();
    if (m_flow.branch() == VenkalOnboardingFlowModel::DemoBranch::canSpeak) {
        m_column->addWidget(new VenkalOnboardingExampleListWidget({ VenkalOnboardingExampleList::voiceCommandExamples(language) }, this));
    } else {
        m_column->addWidget(new VenkalOnboardingVozudiRidiLoopWidget(m_flow.vozudiRidiLoop(), this));
    }
    // Each new guidance fades in (ease-in-out, 0.25 s), unless the desktop asks for reduced
    // motion; the same text again moves nothing.
    auto* fade = new QGraphicsOpacityEffect(status);
    fade->setOpacity(1.0);
    status->setGraphicsEffect(fade);
    auto* fading = new QPropertyAnimation(fade, "opacity", status);
    fading->setDuration(250);
    fading->setEasingCurve(QEasingCurve::InOutQuad);
    fading->setStartValue(0.0);
    fading->setEndValue(1.0);
    m_refresh = [=, this] {
        const QString shown = m_flow.vozudiRidiGuidanceText();
        if (shown == status->text())
            return;
        const bool first = status->text().isEmpty() && !status->property("venkalShown").toBool();
        status->setProperty("venkalShown", true);
        status->setText(shown);
        fading->stop();
        if (first || DesktopReduceMotion::isOn()) {
            fade->setOpacity(1.0);
            return;
        }
        fading->start();
    };
}

void VenkalOnboardingScreenWidget::buildSmartActionsDemo()
{
    VenkalOnboardingSmartActionsScreen screen;
    screen.eyebrow = text("快捷键 2/2 · Smart Actions", "Shortcut 2 of 2 · Smart Actions");
    screen.title = text("改写任何你选中的文字。", "Transform any selected text.");
    screen.sampleText = m_flow.smartActionsSampleText();
    screen.binding.hasUserInteracted = [this] { return m_flow.hasInteractedWithSampleNote(); };
    screen.binding.setHasUserInteracted = [this](bool value) { m_flow.setInteractedWithSampleNote(value); };
    screen.binding.onSelectionChange = [this](const QString& selected) { m_flow.sampleNoteSelectionChanged(selected); };
    screen.binding.onProgrammaticSelectionChange = [this](const QString& selected) {
        m_flow.sampleNoteProgrammaticSelectionChanged(selected);
    };
    screen.headline = m_flow.smartActionsHeadline();
    screen.detail = m_flow.smartActionsDetail();
    VenkalOnboardingKeyCaps::Group group = onboardingKeyCapGroup(m_host.smartActionsShortcut(), QString());
    group.caption.reset();
    screen.shortcut = group;
    screen.preview = m_flow.smartActionsPreview();
    auto* shown = new VenkalOnboardingSmartActionsScreenWidget(std::move(screen), this);
    m_column->addWidget(shown);
    m_refresh = [=, this] { shown->refresh(m_flow.smartActionsHeadline(), m_flow.smartActionsDetail()); };
}

void VenkalOnboardingScreenWidget::buildDone()
{
    auto* titles = new QVBoxLayout;
    titles->setSpacing(8);
    titles->addWidget(makeLabel(text("都设置好了", "You're all set"), "onboarding-done-title", VenkalTextStyle::detailTitle, true));
    titles->addWidget(makeLabel(text("两个快捷键，在桌面上的任何地方。", "Two shortcuts, anywhere on your desktop."),
        "onboarding-done-subtitle", VenkalTextStyle::body));
    m_column->addLayout(titles);
    auto* cards = new QHBoxLayout;
    cards->setSpacing(12);
    const std::optional<Hotkey> voice = m_host.homeWorkflowShortcut();
    cards->addStretch(1);
    cards->addWidget(new VenkalOnboardingShortcutRecapCardWidget({ QStringLiteral("mic"), QStringLiteral("Vozudi Ridi"),
                         text("说出要做的事", "Say the task"), voice ? onboardingKeyCaps(*voice) : QList<VenkalOnboardingKeyCaps::Cap> {}, 0.8, 0.6 },
        this));
    cards->addWidget(new VenkalOnboardingShortcutRecapCardWidget({ QStringLiteral("sparkles"), QStringLiteral("Smart Actions"),
                         text("改写任何文字", "Transform any text"), onboardingKeyCaps(m_host.smartActionsShortcut()), 0.8, 0.6 },
        this));
    cards->addStretch(1);
    m_column->addLayout(cards);
    m_column->addWidget(makeLabel(onboardingShortcutsNote(m_host.interfaceLanguage()), "onboarding-done-note", VenkalTextStyle::meta));
}

} // namespace venkal

#include "moc_venkal_onboarding_screen_widget.cpp"
