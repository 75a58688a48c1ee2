#pragma once

#include "app/localization/interface_language.h"
#include "app/shell/tarvo_appearance_mode.h"
#include "voice-lab/installer/install_preview_layout.h"

#include <QList>
#include <QSizeF>
#include <QString>

namespace venkal {

// The installer preview sheet's view state: what this build installs, each entry found or
// missing under a prefix, drawn as the installer window's mock-up. Its texts are English for
// the English interface and Chinese for every other one, without the catalog.
class InstallPreviewSheetModel {
public:
    struct Row {
        InstallPreviewEntry entry;
        bool present = false;
    };

    static constexpr QSizeF canvasSize { 560, 344 };
    static constexpr QSizeF minimumSize { 760, 520 };
    static constexpr qreal padding = 28;
    static constexpr qreal spacing = 22;

    InstallPreviewSheetModel(InterfaceLanguage language, TarvoAppearanceMode appearance, QString prefix);

    QString title() const;
    QString subtitle() const;
    QString doneTitle() const;
    QString presentText() const;
    QString missingText() const;
    // The background's appearance, reduced to its family: dark for dark and sunset, creative
    // for creative, light for every other mode.
    TarvoAppearanceMode backgroundMode() const;
    const QString& prefix() const { return m_prefix; }
    const QList<Row>& rows() const { return m_rows; }
    int presentCount() const;

private:
    InterfaceLanguage m_language;
    TarvoAppearanceMode m_appearance;
    QString m_prefix;
    QList<Row> m_rows;
};

} // namespace venkal
