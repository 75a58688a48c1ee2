#include "insertion/writeback/outcome/voice_delivery_feedback.h"

#include "insertion/focus/manual_copy_reason.h"

#include <QLocale>

#include <array>

namespace venkal {

namespace {

// Rows in the order of the interface languages: English, Spanish, German, French, Portuguese,
// Chinese, Japanese, Korean.
using FeedbackTextRow = std::array<const char*, 8>;

constexpr FeedbackTextRow kFeedbackInputComplete { "Input complete", "Entrada completada", "Eingabe abgeschlossen",
    "Saisie terminée", "Entrada concluída", "输入完成", "入力完了", "입력 완료" };
constexpr FeedbackTextRow kFeedbackNotConfirmed { "Insertion not confirmed", "Inserción no confirmada",
    "Einfügen nicht bestätigt", "Insertion non confirmée", "Inserção não confirmada", "未能确认是否已插入",
    "挿入を確認できませんでした", "삽입 여부를 확인하지 못했습니다" };
constexpr FeedbackTextRow kFeedbackCheckField {
    "Check the input field first. If the text is missing, copy the result below.",
    "Comprueba primero el campo de entrada. Si falta el texto, copia el resultado de abajo.",
    "Prüfe zuerst das Eingabefeld. Falls der Text fehlt, kopiere das Ergebnis unten.",
    "Vérifiez d’abord le champ de saisie. Si le texte est absent, copiez le résultat ci-dessous.",
    "Verifique primeiro o campo de entrada. Se o texto não estiver lá, copie o resultado abaixo.",
    "请先检查输入框。如未插入，可复制下方结果。",
    "まず入力欄を確認してください。テキストがない場合は、下の結果をコピーしてください。",
    "먼저 입력란을 확인하세요. 텍스트가 없다면 아래 결과를 복사하세요.",
};
constexpr FeedbackTextRow kFeedbackRawTranscript { "Raw transcript", "Transcripción sin pulir", "Rohtranskript",
    "Transcription brute", "Transcrição bruta", "未润色原文", "未加工の文字起こし", "원본 전사본" };
constexpr FeedbackTextRow kFeedbackReviewTranscript { "Review transcript", "Revisar transcripción",
    "Transkript prüfen", "Vérifier la transcription", "Revisar transcrição", "转写待确认", "文字起こしを確認",
    "전사본 확인" };

// Said the same whichever way the text would have gone in (typed or pasted): a terminal cannot
// tell whether its shell takes a line break as the end of a command, so nothing was written.
constexpr FeedbackTextRow kFeedbackTerminalLineBreak {
    "Nothing was written: in this terminal, each line break could run a command. Check the text below, then copy it and paste it there yourself.",
    "No se escribió nada: en esta terminal, cada salto de línea podría ejecutar un comando. Revisa el texto de abajo y luego cópialo y pégalo tú allí.",
    "Es wurde nichts eingegeben: In diesem Terminal könnte jeder Zeilenumbruch einen Befehl ausführen. Prüfe den Text unten, kopiere ihn dann und füge ihn selbst dort ein.",
    "Rien n’a été saisi : dans ce terminal, chaque saut de ligne pourrait lancer une commande. Vérifiez le texte ci-dessous, puis copiez-le et collez-le vous-même dans le terminal.",
    "Nada foi inserido: neste terminal, cada quebra de linha poderia executar um comando. Confira o texto abaixo e depois copie e cole você mesmo lá.",
    "未写入任何内容：在这个终端里，每个换行都可能执行一条命令。请检查下方文本，然后自行复制并粘贴到终端。",
    "何も入力していません：このターミナルでは、改行ごとにコマンドが実行されるおそれがあります。下のテキストを確認してから、コピーしてご自身で貼り付けてください。",
    "아무것도 입력하지 않았습니다: 이 터미널에서는 줄바꿈마다 명령이 실행될 수 있습니다. 아래 텍스트를 확인한 뒤 직접 복사해 붙여 넣으세요.",
};
constexpr FeedbackTextRow kFeedbackNotWrittenIntoTerminal { "Not written into the terminal", "No se escribió en la terminal",
    "Nicht ins Terminal eingegeben", "Non saisi dans le terminal", "Não inserido no terminal", "未写入终端",
    "ターミナルには入力していません", "터미널에 입력하지 않았습니다" };
constexpr FeedbackTextRow kFeedbackPartialTitle { "Only part of the text went in", "Solo se introdujo una parte del texto",
    "Nur ein Teil des Textes wurde eingegeben", "Seule une partie du texte a été saisie", "Só parte do texto foi inserida",
    "只输入了部分文本", "テキストの一部だけが入力されました", "텍스트의 일부만 입력되었습니다" };
// %1 what went in, %2 the whole, both in characters.
constexpr FeedbackTextRow kFeedbackFieldKept {
    "The field kept %1 of %2 characters. Copy the whole text below.",
    "El campo conservó %1 de %2 caracteres. Copia el texto completo de abajo.",
    "Das Feld hat %1 von %2 Zeichen behalten. Kopiere unten den ganzen Text.",
    "Le champ a gardé %1 caractères sur %2. Copiez le texte entier ci-dessous.",
    "O campo manteve %1 de %2 caracteres. Copie o texto completo abaixo.",
    "输入框只保留了 %2 个字符中的 %1 个。可复制下方的完整文本。",
    "入力欄には %2 文字のうち %1 文字だけが残りました。下の全文をコピーしてください。",
    "입력란에 %2자 중 %1자만 남았습니다. 아래에서 전체 텍스트를 복사하세요.",
};
constexpr FeedbackTextRow kFeedbackFocusLeft {
    "Typing stopped when you switched windows: %1 of %2 characters were typed. The rest is below.",
    "La escritura se detuvo al cambiar de ventana: se escribieron %1 de %2 caracteres. El resto está abajo.",
    "Das Tippen hat beim Fensterwechsel aufgehört: %1 von %2 Zeichen wurden getippt. Der Rest steht unten.",
    "La saisie s’est arrêtée au changement de fenêtre : %1 caractères sur %2 ont été saisis. La suite est ci-dessous.",
    "A digitação parou quando você trocou de janela: %1 de %2 caracteres foram digitados. O restante está abaixo.",
    "切换窗口时输入已停止：%2 个字符中已输入 %1 个。其余文本在下方。",
    "ウィンドウを切り替えたため入力を止めました：%2 文字のうち %1 文字を入力しました。残りは下にあります。",
    "창을 전환해서 입력을 멈췄습니다: %2자 중 %1자를 입력했습니다. 나머지는 아래에 있습니다.",
};
constexpr FeedbackTextRow kFeedbackTypingStopped {
    "Typing stopped: %1 of %2 characters were typed. The rest is below.",
    "Escritura detenida: se escribieron %1 de %2 caracteres. El resto está abajo.",
    "Tippen gestoppt: %1 von %2 Zeichen wurden getippt. Der Rest steht unten.",
    "Saisie arrêtée : %1 caractères sur %2 ont été saisis. La suite est ci-dessous.",
    "Digitação interrompida: %1 de %2 caracteres foram digitados. O restante está abaixo.",
    "已停止输入：%2 个字符中已输入 %1 个。其余文本在下方。",
    "入力を止めました：%2 文字のうち %1 文字を入力しました。残りは下にあります。",
    "입력을 멈췄습니다: %2자 중 %1자를 입력했습니다. 나머지는 아래에 있습니다.",
};
// The field's program stopped answering while it was typed to: the keys sent so far may still
// reach it, the rest is offered. A typing stopped on the way offers the rest, not the whole: the
// whole pasted would repeat the start.
constexpr FeedbackTextRow kFeedbackClientUnresponsive {
    "The field's app stopped responding, so typing stopped after %1 of %2 characters. The rest is kept below to paste or copy.",
    "La app del campo dejó de responder, así que la escritura se detuvo tras %1 de %2 caracteres. El resto se conserva abajo para pegarlo o copiarlo.",
    "Die App des Feldes reagiert nicht mehr, daher hat das Tippen nach %1 von %2 Zeichen aufgehört. Der Rest bleibt unten zum Einfügen oder Kopieren.",
    "L’app du champ ne répond plus : la saisie s’est arrêtée après %1 caractères sur %2. La suite est conservée ci-dessous pour la coller ou la copier.",
    "O app do campo deixou de responder, por isso a digitação parou após %1 de %2 caracteres. O restante fica abaixo para colar ou copiar.",
    "此输入框所在的 App 已无响应，因此在输入 %2 个字符中的 %1 个后停止。其余文本保留在下方，可粘贴或复制。",
    "入力欄のアプリが応答しなくなったため、%2 文字のうち %1 文字で入力を止めました。残りは下に残してあるので、貼り付けるかコピーしてください。",
    "입력란의 앱이 응답하지 않아 %2자 중 %1자를 입력한 뒤 입력을 멈췄습니다. 나머지는 아래에 남아 있으니 붙여 넣거나 복사하세요.",
};

// The person's keys or layout stopped the typing: the rest would have combined with their keys
// or come out as other characters.
constexpr FeedbackTextRow kFeedbackKeyboardInUse {
    "Typing stopped because you pressed keys while Venkal typed: %1 of %2 characters were typed. The rest is below.",
    "La escritura se detuvo porque pulsaste teclas mientras Venkal escribía: se escribieron %1 de %2 caracteres. El resto está abajo.",
    "Das Tippen hat aufgehört, weil du Tasten gedrückt hast, während Venkal tippte: %1 von %2 Zeichen wurden getippt. Der Rest steht unten.",
    "La saisie s’est arrêtée parce que vous avez appuyé sur des touches pendant que Venkal tapait : %1 caractères sur %2 ont été saisis. La suite est ci-dessous.",
    "A digitação parou porque você pressionou teclas enquanto o Venkal digitava: %1 de %2 caracteres foram digitados. O restante está abaixo.",
    "Venkal 输入时你按下了按键，因此输入已停止：%2 个字符中已输入 %1 个。其余文本在下方。",
    "Venkal の入力中にキーが押されたため入力を止めました：%2 文字のうち %1 文字を入力しました。残りは下にあります。",
    "Venkal이 입력하는 동안 키를 눌러 입력을 멈췄습니다: %2자 중 %1자를 입력했습니다. 나머지는 아래에 있습니다.",
};
constexpr FeedbackTextRow kFeedbackLayoutChanged {
    "Typing stopped because the keyboard layout changed: %1 of %2 characters were typed. The rest is below.",
    "La escritura se detuvo porque cambió la distribución del teclado: se escribieron %1 de %2 caracteres. El resto está abajo.",
    "Das Tippen hat aufgehört, weil sich das Tastaturlayout geändert hat: %1 von %2 Zeichen wurden getippt. Der Rest steht unten.",
    "La saisie s’est arrêtée parce que la disposition du clavier a changé : %1 caractères sur %2 ont été saisis. La suite est ci-dessous.",
    "A digitação parou porque o layout do teclado mudou: %1 de %2 caracteres foram digitados. O restante está abaixo.",
    "键盘布局已更改，因此输入已停止：%2 个字符中已输入 %1 个。其余文本在下方。",
    "キーボードレイアウトが変わったため入力を止めました：%2 文字のうち %1 文字を入力しました。残りは下にあります。",
    "키보드 배열이 바뀌어 입력을 멈췄습니다: %2자 중 %1자를 입력했습니다. 나머지는 아래에 있습니다.",
};

// Another layout loaded while the keys went out: the keys before it gave their characters, those
// after it may have given others. %1 what went in as typed, %2 the whole, %3 those after it.
constexpr FeedbackTextRow kFeedbackLayoutChangedAmongKeys {
    "Typing stopped because the keyboard layout changed: the first %1 of %2 characters went in as typed. The %3 after them "
    "may have come out as other characters: check the field. The text from there on is below.",
    "La escritura se detuvo porque cambió la distribución del teclado: los primeros %1 de %2 caracteres se escribieron tal "
    "cual. Los %3 siguientes pueden haber salido como otros caracteres: revisa el campo. El texto desde ahí está abajo.",
    "Das Tippen hat aufgehört, weil sich das Tastaturlayout geändert hat: Die ersten %1 von %2 Zeichen wurden wie getippt "
    "eingegeben. Die %3 danach sind vielleicht als andere Zeichen angekommen: Prüfe das Feld. Der Text ab dort steht unten.",
    "La saisie s’est arrêtée parce que la disposition du clavier a changé : les %1 premiers caractères sur %2 ont été saisis "
    "tels quels. Les %3 suivants sont peut-être sortis comme d’autres caractères : vérifiez le champ. Le texte à partir de là "
    "est ci-dessous.",
    "A digitação parou porque o layout do teclado mudou: os primeiros %1 de %2 caracteres foram digitados como estão. Os %3 "
    "seguintes podem ter saído como outros caracteres: confira o campo. O texto a partir dali está abaixo.",
    "键盘布局已更改，因此输入已停止：%2 个字符中的前 %1 个已按原样输入。其后的 %3 个可能变成了其他字符，请检查输入框。从那里开始的文本在下方。",
    "キーボードレイアウトが変わったため入力を止めました：%2 文字のうち最初の %1 文字はそのまま入力しました。その後の %3 文字は別の文字になった"
    "おそれがあります。入力欄を確認してください。そこから先のテキストは下にあります。",
    "키보드 배열이 바뀌어 입력을 멈췄습니다: %2자 중 처음 %1자는 그대로 입력했습니다. 그 뒤의 %3자는 다른 문자로 입력되었을 수 있으니 "
    "입력란을 확인하세요. 그 부분부터의 텍스트는 아래에 있습니다.",
};

// Another window took the focus while the keys went out: the keys before it reached the field,
// those after it may have reached that window. %1 what went in, %2 the whole, %3 those after it.
constexpr FeedbackTextRow kFeedbackFocusLeftAmongKeys {
    "Typing stopped when you switched windows: the first %1 of %2 characters went into the field. The %3 after them may have "
    "gone to the other window: check it. The text from there on is below.",
    "La escritura se detuvo al cambiar de ventana: los primeros %1 de %2 caracteres entraron en el campo. Los %3 siguientes "
    "pueden haber ido a la otra ventana: revísala. El texto desde ahí está abajo.",
    "Das Tippen hat beim Fensterwechsel aufgehört: Die ersten %1 von %2 Zeichen sind im Feld angekommen. Die %3 danach sind "
    "vielleicht im anderen Fenster gelandet: Prüfe es. Der Text ab dort steht unten.",
    "La saisie s’est arrêtée au changement de fenêtre : les %1 premiers caractères sur %2 sont arrivés dans le champ. Les %3 "
    "suivants sont peut-être partis dans l’autre fenêtre : vérifiez-la. Le texte à partir de là est ci-dessous.",
    "A digitação parou quando você trocou de janela: os primeiros %1 de %2 caracteres entraram no campo. Os %3 seguintes "
    "podem ter ido para a outra janela: confira-a. O texto a partir dali está abaixo.",
    "切换窗口时输入已停止：%2 个字符中的前 %1 个已输入到输入框。其后的 %3 个可能进入了另一个窗口，请检查该窗口。从那里开始的文本在下方。",
    "ウィンドウを切り替えたため入力を止めました：%2 文字のうち最初の %1 文字は入力欄に入力しました。その後の %3 文字は別のウィンドウに入った"
    "おそれがあります。そのウィンドウを確認してください。そこから先のテキストは下にあります。",
    "창을 전환해서 입력을 멈췄습니다: %2자 중 처음 %1자는 입력란에 입력했습니다. 그 뒤의 %3자는 다른 창에 입력되었을 수 있으니 그 창을 "
    "확인하세요. 그 부분부터의 텍스트는 아래에 있습니다.",
};

// A dead key or Compose waited for its next key: typed, the text would have finished it.
constexpr FeedbackTextRow kFeedbackComposePending {
    "Typing did not start because an accent or Compose key was waiting for its next key (%1 of %2 characters typed). Finish or "
    "cancel it in the field, then copy or re-insert the text below.",
    "La escritura no empezó porque una tecla de acento o Compose esperaba la siguiente tecla (%1 de %2 caracteres escritos). "
    "Complétala o cancélala en el campo y luego copia o vuelve a insertar el texto de abajo.",
    "Das Tippen hat nicht begonnen, weil eine Akzent- oder Compose-Taste auf die nächste Taste wartete (%1 von %2 Zeichen "
    "getippt). Schließe sie im Feld ab oder brich sie ab und kopiere den Text unten oder füge ihn erneut ein.",
    "La saisie n’a pas commencé car une touche d’accent ou Compose attendait la touche suivante (%1 caractères sur %2 saisis). "
    "Terminez-la ou annulez-la dans le champ, puis copiez ou réinsérez le texte ci-dessous.",
    "A digitação não começou porque uma tecla de acento ou Compose esperava a próxima tecla (%1 de %2 caracteres digitados). "
    "Conclua ou cancele no campo e depois copie ou reinsira o texto abaixo.",
    "重音键或 Compose 键正在等待下一个按键，因此未开始输入（%2 个字符中已输入 %1 个）。请先在输入框中完成或取消该按键，然后复制或重新插入下方文本。",
    "アクセントキーまたは Compose キーが次のキーを待っていたため、入力を始めませんでした（%2 文字のうち %1 文字を入力）。入力欄でその入力を完了するか取り消してから、下のテキストをコピーするか再挿入してください。",
    "악센트 키 또는 Compose 키가 다음 키를 기다리고 있어 입력을 시작하지 않았습니다(%2자 중 %1자 입력). 입력란에서 그 입력을 마치거나 취소한 뒤 아래 텍스트를 복사하거나 다시 삽입하세요.",
};

QString feedbackText(const FeedbackTextRow& row, InterfaceLanguage language)
{
    const auto index = static_cast<std::size_t>(language);
    return QString::fromUtf8(row.at(index < row.size() ? index : 0));
}

// The interface language's own digit grouping ("32,767", "32.767", "32 767").
QLocale interfaceLocale(InterfaceLanguage language)
{
    static const std::array<QLocale::Language, 8> languages { QLocale::English, QLocale::Spanish, QLocale::German,
        QLocale::French, QLocale::Portuguese, QLocale::Chinese, QLocale::Japanese, QLocale::Korean };
    const auto index = static_cast<std::size_t>(language);
    return QLocale(languages.at(index < languages.size() ? index : 0));
}

} // namespace

VoiceDeliveryFeedbackPresentation VoiceDeliveryFeedback::autoInserted(InterfaceLanguage language)
{
    const QString title = feedbackText(kFeedbackInputComplete, language);
    return { title, QString(), title, std::nullopt };
}

VoiceDeliveryFeedbackPresentation VoiceDeliveryFeedback::unconfirmed(InterfaceLanguage language)
{
    const QString title = feedbackText(kFeedbackNotConfirmed, language);
    return { title, feedbackText(kFeedbackCheckField, language), title, title };
}

VoiceDeliveryFeedbackPresentation VoiceDeliveryFeedback::partial(const DeliveryPartialWrite& partial, InterfaceLanguage language)
{
    const QString title = feedbackText(kFeedbackPartialTitle, language);
    const FeedbackTextRow* row = &kFeedbackFieldKept;
    switch (partial.cause) {
    case DeliveryPartialWrite::Cause::fieldKept:
        row = &kFeedbackFieldKept;
        break;
    case DeliveryPartialWrite::Cause::focusLeft:
        row = &kFeedbackFocusLeft;
        break;
    case DeliveryPartialWrite::Cause::stopped:
        row = &kFeedbackTypingStopped;
        break;
    case DeliveryPartialWrite::Cause::clientUnresponsive:
        row = &kFeedbackClientUnresponsive;
        break;
    case DeliveryPartialWrite::Cause::keyboardInUse:
        row = &kFeedbackKeyboardInUse;
        break;
    case DeliveryPartialWrite::Cause::layoutChanged:
        row = &kFeedbackLayoutChanged;
        break;
    case DeliveryPartialWrite::Cause::composePending:
        row = &kFeedbackComposePending;
        break;
    }
    const QLocale locale = interfaceLocale(language);
    const bool amongKeys = partial.cause == DeliveryPartialWrite::Cause::layoutChanged
        || partial.cause == DeliveryPartialWrite::Cause::focusLeft;
    if (amongKeys && partial.uncertainUnits > 0) {
        const FeedbackTextRow& amongKeysRow = partial.cause == DeliveryPartialWrite::Cause::layoutChanged
            ? kFeedbackLayoutChangedAmongKeys
            : kFeedbackFocusLeftAmongKeys;
        const QString detail = feedbackText(amongKeysRow, language)
                                   .arg(locale.toString(qlonglong(partial.deliveredUnits)), locale.toString(qlonglong(partial.totalUnits)),
                                       locale.toString(qlonglong(partial.uncertainUnits)));
        return { title, detail, title, title };
    }
    const QString detail = feedbackText(*row, language)
                               .arg(locale.toString(qlonglong(partial.deliveredUnits)), locale.toString(qlonglong(partial.totalUnits)));
    return { title, detail, title, title };
}

VoiceDeliveryFeedbackPresentation VoiceDeliveryFeedback::terminalLineBreak(InterfaceLanguage language)
{
    const QString title = feedbackText(kFeedbackNotWrittenIntoTerminal, language);
    return { title, feedbackText(kFeedbackTerminalLineBreak, language), title, title };
}

QString VoiceDeliveryFeedback::failureDetail(ManualCopyReason reason, InterfaceLanguage language)
{
    switch (reason) {
    case ManualCopyReason::serviceUnavailableRawTranscript:
    case ManualCopyReason::canceledAfterLongWaitRawTranscript:
        return feedbackText(kFeedbackRawTranscript, language);
    case ManualCopyReason::transcriptionConflict:
        return feedbackText(kFeedbackReviewTranscript, language);
    case ManualCopyReason::terminalLineBreak:
        return feedbackText(kFeedbackTerminalLineBreak, language);
    default:
        return QString();
    }
}

} // namespace venkal
