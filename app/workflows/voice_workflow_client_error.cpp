#include "app/workflows/voice_workflow_client_error.h"

#include "app/localization/venkal_copy.h"

namespace venkal {
namespace {

using Row = std::array<const char*, 8>;
using Case = VoiceWorkflowClientError::Case;

// Fills "{0}", "{1}"... in one pass over the template, so a value holding such a marker stays as
// it is.
QString filled(const QString& text, const QStringList& values)
{
    QString out;
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (text[at] == QLatin1Char('{') && at + 2 < text.size() && text[at + 1].isDigit() && text[at + 2] == QLatin1Char('}')) {
            const int index = text[at + 1].digitValue();
            if (index < values.size()) {
                out += values[index];
                at += 2;
                continue;
            }
        }
        out += text[at];
    }
    return out;
}

// {0} completed, {1} total, {2} the underlying message. Japanese and Korean name the total first.
QString partialFailure(InterfaceLanguage language, int completed, int total, const QString& message)
{
    static const Row texts { "{0} of {1} steps completed; a later step failed: {2} Completed steps are not rolled back — check them before retrying to avoid duplicates.",
        "Se completaron {0} de {1} pasos; un paso posterior falló: {2} Los pasos completados no se deshacen — revísalos antes de reintentar para evitar duplicados.",
        "{0} von {1} Schritten abgeschlossen; ein späterer Schritt ist fehlgeschlagen: {2} Abgeschlossene Schritte werden nicht rückgängig gemacht — prüfe sie vor dem erneuten Versuch, um Duplikate zu vermeiden.",
        "{0} étape(s) sur {1} terminée(s) ; une étape suivante a échoué : {2} Les étapes terminées ne sont pas annulées — vérifiez-les avant de réessayer pour éviter les doublons.",
        "{0} de {1} etapas concluídas; uma etapa posterior falhou: {2} As etapas concluídas não são desfeitas — verifique-as antes de tentar novamente para evitar duplicatas.",
        "已完成 {0}/{1} 步，后续步骤失败：{2} 已写入的内容不会撤销，重试前请先检查，避免重复创建。",
        "{1} ステップ中 {0} ステップは完了しましたが、その後のステップが失敗しました：{2} 完了分は取り消されません。重複を避けるため、再試行の前に確認してください。",
        "{1}단계 중 {0}단계는 완료되었지만 이후 단계가 실패했습니다: {2} 완료된 항목은 취소되지 않으니 다시 시도하기 전에 확인해 중복 생성을 피하세요." };
    return filled(interface_language::textInRow(language, texts), { QString::number(completed), QString::number(total), message });
}

} // namespace

QString VoiceWorkflowClientError::message(InterfaceLanguage language) const
{
    static const Row connectorUnavailable { "{0} is no longer available. Choose another app or reconnect it.",
        "{0} ya no está disponible. Elige otra app o vuelve a conectarla.",
        "{0} ist nicht mehr verfügbar. Wähle eine andere App oder verbinde sie erneut.",
        "{0} n’est plus disponible. Choisissez une autre app ou reconnectez-la.",
        "{0} já não está disponível. Escolha outra app ou volte a ligá-la.",
        "{0} 连接已不可用，请重新选择或重新连接。",
        "{0} は利用できなくなりました。別のアプリを選ぶか、もう一度接続してください。",
        "{0}을(를) 더 이상 사용할 수 없습니다. 다른 앱을 선택하거나 다시 연결하세요." };
    static const Row invalidDestinationBinding { "The exact destination in {0} could not be verified. Nothing was written. Run the command again.",
        "No se pudo verificar el destino exacto en {0}. No se escribió nada. Vuelve a ejecutar el comando.",
        "Das genaue Ziel in {0} konnte nicht überprüft werden. Es wurde nichts geschrieben. Führe den Befehl erneut aus.",
        "La destination exacte dans {0} n’a pas pu être vérifiée. Rien n’a été écrit. Relancez la commande.",
        "Não foi possível verificar o destino exato em {0}. Nada foi escrito. Execute o comando novamente.",
        "无法确认 {0} 的准确写入目标。为避免写错位置，本次没有执行。请重新发出指令。",
        "{0} 内の正確な書き込み先を確認できませんでした。何も書き込まれていません。もう一度コマンドを実行してください。",
        "{0}의 정확한 대상을 확인하지 못했습니다. 아무것도 쓰지 않았습니다. 명령을 다시 실행하세요." };
    static const Row catalogChanged { "{0}'s connection or available create tools changed. Nothing was written to avoid using the wrong destination.",
        "La conexión de {0} o sus herramientas de creación disponibles cambiaron. No se escribió nada para no usar un destino equivocado.",
        "Die Verbindung von {0} oder die verfügbaren Werkzeuge zum Erstellen haben sich geändert. Es wurde nichts geschrieben, um kein falsches Ziel zu verwenden.",
        "La connexion de {0} ou ses outils de création disponibles ont changé. Rien n’a été écrit, pour ne pas utiliser la mauvaise destination.",
        "A ligação de {0} ou as ferramentas de criação disponíveis mudaram. Nada foi escrito para evitar usar o destino errado.",
        "{0} 的连接或可用创建工具已经变化。为避免写错位置，本次没有执行。",
        "{0} の接続または利用できる作成ツールが変わりました。誤った書き込み先を避けるため、何も書き込んでいません。",
        "{0}의 연결 또는 사용 가능한 생성 도구가 바뀌었습니다. 잘못된 대상에 쓰지 않도록 아무것도 쓰지 않았습니다." };
    static const Row autoWriteDisabled { "{0} has auto-write turned off. Confirm the destination again.",
        "{0} tiene desactivada la escritura automática. Vuelve a confirmar el destino.",
        "Bei {0} ist das automatische Schreiben ausgeschaltet. Bestätige das Ziel erneut.",
        "L’écriture automatique est désactivée pour {0}. Confirmez de nouveau la destination.",
        "{0} tem a escrita automática desativada. Confirme novamente o destino.",
        "{0} 已关闭自动写入，请重新确认写入目标。",
        "{0} の自動書き込みはオフになっています。書き込み先をもう一度確認してください。",
        "{0}의 자동 쓰기가 꺼져 있습니다. 대상을 다시 확인하세요." };
    static const Row outcomeUnknown { "The request was sent to {0}, but its result could not be confirmed. Check the destination app before retrying to avoid duplicates.",
        "La solicitud se envió a {0}, pero no se pudo confirmar su resultado. Revisa la app de destino antes de reintentarlo para evitar duplicados.",
        "Die Anfrage wurde an {0} gesendet, aber ihr Ergebnis konnte nicht bestätigt werden. Prüfe die Ziel-App, bevor du es erneut versuchst, um Duplikate zu vermeiden.",
        "La demande a été envoyée à {0}, mais son résultat n’a pas pu être confirmé. Vérifiez l’app de destination avant de réessayer, pour éviter les doublons.",
        "O pedido foi enviado para {0}, mas não foi possível confirmar o resultado. Verifique a app de destino antes de tentar novamente, para evitar duplicados.",
        "请求已发送到 {0}，但暂时无法确认是否创建成功。请先到目标 App 检查，避免重复创建。",
        "リクエストは {0} に送信されましたが、結果を確認できませんでした。重複を避けるため、再試行の前に書き込み先のアプリを確認してください。",
        "요청을 {0}(으)로 보냈지만 결과를 확인하지 못했습니다. 중복을 피하려면 다시 시도하기 전에 대상 앱을 확인하세요." };
    static const Row noConnectors { "Connect Flomo or another app in Basic Settings first.",
        "Conecta primero Flomo u otra app en Configuración básica.",
        "Verbinde zuerst Flomo oder eine andere App in den Grundeinstellungen.",
        "Connectez d’abord Flomo ou une autre app dans les paramètres de base.",
        "Ligue primeiro o Flomo ou outra app nas Definições básicas.",
        "请先在更新基础设定里连接 Flomo 或其他 App。",
        "先に「基本設定」で Flomo などのアプリを接続してください。",
        "먼저 기본 설정에서 Flomo 또는 다른 앱을 연결하세요." };
    switch (errorCase) {
    case Case::connectorUnavailable:
        return filled(interface_language::textInRow(language, connectorUnavailable), { name });
    case Case::invalidDestinationBinding:
        return filled(interface_language::textInRow(language, invalidDestinationBinding), { name });
    case Case::catalogChanged:
        return filled(interface_language::textInRow(language, catalogChanged), { name });
    case Case::autoWriteDisabled:
        return filled(interface_language::textInRow(language, autoWriteDisabled), { name });
    case Case::outcomeUnknown:
        return filled(interface_language::textInRow(language, outcomeUnknown), { name });
    case Case::partialWorkflowFailure:
        return partialFailure(language, completedSteps, total, underlyingMessage);
    case Case::noConnectors:
        return interface_language::textInRow(language, noConnectors);
    case Case::noTools:
        return VenkalCopy(language).text(QStringLiteral("已配置的连接没有返回可写入工具，请检查连接设置。"),
            QStringLiteral("The configured connector did not return writable tools. Check the connector settings."));
    case Case::noCandidates:
        break;
    }
    return VenkalCopy(language).text(QStringLiteral("这段语音没有匹配到合适的写入目标。"),
        QStringLiteral("No suitable destination matched this voice input."));
}

QString VoiceWorkflowClientError::errorDescription() const
{
    switch (errorCase) {
    case Case::connectorUnavailable:
        return name + QStringLiteral(" is no longer available.");
    case Case::invalidDestinationBinding:
        return name + QStringLiteral("'s destination binding is no longer valid.");
    case Case::catalogChanged:
        return name + QStringLiteral("'s available create tools changed before the write.");
    case Case::autoWriteDisabled:
        return name + QStringLiteral(" no longer allows auto-write.");
    case Case::outcomeUnknown:
        return QStringLiteral("The write request to ") + name + QStringLiteral(" was sent, but its result could not be confirmed.");
    case Case::partialWorkflowFailure:
        return QStringLiteral("Workflow stopped after ") + QString::number(completedSteps) + QStringLiteral(" of ")
            + QString::number(total) + QStringLiteral(" steps completed: ") + underlyingMessage;
    case Case::noConnectors:
        return QStringLiteral("No Workflow connector is configured.");
    case Case::noTools:
        return QStringLiteral("No writable Workflow tool is available.");
    case Case::noCandidates:
        break;
    }
    return QStringLiteral("Workflow could not find a matching destination.");
}

} // namespace venkal
