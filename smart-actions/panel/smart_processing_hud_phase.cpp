#include "smart-actions/panel/smart_processing_hud_phase.h"

#include "app/localization/fixed_texts.h"

namespace venkal {

namespace {

using Row = std::array<const char*, 8>;

QString filledPhaseRow(InterfaceLanguage language, const Row& row, const QString& value)
{
    return fixed_texts::fillPlaceholders(interface_language::textInRow(language, row), { value });
}

} // namespace

SmartProcessingHUDPhase SmartProcessingHUDPhase::writingCommand(QString destination)
{
    SmartProcessingHUDPhase phase(Case::writingCommand);
    phase.m_destination = std::move(destination);
    return phase;
}

SmartProcessingHUDPhase SmartProcessingHUDPhase::commandSucceeded(QString destination)
{
    SmartProcessingHUDPhase phase(Case::commandSucceeded);
    phase.m_destination = std::move(destination);
    return phase;
}

SmartProcessingHUDPhase SmartProcessingHUDPhase::workflowSucceeded(int completedActions)
{
    SmartProcessingHUDPhase phase(Case::workflowSucceeded);
    phase.m_count = completedActions;
    return phase;
}

bool SmartProcessingHUDPhase::carriesValue() const
{
    return m_case == Case::writingCommand || m_case == Case::commandSucceeded || m_case == Case::workflowSucceeded;
}

QString SmartProcessingHUDPhase::label(InterfaceLanguage language) const
{
    static const std::array<Row, 10> labels { {
        { "", "", "", "", "", "", "", "" },
        { "Listening for command", "Escuchando comando", "Befehl wird gehört", "Écoute de la commande",
            "Ouvindo comando", "正在听取语音指令", "音声指示を待機中", "명령 듣는 중" },
        { "Transcribing", "Transcribiendo", "Transkribieren", "Transcription", "Transcrevendo", "转写中",
            "文字起こし中", "전사 중" },
        { "Loading apps", "Cargando apps", "Apps laden", "Apps connectées", "Carregando apps", "读取连接",
            "接続を読込中", "연결 불러오는 중" },
        { "Matching app", "Eligiendo app", "App wählen", "Choix de l'app", "Escolhendo app", "匹配 App",
            "アプリ選択中", "앱 매칭 중" },
        { "Planning steps", "Planificando pasos", "Schritte planen", "Planification", "Planejando etapas",
            "规划步骤", "手順を計画中", "단계 계획 중" },
        { "Writing to {0}", "Escribiendo en {0}", "Schreibt in {0}", "Écriture dans {0}", "Escrevendo no {0}",
            "写入 {0}", "{0} に書込中", "{0}에 쓰는 중" },
        { "Saved to {0}", "Guardado en {0}", "In {0} gespeichert", "Enregistré dans {0}", "Salvo no {0}",
            "已写入 {0}", "{0} に保存済み", "{0}에 저장됨" },
        { "Completed {0} actions", "{0} acciones completadas", "{0} Aktionen abgeschlossen",
            "{0} actions terminées", "{0} ações concluídas", "已完成 {0} 个动作", "{0} 件の操作が完了",
            "{0}개 작업 완료" },
        { "Processing", "Procesamiento", "Verarbeitung", "Traitement", "Processamento", "处理中", "処理中",
            "처리 중" },
    } };
    const Row& row = labels[size_t(m_case)];
    switch (m_case) {
    case Case::writingCommand:
    case Case::commandSucceeded:
        return filledPhaseRow(language, row, m_destination);
    case Case::workflowSucceeded:
        return filledPhaseRow(language, row, QString::number(m_count));
    default:
        return interface_language::textInRow(language, row);
    }
}

} // namespace venkal
