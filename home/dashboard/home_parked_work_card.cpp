#include "home/dashboard/home_parked_work_card.h"

#include "app/design/controls/buttons/venkal_button_model.h"
#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/venkal_typography.h"
#include "app/shell/tarvo_palette.h"
#include "ui-kit/access/accessible_role.h"
#include "ui-kit/text/tracked_text.h"

#include <QAccessible>
#include <QBoxLayout>
#include <QLayout>

#include <algorithm>

namespace venkal {

namespace {

// The buttons of a section in reading order, as many on a line as the card's width holds, the
// rest on the lines below; a button wider than the card takes its width (its title shortened).
// However many tasks are parked, the section grows down, never past the page's side.
class WrappingRowLayout final : public QLayout {
public:
    WrappingRowLayout(int horizontalSpacing, int verticalSpacing)
        : m_horizontalSpacing(horizontalSpacing)
        , m_verticalSpacing(verticalSpacing)
    {
        setContentsMargins(0, 0, 0, 0);
    }
    ~WrappingRowLayout() override
    {
        while (QLayoutItem* item = takeAt(0))
            delete item;
    }
    void addItem(QLayoutItem* item) override { m_items.append(item); }
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override { return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr; }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    void setGeometry(const QRect& rect) override
    {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }
    // One line's worth: the widest button, so that the card never asks for more than any one.
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override
    {
        QSize widest;
        for (const QLayoutItem* item : m_items)
            widest = widest.expandedTo(item->minimumSize().boundedTo(QSize(minimumButtonWidth, QWIDGETSIZE_MAX)));
        return widest;
    }

private:
    // A button is never squeezed below this to fit a line: it goes to the next line instead.
    static constexpr int minimumButtonWidth = 160;

    int arrange(const QRect& rect, bool apply) const
    {
        int x = rect.x();
        int y = rect.y();
        int lineHeight = 0;
        for (QLayoutItem* item : m_items) {
            if (item->isEmpty())
                continue;
            const QSize hint = item->sizeHint();
            const int width = std::min(hint.width(), std::max(rect.width(), 1));
            if (x > rect.x() && x + width > rect.right() + 1) {
                x = rect.x();
                y += lineHeight + m_verticalSpacing;
                lineHeight = 0;
            }
            if (apply)
                item->setGeometry(QRect(QPoint(x, y), QSize(width, hint.height())));
            x += width + m_horizontalSpacing;
            lineHeight = std::max(lineHeight, hint.height());
        }
        return y + lineHeight - rect.y();
    }

    QList<QLayoutItem*> m_items;
    int m_horizontalSpacing;
    int m_verticalSpacing;
};

} // namespace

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
        auto* row = new WrappingRowLayout(8, 8);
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
            // A long plan headline is shortened to the card's width rather than widening it.
            button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
            button->setMinimumWidth(0);
            row->addWidget(button);
        }
        column->addLayout(row);
    }
    setAccessibleName(names.join(QStringLiteral(", ")));
}

} // namespace venkal

#include "moc_home_parked_work_card.cpp"
