// The setup sheet's live practice: the shortcut it expects, the recording it follows through
// the real dictation pipeline, the result written into its own editor, its failures, the
// shortcut gate, the key monitor and the nudges. Part of the sheet's model.

#include "onboarding/setup/expression_onboarding_sheet_model.h"

#include "app/onboarding/onboarding_session_preparation.h"
#include "insertion/focus/manual_copy_reason.h"

#include "onboarding/setup/expression_onboarding_sheet_text.h"

#include <QPointer>
#include <QTimer>

#include <array>
#include <bit>

namespace venkal {

using Sheet = ExpressionOnboardingSheetModel;

namespace {

QString practiceStepName(Sheet::Step practice)
{
    return practice == Sheet::Step::translationDemo ? QStringLiteral("translation_demo") : QStringLiteral("ai_input_flow");
}

int practiceModifierCount(quint32 mask)
{
    return std::popcount(mask & (Hotkey::command | Hotkey::shift | Hotkey::option | Hotkey::control));
}

QCoro::Task<void> prepareForPractice(QPointer<OnboardingSessionPreparation> preparation, ExpressionOnboardingSheetHost* host,
    bool force, std::function<void()> done)
{
    if (!preparation)
        co_return;
    OnboardingSessionPreparation::Operation operation = [host] { return host->prepareLiveDemo(); };
    auto task = preparation->prepare(force, std::move(operation));
    co_await task;
    done();
}

} // namespace

QString ExpressionOnboardingSheetModel::voiceDemoDefaultSentence(InterfaceLanguage language)
{
    static const expression_onboarding_text::LanguageRow sentences {
        "We have three things this week. First, we need to discuss the marketing plan. Second, we need to speed up the product launch. Third, we need to start hiring for new roles.",
        "Esta semana tenemos tres cosas. Primero, hay que hablar del plan de marketing. Segundo, necesitamos acelerar el lanzamiento del producto. Y tercero, empezar a contratar para nuevos puestos.",
        "Diese Woche haben wir drei Dinge vor. Erstens müssen wir den Marketingplan besprechen. Zweitens müssen wir den Produktstart beschleunigen. Drittens wollen wir neue Stellen ausschreiben.",
        "Cette semaine, on a trois choses à faire. D’abord, discuter du plan marketing. Ensuite, accélérer le lancement du produit. Enfin, lancer le recrutement pour de nouveaux postes.",
        "Esta semana temos três coisas. Primeiro, precisamos discutir o plano de marketing. Segundo, acelerar o lançamento do produto. E terceiro, começar a contratar para novas vagas.",
        "这周我们有三件事，第一市场方案要讨论下，第二产品需要加速上线，第三就是开启新的招聘需求。",
        "今週は三つあります。一つ目はマーケティング計画の相談、二つ目は製品リリースを早めること、三つ目は新しいポジションの採用を始めることです。",
        "이번 주에 할 일이 세 가지 있어요. 첫째, 마케팅 계획을 논의해야 하고, 둘째, 제품 출시를 서둘러야 해요. 셋째는 새로운 직무의 채용을 시작하는 거예요.",
    };
    return expression_onboarding_text::inLanguage(sentences, language);
}

QString ExpressionOnboardingSheetModel::translationDemoDefaultSentence(InterfaceLanguage language)
{
    static const expression_onboarding_text::LanguageRow sentences {
        "Could you send the updated contract before Friday? I’ll review it with our legal team.",
        "¿Podrías enviarme el contrato actualizado antes del viernes? Lo revisaré con nuestro equipo legal.",
        "Könnten Sie mir den aktualisierten Vertrag bis Freitag schicken? Ich prüfe ihn mit unserem Rechtsteam.",
        "Pourriez-vous m'envoyer le contrat mis à jour avant vendredi ? Je le relirai avec notre équipe juridique.",
        "Você poderia enviar o contrato atualizado antes de sexta-feira? Vou revisá-lo com nossa equipe jurídica.",
        "请帮我确认一下，周五前能否发来更新后的合同？我会和法务团队一起看。",
        "金曜日までに更新版の契約書を送っていただけますか？法務チームと確認します。",
        "금요일 전까지 업데이트된 계약서를 보내주실 수 있을까요? 법무팀과 함께 검토하겠습니다.",
    };
    return expression_onboarding_text::inLanguage(sentences, language);
}

QString ExpressionOnboardingSheetModel::writebackTargetChangedBanner(InterfaceLanguage language)
{
    static const expression_onboarding_text::LanguageRow banners { "The writeback target changed. The result stays on the right.",
        "Cambió el destino de escritura. El resultado queda a la derecha.", "Das Einfügeziel hat sich geändert. Das Ergebnis bleibt rechts.",
        "La cible d'insertion a changé. Le résultat reste à droite.", "O destino de escrita mudou. O resultado fica à direita.",
        "写回目标已变化，结果保留在右侧。", "書き戻し先が変わりました。結果は右側に残しています。",
        "쓰기 대상이 바뀌었습니다. 결과는 오른쪽에 남겨두었습니다." };
    return expression_onboarding_text::inLanguage(banners, language);
}

QString ExpressionOnboardingSheetModel::demoWritebackFailureMessage(
    InterfaceLanguage language, Step practice, bool clipboardReady, bool writeIssued)
{
    static const expression_onboarding_text::LanguageRow unconfirmed {
        "Venkal attempted the write but could not confirm whether the input field accepted it. Check the field before using Copy on the right.",
        "Venkal intentó escribir, pero no pudo confirmar si el campo aceptó el resultado. Revisa el campo antes de usar Copiar a la derecha.",
        "Venkal hat das Einfügen versucht, konnte aber nicht bestätigen, ob das Eingabefeld den Text übernommen hat. Prüfe das Feld, bevor du rechts Kopieren verwendest.",
        "Venkal a tenté l’insertion, mais n’a pas pu confirmer que le champ l’avait acceptée. Vérifiez le champ avant d’utiliser Copier à droite.",
        "O Venkal tentou escrever, mas não conseguiu confirmar se o campo aceitou o resultado. Verifique o campo antes de usar Copiar à direita.",
        "Venkal 已尝试写入，但无法确认输入框是否接受了结果。请先检查输入框，再决定是否使用右侧的复制按钮。",
        "Venkal は書き込みを試みましたが、入力欄が結果を受け入れたか確認できませんでした。右側のコピーを使う前に入力欄を確認してください。",
        "Venkal이 쓰기를 시도했지만 입력란이 결과를 수락했는지 확인할 수 없습니다. 오른쪽의 복사를 사용하기 전에 입력란을 확인하세요.",
    };
    static const expression_onboarding_text::LanguageRow translationNotWritten {
        "The translation was generated, but it was not written into the current input field. It is preserved on the right so you can copy it and continue.",
        "La traducción se generó, pero no se escribió en el campo activo. Cópiala desde la derecha para continuar.",
        "Die Übersetzung wurde erzeugt, aber nicht ins aktive Feld eingefügt. Kopiere sie rechts und fahre fort.",
        "La traduction a été générée, mais n'a pas été insérée dans le champ actif. Copiez-la à droite pour continuer.",
        "A tradução foi gerada, mas não foi escrita no campo ativo. Copie-a à direita para continuar.",
        "翻译已经生成，但没有写回当前输入框。结果已保留在右侧，请复制后继续。",
        "翻訳は生成されましたが、現在の入力欄には書き戻せませんでした。右側の結果をコピーして続行してください。",
        "번역은 생성됐지만 현재 입력란에 쓰지 못했습니다. 오른쪽 결과를 복사한 뒤 계속하세요.",
    };
    static const expression_onboarding_text::LanguageRow translationMoved {
        "The translation was generated, but the writeback target changed. The result is preserved on the right.",
        "La traducción se generó, pero cambió el destino de escritura. Queda a la derecha.",
        "Die Übersetzung wurde erzeugt, aber das Einfügeziel hat sich geändert. Sie bleibt rechts erhalten.",
        "La traduction a été générée, mais la cible d'insertion a changé. Elle reste à droite.",
        "A tradução foi gerada, mas o destino de escrita mudou. Ela fica à direita.", "翻译已经生成，但写回目标发生变化。结果已保留在右侧。",
        "翻訳は生成されましたが、書き戻し先が変わりました。結果は右側に残しています。",
        "번역은 생성됐지만 쓰기 대상이 바뀌었습니다. 결과는 오른쪽에 남겨두었습니다.",
    };
    static const expression_onboarding_text::LanguageRow resultNotWritten {
        "The result was generated, but it was not written into the current input field. It is preserved on the right so you can copy it and continue.",
        "El resultado se generó, pero no se escribió en el campo activo. Cópialo desde la derecha para continuar.",
        "Das Ergebnis wurde erzeugt, aber nicht ins aktive Feld eingefügt. Kopiere es rechts und fahre fort.",
        "Le résultat a été généré, mais n'a pas été inséré dans le champ actif. Copiez-le à droite pour continuer.",
        "O resultado foi gerado, mas não foi escrito no campo ativo. Copie-o à direita para continuar.",
        "生成成功，但没有写回当前输入框。结果已保留在右侧，请复制后继续。",
        "生成は成功しましたが、現在の入力欄には書き戻せませんでした。右側の結果をコピーして続行してください。",
        "생성은 완료됐지만 현재 입력란에 쓰지 못했습니다. 오른쪽 결과를 복사한 뒤 계속하세요.",
    };
    static const expression_onboarding_text::LanguageRow resultMoved {
        "The result was generated, but the writeback target changed. The result is preserved on the right.",
        "El resultado se generó, pero cambió el destino de escritura. Queda a la derecha.",
        "Das Ergebnis wurde erzeugt, aber das Einfügeziel hat sich geändert. Es bleibt rechts erhalten.",
        "Le résultat a été généré, mais la cible d'insertion a changé. Il reste à droite.",
        "O resultado foi gerado, mas o destino de escrita mudou. Ele fica à direita.", "生成成功，但写回目标发生变化。结果已保留在右侧。",
        "生成は成功しましたが、書き戻し先が変わりました。結果は右側に残しています。",
        "생성은 완료됐지만 쓰기 대상이 바뀌었습니다. 결과는 오른쪽에 남겨두었습니다.",
    };
    if (writeIssued)
        return expression_onboarding_text::inLanguage(unconfirmed, language);
    if (practice == Step::translationDemo)
        return expression_onboarding_text::inLanguage(clipboardReady ? translationMoved : translationNotWritten, language);
    return expression_onboarding_text::inLanguage(clipboardReady ? resultMoved : resultNotWritten, language);
}

TranslationTargetLanguage ExpressionOnboardingSheetModel::translationPracticeTarget(InterfaceLanguage language)
{
    return language == InterfaceLanguage::english ? TranslationTargetLanguage::spanish : TranslationTargetLanguage::english;
}

void ExpressionOnboardingSheetModel::schedule(double seconds, std::function<void()> work)
{
    if (m_schedule) {
        m_schedule(seconds, std::move(work));
        return;
    }
    QTimer::singleShot(int(seconds * 1000.0), this, std::move(work));
}

std::optional<QString> ExpressionOnboardingSheetModel::liveDemoBlockingMessage(Step step) const
{
    if (m_mode == EntryMode::preview || (step != Step::voiceDemo && step != Step::translationDemo))
        return std::nullopt;
    return m_host.liveDemoBlockingMessage();
}

Hotkey ExpressionOnboardingSheetModel::expectedHotkey(Step step) const
{
    switch (step) {
    case Step::voiceDemo:
        return m_host.dictationShortcut();
    case Step::translationDemo:
        return m_host.translationShortcut();
    case Step::voiceWorkflow:
        return Hotkey::modifierChord(Hotkey::shift | Hotkey::option);
    case Step::coreValue:
    case Step::permissions:
    case Step::customAgent:
    case Step::profile:
        break;
    }
    return Hotkey::off();
}

void ExpressionOnboardingSheetModel::setInteraction(Step practice, DemoInteractionState state)
{
    Practice& shown = this->practice(practice);
    if (shown.interaction == state)
        return;
    shown.interaction = std::move(state);
    emit changed();
}

void ExpressionOnboardingSheetModel::handleHotkeyInvocationChanged(const std::optional<HotkeyInvocation>& invocation)
{
    const std::optional<Step> active = currentLiveDemoStep();
    if (!invocation || !active)
        return;
    if (liveDemoBlockingMessage(*active)) {
        prepareLiveDemoAccessIfNeeded(*active, false);
        return;
    }
    const HotkeyInvocation::Kind::Case expected
        = *active == Step::translationDemo ? HotkeyInvocation::Kind::Case::voiceInput : HotkeyInvocation::Kind::Case::base;
    if (invocation->kind.which() == expected)
        handleExpectedHotkeyDetected(*active);
    else
        handleUnexpectedHotkeyDetected(*active);
}

void ExpressionOnboardingSheetModel::handlePracticeKeyEvent(const PracticeKeyEvent& event)
{
    const std::optional<Step> active = currentLiveDemoStep();
    if (!active || !m_hasKeyMonitor)
        return;
    const Hotkey expected = expectedHotkey(*active);
    const quint32 held = event.modifiers & (Hotkey::command | Hotkey::shift | Hotkey::option | Hotkey::control);
    if (!expected.isOff()) {
        const bool matches = expected.isModifierOnly()
            ? event.isModifierChange && held == expected.modifiers
            : !event.isModifierChange && event.keyCode && *event.keyCode == expected.keyCode && held == expected.modifiers;
        if (matches) {
            if (liveDemoBlockingMessage(*active))
                prepareLiveDemoAccessIfNeeded(*active, false);
            else
                handleExpectedHotkeyDetected(*active);
            return;
        }
    }
    if (expected.isModifierOnly()) {
        if (event.isModifierChange && practiceModifierCount(held) >= practiceModifierCount(expected.modifiers) && held != expected.modifiers)
            handleUnexpectedHotkeyDetected(*active);
        return;
    }
    if (!event.isModifierChange && held != 0)
        handleUnexpectedHotkeyDetected(*active);
}

void ExpressionOnboardingSheetModel::handleExpectedHotkeyDetected(Step practice)
{
    if (liveDemoBlockingMessage(practice)) {
        prepareLiveDemoAccessIfNeeded(practice, false);
        return;
    }
    cancelShortcutHint();
    this->practice(practice).outputFocusTrigger = QUuid::createUuid();
    const bool recording = m_host.isRecording();
    // A new take starts with an empty result: the last take's words left under it read as this
    // one's, above all when this one fails.
    if (!recording)
        this->practice(practice).output.clear();
    if (m_mode == EntryMode::initialSetup && !recording)
        m_host.trackDemoStarted(practiceStepName(practice), setupProgressIndex(practice));
    setInteraction(practice, DemoInteractionState::of(recording ? DemoInteractionState::Kind::processing : DemoInteractionState::Kind::arming));
    emit changed();
}

void ExpressionOnboardingSheetModel::handleUnexpectedHotkeyDetected(Step practice)
{
    const Practice& shown = this->practice(practice);
    if (shown.completed)
        return;
    const bool idle = shown.interaction.kind == DemoInteractionState::Kind::idle;
    if (!idle && !shown.interaction.isFailure(DemoFailure::Kind::wrongShortcut))
        return;
    setInteraction(practice, DemoInteractionState::failedWith(DemoFailure {}));
    if (idle && m_mode == EntryMode::initialSetup)
        m_host.trackDemoFailed(practiceStepName(practice), setupProgressIndex(practice), QStringLiteral("wrong_shortcut"));
    triggerShortcutHint(practice);
}

void ExpressionOnboardingSheetModel::handleRecordingStateChanged(bool recording)
{
    const std::optional<Step> active = currentLiveDemoStep();
    if (!active)
        return;
    const DemoInteractionState::Kind now = practice(*active).interaction.kind;
    if (recording && now == DemoInteractionState::Kind::arming)
        setInteraction(*active, DemoInteractionState::of(DemoInteractionState::Kind::recording));
    else if (!recording && now == DemoInteractionState::Kind::recording)
        setInteraction(*active, DemoInteractionState::of(DemoInteractionState::Kind::processing));
}

void ExpressionOnboardingSheetModel::handleVoiceCaptureFeedbackChanged(const std::optional<VoiceCaptureFeedbackEvent>& event)
{
    if (!event || m_mode == EntryMode::preview)
        return;
    if (std::holds_alternative<VoiceCaptureFeedbackEvent::Cancelled>(event->kind)) {
        // Only one take runs at a time: a cancel ends the active practice's take if one runs.
        const std::optional<Step> active = currentLiveDemoStep();
        if (!active)
            return;
        const DemoInteractionState::Kind now = practice(*active).interaction.kind;
        if (now != DemoInteractionState::Kind::arming && now != DemoInteractionState::Kind::recording
            && now != DemoInteractionState::Kind::processing)
            return;
        setInteraction(*active, DemoInteractionState::failedWith({ DemoFailure::Kind::cancelled, {}, {}, false }));
        m_host.trackDemoFailed(practiceStepName(*active), setupProgressIndex(*active), QStringLiteral("cancelled"));
        rearmShortcutHint();
        return;
    }
    std::optional<Step> named;
    if (event->operation.kind() == VoiceCaptureOperation::Kind::aiVoiceInput)
        named = Step::voiceDemo;
    else if (event->operation.kind() == VoiceCaptureOperation::Kind::aiTranslation)
        named = Step::translationDemo;
    if (!named || named != currentLiveDemoStep())
        return;
    const Step practice = *named;
    const QString result = event->text.value_or(QString()).trimmed();
    const InterfaceLanguage language = m_host.interfaceLanguage();
    if (const auto* manual = std::get_if<VoiceCaptureFeedbackEvent::ManualCopy>(&event->kind)) {
        if (result.isEmpty())
            return;
        // A failure first: the output written next is no result to accept.
        setInteraction(practice,
            DemoInteractionState::failedWith({ DemoFailure::Kind::writeback,
                demoWritebackFailureMessage(language, practice, manual->clipboardReady, manual->writeIssued), result,
                manual->clipboardReady }));
        setPracticeOutput(practice, result);
        rearmShortcutHint();
        if (manual->reason == ManualCopyReason::internalEditorChanged)
            setBanner(Banner { writebackTargetChangedBanner(language), BannerTint::secondary });
        return;
    }
    if (const auto* failed = std::get_if<VoiceCaptureFeedbackEvent::Failed>(&event->kind)) {
        setInteraction(practice,
            DemoInteractionState::failedWith(
                { failed->silentAudio ? DemoFailure::Kind::noAudio : DemoFailure::Kind::processing, failed->message, {}, false }));
        m_host.trackDemoFailed(practiceStepName(practice), setupProgressIndex(practice),
            failed->silentAudio ? QStringLiteral("no_audio") : QStringLiteral("processing"));
        rearmShortcutHint();
        return;
    }
    if (!result.isEmpty())
        setPracticeOutput(practice, result);
}

void ExpressionOnboardingSheetModel::setPracticeOutputFromEditor(Step practice, const QString& text)
{
    setPracticeOutput(practice, text);
}

void ExpressionOnboardingSheetModel::acceptDemoOutputIfNeeded(const QString& text, Step practice)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    Practice& shown = this->practice(practice);
    const DemoInteractionState::Kind now = shown.interaction.kind;
    if (now != DemoInteractionState::Kind::processing && now != DemoInteractionState::Kind::writing)
        return;
    if (trimmed == shown.baselineOutput)
        return;
    shown.baselineOutput = trimmed;
    setInteraction(practice, DemoInteractionState::of(DemoInteractionState::Kind::writing));
    transitionDemoToCompleted(practice);
}

void ExpressionOnboardingSheetModel::transitionDemoToCompleted(Step practice)
{
    const QPointer<ExpressionOnboardingSheetModel> self(this);
    schedule(completionDelay, [self, practice] {
        if (!self || self->m_hasDisappeared || self->currentLiveDemoStep() != practice || self->practice(practice).completed)
            return;
        self->practice(practice).completed = true;
        self->setInteraction(practice, DemoInteractionState::of(DemoInteractionState::Kind::completed));
        self->rearmShortcutHint();
        self->handleDemoCompletionChanged(practice, true);
        emit self->changed();
    });
}

void ExpressionOnboardingSheetModel::handleDemoCompletionChanged(Step practice, bool completed)
{
    rearmShortcutHint();
    if (!completed || m_mode != EntryMode::initialSetup)
        return;
    const qint64 length = this->practice(practice).output.size();
    if (practice == Step::voiceDemo)
        m_host.logEvent(QStringLiteral("onboarding_voice_demo_done"), { { QStringLiteral("output_len"), AnalyticsValue(length) } });
    else
        m_host.trackTranslationDemoCompleted(translationPracticeTarget(m_host.interfaceLanguage()), length);
}

void ExpressionOnboardingSheetModel::retryDemo(Step practice)
{
    cancelShortcutHint();
    setBanner(std::nullopt);
    Practice& shown = this->practice(practice);
    if (!shown.interaction.isFailure(DemoFailure::Kind::writeback))
        shown.output.clear();
    shown.completed = false;
    shown.interaction = DemoInteractionState::of(DemoInteractionState::Kind::idle);
    shown.outputFocusTrigger = QUuid::createUuid();
    rearmShortcutHint();
    triggerShortcutHint(practice);
    emit changed();
}

bool ExpressionOnboardingSheetModel::copyDemoResult(Step practice)
{
    const Practice& shown = this->practice(practice);
    const QString text = shown.interaction.failure && !shown.interaction.failure->text.isEmpty() ? shown.interaction.failure->text : shown.output;
    return m_host.copyOnboardingFallbackText(text);
}

void ExpressionOnboardingSheetModel::focusActiveInputFlowOutput()
{
    practice(m_inputFlowMode == InputFlowMode::translate ? Step::translationDemo : Step::voiceDemo).outputFocusTrigger = QUuid::createUuid();
}

void ExpressionOnboardingSheetModel::handleInputFlowModeChanged()
{
    if (m_step != Step::voiceDemo)
        return;
    cancelShortcutHint();
    focusActiveInputFlowOutput();
    updateOnboardingHotkeyGate(m_step);
    prepareLiveDemoAccessIfNeeded(m_inputFlowMode == InputFlowMode::translate ? Step::translationDemo : Step::voiceDemo, false);
    reinstallKeyMonitor();
    rearmShortcutHint();
}

void ExpressionOnboardingSheetModel::updateOnboardingHotkeyGate(Step step)
{
    if (m_mode == EntryMode::preview || m_hasDisappeared)
        return;
    std::optional<OnboardingHotkeyGate> gate;
    std::optional<Step> practice;
    if (step == Step::translationDemo || (step == Step::voiceDemo && m_inputFlowMode == InputFlowMode::translate)) {
        gate = OnboardingHotkeyGate::translationDemo();
        practice = Step::translationDemo;
    } else if (step == Step::voiceDemo) {
        gate = OnboardingHotkeyGate::voiceDemo();
        practice = Step::voiceDemo;
    }
    // A blocked practice cannot run: its shortcut is still recorded (the press prepares the
    // session again) but starts no recording of its own, which no result could follow. The
    // gate that lets every press be recorded and none act holds the shortcuts until then.
    if (practice && liveDemoBlockingMessage(*practice))
        gate = OnboardingHotkeyGate::voiceWorkflowIntro();
    m_host.setOnboardingHotkeyGate(gate);
}

void ExpressionOnboardingSheetModel::signInStateChanged()
{
    if (currentLiveDemoStep())
        updateOnboardingHotkeyGate(m_step);
    emit changed();
}

void ExpressionOnboardingSheetModel::reinstallKeyMonitor()
{
    m_hasKeyMonitor = !m_hasDisappeared && currentLiveDemoStep().has_value();
}

bool ExpressionOnboardingSheetModel::shouldScheduleShortcutHint(Step practice) const
{
    if (practice != Step::voiceDemo && practice != Step::translationDemo)
        return false;
    const Practice& shown = practiceState(practice);
    if (shown.completed || liveDemoBlockingMessage(practice))
        return false;
    return shown.interaction.kind == DemoInteractionState::Kind::idle || shown.interaction.isFailure(DemoFailure::Kind::wrongShortcut);
}

void ExpressionOnboardingSheetModel::rearmShortcutHint()
{
    cancelShortcutHint();
    if (const std::optional<Step> active = currentLiveDemoStep(); active && shouldScheduleShortcutHint(*active))
        scheduleShortcutHint(*active);
}

void ExpressionOnboardingSheetModel::scheduleShortcutHint(Step practice)
{
    if (m_hasDisappeared)
        return;
    const quint64 generation = ++m_hintGeneration;
    m_hintArmed = true;
    const QPointer<ExpressionOnboardingSheetModel> self(this);
    schedule(nudgeInterval, [self, generation, practice] {
        if (!self || self->m_hintGeneration != generation || !self->m_hintArmed)
            return;
        if (self->currentLiveDemoStep() != practice || !self->shouldScheduleShortcutHint(practice))
            return;
        self->triggerShortcutHint(practice);
        self->cancelShortcutHint();
        self->rearmShortcutHint();
    });
}

void ExpressionOnboardingSheetModel::triggerShortcutHint(Step practice)
{
    // Two flashes; the three later changes are not cancelled.
    setShortcutHint(true, practice);
    const QPointer<ExpressionOnboardingSheetModel> self(this);
    for (const auto& [seconds, on] : { std::pair { 0.18, false }, std::pair { 0.34, true }, std::pair { 0.52, false } }) {
        schedule(seconds, [self, practice, on = on] {
            if (self)
                self->setShortcutHint(on, practice);
        });
    }
}

void ExpressionOnboardingSheetModel::setShortcutHint(bool on, Step practice)
{
    if (practice != Step::voiceDemo && practice != Step::translationDemo)
        return;
    Practice& shown = this->practice(practice);
    if (shown.shouldNudge == on)
        return;
    shown.shouldNudge = on;
    emit changed();
}

void ExpressionOnboardingSheetModel::cancelShortcutHint()
{
    ++m_hintGeneration;
    m_hintArmed = false;
    const bool changedAny = m_voice.shouldNudge || m_translation.shouldNudge;
    m_voice.shouldNudge = false;
    m_translation.shouldNudge = false;
    if (changedAny)
        emit changed();
}

void ExpressionOnboardingSheetModel::prepareLiveDemoAccessIfNeeded(Step step, bool force)
{
    if (m_mode == EntryMode::preview || (step != Step::voiceDemo && step != Step::translationDemo)) {
        m_isPreparingLiveDemo = false;
        return;
    }
    if (!force && m_preparation.isPreparing())
        return;
    m_isPreparingLiveDemo = true;
    emit changed();
    const QPointer<ExpressionOnboardingSheetModel> self(this);
    QCoro::connect(prepareForPractice(QPointer<OnboardingSessionPreparation>(&m_preparation), &m_host, force,
                       [self] {
                           if (!self)
                               return;
                           self->m_isPreparingLiveDemo = false;
                           self->rearmShortcutHint();
                           emit self->changed();
                       }),
        this, [] {});
}

void ExpressionOnboardingSheetModel::hydrateDemoPrompts(bool force)
{
    const InterfaceLanguage language = m_host.interfaceLanguage();
    if (force || m_voice.prompt.trimmed().isEmpty())
        m_voice.prompt = voiceDemoDefaultSentence(language);
    if (force || m_translation.prompt.trimmed().isEmpty())
        m_translation.prompt = translationDemoDefaultSentence(language);
}

void ExpressionOnboardingSheetModel::disappear()
{
    if (m_hasDisappeared)
        return;
    cancelShortcutHint();
    m_hasKeyMonitor = false;
    m_appleConnection.cancel();
    m_appleRefresh.cancel();
    // Given back whatever the mode: a preview never took the shortcuts, and none is none.
    if (m_mode == EntryMode::initialSetup)
        m_host.setOnboardingHotkeyGate(std::nullopt);
    m_hasDisappeared = true;
}

void ExpressionOnboardingSheetModel::voiceWorkflowPrimaryAction()
{
    if (m_mode == EntryMode::preview || m_appleApps.allConnected()) {
        if (canAdvance())
            advanceToNextStep(QStringLiteral("continue"));
        return;
    }
    // A newer press replaces the handle; the run itself is single-flight.
    m_appleConnection = CancellationToken();
    ExpressionOnboardingSheetHost* host = &m_host;
    const QPointer<ExpressionOnboardingSheetModel> self(this);
    OnboardingAppleApps::ConnectOperation connect = [host, self](VoiceWorkflowConnectorKind kind) -> QCoro::Task<bool> {
        if (!self || self->m_mode == EntryMode::preview)
            co_return false;
        auto connecting = host->connectAppleAppForOnboarding(kind);
        co_return co_await connecting;
    };
    QCoro::connect(m_appleApps.connectApps(std::move(connect), m_appleConnection), this, [] {});
}

void ExpressionOnboardingSheetModel::refreshAppleApps()
{
    if (m_appleApps.isConnecting())
        return;
    m_appleRefresh.cancel();
    m_appleRefresh = CancellationToken();
    ExpressionOnboardingSheetHost* host = &m_host;
    QCoro::connect(m_appleApps.refresh([host] { return host->onboardingAppleConnectionStates(); }, m_appleRefresh), this, [] {});
}

} // namespace venkal
