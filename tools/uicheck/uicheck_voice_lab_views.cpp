#include "tools/uicheck/uicheck_voice_lab_views.h"

#include "app/shell/tarvo_palette.h"
#include "tools/uicheck/uicheck_shell_views.h"
#include "voice-lab/installer/install_preview_sheet_widget.h"

#include <QBoxLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace venkal::uicheck {

namespace {

// A prefix holding every entry of the layout, made once for the process.
QString uicheckInstalledPrefix()
{
    static QTemporaryDir prefix;
    static const bool made = [] {
        for (const InstallPreviewEntry& entry : InstallPreviewLayout::entries()) {
            const QString path = prefix.filePath(entry.relativePath);
            if (entry.isFolder()) {
                QDir().mkpath(path);
            } else {
                QDir().mkpath(QFileInfo(path).absolutePath());
                QFile file(path);
                file.open(QIODevice::WriteOnly);
            }
        }
        return true;
    }();
    Q_UNUSED(made);
    return prefix.path();
}

} // namespace

QStringList voiceLabViewNames()
{
    return { QStringLiteral("installer-preview"), QStringLiteral("installer-preview-missing") };
}

void voiceLabView(QWidget* host, const QString& name, const QString& language)
{
    const QString prefix = name == QLatin1String("installer-preview-missing") ? QStringLiteral("/nonexistent/prefix")
                                                                              : uicheckInstalledPrefix();
    auto* sheet = new InstallPreviewSheetWidget(
        InstallPreviewSheetModel(uicheckLanguage(language), TarvoPalette::shared().mode(), prefix), {}, host);
    sheet->setFixedSize(sheet->sizeHint());
    static_cast<QBoxLayout*>(host->layout())->addWidget(sheet, 0, Qt::AlignHCenter);
}

} // namespace venkal::uicheck
