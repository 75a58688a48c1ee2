#include "home/dashboard/home_parked_work_card.h"

#include "app/design/controls/buttons/venkal_button_model.h"
#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/venkal_typography.h"
#include "app/shell/tarvo_palette.h"
#include "ui-kit/access/accessible_role.h"
#include "ui-kit/text/tracked_text.h"

#include <QAccessible>
#include <QBoxLayout>

namespace venkal {

HomeParkedWorkCard::HomeParkedWorkCard(
    const QList<Section>& sections, std::function<void(const QString& kind, const QUuid& id)> resume, QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("home-parked-work"));
    AccessibleRole::set(*this, QAccessible::Grouping);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    QStringList names;
    for (const Section& section : sections) {
        names << section.title;
        auto* title = new TrackedTextLabel(this);
        title->setObjectName(QStringLiteral("home-parked-%1-title").arg(section.kind));
        const VenkalTextFormat format = venkalFont(VenkalTextStyle::cardTitle);
        TrackedTextStyle look;
        look.font = format.font;
        look.tracking = format.tracking;
        look.lineSpacing = format.lineSpacing;
        look.alignment = Qt::AlignLeft | Qt::AlignTop;
        title->setTextStyle(look);
        title->setText(section.title);
        title->setColourSource([] { return TarvoPalette::shared().current().textPrimary; });
        column->addWidget(title);
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        for (const Entry& entry : section.entries) {
            VenkalButtonModel model;
            model.title = entry.title;
            model.systemImage = QStringLiteral("arrow.uturn.forward");
            model.kind = VenkalButtonKind::outline;
            model.isEnabled = entry.enabled;
            auto* button = new VenkalButtonWidget(model, this);
            button->setObjectName(QStringLiteral("home-parked-%1").arg(section.kind));
            button->setAccessibleName(section.title + QStringLiteral(": ") + entry.title);
            button->setEnabled(entry.enabled);
            connect(button, &QAbstractButton::clicked, this,
                [resume, kind = section.kind, id = entry.id] {
                    if (resume)
                        resume(kind, id);
                });
            row->addWidget(button);
        }
        row->addStretch(1);
        column->addLayout(row);
    }
    setAccessibleName(names.join(QStringLiteral(", ")));
}

} // namespace venkal

#include "moc_home_parked_work_card.cpp"
