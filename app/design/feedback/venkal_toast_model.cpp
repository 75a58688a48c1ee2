#include "app/design/feedback/venkal_toast_model.h"

#include "app/design/venkal_design.h"
#include "app/design/venkal_symbol_catalog.h"
#include "app/localization/venkal_copy.h"
#include "app/shell/runtime_status_model.h"
#include "app/shell/tarvo_palette.h"

namespace venkal {

VenkalToastModel VenkalToastModel::answer(Kind kind, QString message, InterfaceLanguage language)
{
    VenkalToastModel model;
    model.kind = kind;
    model.message = std::move(message);
    model.dismissLabel = VenkalCopy(language).text(QStringLiteral("关闭提示"), QStringLiteral("Dismiss"));
    return model;
}

std::optional<VenkalToastModel> VenkalToastModel::statusAnswer(
    const RuntimeStatusModel& status, quint64 mark, bool succeeded, InterfaceLanguage language)
{
    const std::optional<QString> written = status.writtenSince(mark);
    if (!written)
        return std::nullopt;
    return answer(succeeded ? Kind::success : Kind::error, *written, language);
}

QString VenkalToastModel::glyphName() const
{
    return kind == Kind::success ? "checkmark.circle"_symbol : "xmark.circle"_symbol;
}

QColor VenkalToastModel::fill() const
{
    const TarvoPaletteValues& palette = TarvoPalette::shared().current();
    return kind == Kind::success ? palette.success : palette.danger;
}

QColor VenkalToastModel::foreground()
{
    if (TarvoPalette::shared().mode() == TarvoAppearanceMode::creative)
        return VenkalDesign::Palette::ink();
    return QColor(255, 255, 255);
}

void VenkalToastModel::dismiss() const
{
    if (onDismiss)
        onDismiss();
}

}  // namespace venkal
