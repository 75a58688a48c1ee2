#pragma once

#include "catalog/views/official_parameter_picker_model.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

namespace venkal {

class TrackedTextLabel;
class VenkalDesignChipWidget;

// The parameter picker drawn from its model: a caption and a sideways-scrolling row of chips
// per parameter. A tap that the model takes reports the whole new selection and redraws every
// group at once (a writing check's last switch becomes blocked or free). GUI thread.
class OfficialParameterPickerWidget final : public QWidget {
    Q_OBJECT
public:
    explicit OfficialParameterPickerWidget(OfficialParameterPickerModel::Inputs inputs, QWidget* parent = nullptr);

    // The height the picker takes with this many parameters, so that a place sized ahead of it
    // holds every group whole.
    static int heightFor(qsizetype parameters);

    std::function<void(const OfficialParameterSelectionMap&)> onChange;

    const OfficialParameterPickerModel& model() const { return m_model; }
    // The parent's selection changed elsewhere.
    void setSelection(OfficialParameterSelectionMap selection);
    // Off: every chip blocked (the selection still shows).
    void setPickerEnabled(bool isEnabled);
    // The captions' colour where the picker sits on another surface than the palette's (a
    // panel); the palette's secondary text otherwise.
    void setCaptionColour(std::optional<QColor> colour);
    VenkalDesignChipWidget* chip(const QString& key, const QString& value) const;

private:
    struct Chip {
        OfficialCatalogParameter parameter;
        QString value;
        VenkalDesignChipWidget* widget = nullptr;
    };
    void refresh();

    OfficialParameterPickerModel m_model;
    QList<Chip> m_chips;
    QList<TrackedTextLabel*> m_captions;
};

} // namespace venkal
