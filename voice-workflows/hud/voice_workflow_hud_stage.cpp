#include "voice-workflows/hud/voice_workflow_hud_stage.h"

#include <QStringList>

#include <array>
#include <utility>

namespace venkal {
namespace {

using Row = std::array<const char*, 8>;

// Fills "{0}", "{1}"... in one pass over the template, so a destination name holding such a
// marker (or "%1", or markup) is set in as plain text and never read again.
QString filled(const QString& text, const QStringList& values)
{
    QString out;
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (text[at] == QLatin1Char('{') && at + 2 < text.size() && text[at + 1].isDigit()
            && text[at + 2] == QLatin1Char('}')) {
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

QString fromRow(InterfaceLanguage language, const Row& row, const QStringList& values = {})
{
    return filled(interface_language::textInRow(language, row), values);
}

// {0} the destination. Japanese and Korean put the name before the verb.
const Row writingTitle { "Writing to {0}", "Escribiendo en {0}", "Schreibe in {0}", "Écriture dans {0}",
    "Escrevendo em {0}", "写入 {0}", "{0} に書込中", "{0}에 쓰는 중" };
// {0} position, {1} count, {2} the destination.
const Row writingStepTitle { "Running {0}/{1} · {2}", "Ejecutando {0}/{1} · {2}", "Ausführen {0}/{1} · {2}",
    "Exécution {0}/{1} · {2}", "Executando {0}/{1} · {2}", "执行 {0}/{1} · {2}", "{0}/{1} 実行中 · {2}",
    "{0}/{1} 실행 중 · {2}" };
const Row transcribingTitle { "Transcribing", "Transcribiendo", "Transkribieren", "Transcription", "Transcrevendo",
    "转写中", "文字起こし中", "받아쓰는 중" };
const Row loadingAppsTitle { "Loading apps", "Cargando apps", "Apps werden geladen", "Chargement des apps",
    "Carregando apps", "读取连接", "アプリを読み込み中", "앱 불러오는 중" };
const Row planningTitle { "Planning steps", "Planificando pasos", "Schritte planen", "Planification des étapes",
    "Planejando etapas", "规划步骤", "手順を計画中", "단계 계획 중" };

const Row writingDetail { "Creating new content.", "Creando contenido nuevo.", "Neuer Inhalt wird erstellt.",
    "Création du nouveau contenu.", "Criando conteúdo novo.", "正在创建新内容。", "新しいコンテンツを作成しています。",
    "새 콘텐츠를 만드는 중입니다." };
// {0} position, {1} count. Japanese and Korean name the count first.
const Row writingStepDetail { "Creating item {0} of {1} in order.", "Creando el elemento {0} de {1} en orden.",
    "Element {0} von {1} wird der Reihe nach erstellt.", "Création de l’élément {0} sur {1} dans l’ordre.",
    "Criando o item {0} de {1} em ordem.", "正在按顺序创建第 {0} 个，共 {1} 个。", "{1}件中{0}件目を順番に作成しています。",
    "{1}개 중 {0}번째 항목을 순서대로 만드는 중입니다." };
const Row transcribingDetail { "Turning speech into text.", "Convirtiendo la voz en texto.",
    "Sprache wird in Text umgewandelt.", "Conversion de la parole en texte.", "Convertendo a fala em texto.",
    "正在把语音变成文字。", "音声をテキストに変換しています。", "음성을 텍스트로 바꾸는 중입니다." };
const Row loadingAppsDetail { "Reading writable connections.", "Leyendo las conexiones con escritura.",
    "Beschreibbare Verbindungen werden gelesen.", "Lecture des connexions accessibles en écriture.",
    "Lendo as conexões com escrita.", "正在读取可写入的连接。", "書き込み可能な接続を読み込んでいます。",
    "쓰기 가능한 연결을 읽는 중입니다." };
const Row planningDetail { "Splitting the request into one or more app actions.",
    "Dividiendo la solicitud en una o varias acciones de apps.",
    "Die Anfrage wird in eine oder mehrere App-Aktionen aufgeteilt.",
    "Découpage de la demande en une ou plusieurs actions d’app.", "Dividindo o pedido em uma ou mais ações de apps.",
    "正在拆解单步或多步 App 动作。", "リクエストを1つ以上のアプリ操作に分けています。",
    "요청을 하나 이상의 앱 동작으로 나누는 중입니다." };

} // namespace

VoiceWorkflowHUDStage VoiceWorkflowHUDStage::writing(QString destination)
{
    VoiceWorkflowHUDStage stage(Case::writing);
    stage.m_destination = std::move(destination);
    return stage;
}

VoiceWorkflowHUDStage VoiceWorkflowHUDStage::writingStep(int position, int count, QString destination)
{
    VoiceWorkflowHUDStage stage(Case::writingStep);
    stage.m_position = position;
    stage.m_count = count;
    stage.m_destination = std::move(destination);
    return stage;
}

QString voiceWorkflowStageTitle(const VoiceWorkflowHUDStage& stage, InterfaceLanguage language)
{
    switch (stage.kind()) {
    case VoiceWorkflowHUDStage::Case::writing:
        return fromRow(language, writingTitle, { stage.destination() });
    case VoiceWorkflowHUDStage::Case::writingStep:
        return fromRow(language, writingStepTitle,
            { QString::number(stage.position()), QString::number(stage.count()), stage.destination() });
    case VoiceWorkflowHUDStage::Case::transcribing:
        return fromRow(language, transcribingTitle);
    case VoiceWorkflowHUDStage::Case::loadingApps:
        return fromRow(language, loadingAppsTitle);
    case VoiceWorkflowHUDStage::Case::planningWorkflow:
        return fromRow(language, planningTitle);
    }
    return {};
}

QString voiceWorkflowStageDetail(const VoiceWorkflowHUDStage& stage, InterfaceLanguage language)
{
    switch (stage.kind()) {
    case VoiceWorkflowHUDStage::Case::writing:
        return fromRow(language, writingDetail);
    case VoiceWorkflowHUDStage::Case::writingStep:
        return fromRow(language, writingStepDetail, { QString::number(stage.position()), QString::number(stage.count()) });
    case VoiceWorkflowHUDStage::Case::transcribing:
        return fromRow(language, transcribingDetail);
    case VoiceWorkflowHUDStage::Case::loadingApps:
        return fromRow(language, loadingAppsDetail);
    case VoiceWorkflowHUDStage::Case::planningWorkflow:
        return fromRow(language, planningDetail);
    }
    return {};
}

QString voiceWorkflowStageSymbol(const VoiceWorkflowHUDStage& stage)
{
    switch (stage.kind()) {
    case VoiceWorkflowHUDStage::Case::writing:
    case VoiceWorkflowHUDStage::Case::writingStep:
        return QStringLiteral("square.and.pencil");
    case VoiceWorkflowHUDStage::Case::transcribing:
        return QStringLiteral("waveform");
    case VoiceWorkflowHUDStage::Case::loadingApps:
        return QStringLiteral("square.grid.2x2");
    case VoiceWorkflowHUDStage::Case::planningWorkflow:
        return QStringLiteral("sparkles");
    }
    return {};
}

} // namespace venkal
