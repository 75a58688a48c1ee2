#include "connector-settings/view/mcp_settings_text_table.h"

#include "app/localization/interface_language.h"
#include "app/localization/venkal_localization_catalog.h"
#include "connectors/configuration/studio_connection_models.h"

#include <array>

namespace venkal {

namespace {

// One own row: the English key, then Spanish, German, French, Portuguese, Japanese, Korean.
struct MCPSettingsOwnTextRow {
    const char* english;
    std::array<const char*, 6> others;
};

constexpr std::array<MCPSettingsOwnTextRow, 21> mcpSettingsOwnRows { {
    { "App", { "App", "App", "App", "App", "アプリ", "앱" } },
    { "Name", { "Nombre", "Name", "Nom", "Nome", "名前", "이름" } },
    { "Enabled", { "Conexión activada", "Verbindung aktiviert", "Connexion activée", "Conexão ativada", "接続を有効化", "연결 활성화" } },
    { "Choose vault", { "Elegir vault", "Vault wählen", "Choisir le vault", "Escolher vault", "Vault を選択", "Vault 선택" } },
    { "Obsidian vault selected.",
        { "Vault de Obsidian seleccionado.", "Obsidian Vault ausgewählt.", "Vault Obsidian sélectionné.",
            "Vault do Obsidian selecionado.", "Obsidian Vault を選択しました。", "Obsidian Vault를 선택했습니다." } },
    { "Bearer Token (optional)",
        { "Bearer Token (opcional)", "Bearer Token (optional)", "Bearer Token (optionnel)", "Bearer Token (opcional)",
            "Bearer トークン（任意）", "Bearer 토큰(선택)" } },
    { "Add this if your MCP server requires auth",
        { "Añádelo si el servidor MCP requiere autenticación", "Ausfüllen, wenn der MCP-Server Authentifizierung verlangt",
            "À renseigner si le serveur MCP demande une authentification", "Adicione se o servidor MCP exigir autenticação",
            "MCP Server が認証を要求する場合に入力", "MCP Server에 인증이 필요하면 입력하세요" } },
    { "Paste token", { "Pegar token", "Token einfügen", "Coller le token", "Colar token", "トークンを貼り付け", "토큰 붙여넣기" } },
    { "Paste endpoint",
        { "Pegar endpoint", "Endpunkt einfügen", "Coller l'endpoint", "Colar endpoint", "エンドポイントを貼り付け", "엔드포인트 붙여넣기" } },
    { "Paste path", { "Pegar ruta", "Pfad einfügen", "Coller le chemin", "Colar caminho", "パスを貼り付け", "경로 붙여넣기" } },
    { "Paste", { "Pegar", "Einfügen", "Coller", "Colar", "貼り付け", "붙여넣기" } },
    { "The clipboard holds too much text to paste here. Copy a shorter text and try again.",
        { "El portapapeles tiene demasiado texto para pegarlo aquí. Copia un texto más corto e inténtalo de nuevo.",
            "Die Zwischenablage enthält zu viel Text, um ihn hier einzufügen. Kopiere einen kürzeren Text und versuche es erneut.",
            "Le presse-papiers contient trop de texte pour le coller ici. Copiez un texte plus court et réessayez.",
            "A área de transferência tem texto demais para colar aqui. Copie um texto mais curto e tente novamente.",
            "クリップボードのテキストが長すぎるため、ここには貼り付けられません。短いテキストをコピーしてもう一度お試しください。",
            "클립보드의 텍스트가 너무 길어 여기에 붙여넣을 수 없습니다. 더 짧은 텍스트를 복사한 뒤 다시 시도하세요." } },
    { "No usable text on the clipboard.",
        { "No hay texto utilizable en el portapapeles.", "Keine verwendbare Zwischenablage.",
            "Aucun texte utilisable dans le presse-papiers.", "Não há texto utilizável na área de transferência.",
            "クリップボードに使えるテキストがありません。", "클립보드에 사용할 수 있는 텍스트가 없습니다." } },
    { "Filled from clipboard.",
        { "Rellenado desde el portapapeles.", "Aus der Zwischenablage eingefügt.", "Rempli depuis le presse-papiers.",
            "Preenchido pela área de transferência.", "クリップボードから入力しました。", "클립보드에서 입력했습니다." } },
    { "Filled token from clipboard.",
        { "Token rellenado desde el portapapeles.", "Token aus der Zwischenablage eingefügt.", "Token rempli depuis le presse-papiers.",
            "Token preenchido pela área de transferência.", "クリップボードからトークンを入力しました。", "클립보드에서 토큰을 입력했습니다." } },
    { "Filled MCP endpoint from clipboard.",
        { "Endpoint MCP rellenado desde el portapapeles.", "MCP-Endpunkt aus der Zwischenablage eingefügt.",
            "Endpoint MCP rempli depuis le presse-papiers.", "Endpoint MCP preenchido pela área de transferência.",
            "クリップボードから MCP エンドポイントを入力しました。", "클립보드에서 MCP 엔드포인트를 입력했습니다." } },
    { "Filled path from clipboard.",
        { "Ruta rellenada desde el portapapeles.", "Pfad aus der Zwischenablage eingefügt.", "Chemin rempli depuis le presse-papiers.",
            "Caminho preenchido pela área de transferência.", "クリップボードからパスを入力しました。", "클립보드에서 경로를 입력했습니다." } },
    { "Saving", { "Guardando", "Speichern", "Enregistrement", "Salvando", "保存中", "저장 중" } },
    { "Save Connector",
        { "Guardar conexión", "Verbindung speichern", "Enregistrer la connexion", "Salvar conexão", "接続を保存", "연결 저장" } },
    { "Reset", { "Restablecer", "Zurücksetzen", "Réinitialiser", "Redefinir", "リセット", "재설정" } },
    { "Delete", { "Eliminar", "Löschen", "Supprimer", "Excluir", "削除", "삭제" } },
} };

struct MCPSettingsStudioTextEntry {
    const char* english;
    StudioConnectionCopy::Key key;
};

constexpr std::array<MCPSettingsStudioTextEntry, 7> mcpSettingsStudioMap { {
    { "Default Inbox", StudioConnectionCopy::Key::defaultInbox },
    { "Not set", StudioConnectionCopy::Key::notSet },
    { "Manage Connections", StudioConnectionCopy::Key::manageConnections },
    { "Loading…", StudioConnectionCopy::Key::loading },
    { "Choose Inbox", StudioConnectionCopy::Key::chooseInbox },
    { "Page", StudioConnectionCopy::Key::page },
    { "Database", StudioConnectionCopy::Key::database },
} };

// The column of an own row for the six stored languages; none for English and Chinese.
std::optional<size_t> ownRowColumn(InterfaceLanguage language)
{
    switch (language) {
    case InterfaceLanguage::spanish: return 0;
    case InterfaceLanguage::german: return 1;
    case InterfaceLanguage::french: return 2;
    case InterfaceLanguage::portuguese: return 3;
    case InterfaceLanguage::japanese: return 4;
    case InterfaceLanguage::korean: return 5;
    case InterfaceLanguage::english:
    case InterfaceLanguage::chinese: return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

namespace mcp_settings_text {

QString localized(const QString& chinese, const QString& english, InterfaceLanguage language, MCPSettingsPresentation presentation)
{
    if (presentation == MCPSettingsPresentation::studio) {
        for (const MCPSettingsStudioTextEntry& entry : mcpSettingsStudioMap) {
            if (english == QString::fromUtf8(entry.english))
                return StudioConnectionCopy::text(entry.key, language);
        }
    }
    if (language == InterfaceLanguage::english)
        return english;
    if (language == InterfaceLanguage::chinese)
        return chinese;
    const size_t column = *ownRowColumn(language);
    for (const MCPSettingsOwnTextRow& row : mcpSettingsOwnRows) {
        if (english == QLatin1String(row.english))
            return QString::fromUtf8(row.others[column]);
    }
    const VenkalLocalizationCatalog& catalog = VenkalLocalizationCatalog::shared();
    if (std::optional<QString> exact = catalog.localizedText(english, language))
        return *exact;
    if (std::optional<QString> rendered = catalog.localizedTemplate(english, language, chinese))
        return *rendered;
    return english;
}

} // namespace mcp_settings_text

} // namespace venkal
