#include "catalog/views/official_parameter_picker_widget.h"

#include "catalog/views/see_through_scroll_area.h"

#include "app/design/venkal_typography.h"
#include "app/shell/chrome/venkal_design_chip_widget.h"
#include "app/shell/tarvo_palette.h"
#include "ui-kit/text/tracked_text.h"

#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QScrollArea>

#include <cmath>

namespace venkal {

namespace {

TrackedTextStyle captionStyle()
{
    TrackedTextStyle style;
    style.font = VenkalTypography::font(VenkalTextStyle::caption);
    return style;
}

} // namespace

int OfficialParameterPickerWidget::heightFor(qsizetype parameters)
{
    using Model = OfficialParameterPickerModel;
    if (parameters <= 0)
        return 0;
    const int caption = int(std::ceil(TrackedTextLayout(QStringLiteral("Ag"), captionStyle()).idealSize().height()));
    const int group = caption + Model::captionSpacing + int(Model::chipHeight);
    return int(parameters) * group + int(parameters - 1) * Model::groupSpacing;
}

OfficialParameterPickerWidget::OfficialParameterPickerWidget(OfficialParameterPickerModel::Inputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(inputs))
{
    using Model = OfficialParameterPickerModel;
    setObjectName(QStringLiteral("official-parameter-picker"));
    auto column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Model::groupSpacing);
    for (const OfficialCatalogParameter& parameter : m_model.inputs().parameters) {
        auto group = new QWidget(this);
        group->setObjectName(QStringLiteral("official-parameter-") + parameter.key);
        auto stack = new QVBoxLayout(group);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(Model::captionSpacing);
        auto caption = new TrackedTextLabel(group);
        caption->setTextStyle(captionStyle());
        caption->setText(m_model.caption(parameter));
        caption->setColourSource([] { return TarvoPalette::shared().current().textSecondary; });
        m_captions.append(caption);
        stack->addWidget(caption);

        auto scroll = new QScrollArea(group);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidgetResizable(true);
        scroll->setFixedHeight(int(Model::chipHeight));
        // The row scrolls to each chip Tab gives the focus; the area itself is no stop.
        scroll->setFocusPolicy(Qt::NoFocus);
        auto row = new QWidget(scroll);
        row->setAutoFillBackground(false);
        auto chips = new QHBoxLayout(row);
        chips->setContentsMargins(0, 0, 0, 0);
        chips->setSpacing(Model::chipSpacing);
        for (const QString& value : parameter.values) {
            auto chip = new VenkalDesignChipWidget(
                m_model.chipTitle(parameter, value), false, Model::chipHeight, VenkalTextStyle::chip, row);
            chip->setObjectName(QStringLiteral("official-parameter-%1-%2").arg(parameter.key, value));
            chip->setAccessibleName(m_model.chipTitle(parameter, value));
            chip->setGraphicsEffect(new QGraphicsOpacityEffect(chip));
            const OfficialCatalogParameter tapped = parameter;
            connect(chip, &QAbstractButton::clicked, this, [this, tapped, value] {
                const std::optional<OfficialParameterSelectionMap> changed = m_model.tap(tapped, value);
                if (!changed)
                    return;
                refresh();
                if (onChange)
                    onChange(*changed);
            });
            chips->addWidget(chip, 0, Qt::AlignVCenter);
            m_chips.append({ parameter, value, chip });
        }
        chips->addStretch(1);
        scroll->setWidget(row);
        makeScrollAreaSeeThrough(scroll);
        stack->addWidget(scroll);
        column->addWidget(group);
    }
    refresh();
}

void OfficialParameterPickerWidget::setSelection(OfficialParameterSelectionMap selection)
{
    m_model.setSelection(std::move(selection));
    refresh();
}

void OfficialParameterPickerWidget::setPickerEnabled(bool isEnabled)
{
    if (m_model.inputs().isEnabled == isEnabled)
        return;
    m_model.setEnabled(isEnabled);
    refresh();
}

void OfficialParameterPickerWidget::setCaptionColour(std::optional<QColor> colour)
{
    for (TrackedTextLabel* caption : std::as_const(m_captions)) {
        if (colour)
            caption->setColourSource([fixed = *colour] { return fixed; });
        else
            caption->setColourSource([] { return TarvoPalette::shared().current().textSecondary; });
    }
}

VenkalDesignChipWidget* OfficialParameterPickerWidget::chip(const QString& key, const QString& value) const
{
    for (const Chip& chip : m_chips)
        if (chip.parameter.key == key && chip.value == value)
            return chip.widget;
    return nullptr;
}

void OfficialParameterPickerWidget::refresh()
{
    for (const Chip& chip : std::as_const(m_chips)) {
        chip.widget->setSelected(m_model.isSelected(chip.parameter, chip.value));
        chip.widget->setEnabled(!m_model.isBlocked(chip.parameter, chip.value));
        static_cast<QGraphicsOpacityEffect*>(chip.widget->graphicsEffect())
            ->setOpacity(m_model.opacity(chip.parameter, chip.value));
    }
}

} // namespace venkal

#include "moc_official_parameter_picker_widget.cpp"
