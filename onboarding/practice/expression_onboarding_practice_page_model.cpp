#include "onboarding/practice/expression_onboarding_practice_page_model.h"

#include "app/localization/vocabulary_titles.h"
#include "onboarding/demos/keys/venkal_onboarding_key_caps_model.h"
#include "onboarding/setup/expression_onboarding_sheet_text.h"

#include <QEasingCurve>
#include <QPointF>

#include <algorithm>
#include <array>

namespace venkal {

using Page = ExpressionOnboardingPracticePageModel;

namespace {

using Sheet = ExpressionOnboardingSheetModel;
using StateKind = Sheet::DemoInteractionState::Kind;
using FailureKind = Sheet::DemoFailure::Kind;

// A sentence around a value: the parts before and after it, per language.
using PageTemplates = std::array<std::pair<const char*, const char*>, 8>;

QString pageTemplate(const PageTemplates& templates, InterfaceLanguage language, const QString& value)
{
    const auto& [before, after] = templates[size_t(language)];
    return QString::fromUtf8(before) + value + QString::fromUtf8(after);
}

bool isTranslation(Page::Step practice)
{
    return practice == Page::Step::translationDemo;
}

} // namespace

QString Page::title(InterfaceLanguage language)
{
    static const expression_onboarding_text::LanguageRow titles { "Speak, not type.", "Habla en vez de escribir.", "Sprechen statt tippen.", "Parlez au lieu de taper.",
        "Fale em vez de digitar.", "开口说，不用打字。", "話すだけで、文字に。", "타이핑 대신 말하세요." };
    return expression_onboarding_text::inLanguage(titles, language);
}

QString Page::modeTitle(Mode mode, InterfaceLanguage language)
{
    static const expression_onboarding_text::LanguageRow refine { "AI Dictation", "Dictado con IA", "KI-Diktat", "Dictée IA", "Ditado com IA", "语音输入", "AI 音声入力",
        "AI 받아쓰기" };
    static const expression_onboarding_text::LanguageRow translate { "Voice Translation", "Traducción por voz", "Sprachübersetzung", "Traduction vocale",
        "Tradução por voz", "语音翻译", "音声翻訳", "음성 번역" };
    return expression_onboarding_text::inLanguage(mode == Mode::translate ? translate : refine, language);
}

QList<Page::RailItem> Page::railItems(Step practice, InterfaceLanguage language)
{
    static const expression_onboarding_text::LanguageRow shortcut { "Shortcut", "Atajo", "Kurzbefehl", "Raccourci", "Atalho", "按快捷键", "ショートカット", "단축키" };
    static const expression_onboarding_text::LanguageRow speak { "Speak", "Habla", "Sprechen", "Parlez", "Fale", "开始说话", "話す", "말하기" };
    static const expression_onboarding_text::LanguageRow again { "Press again", "Pulsa otra vez", "Erneut drücken", "Appuyez à nouveau", "Pressione de novo", "再按结束",
        "もう一度押す", "다시 누르기" };
    static const expression_onboarding_text::LanguageRow refining { "Refining", "Puliendo", "Verfeinern", "Affinage", "Refinando", "润色中", "整えています", "다듬는 중" };
    static const expression_onboarding_text::LanguageRow translating { "Translating", "Traduciendo", "Übersetzen", "Traduction", "Traduzindo", "翻译中", "翻訳中", "번역 중" };
    static const expression_onboarding_text::LanguageRow write { "Write back", "Escribir", "Einfügen", "Réécriture", "Escrever", "自动写回", "書き戻す", "다시 쓰기" };
    const bool translation = isTranslation(practice);
    return { { 0, expression_onboarding_text::inLanguage(shortcut, language), QStringLiteral("keyboard") }, { 1, expression_onboarding_text::inLanguage(speak, language), QStringLiteral("waveform") },
        { 2, expression_onboarding_text::inLanguage(again, language), QStringLiteral("stop.circle") },
        { 3, expression_onboarding_text::inLanguage(translation ? translating : refining, language), translation ? QStringLiteral("globe") : QStringLiteral("sparkles") },
        { 4, expression_onboarding_text::inLanguage(write, language), QStringLiteral("arrow.right") } };
}

namespace {

// The rail's active phase, finished count and pulse by state.
struct PracticeRailRow {
    int active;
    int completed;
    bool pulses;
};

PracticeRailRow practiceRailRow(const Sheet::DemoInteractionState& state)
{
    switch (state.kind) {
    case StateKind::idle:
        return { 0, 0, true };
    case StateKind::arming:
        return { 1, 1, false };
    case StateKind::recording:
        return { 2, 2, false };
    case StateKind::processing:
        return { 3, 3, false };
    case StateKind::writing:
        return { 4, 4, false };
    case StateKind::completed:
        return { 4, 5, false };
    case StateKind::failed:
        break;
    }
    switch (state.failure ? state.failure->kind : FailureKind::wrongShortcut) {
    case FailureKind::processing:
        return { 3, 3, true };
    case FailureKind::writeback:
        return { 4, 4, false };
    case FailureKind::noAudio:
    case FailureKind::wrongShortcut:
    case FailureKind::cancelled:
        break;
    }
    return { 0, 0, true };
}

bool isPractice(Page::Step step)
{
    return step == Page::Step::voiceDemo || step == Page::Step::translationDemo;
}

} // namespace

int Page::railActiveIndex(const ExpressionOnboardingSheetModel& sheet, Step practice)
{
    return isPractice(practice) ? practiceRailRow(sheet.practiceState(practice).interaction).active : 4;
}

int Page::railCompletedCount(const ExpressionOnboardingSheetModel& sheet, Step practice)
{
    return isPractice(practice) ? practiceRailRow(sheet.practiceState(practice).interaction).completed : 5;
}

bool Page::shouldPulseShortcutPrompt(const ExpressionOnboardingSheetModel& sheet, Step practice)
{
    if (!isPractice(practice) || sheet.liveDemoBlockingMessage(practice) || sheet.practiceState(practice).completed)
        return false;
    return practiceRailRow(sheet.practiceState(practice).interaction).pulses;
}

qreal Page::shortcutPulsePhase(qint64 elapsedMs)
{
    // The standard ease-in-out curve; every half swing eases from one look into the other.
    static const QEasingCurve easing = [] {
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
        return curve;
    }();
    const qint64 at = std::max<qint64>(elapsedMs, 0) % (2 * shortcutPulseMs);
    const qreal linear = at < shortcutPulseMs ? qreal(at) / shortcutPulseMs : qreal(2 * shortcutPulseMs - at) / shortcutPulseMs;
    return easing.valueForProgress(linear);
}

Page::PulseLook Page::railItemPulse(qreal phase, bool pulses)
{
    if (!pulses)
        return {};
    return { 0.98 + 0.10 * phase, 3.0 * phase };
}

Page::PulseLook Page::keyCapPulse(qreal phase, bool animates)
{
    if (!animates)
        return {};
    return { 0.99 + 0.08 * phase, 3.0 * phase };
}

QString Page::shortcutLabel(const Hotkey& hotkey, InterfaceLanguage language)
{
    QStringList names;
    for (const VenkalOnboardingKeyCaps::Cap& cap : onboardingKeyCaps(hotkey))
        names.append(cap.symbol);
    if (names.isEmpty())
        return expression_onboarding_text::text(language, QStringLiteral("未设置"), QStringLiteral("Not set"));
    return names.join(QStringLiteral(" + "));
}

std::optional<Page::Status> Page::statusMessage(const ExpressionOnboardingSheetModel& sheet, Step practice, InterfaceLanguage language)
{
    if (!isPractice(practice))
        return std::nullopt;
    const Sheet::DemoInteractionState& state = sheet.practiceState(practice).interaction;
    const Hotkey expected = sheet.expectedHotkey(practice);
    const QString shortcut = shortcutLabel(expected, language);
    const bool translation = isTranslation(practice);
    // This desktop's double tap of the stored Command is one of Ctrl.
    const bool doubleTap = !translation && expected.keyCode == Hotkey::doubleTapCommandKeyCode;
    static const PageTemplates detected { { { "Detected ", ". Start speaking now." }, { "", " detectado. Empieza a hablar." },
        { "", " erkannt. Sprich jetzt." }, { "", " détecté. Commencez à parler." }, { "", " detectado. Comece a falar." },
        { "已检测到 ", "。现在开始说话。" }, { "", " を検出しました。話し始めてください。" }, { "", "이 감지되었습니다. 이제 말하세요." } } };
    static const expression_onboarding_text::LanguageRow detectedDoubleTap { "Detected double-tap Ctrl. Start speaking now.",
        "Doble toque de Ctrl detectado. Empieza a hablar.", "Doppeltipp auf Ctrl erkannt. Sprich jetzt.",
        "Double appui sur Ctrl détecté. Commencez à parler.", "Toque duplo em Ctrl detectado. Comece a falar.",
        "已检测到双击 Ctrl。现在开始说话。", "Ctrl のダブルタップを検出しました。話し始めてください。", "Ctrl 두 번 누르기가 감지되었습니다. 이제 말하세요." };
    static const PageTemplates listening { { { "Listening. Press ", " again when you finish." }, { "Escuchando. Pulsa ", " otra vez cuando termines." },
        { "Höre zu. Drücke ", " erneut, wenn du fertig bist." }, { "Écoute en cours. Appuyez à nouveau sur ", " quand vous avez terminé." },
        { "Ouvindo. Pressione ", " novamente ao terminar." }, { "正在听。说完后再按 ", " 完成输入。" },
        { "聞き取り中です。終わったらもう一度 ", " を押してください。" }, { "듣는 중입니다. 끝나면 ", "을 다시 누르세요." } } };
    static const PageTemplates listeningTranslation { { { "Listening. Press ", " again when you finish." },
        { "Escuchando. Pulsa ", " otra vez cuando termines." }, { "Höre zu. Drücke ", " erneut, wenn du fertig bist." },
        { "Écoute en cours. Appuyez à nouveau sur ", " quand vous avez terminé." }, { "Ouvindo. Pressione ", " novamente ao terminar." },
        { "正在听。说完后再按 ", " 完成翻译。" }, { "聞き取り中です。終わったらもう一度 ", " を押してください。" },
        { "듣는 중입니다. 끝나면 ", "을 다시 누르세요." } } };
    static const expression_onboarding_text::LanguageRow listeningDoubleTap { "Listening. Tap Ctrl when you finish.", "Escuchando. Toca Ctrl cuando termines.",
        "Höre zu. Tippe auf Ctrl, wenn du fertig bist.", "Écoute en cours. Appuyez sur Ctrl quand vous avez terminé.",
        "Ouvindo. Toque em Ctrl ao terminar.", "正在听。说完后按 Ctrl 完成输入。", "聞き取り中です。終わったら Ctrl を押してください。",
        "듣는 중입니다. 끝나면 Ctrl을 누르세요." };
    static const expression_onboarding_text::LanguageRow preparing { "Preparing the result…", "Preparando el resultado…", "Ergebnis wird vorbereitet…",
        "Préparation du résultat…", "Preparando o resultado…", "正在整理结果…", "結果を準備中…", "결과를 준비하는 중…" };
    static const expression_onboarding_text::LanguageRow preparingTranslation { "Preparing the translated result…", "Preparando el resultado traducido…",
        "Übersetztes Ergebnis wird vorbereitet…", "Préparation du résultat traduit…", "Preparando o resultado traduzido…", "正在生成对方语言…",
        "翻訳結果を準備中…", "번역 결과를 준비하는 중…" };
    static const expression_onboarding_text::LanguageRow writing { "Writing back into the current input field…", "Escribiendo en el campo actual…",
        "Wird in das aktuelle Eingabefeld geschrieben…", "Écriture dans le champ actuel…", "Escrevendo no campo atual…", "正在写回当前输入框…",
        "現在の入力欄へ書き戻しています…", "현재 입력란에 쓰는 중…" };
    static const expression_onboarding_text::LanguageRow writingTranslation { "Writing the translated result…", "Escribiendo el resultado traducido…",
        "Übersetztes Ergebnis wird geschrieben…", "Écriture du résultat traduit…", "Escrevendo o resultado traduzido…", "正在写入翻译结果…",
        "翻訳結果を書き込んでいます…", "번역 결과를 쓰는 중…" };
    static const expression_onboarding_text::LanguageRow written { "Written into the current input field.", "Escrito en el campo actual.",
        "In das aktuelle Eingabefeld geschrieben.", "Écrit dans le champ actuel.", "Escrito no campo atual.", "已写入当前输入框。",
        "現在の入力欄へ書き戻しました。", "현재 입력란에 썼습니다." };
    static const expression_onboarding_text::LanguageRow writtenTranslation { "The translated result has been written.", "El resultado traducido se ha escrito.",
        "Das übersetzte Ergebnis wurde geschrieben.", "Le résultat traduit a été écrit.", "O resultado traduzido foi escrito.", "翻译结果已经写入。",
        "翻訳結果を書き込みました。", "번역 결과를 썼습니다." };
    static const expression_onboarding_text::LanguageRow copiedResult { "The result was generated but was not written into the input field. It stays on the right and has also been copied to the clipboard.",
        "El resultado se generó, pero no se escribió en el campo. Queda a la derecha y también se copió al portapapeles.",
        "Das Ergebnis wurde erzeugt, aber nicht ins Eingabefeld geschrieben. Es bleibt rechts und wurde auch in die Zwischenablage kopiert.",
        "Le résultat a été généré, mais n'a pas été inséré dans le champ. Il reste à droite et a aussi été copié dans le presse-papiers.",
        "O resultado foi gerado, mas não foi escrito no campo. Ele fica à direita e também foi copiado para a área de transferência.",
        "生成成功，但没有写回当前输入框。结果已保留在右侧，也已复制到剪贴板。",
        "生成は成功しましたが、入力欄には書き戻せませんでした。結果は右側に残り、クリップボードにもコピーしました。",
        "생성은 완료됐지만 입력란에 쓰지 못했습니다. 결과는 오른쪽에 남아 있고 클립보드에도 복사했습니다." };
    static const expression_onboarding_text::LanguageRow copiedTranslation { "The translation was generated but was not written into the input field. It stays on the right and has also been copied to the clipboard.",
        "La traducción se generó, pero no se escribió en el campo. Queda a la derecha y también se copió al portapapeles.",
        "Die Übersetzung wurde erzeugt, aber nicht ins Eingabefeld geschrieben. Sie bleibt rechts und wurde auch in die Zwischenablage kopiert.",
        "La traduction a été générée, mais n'a pas été insérée dans le champ. Elle reste à droite et a aussi été copiée dans le presse-papiers.",
        "A tradução foi gerada, mas não foi escrita no campo. Ela fica à direita e também foi copiada para a área de transferência.",
        "翻译已经生成，但没有写回当前输入框。结果已保留在右侧，也已复制到剪贴板。",
        "翻訳は生成されましたが、入力欄には書き戻せませんでした。結果は右側に残り、クリップボードにもコピーしました。",
        "번역은 생성됐지만 입력란에 쓰지 못했습니다. 결과는 오른쪽에 남아 있고 클립보드에도 복사했습니다." };
    static const expression_onboarding_text::LanguageRow wrongDoubleTap { "Double-tap Ctrl to start speaking.", "Toca dos veces Ctrl para empezar a hablar.",
        "Tippe zweimal auf Ctrl, um zu sprechen.", "Appuyez deux fois sur Ctrl pour dicter.", "Toque duas vezes em Ctrl para começar a falar.",
        "请双击 Ctrl 开始输入。", "Ctrl をダブルタップして入力を開始してください。", "Ctrl을 두 번 눌러 입력을 시작하세요." };
    static const PageTemplates wrong { { { "Press ", " to start speaking." }, { "Pulsa ", " para empezar a hablar." }, { "Drücke ", ", um zu sprechen." },
        { "Appuyez sur ", " pour dicter." }, { "Pressione ", " para começar a falar." }, { "请按 ", " 开始输入。" },
        { "", " を押して入力を開始してください。" }, { "", "을 눌러 입력을 시작하세요." } } };
    static const PageTemplates wrongTranslation { { { "Press ", " to start translating." }, { "Pulsa ", " para empezar a traducir." },
        { "Drücke ", ", um zu übersetzen." }, { "Appuyez sur ", " pour traduire." }, { "Pressione ", " para começar a traduzir." },
        { "请按 ", " 开始翻译。" }, { "", " を押して翻訳を開始してください。" }, { "", "을 눌러 번역을 시작하세요." } } };

    const auto primary = [](QString text) { return Status { std::move(text), Accent::textPrimary }; };
    const auto secondary = [](QString text) { return Status { std::move(text), Accent::textSecondary }; };
    switch (state.kind) {
    case StateKind::idle:
        return std::nullopt;
    case StateKind::arming:
        return primary(doubleTap ? expression_onboarding_text::inLanguage(detectedDoubleTap, language) : pageTemplate(detected, language, shortcut));
    case StateKind::recording:
        if (doubleTap)
            return primary(expression_onboarding_text::inLanguage(listeningDoubleTap, language));
        return primary(pageTemplate(translation ? listeningTranslation : listening, language, shortcut));
    case StateKind::processing:
        return secondary(expression_onboarding_text::inLanguage(translation ? preparingTranslation : preparing, language));
    case StateKind::writing:
        return primary(expression_onboarding_text::inLanguage(translation ? writingTranslation : writing, language));
    case StateKind::completed:
        return primary(expression_onboarding_text::inLanguage(translation ? writtenTranslation : written, language));
    case StateKind::failed:
        break;
    }
    static const expression_onboarding_text::LanguageRow cancelled { "Cancelled. Nothing was written; take it again when you are ready.",
        "Cancelado. No se escribió nada; vuelve a intentarlo cuando quieras.",
        "Abgebrochen. Es wurde nichts eingefügt; versuche es erneut, wenn du bereit bist.",
        "Annulé. Rien n'a été écrit ; recommencez quand vous êtes prêt.",
        "Cancelado. Nada foi escrito; tente de novo quando estiver pronto.",
        "已取消，没有写入任何内容。准备好后再试一次。",
        "キャンセルしました。何も書き込まれていません。準備ができたらもう一度どうぞ。",
        "취소했습니다. 아무것도 쓰지 않았습니다. 준비되면 다시 시도하세요." };
    const Sheet::DemoFailure failure = state.failure.value_or(Sheet::DemoFailure {});
    switch (failure.kind) {
    case FailureKind::cancelled:
        return secondary(expression_onboarding_text::inLanguage(cancelled, language));
    case FailureKind::noAudio:
    case FailureKind::processing:
        return secondary(failure.message);
    case FailureKind::writeback:
        if (!failure.clipboardReady)
            return secondary(failure.message);
        return secondary(expression_onboarding_text::inLanguage(translation ? copiedTranslation : copiedResult, language));
    case FailureKind::wrongShortcut:
        break;
    }
    if (doubleTap)
        return secondary(expression_onboarding_text::inLanguage(wrongDoubleTap, language));
    return secondary(pageTemplate(translation ? wrongTranslation : wrong, language, shortcut));
}

QString Page::actionInstruction(const ExpressionOnboardingSheetModel& sheet, Step practice, InterfaceLanguage language)
{
    static const expression_onboarding_text::LanguageRow startDoubleTap { "Double-tap Ctrl to start", "Doble toque en Ctrl", "Ctrl zweimal drücken", "Double appui sur Ctrl", "Toque duas vezes em Ctrl", "双击 Ctrl 开始", "Ctrl を2回押して開始", "Ctrl를 두 번 눌러 시작" };
    static const expression_onboarding_text::LanguageRow startShortcut { "Press shortcut to start", "Atajo para empezar", "Kurzbefehl zum Start", "Raccourci pour commencer", "Atalho para começar", "按快捷键开始", "ショートカットで開始", "단축키로 시작" };
    static const expression_onboarding_text::LanguageRow startSpeaking { "Start speaking", "Empieza a hablar", "Jetzt sprechen", "Commencez à parler", "Comece a falar", "开始说话", "話し始める", "말하기 시작" };
    static const expression_onboarding_text::LanguageRow stopDoubleTap { "Tap Ctrl to stop", "Pulsa Ctrl para terminar", "Ctrl zum Stoppen drücken", "Appuyez sur Ctrl pour finir", "Pressione Ctrl para terminar", "按 Ctrl 结束", "Ctrl で終了", "Ctrl를 눌러 종료" };
    static const expression_onboarding_text::LanguageRow stopShortcut { "Press shortcut again to stop", "Pulsa otra vez para terminar", "Nochmal drücken zum Stoppen", "Rappuyez pour terminer", "Pressione de novo para terminar", "再按快捷键结束", "もう一度押して終了", "다시 눌러 종료" };
    static const expression_onboarding_text::LanguageRow refiningRow { "Refining", "Puliendo", "Überarbeiten", "Révision", "Ajustando", "正在润色", "整え中", "다듬는 중" };
    static const expression_onboarding_text::LanguageRow translatingRow { "Translating", "Traduciendo", "Übersetzen", "Traduction", "Traduzindo", "正在翻译", "翻訳中", "번역 중" };
    static const expression_onboarding_text::LanguageRow writingBack { "Writing back", "Escribiendo", "Wird eingefügt", "Écriture", "Escrevendo", "自动写回结果", "自動書き戻し中", "자동 쓰기 중" };
    static const expression_onboarding_text::LanguageRow writtenBack { "Written back", "Escrito", "Eingefügt", "Écrit", "Escrito", "已自动写回", "書き戻し完了", "쓰기 완료" };
    static const expression_onboarding_text::LanguageRow retryDoubleTap { "Double-tap Ctrl to retry", "Doble toque en Ctrl", "Ctrl zweimal drücken", "Double appui sur Ctrl", "Toque duas vezes em Ctrl", "双击 Ctrl 重试", "Ctrl を2回押して再試行", "Ctrl를 두 번 눌러 다시 시도" };
    static const expression_onboarding_text::LanguageRow retryShortcut { "Press shortcut to retry", "Atajo para reintentar", "Kurzbefehl zum Wiederholen", "Raccourci pour réessayer", "Atalho para tentar novamente", "再按快捷键重试", "ショートカットで再試行", "단축키로 다시 시도" };
    static const expression_onboarding_text::LanguageRow resultReady { "Result ready", "Resultado listo", "Ergebnis bereit", "Résultat prêt", "Resultado pronto", "结果已生成", "結果は準備完了", "결과 준비됨" };
    if (!isPractice(practice))
        return expression_onboarding_text::inLanguage(writtenBack, language);
    // This desktop's double tap of the stored Command (Ctrl); any other shortcut by name.
    const bool doubleTap = sheet.expectedHotkey(practice).keyCode == Hotkey::doubleTapCommandKeyCode;
    const Sheet::DemoInteractionState& state = sheet.practiceState(practice).interaction;
    switch (state.kind) {
    case StateKind::idle:
        return expression_onboarding_text::inLanguage(doubleTap ? startDoubleTap : startShortcut, language);
    case StateKind::arming:
        return expression_onboarding_text::inLanguage(startSpeaking, language);
    case StateKind::recording:
        return expression_onboarding_text::inLanguage(doubleTap ? stopDoubleTap : stopShortcut, language);
    case StateKind::processing:
        return expression_onboarding_text::inLanguage(isTranslation(practice) ? translatingRow : refiningRow, language);
    case StateKind::writing:
        return expression_onboarding_text::inLanguage(writingBack, language);
    case StateKind::completed:
        return expression_onboarding_text::inLanguage(writtenBack, language);
    case StateKind::failed:
        break;
    }
    if (state.isFailure(FailureKind::writeback))
        return expression_onboarding_text::inLanguage(resultReady, language);
    if (state.isFailure(FailureKind::wrongShortcut))
        return expression_onboarding_text::inLanguage(doubleTap ? startDoubleTap : startShortcut, language);
    return expression_onboarding_text::inLanguage(doubleTap ? retryDoubleTap : retryShortcut, language);
}

QString Page::idleText(Step practice, InterfaceLanguage language)
{
    static const expression_onboarding_text::LanguageRow translation { "For translation, press the shortcut and speak your intent. Venkal translates and writes it back.",
        "Para traducir, pulsa el atajo y di tu intención. Venkal la traduce y la escribe.",
        "Zum Übersetzen drücke den Kurzbefehl und sag, was du meinst. Venkal übersetzt und fügt es ein.",
        "Pour traduire, appuyez sur le raccourci et dites votre intention. Venkal traduit et l'écrit.",
        "Para traduzir, pressione o atalho e diga sua intenção. O Venkal traduz e escreve.",
        "选择语音翻译后，按快捷键说出你的原意，Venkal 会翻译并写回。",
        "翻訳では、ショートカットを押して意図を話してください。Venkal が翻訳して書き戻します。",
        "번역하려면 단축키를 누르고 의도를 말하세요. Venkal이 번역해 다시 써줍니다." };
    static const expression_onboarding_text::LanguageRow dictation { "For AI Dictation, double-tap Ctrl and speak naturally. Venkal prepares and inserts the text, keeping your meaning and tone.",
        "Para el dictado con IA, toca dos veces Ctrl y habla con naturalidad. Venkal prepara e inserta el texto, conservando tu sentido y tono.",
        "Für das KI-Diktat tippe zweimal auf Ctrl und sprich ganz natürlich. Venkal bereitet den Text auf und fügt ihn ein, mit deinem Sinn und Ton.",
        "Pour la dictée IA, appuyez deux fois sur Ctrl et parlez naturellement. Venkal prépare et insère le texte en gardant votre sens et votre ton.",
        "Para o ditado com IA, toque duas vezes em Ctrl e fale naturalmente. O Venkal prepara e insere o texto, mantendo seu sentido e tom.",
        "使用语音输入时，双击 Ctrl 并自然说话。Venkal 会整理成文字并写入，保留原意和语气。",
        "AI 音声入力では Ctrl をダブルタップして自然に話してください。Venkal が意味と語調を保ったまま文章にして入力します。",
        "AI 받아쓰기는 Ctrl을 두 번 누르고 자연스럽게 말하세요. Venkal이 의미와 어조를 살려 텍스트로 정리해 넣습니다." };
    return expression_onboarding_text::inLanguage(isTranslation(practice) ? translation : dictation, language);
}

QString Page::placeholder(Step practice, InterfaceLanguage language)
{
    static const expression_onboarding_text::LanguageRow refined { "The refined result writes back here.", "El resultado pulido se escribe aquí.",
        "Das verfeinerte Ergebnis wird hier eingefügt.", "Le résultat affiné s'écrit ici.", "O resultado refinado aparece aqui.",
        "润色后的结果会写回这里", "整えた結果はここに書き戻されます。", "다듬은 결과가 여기에 쓰입니다." };
    static const PageTemplates translated { { { "The ", " result writes back here." }, { "El resultado en ", " se escribe aquí." },
        { "Das Ergebnis auf ", " wird hier eingefügt." }, { "Le résultat en ", " s'écrit ici." }, { "O resultado em ", " aparece aqui." },
        { "", "结果会写回这里" }, { "", "の結果はここに書き戻されます。" }, { "", " 결과가 여기에 쓰입니다." } } };
    if (!isTranslation(practice))
        return expression_onboarding_text::inLanguage(refined, language);
    return pageTemplate(translated, language, venkal::title(Sheet::translationPracticeTarget(language), language));
}

QString Page::continueTitle(const ExpressionOnboardingSheetModel& sheet, InterfaceLanguage language)
{
    static const expression_onboarding_text::LanguageRow proceed { "Continue", "Continuar", "Weiter", "Continuer", "Continuar", "继续", "続行", "계속" };
    static const expression_onboarding_text::LanguageRow first { "Complete one voice demo to continue", "Completa una demostración de voz para continuar",
        "Schließe eine Sprachdemo ab, um fortzufahren", "Terminez une démo vocale pour continuer", "Conclua uma demonstração de voz para continuar",
        "完成一次语音体验后继续", "音声デモを1回完了すると続行できます", "음성 데모를 한 번 완료하면 계속할 수 있습니다" };
    const bool done = sheet.practiceState(Step::voiceDemo).completed || sheet.practiceState(Step::translationDemo).completed;
    return expression_onboarding_text::inLanguage(done ? proceed : first, language);
}

std::optional<Page::FailureActions> Page::failureActions(const ExpressionOnboardingSheetModel& sheet, Step practice, InterfaceLanguage language)
{
    static const expression_onboarding_text::LanguageRow copy { "Copy result", "Copiar resultado", "Ergebnis kopieren", "Copier le résultat", "Copiar resultado", "复制结果",
        "結果をコピー", "결과 복사" };
    static const expression_onboarding_text::LanguageRow retry { "Try again", "Reintentar", "Erneut versuchen", "Réessayer", "Tentar novamente", "再试一次", "もう一度試す",
        "다시 시도" };
    const Sheet::DemoInteractionState& state = sheet.practiceState(practice).interaction;
    if (state.kind != StateKind::failed || sheet.liveDemoBlockingMessage(practice))
        return std::nullopt;
    return FailureActions { state.isFailure(FailureKind::writeback), expression_onboarding_text::inLanguage(copy, language), expression_onboarding_text::inLanguage(retry, language) };
}

ExpressionOnboardingPracticePageModel Page::of(const ExpressionOnboardingSheetModel& sheet, InterfaceLanguage language)
{
    static const expression_onboarding_text::LanguageRow sayThis { "Say this", "Di esto", "Sag das", "Dites ceci", "Diga isto", "请这样说", "これを話す", "이렇게 말하세요" };
    static const expression_onboarding_text::LanguageRow readThis { "Read this", "Lee esto", "Lies das", "Lisez ceci", "Leia isto", "请读这句", "これを読む", "이 문장을 읽으세요" };
    static const expression_onboarding_text::LanguageRow naturally { "Speak naturally. It does not need to be perfect.", "Habla con naturalidad. No tiene que ser perfecto.",
        "Sprich ganz natürlich. Es muss nicht perfekt sein.", "Parlez naturellement. Pas besoin d'être parfait.",
        "Fale naturalmente. Não precisa ser perfeito.", "自然说，不需要组织得很完美。", "自然に話してください。完璧でなくて大丈夫です。",
        "자연스럽게 말하세요. 완벽하지 않아도 됩니다." };
    static const expression_onboarding_text::LanguageRow intent { "Say the intent in your own language.", "Di la intención en tu idioma.", "Sag, was du meinst, in deiner Sprache.",
        "Dites l'intention dans votre langue.", "Diga a intenção no seu idioma.", "用你的语言说清楚意图。", "意図を自分の言語で話してください。",
        "의도를 자신의 언어로 말하세요." };
    static const expression_onboarding_text::LanguageRow writes { "Venkal writes", "Venkal escribe", "Venkal schreibt", "Venkal écrit", "O Venkal escreve", "Venkal 写回",
        "Venkal が書く", "Venkal이 씁니다" };
    static const expression_onboarding_text::LanguageRow receive { "They receive", "Reciben", "Sie erhalten", "Ils reçoivent", "Eles recebem", "对方会收到", "相手に届く文",
        "상대가 받는 내용" };
    static const expression_onboarding_text::LanguageRow structure { "Improves structure, tone, and readability.", "Mejora estructura, tono y legibilidad.",
        "Verbessert Aufbau, Ton und Lesbarkeit.", "Améliore la structure, le ton et la lisibilité.", "Melhora estrutura, tom e legibilidade.",
        "整理结构、语气和可读性。", "構成、語調、読みやすさを整えます。", "구조, 어조, 가독성을 다듬습니다." };
    static const expression_onboarding_text::LanguageRow meaning { "Preserves meaning, tone, and politeness.", "Conserva sentido, tono y cortesía.",
        "Bewahrt Sinn, Ton und Höflichkeit.", "Garde le sens, le ton et la politesse.", "Preserva sentido, tom e cortesia.",
        "保留原意、语气和礼貌程度。", "意味、語調、丁寧さを保ちます。", "의미, 어조, 예의를 유지합니다." };

    Page page;
    page.practice = sheet.inputFlowMode() == Mode::translate ? Step::translationDemo : Step::voiceDemo;
    const bool translation = isTranslation(page.practice);
    const ExpressionOnboardingSheetModel::Practice& practice = sheet.practiceState(page.practice);
    page.pageTitle = title(language);
    page.sourceTitle = expression_onboarding_text::inLanguage(translation ? readThis : sayThis, language);
    page.sourceBody = practice.prompt;
    page.sourceFootnote = expression_onboarding_text::inLanguage(translation ? intent : naturally, language);
    page.resultTitle = expression_onboarding_text::inLanguage(translation ? receive : writes, language);
    page.resultPlaceholder = placeholder(page.practice, language);
    page.resultFootnote = expression_onboarding_text::inLanguage(translation ? meaning : structure, language);
    page.instruction = actionInstruction(sheet, page.practice, language);
    page.rail = railItems(page.practice, language);
    page.activeIndex = railActiveIndex(sheet, page.practice);
    page.completedCount = railCompletedCount(sheet, page.practice);
    page.pulses = shouldPulseShortcutPrompt(sheet, page.practice);
    page.railStopped = isPractice(page.practice) && practice.interaction.kind == StateKind::failed && page.activeIndex > 0;
    page.status = statusMessage(sheet, page.practice, language);
    page.idle = idleText(page.practice, language);
    page.blocker = sheet.liveDemoBlockingMessage(page.practice);
    page.actions = failureActions(sheet, page.practice, language);
    page.continueButton = continueTitle(sheet, language);
    page.continueEnabled = sheet.canAdvance();
    page.panelOpacity = page.blocker ? 0.5 : 1.0;
    return page;
}

} // namespace venkal
