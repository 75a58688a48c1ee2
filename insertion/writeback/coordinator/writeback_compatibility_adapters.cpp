#include "insertion/writeback/coordinator/writeback_compatibility_adapters.h"

#include <QtGlobal>

namespace venkal {

QSet<QString> SublimeTextWindowEditorAdapter::bundleIdentifiers()
{
    static const QSet<QString> identifiers { QStringLiteral("com.sublimetext.3"), QStringLiteral("com.sublimetext.4") };
    return identifiers;
}

const CompatibilityAdapterMetadata& metadataOf(const WritebackCompatibilityAdapter& adapter)
{
    return std::visit([](const auto& a) -> const CompatibilityAdapterMetadata& { return a.metadata; }, adapter);
}

QSet<QString> ExcelSingleEmptyCellQualification::validatedVersions(const QHash<QString, QString>& environment, bool internalTestMode)
{
    QSet<QString> versions;
    if (!internalTestMode)
        return versions;
    const QString value = environment.value(QStringLiteral("VENKAL_EXCEL_SINGLE_CELL_VALIDATED_VERSIONS"));
    for (const QString& piece : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            versions.insert(trimmed);
    }
    return versions;
}

WritebackCompatibilityAdapterRegistry WritebackCompatibilityAdapterRegistry::standard(
    const QHash<QString, QString>& environment, bool internalTestMode)
{
    const QString owner = QStringLiteral("macos/text-delivery");
    CompatibilityAdapterMetadata weChat { QStringLiteral("wechat_desktop_weak_composer_v1"), { QStringLiteral("com.tencent.xinWeChat") }, {},
        QStringLiteral("WeChat may retain stale shell/search AX focus while a newer composer hit is current."), owner,
        QStringLiteral("WeChat 4.x; installed release qualification pending"), QStringLiteral("2026-07-22"),
        QStringLiteral("The generic resolver passes the complete WeChat boundary matrix without adapter evidence."),
        { QStringLiteral("WC-POS-COMPOSER"), QStringLiteral("WC-POS-RESIZED"), QStringLiteral("WC-POS-AFTER-ENTER"),
            QStringLiteral("WC-POS-KEYBOARD-AFTER-COMPOSER") },
        { QStringLiteral("WC-NEG-SEARCH"), QStringLiteral("WC-NEG-STALE-SEARCH"), QStringLiteral("WC-NEG-LIST-HISTORY"),
            QStringLiteral("WC-NEG-WINDOW"), QStringLiteral("WC-NEG-ANCHOR"), QStringLiteral("WC-NEG-IDENTITY"),
            QStringLiteral("WC-NEG-VENKAL"), QStringLiteral("WC-NEG-UPDATE"), QStringLiteral("WC-NEG-STALE-INTENT"),
            QStringLiteral("WC-NEG-NEWER-OUTSIDE-CLICK") } };
    CompatibilityAdapterMetadata excel { QStringLiteral("excel_single_empty_cell_v1"), { QStringLiteral("com.microsoft.Excel") }, {},
        QStringLiteral("Excel grid cells have selection-width, merge, protection, and formula semantics that ordinary caret inputs do not."),
        owner, QStringLiteral("Default closed; exact versions must pass the installed Excel matrix"), QStringLiteral("2026-08-01"),
        QStringLiteral("A generic spreadsheet provider proves the same single-empty-cell boundary across three installed products."),
        { QStringLiteral("EXCEL-POS-EMPTY-SINGLE") },
        { QStringLiteral("EXCEL-NEG-NONEMPTY"), QStringLiteral("EXCEL-NEG-MULTI"), QStringLiteral("EXCEL-NEG-MERGED"),
            QStringLiteral("EXCEL-NEG-PROTECTED"), QStringLiteral("EXCEL-NEG-FORMULA"), QStringLiteral("EXCEL-NEG-UNKNOWN"),
            QStringLiteral("EXCEL-NEG-UPDATE") } };
    CompatibilityAdapterMetadata sublime { QStringLiteral("sublime_text_window_editor_v2"), SublimeTextWindowEditorAdapter::bundleIdentifiers(), {},
        QStringLiteral("Sublime Text exposes the active editor through its focused AXWindow while native paste is routed to the internal editor first responder."),
        owner,
        QStringLiteral("Interaction-bound Sublime Text bundle generations 3 and 4; anchorless same-window title-strip artifact admission only for Build 4200; final installed release qualification pending"),
        QStringLiteral("2026-07-23"),
        QStringLiteral("Sublime exposes a generic verifiable child editor surface that passes the complete weak-input matrix without adapter evidence."),
        { QStringLiteral("SUBLIME-POS-MOUSE-EDITOR"), QStringLiteral("SUBLIME-POS-KEYBOARD-EDITOR"),
            QStringLiteral("SUBLIME-POS-ANCHORLESS-EDITOR-4200") },
        { QStringLiteral("SUBLIME-NEG-IDENTITY"), QStringLiteral("SUBLIME-NEG-PROCESS"), QStringLiteral("SUBLIME-NEG-WINDOW"),
            QStringLiteral("SUBLIME-NEG-INTERACTION"), QStringLiteral("SUBLIME-NEG-PROTECTION"), QStringLiteral("SUBLIME-NEG-CONFLICT"),
            QStringLiteral("SUBLIME-NEG-SEARCH"), QStringLiteral("SUBLIME-NEG-COMMAND-PALETTE"), QStringLiteral("SUBLIME-NEG-MODAL"),
            QStringLiteral("SUBLIME-NEG-NONFRONTMOST") } };
    WritebackCompatibilityAdapterRegistry registry;
    registry.adapters.emplace_back(WeChatDesktopWeakComposerAdapter { weChat });
    registry.adapters.emplace_back(
        ExcelSingleEmptyCellAdapter { ExcelSingleEmptyCellQualification::validatedVersions(environment, internalTestMode), excel });
    registry.adapters.emplace_back(SublimeTextWindowEditorAdapter { sublime });
    return registry;
}

ExpressionWritebackRoutingBoundary ExpressionWritebackRoutingBoundary::standard(
    const QHash<QString, QString>& environment, bool internalTestMode)
{
    return { WritebackCompatibilityAdapterRegistry::standard(environment, internalTestMode),
        [](const ExactProductIdentity&) { qFatal("Legacy application routing is forbidden for expression writeback"); } };
}

} // namespace venkal
