#include "home/history/home_activity_detail_sheet_widget.h"

#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/controls/chrome/venkal_modal_header_widget.h"
#include "app/shell/root/tarvo_root_view_model.h"
#include "app/shell/tarvo_palette.h"
#include "app/shell/venkal_sheet_window.h"
#include "home/history/home_history_hub_list.h"
#include "learning/views/dictionary_view_parts.h"
#include "ui-kit/access/accessible_subtree.h"
#include "ui-kit/surfaces/colour_contrast.h"
#include "ui-kit/text/tracked_text.h"
#include "ui-kit/text/plain_text.h"

#include <QBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace venkal {

namespace {

// A button with the destructive role: the design-system outline button, its title in the
// palette's danger colour, read when it paints so that it follows the appearance.
class DestructiveButton final : public VenkalButtonWidget {
public:
    DestructiveButton(const QString& title, QWidget* parent)
        : VenkalButtonWidget(model(title), parent)
    {
        setProperty("role", QStringLiteral("destructive"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        chrome()->paint(painter, [this](QPainter& p, const QRectF& rect, const QColor&) {
            TrackedTextStyle style;
            style.font = VenkalControlLook::figtree(
                VenkalControlLook::Weight::regular, VenkalButtonMetrics::of(VenkalButtonSize::medium).labelPixelSize);
            style.maxLines = 1;
            style.alignment = Qt::AlignCenter;
            TrackedTextLayout(text(), style).draw(p, rect, titleColour());
        });
    }

private:
    // The palette's danger colour, lifted where it reads too faintly on the sheet's ground (the
    // dark appearance's red on its near-black sheet) towards white just until it meets the floor.
    static QColor titleColour()
    {
        const TarvoPaletteValues& palette = TarvoPalette::shared().current();
        return colour_contrast::legibleOn(palette.danger, palette.content, colour_contrast::textFloor);
    }

    static VenkalButtonModel model(const QString& title)
    {
        VenkalButtonModel button;
        button.title = title;
        button.kind = VenkalButtonKind::outline;
        button.size = VenkalButtonSize::medium;
        return button;
    }
};

} // namespace

HomeActivityDetailSheetWidget::HomeActivityDetailSheetWidget(
    std::unique_ptr<HomeActivityDetailSheetModel> model, std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
{
    using Model = HomeActivityDetailSheetModel;
    setObjectName(QStringLiteral("home-activity-detail-sheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(int(Model::padding), int(Model::padding), int(Model::padding), int(Model::padding));
    column->setSpacing(int(Model::spacing));

    VenkalModalHeaderModel header;
    header.title = m_model->title();
    header.subtitle = std::nullopt;
    header.closeLabel = m_model->closeLabel();
    m_header = new VenkalModalHeaderWidget(header, std::move(dismiss), nullptr, this);
    m_header->setObjectName(QStringLiteral("home-activity-detail-header"));
    column->addWidget(m_header);

    QScrollArea* scroll = dictionary_view::scrollArea(this, QStringLiteral("home-activity-detail-scroll"));
    // See-through without the style sheet, which would restyle each of a long history's
    // widgets: the list is told not to fill its background once the scroll view has told it to.
    scroll->setStyleSheet(QString());
    m_list = home_history_hub_list::make(m_model->state(), m_model->listOptions());
    // The scroll view measures the list at its viewport's width the moment it takes it, and a
    // view not laid out yet has a viewport about a hundred pixels wide: every row would be
    // wrapped (and its long texts elided) at that width first, then again at the width it is
    // shown at. The view, its viewport and the list at the sheet's widths beforehand.
    const int bar = scroll->verticalScrollBar()->sizeHint().width();
    const int listWidth = int(Model::idealWidth - 2 * Model::padding) - bar;
    scroll->resize(listWidth + bar, int(Model::minimumHeight));
    scroll->viewport()->resize(listWidth, int(Model::minimumHeight));
    m_list->resize(listWidth, m_list->height());
    scroll->setWidget(m_list);
    m_list->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    auto* clear = new DestructiveButton(m_model->clearAllTitle(), this);
    clear->setObjectName(QStringLiteral("home-activity-detail-clear"));
    connect(clear, &QAbstractButton::clicked, this, [this] { m_model->requestClear(); });
    m_clear = clear;
    footer->addWidget(clear);
    column->addLayout(footer);

    connect(m_model.get(), &HomeActivityDetailSheetModel::stateChanged, this,
        &HomeActivityDetailSheetWidget::syncConfirmation);
}

HomeActivityDetailSheetWidget::~HomeActivityDetailSheetWidget()
{
    if (m_confirmation)
        delete m_confirmation.data();
}

void HomeActivityDetailSheetWidget::syncConfirmation()
{
    if (m_model->confirmsClear() && !m_confirmation) {
        auto* dialog = new PlainMessageBox(this);
        dialog->setObjectName(QStringLiteral("home-activity-detail-clear-confirmation"));
        dialog->setTextFormat(Qt::PlainText);
        dialog->setIcon(QMessageBox::NoIcon);
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowTitle(m_model->clearAllTitle());
        dialog->setText(m_model->clearAllTitle());
        dialog->setInformativeText(m_model->confirmationMessage());
        QPushButton* confirm = dialog->addButton(m_model->clearAllTitle(), QMessageBox::DestructiveRole);
        confirm->setObjectName(QStringLiteral("home-activity-detail-clear-confirm"));
        QPushButton* cancel = dialog->addButton(m_model->cancelLabel(), QMessageBox::RejectRole);
        cancel->setObjectName(QStringLiteral("home-activity-detail-clear-cancel"));
        dialog->setEscapeButton(cancel);
        connect(confirm, &QPushButton::clicked, this, [this] { m_model->confirmClear(); });
        // Cancel, Escape or the window's close: the dialog's end resets the flag.
        connect(dialog, &QDialog::finished, this, [this] { m_model->cancelClear(); });
        m_confirmation = dialog;
        dialog->open();
    } else if (!m_model->confirmsClear() && m_confirmation) {
        QMessageBox* dialog = m_confirmation;
        m_confirmation = nullptr;
        dialog->close();
    }
}

void HomeActivityDetailSheetWidget::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(TarvoPalette::shared().current().outline, 1));
    painter.setBrush(Qt::NoBrush);
    const qreal radius = HomeActivityDetailSheetModel::outlineRadius;
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

namespace home_activity_detail_sheet {

VenkalSheetWindow* present(AppState& state, QWidget* window, HomeHistoryCategory tab,
    HomeHistoryTranslationSubcategory subcategory, std::function<void(VenkalSheetWindow*)> finished,
    std::optional<QSizeF> windowSize)
{
    auto model = std::make_unique<HomeActivityDetailSheetModel>(state, tab, subcategory);
    HomeActivityDetailSheetModel* shown = model.get();
    auto holder = std::make_shared<QPointer<VenkalSheetWindow>>();
    auto* content = new HomeActivityDetailSheetWidget(std::move(model), [holder] {
        if (*holder)
            (*holder)->closeLater();
    });
    auto* sheet = new VenkalSheetWindow(window, content, HomeActivityDetailSheetModel::idealWidth,
        HomeActivityDetailSheetModel::minimumHeight, std::nullopt,
        [shown, holder, finished = std::move(finished)] {
            shown->disappeared();
            if (finished)
                finished(holder->data());
        },
        windowSize);
    sheet->setObjectName(QStringLiteral("home-activity-detail-window"));
    sheet->setWindowTitle(shown->title());
    *holder = sheet;
    {
        // The list is told shown whole: its hundreds of rows, each shown by itself, kept a
        // screen reader waiting a third of a second as the window came.
        const AccessibleSubtreeShownWhole toldWhole({ content->list() });
        sheet->open();
    }
    shown->appeared();
    return sheet;
}

TarvoSheetFactories::Maker maker()
{
    return [](TarvoRootViewModel& root, QWidget* window) -> QWidget* {
        const std::optional<HomeHistoryCategory> tab = root.homeActivityDetailTab();
        if (!tab)
            return nullptr;
        QPointer<TarvoRootViewModel> weakRoot(&root);
        return present(root.state(), window, *tab, HomeHistoryTranslationSubcategory::all,
            [weakRoot](VenkalSheetWindow* sheet) {
                // A sheet the root view closed to make a new one is no dismissal.
                if (weakRoot && weakRoot->homeActivityDetailSheet() == sheet)
                    weakRoot->homeActivityDetailDismissed();
            },
            root.sheetWindowSize());
    };
}

} // namespace home_activity_detail_sheet

} // namespace venkal

#include "moc_home_activity_detail_sheet_widget.cpp"
