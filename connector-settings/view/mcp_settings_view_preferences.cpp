// The settings view's list of learned intent preferences and its clears.

#include "connector-settings/view/mcp_settings_view_model.h"

#include "app/localization/interface_language.h"
#include "app/storage/raw_value_enum.h"
#include "connector-settings/view/mcp_settings_connector_operations.h"
#include "voice-workflows/clarification/voice_workflow_plan_step_presentation.h"
#include "voice-workflows/plan/voice_workflow_plan_step.h"

#include <algorithm>
#include <array>

namespace venkal {

namespace {

constexpr std::array<const char*, 8> mcpSettingsPreferencesTitleRow { "Intent Preferences", "Preferencias de intención",
    "Absichtsregeln", "Préférences d'intention", "Preferências de intenção", "意图偏好", "意図の設定", "의도 선호" };
constexpr std::array<const char*, 8> mcpSettingsPreferencesCountRow { "%1 rules", "%1 reglas", "%1 Regeln", "%1 règles",
    "%1 regras", "%1 条", "%1 件", "%1개" };
constexpr std::array<const char*, 8> mcpSettingsPreferencesEmptyRow {
    "After you confirm one of several candidates, Vozudi Ridi shows the learned intent-to-app preference here.",
    "Después de confirmar una opción entre varias, Vozudi Ridi muestra aquí la preferencia aprendida de intención → app.",
    "Nachdem du eine von mehreren Optionen bestätigt hast, zeigt Vozudi Ridi hier die gelernte Präferenz Absicht → App an.",
    "Après confirmation d’un choix parmi plusieurs possibilités, Vozudi Ridi affiche ici la préférence intention → app apprise.",
    "Depois de confirmar uma opção entre várias, o Vozudi Ridi mostra aqui a preferência aprendida de intenção → app.",
    "确认多个候选项后，Vozudi Ridi 会在这里显示已学习的「意图 → App」偏好。",
    "複数の候補から 1 つを確定すると、Vozudi Ridi が学習した「意図 → App」の設定がここに表示されます。",
    "여러 후보 중 하나를 확정하면 Vozudi Ridi가 학습한 ‘의도 → 앱’ 선호도가 여기에 표시됩니다.",
};
constexpr std::array<const char*, 8> mcpSettingsPreferenceHitRow { "1 hit", "1 uso", "1 Treffer", "1 utilisation", "1 uso",
    "命中 1 次", "1 回使用", "1회 사용" };
constexpr std::array<const char*, 8> mcpSettingsPreferenceHitsRow { "%1 hits", "%1 usos", "%1 Treffer", "%1 utilisations",
    "%1 usos", "命中 %1 次", "%1 回使用", "%1회 사용" };
constexpr std::array<const char*, 8> mcpSettingsPreferenceClearRow { "Clear", "Borrar", "Löschen", "Effacer", "Limpar", "清除",
    "クリア", "지우기" };
constexpr std::array<const char*, 8> mcpSettingsUnknownAppRow { "Unknown app", "App desconocida", "Unbekannte App", "App inconnue",
    "App desconhecido", "未知 App", "不明なアプリ", "알 수 없는 앱" };

} // namespace

QList<MCPIntentPreference> MCPSettingsViewModel::visibleIntentPreferences() const
{
    if (m_state.pendingPreferenceReset)
        return {};
    QList<MCPIntentPreference> visible;
    for (const MCPIntentPreference& preference : m_operations.intentPreferences()) {
        if (!m_state.pendingClearedPreferenceCategories.contains(preference.intentCategory))
            visible.append(preference);
    }
    std::stable_sort(visible.begin(), visible.end(), [](const MCPIntentPreference& a, const MCPIntentPreference& b) {
        const QString categoryA = rawValue(a.intentCategory);
        const QString categoryB = rawValue(b.intentCategory);
        if (categoryA != categoryB)
            return categoryA < categoryB;
        return a.lastUsedAt > b.lastUsedAt;
    });
    return visible;
}

QString MCPSettingsViewModel::intentPreferenceDestinationName(const MCPIntentPreference& preference) const
{
    const QUuid asUUID = QUuid::fromString(preference.mcpServerID);
    for (const VoiceWorkflowConnectorConfig& connector : m_operations.connectors()) {
        const bool matches = !asUUID.isNull()
            ? connector.id == asUUID
            : connector.id.toString(QUuid::WithoutBraces).compare(preference.mcpServerID, Qt::CaseInsensitive) == 0;
        if (matches)
            return connector.effectiveDisplayName();
    }
    return interface_language::textInRow(language(), mcpSettingsUnknownAppRow);
}

QString MCPSettingsViewModel::intentPreferencesTitle() const
{
    return interface_language::textInRow(language(), mcpSettingsPreferencesTitleRow);
}

QString MCPSettingsViewModel::intentPreferencesCount() const
{
    const qsizetype count = visibleIntentPreferences().size();
    if (count == 0)
        return {};
    return interface_language::textInRow(language(), mcpSettingsPreferencesCountRow).arg(count);
}

QString MCPSettingsViewModel::intentPreferencesEmptyNote() const
{
    return interface_language::textInRow(language(), mcpSettingsPreferencesEmptyRow);
}

QString MCPSettingsViewModel::intentPreferenceHits(const MCPIntentPreference& preference) const
{
    const qint64 hits = std::max<qint64>(preference.hitCount, 0);
    if (hits == 1)
        return interface_language::textInRow(language(), mcpSettingsPreferenceHitRow);
    return interface_language::textInRow(language(), mcpSettingsPreferenceHitsRow).arg(hits);
}

QString MCPSettingsViewModel::intentPreferenceRoute(const MCPIntentPreference& preference) const
{
    // The tool's name ("apple_notes.create_note") is the program's: the person reads what it
    // does, in the words the voice command's plan uses for the same step.
    const QString verb = preference.toolName.section(QLatin1Char('.'), -1);
    static const std::array<std::pair<const char*, const char*>, 10> kinds { {
        { "create_event", "create_calendar_event" },
        { "create_reminder", "create_reminder" },
        { "create_task", "create_task" },
        { "add_todo", "create_task" },
        { "create_note", "create_note" },
        { "append_note", "create_note" },
        { "create_page", "create_page" },
        { "create_draft", "create_email_draft" },
        { "create_memo", "create_memo" },
        { "memo_create", "create_memo" },
    } };
    const QString destination = intentPreferenceDestinationName(preference);
    for (const auto& [tool, kind] : kinds) {
        if (verb == QLatin1String(tool)) {
            VoiceWorkflowPlanStep step;
            step.kind = QString::fromLatin1(kind);
            return destination + QStringLiteral(" · ") + voiceWorkflowPlanStepActionTitle(step, language());
        }
    }
    return destination;
}

QString MCPSettingsViewModel::intentPreferenceClearTitle() const
{
    return interface_language::textInRow(language(), mcpSettingsPreferenceClearRow);
}

void MCPSettingsViewModel::clearIntentPreferenceCategory(VoiceWorkflowIntentCategory category)
{
    if (!isUnifiedSaveMode()) {
        m_operations.clearPreference(category);
        emit changed();
        return;
    }
    m_state.pendingClearedPreferenceCategories.insert(category);
    m_operations.setStatusMessage(localized(QStringLiteral("该偏好将在「保存设置」后清除。"),
        QStringLiteral("This preference will be cleared after Save settings.")));
    publishUnifiedSaveState();
}

} // namespace venkal
