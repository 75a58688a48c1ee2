#include "tools/uicheck/uicheck_history_word_fix_view.h"

#include "app/design/theme/venkal_themed_sheet_widget.h"
#include "app/shell/tarvo_palette.h"
#include "home/history/history_word_correction_sheet_widget.h"
#include "tools/uicheck/uicheck_shell_views.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QLineEdit>

namespace venkal::uicheck {

void historyWordFixView(QWidget* host, const QString& language, bool failed)
{
    using Result = HistoryWordCorrectionResult;
    auto model = std::make_unique<HistoryWordCorrectionSheetModel>(
        QStringLiteral("Deploy the new build to kubernetis before the standup, then ask Anna to check the "
                       "dashboards and post the numbers in the release channel."),
        uicheckLanguage(language), [](const QString&, const QString&) { return Result { Result::Kind::failed, {} }; },
        [] { });
    auto* sheet = new HistoryWordCorrectionSheetWidget(std::move(model));
    for (const auto& [name, text] : { std::pair { "observed", "kubernetis" }, std::pair { "preferred", "Kubernetes" } }) {
        if (auto* field = sheet->findChild<QLineEdit*>(QLatin1String(name))) {
            // As typed: the sheet follows the fields' edits.
            field->setText(QString::fromLatin1(text));
            emit field->textEdited(field->text());
        }
    }
    if (failed) {
        if (auto* save = sheet->findChild<QAbstractButton*>(QStringLiteral("save")))
            save->click();
    }
    auto* frame = new VenkalThemedSheetWidget(TarvoPalette::shared().mode(), sheet, {}, host);
    auto* layout = static_cast<QBoxLayout*>(host->layout());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame, 1000);
}

} // namespace venkal::uicheck
