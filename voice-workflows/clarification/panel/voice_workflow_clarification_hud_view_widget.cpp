#include "voice-workflows/clarification/panel/voice_workflow_clarification_hud_view_widget.h"

#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/controls/chrome/venkal_menu_chrome_widget.h"
#include "app/design/hud/hud_input_field_widget.h"
#include "app/design/hud/hud_paint.h"
#include "app/shell/tarvo_palette.h"
#include "smart-actions/panel/hud_view_pieces.h"
#include "smart-actions/panel/smart_translate_hud_controls.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/layout/menu_rows.h"
#include "ui-kit/layout/overlay_scroll_bar.h"
#include "ui-kit/surfaces/colour_contrast.h"
#include "ui-kit/text/tracked_text.h"
#include "voice-workflows/clarification/panel/voice_workflow_clarification_form_model.h"
#include "voice-workflows/clarification/panel/voice_workflow_clarification_hud_view_model.h"
#include "ui-kit/text/plain_text.h"

#include <QAbstractButton>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace venkal {

using ViewModel = VoiceWorkflowClarificationHUDViewModel;
using Presentation = VoiceWorkflowClarificationHUDPresentation;

namespace {

const TarvoPaletteValues& colours()
{
    return TarvoPalette::shared().current();
}

QColor faded(const QColor& colour, qreal opacity)
{
    return HUDPaint::withOpacity(colour, opacity);
}

// A widget that paints itself with a function of its rectangle, behind its children.
class PaintedBox final : public QWidget {
public:
    PaintedBox(QWidget* parent, std::function<void(QPainter&, const QRectF&)> paint)
        : QWidget(parent), m_paint(std::move(paint))
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        m_paint(painter, QRectF(rect()));
    }

private:
    std::function<void(QPainter&, const QRectF&)> m_paint;
};

// A square badge: a rounded fill with a symbol or a short text centred in it.
QWidget* badge(QWidget* parent, int size, std::function<QColor()> fill, std::function<void(QPainter&, const QRectF&)> glyph)
{
    auto box = new PaintedBox(parent, [fill = std::move(fill), glyph = std::move(glyph)](QPainter& painter, const QRectF& rect) {
        painter.fillPath(continuousRoundedRect(rect, 4), fill());
        glyph(painter, rect);
    });
    box->setFixedSize(size, size);
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    return box;
}

// Red words that read on `fill` as the panel shows it: the danger colour itself where it reads
// there, else mixed towards the words' side just until it does.
QColor dangerOn(const QColor& fill)
{
    return colour_contrast::legibleOn(colours().danger, TarvoPalette::shared().hudSurfaceShown(fill));
}


// A field's typed, offered and refused words, each read on `fill` as the panel shows it.
void readOnTheShown(HUDInputFieldConfiguration& configuration, const QColor& fill)
{
    const TarvoPalette& palette = TarvoPalette::shared();
    const QColor surface = palette.hudSurfaceShown(fill);
    configuration.readOn(surface, palette.hudWordsOn(surface), palette.hudSurfacePlaceholder(), colours().danger);
}

// One offered option: the number badge, the title (and subtitle), the return mark on the
// highlighted row. The whole row takes the click; hovering only reports.
class OptionRowButton final : public QAbstractButton {
public:
    OptionRowButton(ViewModel& model, int index, QWidget* parent) : QAbstractButton(parent), m_model(model), m_index(index)
    {
        const Presentation::Option& option = model.presentation().selectableOptions().at(index);
        m_title = option.title;
        m_subtitle = option.subtitle;
        setObjectName(QStringLiteral("clarification-option-") + QString::number(index));
        setFocusPolicy(Qt::NoFocus);
        setCheckable(true);
        setAccessibleName(option.accessibilityLabel());
        setAttribute(Qt::WA_Hover);
        refresh();
    }

    void refresh()
    {
        const bool selected = m_model.isRowSelected(m_index);
        setChecked(selected);
        setPlainDescription(*this, m_model.rowAccessibilityValue(m_index));
        update();
    }

    QSize sizeHint() const override
    {
        const qreal textWidth = std::max<qreal>(40, width() > 0 ? textRect(QRectF(rect())).width() : 360);
        return { 400, int(std::ceil(std::max<qreal>(ViewModel::optionRowMinimumHeight, textHeight(textWidth) + 16))) };
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const qreal textWidth = std::max<qreal>(40, width - 10 - 28 - 12 - 12 - 10 - 14);
        return int(std::ceil(std::max<qreal>(ViewModel::optionRowMinimumHeight, textHeight(textWidth) + 16)));
    }

protected:
    void enterEvent(QEnterEvent* event) override
    {
        m_model.pointerEntered(m_index);
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override
    {
        m_model.pointerLeft(m_index);
        QAbstractButton::leaveEvent(event);
    }
    void nextCheckState() override { }

    void paintEvent(QPaintEvent*) override
    {
        const TarvoPaletteValues& values = colours();
        const bool selected = m_model.isRowSelected(m_index);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF row(rect());
        QColor fill = Qt::transparent;
        if (selected)
            fill = faded(values.neutralStrongFill, 0.92);
        else if (m_model.isRowHovered(m_index))
            fill = faded(values.neutralStrongFill, 0.45);
        paintRoundedSurface(painter, row, 4, fill, selected ? faded(values.brand, 0.42) : QColor(Qt::transparent), 1.2);

        const QRectF number(10, (row.height() - 28) / 2, 28, 28);
        const QColor badge = selected ? VenkalControlLook::accentFill() : faded(values.neutralStrongFill, 0.72);
        painter.fillPath(continuousRoundedRect(number, 4), badge);
        // The grey badge is lighter than the glass it lies on: its number is read on it as shown.
        const TarvoPalette& palette = TarvoPalette::shared();
        const QColor numberColour = selected
            ? VenkalControlLook::accentWords()
            : palette.hudDetailOn(colour_contrast::composedOver(badge, palette.hudSurfaceShown(fill)));
        HUDPaint::text(painter, number, QString::number(m_index + 1), HUDPaint::figtree(HUDPaint::Face::semibold, 11), numberColour, 1,
            1.0, Qt::AlignCenter);

        const QRectF texts = textRect(row);
        const QFont titleFont = HUDPaint::figtree(selected ? HUDPaint::Face::semibold : HUDPaint::Face::medium, 12.5);
        const qreal titleHeight = HUDPaint::textHeight(m_title, titleFont, texts.width(), 2);
        const qreal total = textHeight(texts.width());
        qreal y = (row.height() - total) / 2;
        HUDPaint::text(painter, QRectF(texts.left(), y, texts.width(), titleHeight), m_title, titleFont, values.textPrimary, 2,
            1.0, Qt::AlignLeft | Qt::AlignTop);
        if (!m_subtitle.isEmpty()) {
            y += titleHeight + 2;
            const QFont subtitleFont = HUDPaint::figtree(HUDPaint::Face::regular, 10.5);
            HUDPaint::text(painter, QRectF(texts.left(), y, texts.width(), HUDPaint::textHeight(QStringLiteral("Ag"), subtitleFont, 200, 1)),
                m_subtitle, subtitleFont, values.textSecondary, 1, 1.0, Qt::AlignLeft | Qt::AlignTop);
        }
        if (selected) {
            HUDPaint::symbol(painter, QRectF(row.right() - 10 - 14, (row.height() - 14) / 2, 14, 14), QStringLiteral("return.left"),
                10, QFont::Bold, values.textSecondary);
        }
    }

private:
    QRectF textRect(const QRectF& row) const
    {
        // Badge, 12 apart, the texts, a spacer of 12 and room for the return mark.
        const qreal left = 10 + 28 + 12;
        return QRectF(left, 0, std::max<qreal>(0, row.width() - left - 12 - 14 - 10), row.height());
    }
    qreal textHeight(qreal width) const
    {
        const QFont titleFont = HUDPaint::figtree(HUDPaint::Face::semibold, 12.5);
        qreal height = HUDPaint::textHeight(m_title, titleFont, width, 2);
        if (!m_subtitle.isEmpty())
            height += 2 + HUDPaint::textHeight(QStringLiteral("Ag"), HUDPaint::figtree(HUDPaint::Face::regular, 10.5), 200, 1);
        return height;
    }

    ViewModel& m_model;
    int m_index;
    QString m_title;
    QString m_subtitle;
};

HUDChipButton* footerButton(QWidget* parent, const QString& name, HUDChipButton::Look look, std::function<void()> action)
{
    auto button = new HUDChipButton(std::move(look), parent);
    button->setObjectName(name);
    button->setAccessibleName(button->look().title);
    button->setFocusPolicy(Qt::NoFocus);
    QObject::connect(button, &QAbstractButton::clicked, button, std::move(action));
    return button;
}

} // namespace

VoiceWorkflowClarificationHUDViewWidget::VoiceWorkflowClarificationHUDViewWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("voice-workflow-clarification-panel"));
    setAttribute(Qt::WA_TranslucentBackground);
    connect(&TarvoPalette::shared(), &TarvoPalette::appearanceModeDidChange, this, [this] { rebuild(); });
}

VoiceWorkflowClarificationHUDViewWidget::~VoiceWorkflowClarificationHUDViewWidget() = default;

qreal VoiceWorkflowClarificationHUDViewWidget::outlineWidth()
{
    return TarvoPalette::shared().mode() == TarvoAppearanceMode::light ? 1.5 : 1.0;
}

qreal VoiceWorkflowClarificationHUDViewWidget::innerWhiteOpacity()
{
    return TarvoPalette::shared().mode() == TarvoAppearanceMode::dark ? 0.06 : 0.82;
}

QColor VoiceWorkflowClarificationHUDViewWidget::shellOutline()
{
    switch (TarvoPalette::shared().mode()) {
    case TarvoAppearanceMode::dark:
        return QColor(255, 255, 255, qRound(0.16 * 255));
    case TarvoAppearanceMode::creative:
        return TarvoPalette::shared().outline();
    default:
        return QColor(0, 0, 0, qRound(0.2 * 255));
    }
}

void VoiceWorkflowClarificationHUDViewWidget::setModel(VoiceWorkflowClarificationHUDViewModel* model)
{
    if (m_model == model)
        return;
    if (m_model) {
        disconnect(m_model, nullptr, this, nullptr);
        if (m_formConnection)
            disconnect(m_formConnection);
        // A callback of the old model may still be running.
        m_model->deleteLater();
    }
    m_model = model;
    if (m_model) {
        m_model->setParent(this);
        connect(m_model, &ViewModel::changed, this, [this] { syncFromForm(); });
        connect(m_model, &ViewModel::cardFocusRequested, this, [this] { setFocus(Qt::OtherFocusReason); });
        m_formConnection = connect(&m_model->form(), &VoiceWorkflowClarificationFormModel::changed, this, [this] { syncFromForm(); });
        const Presentation& presentation = m_model->presentation();
        setFixedSize(Presentation::panelWidth, presentation.panelHeight());
        setFocusPolicy(m_model->cardAcceptsFocus() ? Qt::StrongFocus : Qt::NoFocus);
    }
    rebuild();
    if (m_model && isVisible())
        m_model->appeared();
}

VoiceWorkflowClarificationHUDViewModel* VoiceWorkflowClarificationHUDViewWidget::model() const
{
    return m_model.data();
}

HUDInputFieldWidget* VoiceWorkflowClarificationHUDViewWidget::freeTextField() const
{
    return m_field.data();
}

QRectF VoiceWorkflowClarificationHUDViewWidget::cardRect() const
{
    if (!m_model)
        return {};
    return QRectF(Presentation::panelMargin, Presentation::panelMargin, ViewModel::cardWidth,
        m_model->presentation().contentHeight());
}

QPainterPath VoiceWorkflowClarificationHUDViewWidget::paintedShape() const
{
    return continuousRoundedRect(cardRect(), 12);
}

void VoiceWorkflowClarificationHUDViewWidget::paintEvent(QPaintEvent*)
{
    if (!m_model)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();
    painter.fillPath(continuousRoundedRect(card, 12), TarvoPalette::shared().hudBackground());
    paintRoundedSurface(painter, card, 12, QColor(), shellOutline(), outlineWidth());
    paintRoundedSurface(painter, card.adjusted(1.5, 1.5, -1.5, -1.5), 11, QColor(),
        QColor(255, 255, 255, qRound(innerWhiteOpacity() * 255)), 0.8);
}

void VoiceWorkflowClarificationHUDViewWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_model)
        m_model->appeared();
}

void VoiceWorkflowClarificationHUDViewWidget::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    if (m_model)
        m_model->setChoiceListHasFocus(true);
}

void VoiceWorkflowClarificationHUDViewWidget::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    if (m_model)
        m_model->setChoiceListHasFocus(false);
}

void VoiceWorkflowClarificationHUDViewWidget::keyPressEvent(QKeyEvent* event)
{
    if (!m_model) {
        event->ignore();
        return;
    }
    ViewModel::Key key = ViewModel::Key::other;
    switch (event->key()) {
    case Qt::Key_Up:
        key = ViewModel::Key::up;
        break;
    case Qt::Key_Down:
        key = ViewModel::Key::down;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        key = ViewModel::Key::returnKey;
        break;
    default:
        break;
    }
    // Held keys repeat: every repeat is a press of its own.
    const QPointer<VoiceWorkflowClarificationHUDViewWidget> alive(this);
    if (m_model->handleChoiceKeyPress(key, event->text(), event->modifiers())) {
        event->accept();
        return;
    }
    if (alive)
        event->ignore();
}

void VoiceWorkflowClarificationHUDViewWidget::rebuild()
{
    HUDViewPieces::retireContent(this, m_content, nullptr);
    m_rows.clear();
    m_bundleFields.clear();
    m_bundleMenus.clear();
    m_bundleScroll = nullptr;
    m_bundleRefused = false;
    m_field = nullptr;
    m_fieldBox = nullptr;
    m_validationLine = nullptr;
    m_validationText = nullptr;
    if (!m_model) {
        m_content = nullptr;
        update();
        return;
    }
    auto content = new QWidget(this);
    m_content = content;
    content->setObjectName(QStringLiteral("clarificationCard"));
    auto column = new QVBoxLayout(content);
    column->setContentsMargins(ViewModel::cardPaddingX, ViewModel::cardPaddingY, ViewModel::cardPaddingX, ViewModel::cardPaddingY);
    column->setSpacing(ViewModel::cardSpacing);
    column->addWidget(buildHeader(content));

    const Presentation& presentation = m_model->presentation();
    TrackedTextLabel* question = HUDViewPieces::textLabel(
        content, presentation.question, HUDPaint::figtree(HUDPaint::Face::semibold, 15), colours().textPrimary, 3);
    question->setObjectName(QStringLiteral("clarification-question"));
    column->addWidget(question);
    column->addWidget(buildValidationLine(content));

    switch (m_model->answerArea()) {
    case ViewModel::AnswerArea::bundleForm:
        column->addWidget(buildBundleForm(content));
        break;
    case ViewModel::AnswerArea::standaloneField:
        column->addWidget(buildFreeText(content, true));
        break;
    case ViewModel::AnswerArea::optionList:
        column->addWidget(buildOptionList(content));
        if (presentation.allowsCustomInput)
            column->addWidget(buildFreeText(content, false));
        break;
    }
    column->addStretch(1);
    column->addWidget(buildFooter(content));
    content->setGeometry(cardRect().toRect());
    content->show();
    syncFromForm();
    update();
}

QWidget* VoiceWorkflowClarificationHUDViewWidget::buildHeader(QWidget* parent)
{
    const Presentation& presentation = m_model->presentation();
    auto header = new QWidget(parent);
    header->setObjectName(QStringLiteral("clarification-header"));
    auto row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(badge(header, 22, [] { return colours().brandSoft; }, [](QPainter& painter, const QRectF& rect) {
        HUDPaint::symbol(painter, rect, QStringLiteral("waveform"), 10.5, QFont::Bold, colours().brand);
    }));
    const QString title = presentation.resolvedSurfaceTitle();
    TrackedTextLabel* label
        = HUDViewPieces::textLabel(header, title, HUDPaint::figtree(HUDPaint::Face::semibold, 11), colours().textSecondary);
    label->setObjectName(QStringLiteral("clarification-surface-title"));
    row->addWidget(label);
    row->addStretch(1);
    row->addSpacing(12);
    HUDTileButton::Look look;
    look.size = QSize(26, 26);
    look.fill = TarvoPalette::shared().hudIconButtonBackground();
    look.stroke = faded(shellOutline(), 0.72);
    look.symbol = QStringLiteral("xmark");
    look.symbolSize = 10;
    look.weight = QFont::Bold;
    look.glyphColour = colours().textPrimary;
    HUDTileButton* close = HUDTileButton::make(look, header, QStringLiteral("clarification-close"), presentation.cancelTitle, true,
        [model = m_model] {
            if (model)
                model->cancel();
        });
    close->setFocusPolicy(Qt::NoFocus);
    row->addWidget(close);
    return header;
}

QWidget* VoiceWorkflowClarificationHUDViewWidget::buildValidationLine(QWidget* parent)
{
    auto line = new QWidget(parent);
    line->setObjectName(QStringLiteral("clarification-validation"));
    auto row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    row->addWidget(badge(line, 14, [] { return QColor(Qt::transparent); }, [](QPainter& painter, const QRectF& rect) {
        HUDPaint::symbol(painter, rect, QStringLiteral("exclamationmark.circle.fill"), 11, QFont::Medium, dangerOn(Qt::transparent));
    }));
    m_validationText
        = HUDViewPieces::textLabel(line, QString(), HUDPaint::figtree(HUDPaint::Face::medium, 11), dangerOn(Qt::transparent), 2);
    row->addWidget(m_validationText, 1);
    m_validationLine = line;
    return line;
}

QWidget* VoiceWorkflowClarificationHUDViewWidget::buildOptionList(QWidget* parent)
{
    auto list = new PaintedBox(parent, [](QPainter& painter, const QRectF& rect) {
        paintRoundedSurface(painter, rect, 4, colours().subtleSurface, faded(TarvoPalette::shared().outline(), 0.68));
    });
    list->setObjectName(QStringLiteral("clarification-options"));
    auto column = new QVBoxLayout(list);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(0);
    const int count = m_model->optionCount();
    if (count == 0)
        list->setFixedHeight(8);
    for (int index = 0; index < count; ++index) {
        auto row = new OptionRowButton(*m_model, index, list);
        connect(row, &QAbstractButton::clicked, this, [model = m_model, index] {
            if (model)
                model->submitOptionOnce(index);
        });
        m_rows.append(row);
        column->addWidget(row);
        if (index + 1 < count) {
            auto divider = new PaintedBox(list, [](QPainter& painter, const QRectF& rect) {
                painter.fillRect(QRectF(50, 0, rect.width() - 50, 1), faded(TarvoPalette::shared().outline(), 0.68));
            });
            divider->setFixedHeight(1);
            column->addWidget(divider);
        }
    }
    return list;
}

QWidget* VoiceWorkflowClarificationHUDViewWidget::buildFreeText(QWidget* parent, bool isStandalone)
{
    const Presentation& presentation = m_model->presentation();
    auto box = new PaintedBox(parent, [model = m_model, isStandalone](QPainter& painter, const QRectF& rect) {
        if (!model)
            return;
        const TarvoPaletteValues& values = colours();
        QColor stroke;
        qreal width = 1.0;
        switch (model->fieldOutline()) {
        case ViewModel::FieldOutline::dangerStrong:
            stroke = values.danger;
            width = 1.4;
            break;
        case ViewModel::FieldOutline::danger:
            stroke = values.danger;
            break;
        case ViewModel::FieldOutline::quiet:
            stroke = faded(TarvoPalette::shared().outline(), 0.68);
            break;
        case ViewModel::FieldOutline::brand:
            stroke = faded(values.brand, 0.72);
            width = 1.4;
            break;
        }
        paintRoundedSurface(painter, rect, 4, isStandalone ? faded(values.neutralFill, 0.42) : QColor(Qt::transparent), stroke, width);
    });
    box->setObjectName(QStringLiteral("clarification-free-text"));
    box->setMinimumHeight(ViewModel::freeTextMinimumHeight);
    auto row = new QHBoxLayout(box);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(10);
    row->addWidget(badge(box, 28, [] { return faded(colours().neutralFill, 0.58); }, [](QPainter& painter, const QRectF& rect) {
        HUDPaint::symbol(painter, rect, QStringLiteral("pencil"), 10.5, QFont::DemiBold, colours().textSecondary);
    }));
    HUDInputFieldConfiguration configuration;
    configuration.text = m_model->form().inputText();
    configuration.placeholder = presentation.inputPlaceholder;
    configuration.isWarning = m_model->fieldIsWarning();
    configuration.autoFocus = m_model->fieldAutoFocus();
    configuration.fontSize = 12.5;
    // Standalone, the field lies on its own faint fill; under the options, on the panel itself.
    readOnTheShown(configuration, isStandalone ? faded(colours().neutralFill, 0.42) : QColor(Qt::transparent));
    configuration.onTextChange = [model = m_model](const QString& text) {
        if (model)
            model->editFreeText(text);
    };
    configuration.onSubmit = [model = m_model] {
        if (model)
            model->submit();
    };
    if (m_model->optionCount() > 0) {
        configuration.onMoveActionSelection = [model = m_model](int step) {
            if (model)
                model->moveSelection(step);
        };
    }
    auto field = new HUDInputFieldWidget(std::move(configuration), box);
    field->setObjectName(QStringLiteral("clarification-input"));
    field->setAccessibleName(presentation.inputPlaceholder);
    field->setFixedHeight(32);
    row->addWidget(field, 1);
    m_field = field;
    m_fieldBox = box;
    return box;
}

QWidget* VoiceWorkflowClarificationHUDViewWidget::buildBundleForm(QWidget* parent)
{
    auto list = new QWidget;
    list->setObjectName(QStringLiteral("clarification-bundle"));
    auto column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 4, 0);
    column->setSpacing(12);
    for (int index = 0; index < m_model->presentation().bundleItems.size(); ++index)
        column->addWidget(buildBundleItem(list, index));
    column->addStretch(1);
    QScrollArea* area = HUDViewPieces::scrollArea(parent, list, Qt::Vertical);
    area->setObjectName(QStringLiteral("clarification-bundle-scroll"));
    m_bundleScroll = area;
    area->setMaximumHeight(ViewModel::bundleScrollMaximumHeight);
    // The desktop style's light trough would stand out on the dark card.
    OverlayScrollBar::apply(*area->verticalScrollBar(), faded(colours().textPrimary, 0.32));
    return area;
}

QWidget* VoiceWorkflowClarificationHUDViewWidget::buildBundleItem(QWidget* parent, int index)
{
    const Presentation::BundleItem& item = m_model->presentation().bundleItems.at(index);
    auto block = new PaintedBox(parent, [](QPainter& painter, const QRectF& rect) {
        paintRoundedSurface(painter, rect, 4, colours().subtleSurface, faded(TarvoPalette::shared().outline(), 0.68));
    });
    block->setObjectName(QStringLiteral("clarification-bundle-item-") + item.id);
    auto column = new QVBoxLayout(block);
    // Tight enough that two cards, a choice and a typed one, fit the panel's height for them
    // without scrolling.
    column->setContentsMargins(9, 9, 9, 9);
    column->setSpacing(8);
    auto heading = new QHBoxLayout;
    heading->setSpacing(8);
    const QString ordinal = QString::number(index + 1);
    heading->addWidget(badge(block, 22, [] { return VenkalControlLook::accentFill(); }, [ordinal](QPainter& painter, const QRectF& rect) {
        HUDPaint::text(painter, rect, ordinal, HUDPaint::figtree(HUDPaint::Face::bold, 10.5), colours().textOnAccent, 1, 1.0,
            Qt::AlignCenter);
    }), 0, Qt::AlignTop);
    TrackedTextLabel* question = HUDViewPieces::textLabel(
        block, item.question, HUDPaint::figtree(HUDPaint::Face::semibold, 12.5), colours().textPrimary, 0);
    heading->addWidget(question, 1);
    heading->addSpacing(8);
    column->addLayout(heading);

    if (!item.options.isEmpty()) {
        // The kit's pull-down: its rows in the design's look, the keyboard and the screen reader's
        // menu items, where the toolkit's combo box opened the desktop style's list.
        auto menu = new VenkalMenuChromeWidget(VenkalButtonSize::small, block);
        menu->setObjectName(QStringLiteral("clarification-bundle-menu-") + item.id);
        menu->setAccessibleName(item.question);
        menu->setFixedHeight(int(std::ceil(menu->model().controlHeight())));
        menu->setLabelStyle(HUDPaint::figtree(HUDPaint::Face::medium, 12), [] { return colours().textPrimary; });
        menu->setText(item.options.first().accessibilityLabel());
        menu->setRows([this, index] {
            QList<MenuRowEntry> rows;
            if (!m_model)
                return rows;
            const Presentation::BundleItem& shown = m_model->presentation().bundleItems.at(index);
            const std::optional<QString> chosen = m_model->bundleMenuSelection(shown);
            for (int row = 0; row < shown.options.size(); ++row) {
                const Presentation::Option& option = shown.options.at(row);
                const QString itemID = shown.id;
                const QString optionID = option.id;
                rows.append({ option.accessibilityLabel(), chosen ? *chosen == option.id : row == 0, [this, itemID, optionID] {
                                 // Only a choice the user makes counts: the menu's own moves while it is
                                 // filled or synced do not reach the form.
                                 if (m_model && !m_syncing)
                                     m_model->chooseBundleOption(itemID, optionID);
                             } });
            }
            return rows;
        });
        m_bundleMenus.append(menu);
        column->addWidget(menu);
    } else {
        m_bundleMenus.append(nullptr);
    }
    if (item.allowsCustomInput) {
        HUDInputFieldConfiguration configuration;
        configuration.text = m_model->form().bundleInputs().value(item.id);
        configuration.placeholder = item.inputPlaceholder;
        configuration.isWarning = m_model->form().bundleValidationMessage().has_value();
        configuration.fontSize = 12.5;
        readOnTheShown(configuration, colours().subtleSurface);
        const QString itemID = item.id;
        configuration.onTextChange = [model = m_model, itemID](const QString& text) {
            if (model)
                model->editBundleText(itemID, text);
        };
        configuration.onSubmit = [model = m_model] {
            if (model)
                model->submit();
        };
        auto field = new HUDInputFieldWidget(std::move(configuration), block);
        field->setObjectName(QStringLiteral("clarification-bundle-input-") + item.id);
        field->setAccessibleName(item.inputPlaceholder);
        field->setFixedHeight(34);
        m_bundleFields.append(field);
        column->addWidget(field);
    } else {
        m_bundleFields.append(nullptr);
    }
    return block;
}

QWidget* VoiceWorkflowClarificationHUDViewWidget::buildFooter(QWidget* parent)
{
    const Presentation& presentation = m_model->presentation();
    const TarvoPaletteValues& values = colours();
    auto footer = new QWidget(parent);
    footer->setObjectName(QStringLiteral("clarification-footer"));
    auto row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    HUDChipButton::Look cancel;
    cancel.title = presentation.cancelTitle;
    cancel.font = HUDPaint::figtree(HUDPaint::Face::semibold, 11);
    cancel.textColour = values.textSecondary;
    cancel.fill = Qt::transparent;
    cancel.stroke = Qt::transparent;
    cancel.height = 34;
    cancel.horizontalPadding = 0;
    row->addWidget(footerButton(footer, QStringLiteral("clarification-cancel"), cancel, [model = m_model] {
        if (model)
            model->cancel();
    }));
    row->addStretch(1);
    row->addSpacing(12);

    HUDChipButton::Look secondary;
    secondary.font = HUDPaint::figtree(HUDPaint::Face::semibold, 11);
    secondary.textColour = values.textPrimary;
    secondary.fill = faded(values.neutralFill, 0.72);
    secondary.stroke = Qt::transparent;
    secondary.height = 34;
    secondary.horizontalPadding = 12;
    if (m_model->showsSkip()) {
        secondary.title = *presentation.skipTitle;
        row->addWidget(footerButton(footer, QStringLiteral("clarification-skip"), secondary, [model = m_model] {
            if (model)
                model->skip();
        }));
    }
    if (m_model->showsRemove()) {
        secondary.title = *presentation.removeTitle;
        row->addWidget(footerButton(footer, QStringLiteral("clarification-remove"), secondary, [model = m_model] {
            if (model)
                model->remove();
        }));
    }
    HUDChipButton::Look next;
    next.title = presentation.continueTitle;
    next.font = HUDPaint::figtree(HUDPaint::Face::bold, 11.5);
    next.textColour = values.textOnAccent;
    next.fill = VenkalControlLook::accentFill();
    next.stroke = Qt::transparent;
    next.height = 34;
    next.horizontalPadding = 16;
    next.trailingSymbol = QStringLiteral("return.left");
    next.trailingSymbolSize = 9.5;
    next.alignment = Qt::AlignCenter;
    row->addWidget(footerButton(footer, QStringLiteral("clarification-continue"), next, [model = m_model] {
        if (model)
            model->submit();
    }));
    return footer;
}

void VoiceWorkflowClarificationHUDViewWidget::syncFromForm()
{
    if (!m_model || m_syncing)
        return;
    m_syncing = true;
    const VoiceWorkflowClarificationFormModel& form = m_model->form();
    for (const QPointer<QWidget>& row : std::as_const(m_rows)) {
        if (auto* option = dynamic_cast<OptionRowButton*>(row.data()))
            option->refresh();
    }
    // Only the panel's own changes differ from the field (moving the highlight discards the
    // text); what the user types is already the form's.
    if (m_field && m_field->text() != form.inputText())
        m_field->setText(form.inputText());
    if (m_fieldBox)
        m_fieldBox->update();
    if (m_validationLine) {
        const QString text = m_model->validationLineText();
        m_validationText->setText(text);
        m_validationText->setAccessibleName(text);
        m_validationLine->setVisible(!text.isEmpty());
    }
    const QList<Presentation::BundleItem>& items = m_model->presentation().bundleItems;
    const bool warning = form.bundleValidationMessage().has_value();
    for (int index = 0; index < items.size() && index < m_bundleFields.size(); ++index) {
        if (HUDInputFieldWidget* field = m_bundleFields[index]) {
            const QString text = form.bundleInputs().value(items[index].id);
            if (field->text() != text)
                field->setText(text);
            if (field->configuration().isWarning != warning) {
                HUDInputFieldConfiguration configuration = field->configuration();
                configuration.isWarning = warning;
                configuration.text = text;
                field->apply(std::move(configuration));
            }
        }
        if (VenkalMenuChromeWidget* menu = m_bundleMenus.value(index)) {
            const std::optional<QString> shown = m_model->bundleMenuSelection(items[index]);
            const auto option = std::find_if(items[index].options.cbegin(), items[index].options.cend(),
                [&](const Presentation::Option& each) { return shown && each.id == *shown; });
            const Presentation::Option& label = option != items[index].options.cend() ? *option : items[index].options.first();
            menu->setText(label.accessibilityLabel());
        }
    }
    const bool refusedNow = warning && !m_bundleRefused;
    m_bundleRefused = warning;
    m_syncing = false;
    if (refusedNow)
        showFirstMissingBundleAnswer();
}

void VoiceWorkflowClarificationHUDViewWidget::showFirstMissingBundleAnswer()
{
    // The refusal line takes room from the form until the panel grows by it (the controller),
    // and a long form scrolls: the first field still to fill in is brought into view and takes
    // the typing.
    const QList<Presentation::BundleItem>& items = m_model->presentation().bundleItems;
    for (int index = 0; index < items.size() && index < m_bundleFields.size(); ++index) {
        HUDInputFieldWidget* field = m_bundleFields[index];
        if (!field || !field->text().trimmed().isEmpty())
            continue;
        if (m_content && m_content->layout())
            m_content->layout()->activate();
        if (m_bundleScroll) {
            if (QWidget* list = m_bundleScroll->widget(); list && list->layout())
                list->layout()->activate();
            m_bundleScroll->ensureWidgetVisible(field->parentWidget(), 0, 0);
        }
        field->setFocus(Qt::OtherFocusReason);
        return;
    }
}

} // namespace venkal

#include "moc_voice_workflow_clarification_hud_view_widget.cpp"
