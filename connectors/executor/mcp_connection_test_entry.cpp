#include "connectors/executor/mcp_connection_test_entry.h"

#include "app/localization/interface_language.h"

namespace venkal {

QString MCPConnectionTestEntry::title(InterfaceLanguage language)
{
    switch (language) {
    case InterfaceLanguage::english:
        return QStringLiteral("Venkal connection test");
    case InterfaceLanguage::spanish:
        return QString::fromUtf8("Prueba de conexión Venkal");
    case InterfaceLanguage::german:
        return QStringLiteral("Venkal-Verbindungstest");
    case InterfaceLanguage::french:
        return QStringLiteral("Test de connexion Venkal");
    case InterfaceLanguage::portuguese:
        return QString::fromUtf8("Teste de conexão Venkal");
    case InterfaceLanguage::chinese:
        return QString::fromUtf8("Venkal 连接测试");
    case InterfaceLanguage::japanese:
        return QString::fromUtf8("Venkal 接続テスト");
    case InterfaceLanguage::korean:
        return QString::fromUtf8("Venkal 연결 테스트");
    }
    return QStringLiteral("Venkal connection test");
}

QString MCPConnectionTestEntry::body(InterfaceLanguage language)
{
    switch (language) {
    case InterfaceLanguage::english:
        return QStringLiteral("Venkal created this test entry to confirm the connection works. It is removed "
                              "automatically when possible.");
    case InterfaceLanguage::spanish:
        return QString::fromUtf8(
            "Venkal creó esta entrada para verificar la conexión. Se eliminará automáticamente cuando sea posible.");
    case InterfaceLanguage::german:
        return QString::fromUtf8("Venkal hat diesen Eintrag erstellt, um die Verbindung zu prüfen. Falls möglich, wird "
                                 "er automatisch entfernt.");
    case InterfaceLanguage::french:
        return QString::fromUtf8(
            "Venkal a créé cette entrée pour vérifier la connexion. Elle sera nettoyée automatiquement si possible.");
    case InterfaceLanguage::portuguese:
        return QString::fromUtf8(
            "Venkal criou este registro para verificar a conexão. Ele será removido automaticamente quando possível.");
    case InterfaceLanguage::chinese:
        return QString::fromUtf8("这是 Venkal 自动创建的连接测试条目，确认连接可用后会自动清理。可以删除。");
    case InterfaceLanguage::japanese:
        return QString::fromUtf8("Venkal が接続確認のために作成したテストです。可能であれば自動的に削除されます。");
    case InterfaceLanguage::korean:
        return QString::fromUtf8("Venkal이 연결 확인을 위해 만든 테스트 항목입니다. 가능하면 자동으로 정리됩니다.");
    }
    return body(InterfaceLanguage::english);
}

QString MCPConnectionTestEntry::tag()
{
    return QString::fromUtf8("[Venkal 连接测试 · 可删除]");
}

QString MCPConnectionTestEntry::taggedTitle(InterfaceLanguage language)
{
    return title(language) + QLatin1Char(' ') + tag();
}

} // namespace venkal
