#include "voice-lab/installer/install_preview_sheet_model.h"

#include "app/shell/tarvo_palette.h"

#include <algorithm>

namespace venkal {

InstallPreviewSheetModel::InstallPreviewSheetModel(InterfaceLanguage language, TarvoAppearanceMode appearance, QString prefix)
    : m_language(language)
    , m_appearance(appearance)
    , m_prefix(std::move(prefix))
{
    for (const InstallPreviewEntry& entry : InstallPreviewLayout::entries())
        m_rows.append({ entry, InstallPreviewLayout::isPresent(entry, m_prefix) });
}

// The sheet's texts: English for the English interface, the Chinese for every other one.
QString InstallPreviewSheetModel::title() const
{
    switch (m_language) {
    case InterfaceLanguage::english:
        return QStringLiteral("Installer UI preview");
    case InterfaceLanguage::spanish:
    case InterfaceLanguage::german:
    case InterfaceLanguage::french:
    case InterfaceLanguage::portuguese:
    case InterfaceLanguage::japanese:
    case InterfaceLanguage::korean:
    case InterfaceLanguage::chinese:
        return QStringLiteral("安装包 UI 预览");
    }
    return QString();
}

QString InstallPreviewSheetModel::subtitle() const
{
    switch (m_language) {
    case InterfaceLanguage::english:
        return QStringLiteral("Review what this build installs under its prefix.");
    case InterfaceLanguage::spanish:
    case InterfaceLanguage::german:
    case InterfaceLanguage::french:
    case InterfaceLanguage::portuguese:
    case InterfaceLanguage::japanese:
    case InterfaceLanguage::korean:
    case InterfaceLanguage::chinese:
        return QStringLiteral("用于走查此版本安装到前缀下的内容。");
    }
    return QString();
}

QString InstallPreviewSheetModel::doneTitle() const
{
    switch (m_language) {
    case InterfaceLanguage::english:
        return QStringLiteral("Done");
    case InterfaceLanguage::spanish:
    case InterfaceLanguage::german:
    case InterfaceLanguage::french:
    case InterfaceLanguage::portuguese:
    case InterfaceLanguage::japanese:
    case InterfaceLanguage::korean:
    case InterfaceLanguage::chinese:
        return QStringLiteral("完成");
    }
    return QString();
}

QString InstallPreviewSheetModel::presentText() const
{
    switch (m_language) {
    case InterfaceLanguage::english:
        return QStringLiteral("Present");
    case InterfaceLanguage::spanish:
    case InterfaceLanguage::german:
    case InterfaceLanguage::french:
    case InterfaceLanguage::portuguese:
    case InterfaceLanguage::japanese:
    case InterfaceLanguage::korean:
    case InterfaceLanguage::chinese:
        return QStringLiteral("已安装");
    }
    return QString();
}

QString InstallPreviewSheetModel::missingText() const
{
    switch (m_language) {
    case InterfaceLanguage::english:
        return QStringLiteral("Missing");
    case InterfaceLanguage::spanish:
    case InterfaceLanguage::german:
    case InterfaceLanguage::french:
    case InterfaceLanguage::portuguese:
    case InterfaceLanguage::japanese:
    case InterfaceLanguage::korean:
    case InterfaceLanguage::chinese:
        return QStringLiteral("缺失");
    }
    return QString();
}

TarvoAppearanceMode InstallPreviewSheetModel::backgroundMode() const
{
    return TarvoPalette::folded(m_appearance);
}

int InstallPreviewSheetModel::presentCount() const
{
    return int(std::count_if(m_rows.begin(), m_rows.end(), [](const Row& row) { return row.present; }));
}

} // namespace venkal
