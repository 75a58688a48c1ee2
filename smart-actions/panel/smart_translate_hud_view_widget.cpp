#include "smart-actions/panel/smart_translate_hud_view_widget.h"

#include "app/design/controls/chrome/venkal_modal_close_button_widget.h"
#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/hud/hud_input_field_widget.h"
#include "app/design/hud/hud_paint.h"
#include "app/design/venkal_color_token_set.h"
#include "app/design/venkal_color_tokens.h"
#include "app/design/venkal_symbol_catalog.h"
#include "app/shell/tarvo_palette.h"
#include "platform/session/desktop_reduce_motion.h"
#include "smart-actions/panel/hud_view_pieces.h"
#include "smart-actions/panel/presentation_callback.h"
#include "smart-actions/panel/smart_translate_hud_controls.h"
#include "ui-kit/access/accessible_role.h"
#include "ui-kit/animation/animation_clock.h"
#include "ui-kit/surfaces/colour_contrast.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/text/plain_text.h"
#include "ui-kit/text/tracked_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace venkal {

using Presentation = SmartTranslateHUDPresentation;
using HUDViewPieces::RoundedBox;
using HUDViewPieces::scrollArea;
using HUDViewPieces::textLabel;

SmartTranslateHUDViewWidget::SmartTranslateHUDViewWidget(QWidget* parent)
    : QWidget(parent)
    , m_copyDismiss(new QTimer(this))
{
    setObjectName(QStringLiteral("smart-actions-panel"));
    setAttribute(Qt::WA_TranslucentBackground);
    m_copyDismiss->setSingleShot(true);
    m_copyDismiss->setInterval(500);
    connect(m_copyDismiss, &QTimer::timeout, this, [this] {
        if (m_presentation.onClose) {
            const std::function<void()> close = m_presentation.onClose;
            close();
        }
    });
    connect(&TarvoPalette::shared(), &TarvoPalette::appearanceModeDidChange, this, [this] { rebuild(); });
}

SmartTranslateHUDViewWidget::~SmartTranslateHUDViewWidget() = default;

SmartTranslateHUDViewModel SmartTranslateHUDViewWidget::model() const
{
    return SmartTranslateHUDViewModel(m_presentation, TarvoPalette::shared().mode());
}

void SmartTranslateHUDViewWidget::setPresentation(const Presentation& presentation)
{
    m_presentation = presentation;
    // A new result (or a new text) collapses the card and ends a pending close after a copy.
    if (resetResultStateIfNeeded(m_state, m_presentation)) {
        m_copyDismiss->stop();
        ++m_copyGeneration;
    }
    setFixedSize(m_presentation.panelWidth(), m_presentation.panelHeight(model().isResultExpanded(m_state)));
    rebuild();
}

void SmartTranslateHUDViewWidget::setFixedAnimationTime(std::optional<double> seconds)
{
    m_fixedAnimationTime = seconds;
    rebuild();
}

bool SmartTranslateHUDViewWidget::reducesMotion() const
{
    return m_reducesMotionOverride.value_or(DesktopReduceMotion::isOn());
}

bool SmartTranslateHUDViewWidget::isCopyDismissPending() const
{
    return m_copyDismiss->isActive();
}

QPainterPath SmartTranslateHUDViewWidget::paintedShape() const
{
    return continuousRoundedRect(QRectF(rect()), 8);
}

void SmartTranslateHUDViewWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    HUDPaint::surfaceCard(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, model().tokens().borderDefault);
}

void SmartTranslateHUDViewWidget::rebuild()
{
    // Where the options area stood; a picture of it when it closes now, to fade out.
    m_shownExpansionHeight = 0;
    m_leavingExpansion = QPixmap();
    if (m_expansionSlot && m_expansionSlot->content() && hadDraft()) {
        m_shownExpansionHeight = int(std::lround(m_expansionSlot->shownHeight()));
        const bool closes = m_presentation.mode != Presentation::Mode::draft || !m_presentation.commandPhase.isReady()
            || !model().expansionItem();
        if (closes && !reducesMotion() && m_presentation.mode == Presentation::Mode::draft
            && m_presentation.commandPhase.isReady())
            m_leavingExpansion = m_expansionSlot->grab(QRect(0, 0, m_expansionSlot->width(), m_shownExpansionHeight));
    }
    m_builtChipSelection.clear();
    // The field outlives the content it sits in, so an edit in progress survives a new show.
    HUDViewPieces::retireContent(this, m_content, m_field);
    auto content = new QWidget(this);
    m_content = content;
    content->setGeometry(rect());
    auto column = new QVBoxLayout(content);
    const bool result = m_presentation.mode == Presentation::Mode::result;
    column->setContentsMargins(result ? 14 : 16, result ? 10 : 16, result ? 14 : 16, result ? 10 : 16);
    column->setSpacing(8);
    if (result) {
        column->addWidget(buildResultBody(content));
    } else if (m_presentation.isStatusLayout()) {
        column->addWidget(buildStatusRow(content));
    } else if (m_presentation.isDraftClamped()) {
        QWidget* draft = buildDraftContent(nullptr);
        QScrollArea* area = scrollArea(content, draft, Qt::Vertical);
        area->setObjectName(QStringLiteral("smart-actions-draft-scroll"));
        area->setFocusPolicy(Qt::StrongFocus);
        area->setFixedHeight(std::max(m_presentation.panelHeight(false) - 32, 0));
        column->addWidget(area);
    } else {
        column->addWidget(buildDraftContent(content));
    }
    column->addStretch();
    content->show();
    m_shownChipSelection = std::move(m_builtChipSelection);
    m_builtChipSelection.clear();
    if (m_presentation.mode == Presentation::Mode::draft && m_presentation.commandPhase.isReady()) {
        m_shownSelectedActionID = m_presentation.selectedActionID;
        m_shownExpandedActionID = m_presentation.expandedActionID;
    } else {
        // The strip and the area leave the screen: they come back without animation.
        m_shownSelectedActionID.reset();
        m_shownExpandedActionID.reset();
        m_state.isActionStripMounted = false;
    }
    // Unused this time (status row, result, read-only preview): kept out of sight.
    if (m_field && m_field->parentWidget() == this)
        m_field->hide();
    update();
}

QWidget* SmartTranslateHUDViewWidget::buildStatusRow(QWidget* parent)
{
    const SmartTranslateHUDViewModel look = model();
    auto row = new QWidget(parent);
    QHBoxLayout* layout = HUDViewPieces::fixedRow(row, QStringLiteral("smart-actions-status"), 40, 12);

    const bool listening = m_presentation.commandPhase.kind() == SmartProcessingHUDPhase::Case::listeningCommand;
    auto tile = new RoundedBox(row, Qt::transparent, listening ? QColor(Qt::transparent) : look.tokens().borderStrong);
    tile->setFixedSize(40, 40);
    auto tileLayout = new QHBoxLayout(tile);
    tileLayout->setContentsMargins(1, 11, 1, 11);
    if (listening) {
        auto bars = new RecordingPulseBarsWidget(look.hudAccent(), tile);
        bars->setObjectName(QStringLiteral("smart-actions-pulse-bars"));
        bars->setFixedTime(m_fixedAnimationTime);
        tileLayout->addWidget(bars);
    } else if (const std::optional<QString> symbol = look.statusSymbol()) {
        HUDTileButton::Look glyph;
        glyph.size = QSize(38, 18);
        glyph.stroke = Qt::transparent;
        glyph.glyphColour = look.hudAccent();
        glyph.symbol = *symbol;
        glyph.symbolSize = 14;
        auto indicator = new HUDTileButton(glyph, tile);
        indicator->setObjectName(QStringLiteral("smart-actions-status-symbol"));
        indicator->setEnabled(false);
        // The phase's symbol beside its label: a decoration, not a button to announce.
        AccessibleRole::setHidden(*indicator, true);
        tileLayout->addWidget(indicator);
    }
    layout->addWidget(tile);
    const QString label = m_presentation.commandPhase.label(m_presentation.interfaceLanguage);
    TrackedTextLabel* text = textLabel(row, label, HUDPaint::figtree(HUDPaint::Face::medium, 16), look.hudPrimaryText());
    text->setObjectName(QStringLiteral("smart-actions-status-label"));
    text->setMinimumHeight(24);
    layout->addWidget(text, 1);
    layout->addSpacing(12);
    if (m_presentation.onClose) {
        auto close = new VenkalModalCloseButtonWidget(30, row);
        close->setObjectName(QStringLiteral("smart-actions-close"));
        close->setAccessibleName(look.closeLabel());
        setPlainToolTip(*close, look.closeLabel());
        connect(close, &QAbstractButton::clicked, this, [this] {
            runPresentationCallback(m_presentation.onClose);
        });
        layout->addWidget(close);
        layout->addSpacing(4);
    }
    return row;
}

QWidget* SmartTranslateHUDViewWidget::closeTile(QWidget* parent)
{
    const SmartTranslateHUDViewModel look = model();
    HUDTileButton::Look tile;
    const bool result = m_presentation.mode == Presentation::Mode::result;
    tile.size = result ? (look.isLightAppearance() ? QSize(44, 44) : QSize(30, 30)) : QSize(40, 40);
    tile.stroke = look.controlButtonStroke();
    tile.glyphColour = look.hudPrimaryText();
    tile.symbol = "xmark"_symbol;
    tile.symbolSize = result ? 13 : 20;
    if (!result)
        tile.designIcon = QStringLiteral("ic_hud_close");
    auto close = HUDTileButton::make(tile, parent, QStringLiteral("smart-actions-close"), look.closeLabel(), true, [this] {
        runPresentationCallback(m_presentation.onClose);
    });
    return close;
}

QWidget* SmartTranslateHUDViewWidget::buildDraftContent(QWidget* parent)
{
    const SmartTranslateHUDViewModel look = model();
    auto content = new QWidget(parent);
    content->setObjectName(QStringLiteral("smart-actions-draft"));
    auto column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(buildInputRow(content));

    if (look.showsExpandedInput()) {
        auto box = new RoundedBox(content, look.resultCardFill(), look.resultCardStroke());
        box->setObjectName(QStringLiteral("smart-actions-expanded-input"));
        box->setFixedHeight(104);
        auto boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(12, 10, 12, 10);
        auto text = new PlainLabel(m_presentation.messageText);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        text->setFont(HUDPaint::figtree(HUDPaint::Face::medium, 14));
        QPalette colours = text->palette();
        colours.setColor(QPalette::WindowText, look.hudPrimaryText());
        text->setPalette(colours);
        text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        boxLayout->addWidget(scrollArea(box, text, Qt::Vertical));
        column->addWidget(box);
    }
    if (m_presentation.hint) {
        // A refusal is read whole, on the panel as it shows: wrapped, not faded like a passing hint.
        const TrackedTextStyle style = m_presentation.hintStyle();
        TrackedTextLabel* hint = textLabel(content, *m_presentation.hint, style.font,
            m_presentation.isWarning ? colour_contrast::legibleOn(look.hudWarning(), look.shownOn(Qt::transparent))
                                     : look.hudSecondaryText(),
            style.maxLines, style.minimumScale);
        hint->setObjectName(QStringLiteral("smart-actions-hint"));
        // A warning answers what the person just did (a refusal, a start that failed): read out
        // as it shows, not only painted.
        if (m_presentation.isWarning)
            AccessibleRole::set(*hint, QAccessible::AlertMessage);
        column->addWidget(hint);
    }
    if (look.showsActionStrip())
        column->addWidget(buildActionStrip(content));
    // The options area: another action's options opening spring the place open and fade in,
    // closing ones fade out while it springs shut; the same options shown again stand still.
    m_expansionSlot = nullptr;
    if (look.expansionItem()) {
        QWidget* panel = buildExpansionPanel(nullptr);
        QWidget* shown = panel;
        if (m_presentation.expansionNeedsScrolling()) {
            QScrollArea* area = scrollArea(nullptr, panel, Qt::Vertical);
            area->setObjectName(QStringLiteral("smart-actions-expansion-scroll"));
            area->setFocusPolicy(Qt::StrongFocus);
            area->setFixedHeight(m_presentation.expansionViewportHeight());
            shown = area;
        }
        auto slot = new HUDExpansionSlot(content);
        const bool changed = hadDraft() && m_shownExpandedActionID != m_presentation.expandedActionID;
        slot->present(shown, m_shownExpansionHeight, changed && !reducesMotion());
        column->addWidget(slot);
        m_expansionSlot = slot;
    } else if (!m_leavingExpansion.isNull()) {
        auto slot = new HUDExpansionSlot(content);
        slot->presentLeaving(m_leavingExpansion, m_shownExpansionHeight);
        column->addWidget(slot);
    }
    return content;
}

QWidget* SmartTranslateHUDViewWidget::buildInputRow(QWidget* parent)
{
    const SmartTranslateHUDViewModel look = model();
    auto row = new QWidget(parent);
    row->setObjectName(QStringLiteral("smart-actions-input-row"));
    auto layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(buildMessageField(row), 1);

    HUDTileButton::Look tile;
    tile.stroke = look.controlButtonStroke();
    if (look.hasVoiceInstructionButton()) {
        HUDTileButton::Look voice = tile;
        voice.opacity = look.voiceInstructionOpacity();
        if (m_presentation.isRecordingCommand) {
            voice.symbol = "waveform.circle.fill"_symbol;
            voice.glyphColour = look.hudAccent();
        } else {
            voice.symbol = "waveform"_symbol;
            voice.designIcon = QStringLiteral("ic_hud_voice");
            voice.glyphColour = look.hudPrimaryText();
        }
        auto button = HUDTileButton::make(voice, row, QStringLiteral("smart-actions-voice-instruction"),
            look.voiceInstructionLabel(), look.isVoiceInstructionEnabled(), [this] {
                runPresentationCallback(m_presentation.onVoiceInstruction);
            });
        layout->addWidget(button);
    }
    HUDTileButton::Look upload = tile;
    upload.symbol = "folder.badge.plus"_symbol;
    upload.designIcon = QStringLiteral("ic_hud_folder_plus");
    upload.glyphColour = look.hudPrimaryText();
    upload.opacity = look.uploadOpacity();
    auto uploadButton = HUDTileButton::make(upload, row, QStringLiteral("smart-actions-upload"), look.uploadLabel(),
        look.isUploadEnabled(), [this] {
            runPresentationCallback(m_presentation.onUpload);
        });
    layout->addWidget(uploadButton);
    if (m_presentation.onClose)
        layout->addWidget(closeTile(row));
    return row;
}

QWidget* SmartTranslateHUDViewWidget::buildMessageField(QWidget* parent)
{
    const SmartTranslateHUDViewModel look = model();
    const QColor outline
        = m_presentation.isWarning ? HUDPaint::withOpacity(look.hudWarning(), 0.8) : look.tokens().borderDefault;
    auto box = new RoundedBox(parent, look.tokens().fillDefault, outline);
    box->setObjectName(QStringLiteral("smart-actions-message-field"));
    box->setFixedHeight(40);
    auto layout = new QHBoxLayout(box);
    layout->setSpacing(8);

    HUDTileButton::Look chevron;
    chevron.size = QSize(28, 28);
    chevron.stroke = Qt::transparent;
    chevron.glyphColour = look.hudPrimaryText();
    chevron.symbol = m_presentation.isInputExpanded ? "chevron.up"_symbol : "chevron.down"_symbol;
    chevron.symbolSize = 14;
    chevron.weight = QFont::Bold;
    chevron.opacity = look.isExpandInputEnabled() ? 1.0 : 0.45;
    auto expand = HUDTileButton::make(chevron, box, QStringLiteral("smart-actions-expand-input"), look.expandInputLabel(),
        look.isExpandInputEnabled(), [this] {
            runPresentationCallback(m_presentation.onExpandInput);
        });
    if (look.showsEditableField()) {
        layout->setContentsMargins(16, 0, 4, 0);
        HUDInputFieldConfiguration configuration;
        configuration.text = m_presentation.messageText;
        configuration.placeholder = m_presentation.placeholder;
        configuration.isWarning = m_presentation.isWarning;
        configuration.autoFocus = m_presentation.shouldFocusInput;
        configuration.fontSize = 14;
        configuration.readOn(look.shownOn(look.tokens().fillDefault), look.hudPrimaryText(),
            look.hudPlaceholderText(), look.hudWarning());
        configuration.onTextChange = [this](const QString& text) {
            runPresentationCallback(m_presentation.onTextChange, text);
        };
        configuration.sourceCaptureOwnerID = m_presentation.sourceCaptureOwnerID;
        configuration.onPasteSource = m_presentation.onPasteSource;
        configuration.onPasteSourceFormats = m_presentation.onPasteSourceFormats;
        configuration.canAcceptPastedSource = m_presentation.canAcceptPastedSource;
        configuration.onSubmit = [this] {
            runPresentationCallback(m_presentation.onSubmit);
        };
        configuration.onMoveActionSelection = [this](int step) {
            runPresentationCallback(m_presentation.onMoveActionSelection, step);
        };
        configuration.usesHorizontalSelectionNavigation = true;
        if (m_field) {
            m_field->setParent(box);
            m_field->apply(std::move(configuration));
        } else {
            m_field = new HUDInputFieldWidget(std::move(configuration), box);
            m_field->setObjectName(QStringLiteral("smart-actions-message-input"));
        }
        m_field->setAccessibleName(m_presentation.placeholder);
        layout->addWidget(m_field, 1);
        layout->addSpacing(10);
        m_field->show();
    } else {
        layout->setContentsMargins(14, 0, 4, 0);
        HUDTileButton::Look quote;
        quote.size = QSize(14, 20);
        quote.stroke = Qt::transparent;
        quote.glyphColour = look.hudSecondaryText();
        quote.symbol = "text.quote"_symbol;
        quote.symbolSize = 12;
        auto mark = new HUDTileButton(quote, box);
        mark->setEnabled(false);
        // The quote marks the preview beside it: a decoration, not a button to announce.
        AccessibleRole::setHidden(*mark, true);
        layout->addWidget(mark);
        const bool blank = look.isMessageBlank();
        TrackedTextLabel* preview = textLabel(box, blank ? m_presentation.placeholder : look.inputPreviewLabel(),
            HUDPaint::figtree(HUDPaint::Face::medium, 14), blank ? look.hudPlaceholderText() : look.hudPrimaryText());
        preview->setObjectName(QStringLiteral("smart-actions-message-preview"));
        layout->addWidget(preview, 1);
    }
    layout->addWidget(expand);
    return box;
}

} // namespace venkal

#include "moc_smart_translate_hud_view_widget.cpp"
