#include "app/shell/menu-bar/menu_bar_view_model.h"

#include "app/localization/interface_language.h"
#include "app/localization/interface_locale.h"
#include "app/localization/venkal_copy.h"
#include "platform/system/files/plain_stored_text.h"

#include <QTextBoundaryFinder>

#include <array>

namespace venkal::MenuBarViewModel {
namespace {

// One paragraph (no line breaks) wrapped at word boundaries.
QStringList wrapMenuParagraph(const QString& paragraph, int columns)
{
    QStringList rows;
    QString row;
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, paragraph);
    qsizetype start = 0;
    const auto flush = [&] {
        const QString trimmed = row.trimmed();
        if (!trimmed.isEmpty())
            rows << trimmed;
        row.clear();
    };
    while (start < paragraph.size()) {
        qsizetype end = breaks.toNextBoundary();
        if (end < 0 || end <= start)
            end = paragraph.size();
        QString piece = paragraph.mid(start, end - start);
        start = end;
        if (row.size() + piece.trimmed().size() > columns && !row.trimmed().isEmpty())
            flush();
        // A word longer than a whole row is cut into rows.
        while (piece.trimmed().size() > columns) {
            rows << piece.left(columns);
            piece = piece.mid(columns);
        }
        row += piece;
    }
    flush();
    return rows;
}

}  // namespace

QStringList wrappedRows(const QString& text, int columns, int rowLimit)
{
    QString plain = text;
    plain.replace(QLatin1Char('\t'), QLatin1Char(' '));
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    plain.replace(QChar(0x2028), QLatin1Char('\n'));
    plain.replace(QChar(0x2029), QLatin1Char('\n'));
    QStringList rows;
    for (const QString& paragraph : plain.split(QLatin1Char('\n')))
        rows << wrapMenuParagraph(paragraph, std::max(1, columns));
    if (rowLimit > 0 && rows.size() > rowLimit) {
        rows = rows.mid(0, rowLimit);
        rows.last() = rows.last() + QStringLiteral("…");
    }
    return rows;
}

QString agentMenuTitle(const QString& name, const Hotkey& shortcut)
{
    if (shortcut.isOff())
        return name;
    return name + QStringLiteral(" (") + shortcut.displayString() + QLatin1Char(')');
}

QString checkAgainTitle(InterfaceLanguage language)
{
    return interface_language::textInRow(language, {"Check again", "Comprobar de nuevo", "Erneut prüfen", "Vérifier à nouveau",
                                               "Verificar novamente", "重新检查", "再確認", "다시 확인"});
}

QString pendingVozudiRidiTitle(InterfaceLanguage language)
{
    return interface_language::textInRow(language, {"Pending Vozudi Ridi", "Vozudi Ridi pendientes", "Ausstehende Vozudi Ridi",
                                               "Vozudi Ridi en attente", "Vozudi Ridi pendentes", "待处理 Vozudi Ridi",
                                               "保留中の Vozudi Ridi", "대기 중인 Vozudi Ridi"});
}

QString pendingCastTitle(InterfaceLanguage language)
{
    return interface_language::textInRow(language, {"Pending Zoze", "Zoze pendiente", "Ausstehender Zoze", "Zoze en attente",
                                               "Zoze pendente", "待处理的 Zoze", "保留中の Zoze", "대기 중인 Zoze"});
}

QString pendingEntryTitle(const QDateTime& createdAt, const QLocale& locale)
{
    const QDateTime local = createdAt.toLocalTime();
    return locale.toString(local.date(), interface_language::mediumDateFormat(locale)) + QStringLiteral(", ")
        + locale.toString(local.time(), interface_language::timeFormat(locale, true));
}

QString pendingEntryTitle(const VoiceCommandPreviewPendingEntry& entry, const QLocale& locale)
{
    const QString created = pendingEntryTitle(entry.createdAt, locale);
    if (entry.headlines.isEmpty())
        return created;
    // The item's title as the stores would keep it: one line, no direction control reordering the row.
    QString headline = wrappedRows(PlainStoredText::storedTitle(entry.headlines.first()), pendingHeadlineColumns, 1).value(0);
    if (entry.headlines.size() > 1)
        headline += QStringLiteral(" +%1").arg(entry.headlines.size() - 1);
    return headline + QStringLiteral(" \u00b7 ") + created;
}

QList<MenuBarItem> items(const MenuBarViewInputs& inputs, const QLocale& locale)
{
    const VenkalCopy copy(inputs.language);
    const auto text = [&copy](const char* chinese, const char* english) {
        return copy.text(QString::fromUtf8(chinese), QString::fromUtf8(english));
    };
    QList<MenuBarItem> menu;
    int headerRow = 0;
    const auto header = [&](const QString& title) {
        menu << MenuBarItem {MenuBarItemKind::headerRow, QStringLiteral("header-%1").arg(headerRow++), title, false,
                             MenuBarAction::none, std::nullopt, {}};
    };
    const auto separator = [&](const char* identifier) {
        menu << MenuBarItem {MenuBarItemKind::separator, QString::fromLatin1(identifier), QString(), true,
                             MenuBarAction::none, std::nullopt, {}};
    };

    // The header block; the product name is never translated.
    header(QStringLiteral("Venkal"));
    const QString agentName = inputs.selectedAgentName ? *inputs.selectedAgentName : text("云端语音输入", "Cloud Voice Input");
    for (const QString& row : wrappedRows(agentName, headerWrapColumns))
        header(row);
    for (const QString& row : wrappedRows(inputs.statusMessage, headerWrapColumns))
        header(row);
    if (!inputs.lastOutput.isEmpty()) {
        header(text("最近输出", "Last Output"));
        for (const QString& row : wrappedRows(inputs.lastOutput, headerWrapColumns, lastOutputRowLimit))
            header(row);
    }
    separator("separator-header");

    menu << MenuBarItem {MenuBarItemKind::action, QStringLiteral("recording"),
                         inputs.isRecording ? text("停止录音", "Stop Recording") : text("开始录音", "Start Recording"),
                         !inputs.isBusy, MenuBarAction::toggleBaseRecording, std::nullopt, {}};

    MenuBarItem agents {MenuBarItemKind::submenu, QStringLiteral("run-agent"), text("启动 Agent", "Run Agent"),
                        !inputs.isBusy, MenuBarAction::none, std::nullopt, {}};
    for (const MenuBarAgentEntry& agent : inputs.agents) {
        agents.children << MenuBarItem {MenuBarItemKind::action, QStringLiteral("agent-") + agent.id.toString(QUuid::WithoutBraces),
                                        agentMenuTitle(agent.name, agent.shortcut), true,
                                        MenuBarAction::toggleAgentRecording, agent.id, {}};
    }
    menu << agents;
    separator("separator-actions");

    const auto pendingSubmenu = [&](const QString& identifier, const QString& title, bool enabled, bool readFailed,
                                    MenuBarAction refresh, MenuBarAction resume,
                                    const QList<VoiceCommandPreviewPendingEntry>& entries) {
        MenuBarItem submenu {MenuBarItemKind::submenu, identifier, title, enabled, MenuBarAction::none, std::nullopt, {}};
        if (readFailed) {
            submenu.children << MenuBarItem {MenuBarItemKind::action, identifier + QStringLiteral("-check-again"),
                                             checkAgainTitle(inputs.language), true, refresh, std::nullopt, {}};
        }
        for (const VoiceCommandPreviewPendingEntry& entry : entries) {
            submenu.children << MenuBarItem {MenuBarItemKind::action,
                                             identifier + QLatin1Char('-') + entry.id.toString(QUuid::WithoutBraces),
                                             pendingEntryTitle(entry, locale), true, resume, entry.id, {}};
        }
        return submenu;
    };
    if (!inputs.pendingVozudiRidiTasks.isEmpty() || inputs.pendingVozudiRidiRecoveryReadFailed) {
        menu << pendingSubmenu(QStringLiteral("pending-vozudi-ridi"), pendingVozudiRidiTitle(inputs.language),
                               inputs.canResumePendingVozudiRidi, inputs.pendingVozudiRidiRecoveryReadFailed,
                               MenuBarAction::refreshPendingVozudiRidi, MenuBarAction::resumePendingVozudiRidi,
                               inputs.pendingVozudiRidiTasks);
    }
    if (!inputs.pendingCastTasks.isEmpty() || inputs.castRecoveryReadFailed) {
        menu << pendingSubmenu(QStringLiteral("pending-cast"), pendingCastTitle(inputs.language),
                               inputs.castCanResume && !inputs.isRecording, inputs.castRecoveryReadFailed,
                               MenuBarAction::refreshPendingCast, MenuBarAction::resumePendingCast,
                               inputs.pendingCastTasks);
    }

    menu << MenuBarItem {MenuBarItemKind::action, QStringLiteral("settings"), text("设置...", "Settings..."), true,
                         MenuBarAction::openSettings, std::nullopt, {}};
    menu << MenuBarItem {MenuBarItemKind::action, QStringLiteral("refresh-permissions"),
                         text("刷新权限", "Refresh Permissions"), true, MenuBarAction::refreshPermissions, std::nullopt, {}};
    menu << MenuBarItem {MenuBarItemKind::action, QStringLiteral("quit"), text("退出 Venkal", "Quit Venkal"), true,
                         MenuBarAction::quit, std::nullopt, {}};
    return menu;
}

}  // namespace venkal::MenuBarViewModel
