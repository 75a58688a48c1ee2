#include "voice-command-panel/voice_command_preview_panel_widget.h"

#include "app/assistants/agents/expression_agent.h"
#include "app/design/controls/buttons/venkal_check_box_widget.h"
#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/controls/chrome/venkal_menu_chrome_widget.h"
#include "app/design/controls/chrome/venkal_modal_close_button_widget.h"
#include "app/design/venkal_color_token_set.h"
#include "app/design/venkal_color_tokens.h"
#include "app/shell/tarvo_palette.h"
#include "ui-kit/access/accessible_role.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/access/keyboard_focus.h"
#include "ui-kit/layout/menu_rows.h"
#include "ui-kit/text/painted_text.h"
#include "ui-kit/surfaces/symbol_glyph.h"
#include "voice-command-panel/cards/voice_command_app_menu.h"
#include "voice-command-panel/cards/voice_command_brand_tiles.h"
#include "voice-command-panel/cards/voice_command_content_copy_button.h"
#include "voice-command-panel/cards/voice_command_original_input_view.h"
#include "voice-command-panel/cards/voice_command_outcome_card_texts.h"
#include "voice-command-panel/cards/voice_command_panel_controls.h"
#include "voice-command-panel/cards/voice_command_request_row_view.h"
#include "voice-command-panel/cards/voice_command_section_box.h"
#include "voice-command-panel/cards/voice_command_wrapping_text.h"
#include "voice-command-panel/editors/voice_command_cast_source_editor.h"
#include "voice-command-panel/editors/voice_command_field_editor.h"
#include "voice-command-panel/editors/voice_command_outcome_editors.h"
#include "voice-command-panel/editors/voice_command_partial_date_editor.h"
#include "voice-command-panel/editors/voice_command_request_editor.h"
#include "voice-command-panel/hud/voice_command_hud_execution.h"
#include "voice-command-panel/hud/vozudi_ridi_hud_drag_region.h"
#include "voice-command-panel/preview/voice_command_preview_measures.h"
#include "voice-command-panel/preview/voice_command_preview_status.h"
#include "voice-command-panel/preview/vozudi_ridi_create_button.h"
#include "voice-command-panel/result/voice_command_effect_result_presentation.h"
#include "voice-command-panel/result/voice_command_mail_open_action.h"
#include "voice-command-panel/voice_command_preview_panel_model.h"
#include "ui-kit/text/plain_text.h"

#include <QApplication>
#include <QCheckBox>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QFontMetricsF>
#include <QToolButton>
#include <QHBoxLayout>
#include <QHash>
#include <QSet>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <cmath>

#include <QPointer>
#include <utility>

#include <algorithm>
#include <array>
#include <optional>

namespace venkal {

// The one line above the footer: a warning sign and the message, 18 high, cut to one line.
class VoiceCommandPreviewStatusLine final : public QWidget {
public:
    static constexpr int lineHeight = 18;

    explicit VoiceCommandPreviewStatusLine(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("voiceCommandPreview.status"));
        setFixedHeight(lineHeight);
        setAccessibleName(QString());
    }

    const QString& text() const { return m_text; }
    void setText(const QString& text)
    {
        if (text == m_text)
            return;
        m_text = text;
        setAccessibleName(text);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The warning's amber does not read on the light panel's white: it deepens there.
        const TarvoPalette& palette = TarvoPalette::shared();
        const QColor colour = voice_command_panel_controls::legibleOn(VenkalControlLook::warning(),
            voice_command_panel_controls::composedOver(palette.hudBackground(), palette.current().panel));
        const VenkalControlLook::Symbol sign = VenkalControlLook::symbol(QStringLiteral("exclamationmark.circle"), 12);
        qreal x = 0;
        if (!sign.font.family().isEmpty()) {
            drawSymbolGlyph(painter, QRectF(0, 0, 14, height()), sign.font, sign.codepoint, colour);
            x = 18;
        }
        const QFont font = VenkalControlLook::figtree(VenkalControlLook::Weight::medium, 12);
        painter.setFont(font);
        painter.setPen(colour);
        const QRectF room(x, 0, width() - x, height());
        painted_text::draw(painter, room, Qt::AlignLeft | Qt::AlignVCenter, m_text, Qt::ElideRight);
    }

private:
    QString m_text;
};

namespace {

VoiceCommandPreviewPanelWidget::CopyWriter& previewCopyWriter()
{
    static VoiceCommandPreviewPanelWidget::CopyWriter writer;
    return writer;
}

using Model = VoiceCommandPreviewPanelModel;
using Copy = VoiceCommandPreviewCopy;
using Key = VoiceCommandPreviewCopy::Key;

// The fixed rows around the outcome list: padding, header, spacing, spacing, footer, padding.
constexpr int kPanelPadding = 16;
constexpr int kPanelSpacing = 12;
constexpr int kHeaderHeight = 32;
constexpr int kFooterHeight = 36;

using voice_command_panel_controls::button;
using voice_command_panel_controls::plainLabel;
using voice_command_panel_controls::setText;
using voice_command_panel_controls::legibleOn;
using voice_command_panel_controls::rowSurface;
using voice_command_panel_controls::setColour;
using voice_command_panel_controls::takeAppearanceColours;
using voice_command_panel_controls::showIf;

// The room of a card not made yet: held in the list's layout without a widget, so the
// accessibility tree meets nothing for it until the card is made. Not empty to the layout: the
// list's spacing comes before it as before the card it stands for, and the list is as high.
class CardPlace final : public QSpacerItem {
public:
    explicit CardPlace(int estimatedHeight)
        : QSpacerItem(0, 0)
    {
        setHeight(estimatedHeight);
    }
    bool isEmpty() const override { return false; }
    // Whether the height changed; the layout holding it is then to be invalidated.
    bool setHeight(int estimatedHeight)
    {
        const int height = std::max(1, estimatedHeight);
        if (sizeHint().height() == height)
            return false;
        changeSize(0, height, QSizePolicy::Minimum, QSizePolicy::Fixed);
        return true;
    }
};

} // namespace

// The widgets of one outcome's row, made once for the outcome and kept while it is listed.
struct VoiceCommandPreviewPanelWidget::RowView {
    QString outcomeID;
    // What the row shows now; none before the first update.
    std::optional<Model::Row> shown;
    std::optional<Model::Phase> shownPhase;
    Model::Row next;

    // Its place in the list's layout until the card is made, as high as the card is estimated;
    // the layout owns it while it holds it.
    CardPlace* place = nullptr;
    QWidget* line = nullptr;
    // Where the list lays out what stands for the row: the card, else its place (at the top
    // until the layout has placed it).
    QRect placedGeometry() const { return line ? line->geometry() : place->geometry(); }
    QLabel* title = nullptr;
    QLabel* kind = nullptr;
    QLabel* destination = nullptr;
    QLabel* state = nullptr;
    // The receipt's sign before its words, after confirming.
    QLabel* stateSign = nullptr;
    QCheckBox* select = nullptr;
    VoiceCommandKindTile* kindTile = nullptr;
    QPushButton* recover = nullptr;
    QToolButton* preference = nullptr;
    // The destination app's pill, and the trigger of its menu while another can be chosen.
    VoiceCommandAppPickerButton* appPicker = nullptr;
    QPushButton* resultAction = nullptr;
    // An answer's "Not created", beside the result action that says "It was created".
    QPushButton* answerDecline = nullptr;
    // A Mail draft's line: the draft opened in the mail program.
    QPushButton* mailAction = nullptr;
    // Why its last open failed, under its texts.
    QLabel* mailFailure = nullptr;
    // Why its write was refused, under its texts: "Not created" alone leaves nothing to do.
    QLabel* refusal = nullptr;
    // The title its app gave the item: the card keeps the planned one, the app may have numbered it.
    QLabel* savedAs = nullptr;
    struct StatusLineView {
        QWidget* line = nullptr;
        QLabel* text = nullptr;
        QPushButton* action = nullptr;
    };
    std::array<StatusLineView, 2> statusLines;
    QWidget* target = nullptr;
    QLabel* targetLabel = nullptr;
    QPushButton* targetButton = nullptr;
    QLabel* targetSummary = nullptr;
    QWidget* targetOptions = nullptr;
    std::optional<Model::Row::TargetRow> shownTargetRow;
    // The day of an item whose clock times are known, made when it first has one.
    QWidget* partialDateSlot = nullptr;
    VoiceCommandPartialDateEditor* partialDate = nullptr;
    // One row per field of the card, in the card's order.
    QWidget* fields = nullptr;
    std::vector<QPointer<VoiceCommandFieldEditor>> fieldRows;
    QStringList fieldNames;
    QWidget* statusStart = nullptr;
    QLabel* saving = nullptr;
    QPushButton* edit = nullptr;
    QPushButton* correct = nullptr;
    // The outcome's content as plain text.
    VoiceCommandContentCopyButton* copy = nullptr;
    // Its last edit failed: "Not created" and the retry.
    QWidget* failed = nullptr;
    QLabel* failedText = nullptr;
    QPushButton* retry = nullptr;

    // The outcome's editors (its fields, its day, its app and place), opened by Edit, and the
    // made on first opening.
    VoiceCommandOutcomeEditors* editors = nullptr;
    bool editorsOpen = false;
};

VoiceCommandPreviewPanelWidget::VoiceCommandPreviewPanelWidget(VoiceCommandPreviewPanelModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("voiceCommandPreview"));
    setAttribute(Qt::WA_TranslucentBackground);
    // The panel holds the keyboard itself only while its create button cannot be pressed (Escape
    // and the panel's keys still reach it there), read as the dialog its title names; Tab passes
    // over it to its controls, as a stop of its own it would hold the focus with nothing to do.
    setFocusPolicy(Qt::ClickFocus);
    AccessibleRole::set(*this, QAccessible::Dialog);
    // The toolkit passes the focus of a control that hides or is disabled on to the next one in
    // the chain: some row's control, or the header's close, where Space confirms nothing. For the
    // controls of the way to the confirmation the panel gives it where it belongs instead: from
    // the connect view back to its outcome's connect button, else, and from a connect button or
    // the create button itself, to the create button, or to the panel until that button can be
    // pressed again (refresh gives it the focus then). The field editors place their own focus.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* from, QWidget* to) {
        if (!from || !to || !isAncestorOf(from) || (to != this && !isAncestorOf(to)) || (from->isVisible() && from->isEnabled()))
            return;
        const bool connectButton = std::any_of(m_rowViews.cbegin(), m_rowViews.cend(),
            [from](const std::unique_ptr<RowView>& view) { return view && view->recover == from; });
        if (m_connectionContent && (from == m_connectionContent || m_connectionContent->isAncestorOf(from)))
            returnFocusFromConnection();
        else if (connectButton || from == m_confirm)
            focusPrimaryAction();
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPanelPadding, kPanelPadding, kPanelPadding, kPanelPadding);
    layout->setSpacing(kPanelSpacing);

    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("voiceCommandPreview.header"));
    m_header->setFixedHeight(kHeaderHeight);
    auto* counts = new QHBoxLayout(m_header);
    counts->setContentsMargins(0, 0, 0, 0);
    counts->setSpacing(8);
    m_title = new VoiceCommandPreviewHeaderTitle(m_header);
    m_close = new VenkalModalCloseButtonWidget(32, m_header);
    m_close->setObjectName(QStringLiteral("voiceCommandPreview.close"));
    m_close->setFocusPolicy(Qt::StrongFocus);
    counts->addWidget(m_title);
    // The room between the title and the close button is the handle the panel is dragged by.
    auto* drag = new VozudiRidiHUDDragRegion(m_header);
    drag->setOnMove([this](QPoint origin) { emit windowMoveRequested(origin); });
    counts->addWidget(drag, 1);
    counts->addWidget(m_close);
    layout->addWidget(m_header);

    // The outcomes scroll inside the room the measures give them; the panel never grows past it.
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("voiceCommandPreview.outcomes"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        noteKeyboardControl();
        makeCardsInView();
        placeAppMenu();
        readRowsInView();
    });
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_list = new QWidget(m_scroll);
    m_list->setObjectName(QStringLiteral("voiceCommandPreview.outcomeList"));
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(8);
    // The scope summary: what could be created, and what needs the user, 28 high at least.
    m_summary = new QWidget(m_list);
    m_summary->setObjectName(QStringLiteral("voiceCommandPreview.scopeSummary"));
    m_summary->setMinimumHeight(28);
    auto* summary = new QHBoxLayout(m_summary);
    summary->setContentsMargins(0, 0, 0, 0);
    m_ready = plainLabel(QStringLiteral("voiceCommandPreview.readyCount"), m_summary);
    m_ready->setWordWrap(false);
    m_attention = plainLabel(QStringLiteral("voiceCommandPreview.attentionCount"), m_summary);
    m_attention->setWordWrap(false);
    for (QLabel* count : { m_ready, m_attention })
        count->setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::medium, 12));
    summary->addWidget(m_ready);
    summary->addStretch(1);
    summary->addWidget(m_attention);
    m_summary->hide();
    m_rows->addWidget(m_summary);
    m_readyOnly = button(QStringLiteral("vozudi-ridi-select-ready-only"), m_list);
    m_readyOnly->setFlat(true);
    m_readyOnly->setMinimumHeight(36);
    m_readyOnly->setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::medium, 13));
    m_readyOnly->setStyleSheet(QStringLiteral("text-align: left;"));
    m_readyOnly->hide();
    m_rows->addWidget(m_readyOnly);
    // A cast's source and instruction, edited again.
    m_editSource = button(QStringLiteral("vozudi-ridi-cast-edit-source"), m_list);
    m_editSource->setFlat(true);
    m_editSource->setMinimumHeight(36);
    m_editSource->setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::medium, 13));
    m_editSource->setStyleSheet(QStringLiteral("text-align: left;"));
    m_editSource->hide();
    m_rows->addWidget(m_editSource);
    // The request's own words close the list, under the outcomes and an offered connect view.
    m_originalInput = new VoiceCommandOriginalInputView(previewCopyWriter(), false, m_list);
    m_rows->addWidget(m_originalInput);
    m_rows->addStretch(1);
    m_scroll->setWidget(m_list);
    // The scroll area fills the widget it is given; the list shows the panel's own surface.
    m_list->setAutoFillBackground(false);
    m_list->installEventFilter(this);
    layout->addWidget(m_scroll);

    m_noPlan = plainLabel(QStringLiteral("voiceCommandPreview.noPlan"), this);
    m_noPlan->setAlignment(Qt::AlignCenter);
    m_noPlan->setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::medium, 13));
    m_noPlan->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_noPlan->hide();
    layout->addWidget(m_noPlan, 1);

    m_requestEditor = new VoiceCommandRequestEditor(this);
    m_requestEditor->hide();
    layout->addWidget(m_requestEditor, 1);
    m_castEditor = new VoiceCommandCastSourceEditor(this);
    m_castEditor->hide();
    layout->addWidget(m_castEditor, 1);

    m_status = new VoiceCommandPreviewStatusLine(this);
    layout->addWidget(m_status);
    m_footerMailFailure = plainLabel(QStringLiteral("voiceCommandPreview.footerOpenMailFailure"), this);
    m_footerMailFailure->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_footerMailFailure->hide();
    layout->addWidget(m_footerMailFailure);

    m_footer = new QWidget(this);
    m_footer->setObjectName(QStringLiteral("voiceCommandPreview.footer"));
    m_footer->setFixedHeight(kFooterHeight);
    auto* actions = new QHBoxLayout(m_footer);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(8);
    m_cancel = button(QStringLiteral("voiceCommandPreview.cancel"), m_footer);
    m_cancel->setFlat(true);
    m_cancel->setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::medium, 13));
    m_cancel->setFixedHeight(kFooterHeight);
    m_copyAll = new VoiceCommandContentCopyButton(previewCopyWriter(), m_footer);
    // The create button is the panel's own child laid over this slot, so its focus ring, which
    // stands outside the button, is not cut off by the 36 high row.
    m_createSlot = new QWidget(m_footer);
    m_createSlot->setObjectName(QStringLiteral("voiceCommandPreview.createSlot"));
    m_createSlot->setFixedHeight(kFooterHeight);
    m_createSlot->installEventFilter(this);
    // The Mail footer's way to the drafts handed to the mail program.
    m_footerMail = button(QStringLiteral("voiceCommandPreview.footerOpenMail"), m_footer);
    m_footerMail->setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::medium, 13));
    m_footerMail->setFixedHeight(kFooterHeight);
    m_footerMail->hide();
    actions->addWidget(m_cancel);
    actions->addStretch(1);
    actions->addWidget(m_footerMail);
    actions->addWidget(m_copyAll);
    actions->addWidget(m_createSlot);
    layout->addWidget(m_footer);
    m_confirm = new VozudiRidiCreateButton(this);
    m_confirm->setObjectName(QStringLiteral("voiceCommandPreview.confirm"));
    m_confirm->raise();

    connect(m_footerMail, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->openMailFromFooter();
    });
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->cancel();
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->cancel();
    });
    connect(m_confirm, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->confirm();
    });
    connect(m_requestEditor, &VoiceCommandRequestEditor::textEdited, this, [this](const QString& text) {
        if (m_model)
            m_model->setRequestText(text);
    });
    connect(m_requestEditor, &VoiceCommandRequestEditor::cancelRequested, this, [this] {
        if (m_model)
            m_model->closeRequestEditor();
    });
    connect(m_requestEditor, &VoiceCommandRequestEditor::submitRequested, this, [this] {
        if (m_model)
            m_model->submitRequestEditor();
    });
    connect(m_editSource, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->openCastSourceEditor();
    });
    connect(m_castEditor, &VoiceCommandCastSourceEditor::textsEdited, this, [this](const QString& source, const QString& instruction) {
        if (m_model)
            m_model->setCastSourceTexts(source, instruction);
    });
    connect(m_castEditor, &VoiceCommandCastSourceEditor::cancelRequested, this, [this] {
        if (m_model)
            m_model->closeCastSourceEditor();
    });
    connect(m_castEditor, &VoiceCommandCastSourceEditor::replanRequested, this, [this] {
        if (m_model)
            m_model->replanCast();
    });
    connect(m_readyOnly, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->selectReadyOnly();
    });
    if (m_model)
        connect(m_model, &VoiceCommandPreviewPanelModel::changed, this, &VoiceCommandPreviewPanelWidget::refresh);
    // The colours are read as the panel paints; only the text colour is set here.
    connect(&TarvoPalette::shared(), &TarvoPalette::appearanceModeDidChange, this, &VoiceCommandPreviewPanelWidget::refresh);
    refresh();
}

VoiceCommandPreviewPanelWidget::~VoiceCommandPreviewPanelWidget() = default;

void VoiceCommandPreviewPanelWidget::setCopyWriter(CopyWriter writer) { previewCopyWriter() = std::move(writer); }

const VoiceCommandPreviewPanelWidget::CopyWriter& VoiceCommandPreviewPanelWidget::copyWriter() { return previewCopyWriter(); }

VoiceCommandPreviewPanelModel* VoiceCommandPreviewPanelWidget::model() const { return m_model.data(); }

int VoiceCommandPreviewPanelWidget::contentHeight() const
{
    if (!m_model || !m_model->store())
        return VoiceCommandPreviewHUDLayout::resultHeight(0, VoiceCommandPreviewHUDLayout::maximumPanelHeight, true);
    const VoiceCommandPreviewViewState& state = m_model->viewState();
    if (m_model->phase() == Model::Phase::result) {
        // A result, on its own or in place of the preview it came from: its rows at their own
        // height. The preview's height kept for it left its few rows over empty room.
        const int chrome = 2 * kPanelPadding + kHeaderHeight + 2 * kPanelSpacing + kFooterHeight
            + (state.statusMessage ? VoiceCommandPreviewStatusLine::lineHeight + kPanelSpacing : 0);
        const int rows = int(std::ceil(state.measuredContentHeight.value_or(0)));
        return std::min(std::max(rows + chrome, 176), int(VoiceCommandPreviewHUDLayout::maximumPanelHeight));
    }
    return int(std::ceil(VoiceCommandPreviewMeasures::panelHeight(*m_model->store(), m_model->execution(), state, std::nullopt)));
}

std::unique_ptr<VoiceCommandPreviewPanelWidget::RowView> VoiceCommandPreviewPanelWidget::rowPlace(
    int estimatedHeight, const QString& outcomeID)
{
    auto view = std::make_unique<RowView>();
    view->outcomeID = outcomeID;
    view->place = new CardPlace(estimatedHeight);
    return view;
}

void VoiceCommandPreviewPanelWidget::makeCard(RowView& made)
{
    if (made.line)
        return;
    RowView* const view = &made;
    const QString outcomeID = made.outcomeID;
    // Every action names its outcome, and finds its row again when pressed.
    const QString id = outcomeID;
    const auto find = [this, id]() -> RowView* {
        for (const std::unique_ptr<RowView>& each : m_rowViews) {
            if (each && each->outcomeID == id)
                return each.get();
        }
        return nullptr;
    };

    // The card: the header (selection, kind, copy, connection, app, target defaults), the
    // outcome's words, its word actions, then its status area.
    view->line = new VoiceCommandSectionBox(m_list);
    view->line->setObjectName(QStringLiteral("voiceCommandPreview.outcome.") + outcomeID);
    auto* lineLayout = new QVBoxLayout(view->line);
    lineLayout->setContentsMargins(12, 12, 12, 12);
    lineLayout->setSpacing(4);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    view->select = new VenkalCheckBox(view->line);
    view->select->setObjectName(QStringLiteral("vozudi-ridi-select-") + outcomeID);
    view->select->setFocusPolicy(Qt::StrongFocus);
    view->kindTile = new VoiceCommandKindTile(view->line);
    view->kind = plainLabel(QStringLiteral("voiceCommandPreview.outcomeKind"), view->line);
    view->kind->setWordWrap(false);
    view->kind->setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::semibold, 14));
    view->copy = new VoiceCommandContentCopyButton(previewCopyWriter(), view->line);
    view->recover = button(QStringLiteral("vozudi-ridi-connect-") + outcomeID, view->line);
    view->recover->setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::semibold, 12));
    view->recover->setFixedHeight(28);
    view->destination = plainLabel(QStringLiteral("voiceCommandPreview.outcomeDestination"), view->line);
    view->destination->setWordWrap(false);
    view->destination->setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::semibold, 12));
    view->preference = new voice_command_panel_controls::PanelToolButton(view->line);
    AccessibleRole::opensMenu(*view->preference);
    view->preference->setObjectName(QStringLiteral("voiceCommandPreview.targetDefaults"));
    view->preference->setAutoRaise(true);
    view->preference->setFixedWidth(24);
    if (const VenkalControlLook::Symbol star = VenkalControlLook::symbol(QStringLiteral("star"), 13); !star.font.family().isEmpty()) {
        view->preference->setFont(star.font);
        view->preference->setText(QString::fromUcs4(&star.codepoint, 1));
    }
    view->preference->setFocusPolicy(Qt::StrongFocus);
    // Retry and Check, and the open-in-Mail button: plain words in the brand's colour on the
    // card (coloured with the row's other word actions), not the desktop's light buttons.
    view->resultAction = button(QStringLiteral("voiceCommandPreview.outcomeResultAction"), view->line);
    view->resultAction->setFlat(true);
    view->resultAction->setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::semibold, 12));
    header->addWidget(view->select);
    header->addWidget(view->kindTile);
    header->addWidget(view->kind);
    header->addStretch(1);
    header->addSpacing(8);
    header->addWidget(view->copy);
    header->addWidget(view->recover);
    header->addWidget(view->destination);
    view->appPicker = new VoiceCommandAppPickerButton(view->line);
    view->appPicker->setObjectName(QStringLiteral("vozudi-ridi-app-picker-") + outcomeID);
    view->appPicker->hide();
    header->addWidget(view->appPicker);
    connect(view->appPicker, &VoiceCommandAppPickerButton::toggled, this, [this, outcomeID] {
        if (m_model)
            m_model->togglePicker(outcomeID + QStringLiteral(":app"), 0);
    });
    header->addWidget(view->preference);
    header->addWidget(view->resultAction);
    view->answerDecline = button(QStringLiteral("voiceCommandPreview.outcomeAnswerDecline"), view->line);
    view->answerDecline->hide();
    header->addWidget(view->answerDecline);
    view->mailAction = button(QStringLiteral("voiceCommandPreview.outcomeOpenMail"), view->line);
    view->mailAction->setFlat(true);
    view->mailAction->hide();
    header->addWidget(view->mailAction);
    lineLayout->addLayout(header);
    auto* rowLayout = new QHBoxLayout;
    view->title = new VoiceCommandWrappingText(view->line);
    view->title->setObjectName(QStringLiteral("voiceCommandPreview.outcomeTitle"));
    rowLayout->addWidget(view->title, 1);
    view->stateSign = plainLabel(QStringLiteral("voiceCommandPreview.outcomeStateSign"), view->line);
    view->stateSign->setWordWrap(false);
    // The state beside it says what the sign shows: read, the glyph was an object without a name.
    AccessibleRole::setHidden(*view->stateSign, true);
    view->stateSign->hide();
    rowLayout->addWidget(view->stateSign);
    view->state = plainLabel(QStringLiteral("voiceCommandPreview.outcomeState"), view->line);
    view->state->setWordWrap(false);
    rowLayout->addWidget(view->state);
    lineLayout->addLayout(rowLayout);
    view->mailFailure = plainLabel(QStringLiteral("voiceCommandPreview.outcomeOpenMailFailure"), view->line);
    view->mailFailure->hide();
    lineLayout->addWidget(view->mailFailure);
    view->refusal = plainLabel(QStringLiteral("voiceCommandPreview.outcomeFailureReason"), view->line);
    view->refusal->setWordWrap(true);
    view->refusal->hide();
    lineLayout->addWidget(view->refusal);
    // A numbered title is as unbroken as the planned one: it wraps inside the card the same way.
    view->savedAs = new VoiceCommandWrappingText(view->line);
    view->savedAs->setObjectName(QStringLiteral("voiceCommandPreview.outcomeSavedAs"));
    view->savedAs->hide();
    lineLayout->addWidget(view->savedAs);
    // The word actions on a line of their own under the texts.
    auto* wordActions = new QHBoxLayout;
    view->edit = button(QStringLiteral("voiceCommandPreview.outcomeEdit"), view->line);
    view->correct = button(QStringLiteral("voiceCommandPreview.outcomeEditRequest"), view->line);
    // Words in the brand colour, as the card's other actions: no bevel of the desktop's style.
    for (QPushButton* wordAction : { view->edit, view->correct })
        wordAction->setFlat(true);
    wordActions->addWidget(view->edit);
    wordActions->addWidget(view->correct);
    wordActions->addStretch(1);
    lineLayout->addLayout(wordActions);
    // The target row: the field's name 84 wide, then the place chosen, which opens the places of
    // the app in place under it (or, for one Mail account, the account alone).
    view->target = new QWidget(view->line);
    auto* targetLayout = new QVBoxLayout(view->target);
    targetLayout->setContentsMargins(0, 8, 0, 0);
    targetLayout->setSpacing(8);
    auto* targetLine = new QHBoxLayout;
    targetLine->setSpacing(8);
    view->targetLabel = plainLabel(QStringLiteral("voiceCommandPreview.targetLabel"), view->target);
    view->targetLabel->setWordWrap(false);
    view->targetLabel->setMinimumWidth(84);
    view->targetLabel->setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::medium, 12));
    view->targetButton = button(QStringLiteral("vozudi-ridi-target-") + outcomeID, view->target);
    view->targetButton->setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::medium, 12));
    view->targetButton->setMinimumHeight(34);
    view->targetSummary = plainLabel(QStringLiteral("voiceCommandPreview.mailAccount"), view->target);
    view->targetSummary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    view->targetSummary->setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::medium, 12));
    targetLine->addWidget(view->targetLabel);
    targetLine->addWidget(view->targetButton, 1);
    targetLine->addWidget(view->targetSummary, 1);
    targetLayout->addLayout(targetLine);
    view->targetOptions = new QWidget(view->target);
    view->targetOptions->setObjectName(QStringLiteral("voiceCommandPreview.targetOptions"));
    auto* optionsLayout = new QVBoxLayout(view->targetOptions);
    optionsLayout->setContentsMargins(92, 0, 0, 0);
    optionsLayout->setSpacing(4);
    view->targetOptions->hide();
    targetLayout->addWidget(view->targetOptions);
    view->target->hide();
    lineLayout->addWidget(view->target);
    view->partialDateSlot = new QWidget(view->line);
    view->partialDateSlot->setObjectName(QStringLiteral("voiceCommandPreview.partialDate"));
    auto* partialDateLayout = new QVBoxLayout(view->partialDateSlot);
    partialDateLayout->setContentsMargins(0, 8, 0, 0);
    view->partialDateSlot->hide();
    lineLayout->addWidget(view->partialDateSlot);
    view->fields = new QWidget(view->line);
    view->fields->setObjectName(QStringLiteral("voiceCommandPreview.fields"));
    auto* fieldsLayout = new QVBoxLayout(view->fields);
    fieldsLayout->setContentsMargins(0, 8, 0, 0);
    fieldsLayout->setSpacing(8);
    view->fields->hide();
    lineLayout->addWidget(view->fields);
    connect(view->targetButton, &QPushButton::clicked, this, [this, find] {
        RowView* row = find();
        if (m_model && row && row->shown)
            m_model->togglePicker(row->outcomeID + QStringLiteral(":target"), int(row->shown->targetRow.options.size()));
    });
    // The status area: what the outcome needs, each with its one action, or a line kept empty.
    for (RowView::StatusLineView& status : view->statusLines) {
        status.line = new QWidget(view->line);
        status.line->setFixedHeight(18 + 8);
        auto* statusLayout = new QHBoxLayout(status.line);
        statusLayout->setContentsMargins(0, 8, 0, 0);
        statusLayout->setSpacing(8);
        status.text = plainLabel(QStringLiteral("voiceCommandPreview.outcomeStatus"), status.line);
        status.text->setWordWrap(false);
        status.action = button(QStringLiteral("voiceCommandPreview.outcomeStatusAction"), status.line);
        status.action->setFlat(true);
        for (QWidget* part : { static_cast<QWidget*>(status.text), static_cast<QWidget*>(status.action) })
            part->setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::medium, 12));
        statusLayout->addWidget(status.text);
        statusLayout->addStretch(1);
        statusLayout->addWidget(status.action);
        status.line->hide();
        lineLayout->addWidget(status.line);
    }
    view->statusStart = view->statusLines[0].line;
    view->saving = plainLabel(QStringLiteral("voiceCommandPreview.outcomeSaving"), view->line);
    view->saving->setWordWrap(false);
    view->saving->setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::medium, 12));
    view->saving->setFixedHeight(18 + 8);
    view->saving->setContentsMargins(0, 8, 0, 0);
    view->saving->hide();
    lineLayout->addWidget(view->saving);
    view->failed = new QWidget(view->line);
    view->failed->setFixedHeight(18 + 8);
    auto* failedLayout = new QHBoxLayout(view->failed);
    failedLayout->setContentsMargins(0, 8, 0, 0);
    failedLayout->setSpacing(8);
    view->failedText = plainLabel(QStringLiteral("voiceCommandPreview.outcomeEditFailed"), view->failed);
    view->failedText->setWordWrap(false);
    view->retry = button(QStringLiteral("voiceCommandPreview.outcomeEditRetry"), view->failed);
    view->retry->setFlat(true);
    for (QWidget* part : { static_cast<QWidget*>(view->failedText), static_cast<QWidget*>(view->retry) })
        part->setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::medium, 12));
    failedLayout->addWidget(view->failedText);
    failedLayout->addStretch(1);
    failedLayout->addWidget(view->retry);
    view->failed->hide();
    lineLayout->addWidget(view->failed);
    connect(view->retry, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->retryFailedEdit();
    });

    connect(view->recover, &QPushButton::clicked, this, [this, id] {
        if (m_model)
            m_model->recover(id);
    });
    // The kit's menu: one row per context, each opening "Use this target by default" and
    // "Clear this default", in the language of the moment it opens.
    connect(view->preference, &QAbstractButton::clicked, this, [this, id, anchor = view->preference] {
        if (!m_model)
            return;
        using CardText = VoiceCommandOutcomeCardTexts::Text;
        const InterfaceLanguage language = m_model->language();
        QList<MenuRowEntry> contexts;
        for (const VoiceCommandPreferenceContext context :
            { VoiceCommandPreferenceContext::default_, VoiceCommandPreferenceContext::work, VoiceCommandPreferenceContext::personal }) {
            MenuRowEntry entry;
            entry.title = Copy::preferenceContext(context, language);
            entry.submenu = [this, id, context, language] {
                QList<MenuRowEntry> choices;
                for (const bool forget : { false, true }) {
                    choices.append(MenuRowEntry { VoiceCommandOutcomeCardTexts::text(
                                                      forget ? CardText::clearDefault : CardText::useTargetByDefault, language),
                        false, [this, id, context, forget] {
                            if (m_model)
                                m_model->setPreference(id, context, forget);
                        } });
                }
                return choices;
            };
            contexts.append(entry);
        }
        auto* menu = new MenuRowPopup(contexts, VenkalMenuChromeWidget::rowLook(), anchor);
        menu->setAccessibleName(anchor->accessibleName());
        menu->popUp();
    });
    connect(view->select, &QCheckBox::clicked, this, [this, find] {
        RowView* row = find();
        if (!m_model || !row)
            return;
        // The box shows the store's answer, not the click.
        if (row->shown)
            row->select->setChecked(row->shown->checkbox.checked);
        m_model->toggleOutcome(row->outcomeID);
    });
    for (std::size_t index = 0; index < view->statusLines.size(); ++index) {
        connect(view->statusLines[index].action, &QPushButton::clicked, this, [this, find, index] {
            RowView* row = find();
            if (!m_model || !row || !row->shown || qsizetype(index) >= row->shown->status.lines.size())
                return;
            const VoiceCommandOutcomeCard::StatusLine& line = row->shown->status.lines[qsizetype(index)];
            if (line.requestAction)
                m_model->openRequestEditor(row->outcomeID, std::nullopt);
            else if (line.recoveryAction)
                m_model->recover(row->outcomeID);
        });
    }
    connect(view->resultAction, &QPushButton::clicked, this, [this, find] {
        RowView* row = find();
        if (!m_model || !row || !row->shown)
            return;
        if (row->shown->answerAction) {
            m_model->answerOutcome(row->outcomeID, true);
            return;
        }
        if (!row->shown->resultAction)
            return;
        if (*row->shown->resultAction == Copy::Key::verifyInApp)
            m_model->checkOutcome(row->outcomeID);
        else
            m_model->retryOutcome(row->outcomeID);
    });
    connect(view->answerDecline, &QPushButton::clicked, this, [this, find] {
        if (RowView* row = find(); m_model && row && row->shown && row->shown->answerAction)
            m_model->answerOutcome(row->outcomeID, false);
    });
    connect(view->mailAction, &QPushButton::clicked, this, [this, find] {
        if (RowView* row = find(); m_model && row)
            m_model->openMail(row->outcomeID);
    });
    connect(view->edit, &QPushButton::clicked, this, [this, find] {
        if (RowView* row = find())
            openEditors(*row, !row->editorsOpen);
    });
    connect(view->correct, &QPushButton::clicked, this, [this, find] {
        RowView* row = find();
        if (m_model && row)
            m_model->openRequestEditor(row->outcomeID, std::nullopt);
    });

    // In the place kept for it.
    CardPlace* const place = made.place;
    made.place = nullptr;
    if (const int at = m_rows->indexOf(place); at >= 0) {
        m_rows->takeAt(at);
        m_rows->insertWidget(at, made.line);
    }
    delete place;
    made.line->show();
    applyRow(made);
    if (const std::shared_ptr<VoiceCommandPreviewStore>& store = m_model->store()) {
        const QList<VoiceCommandPreviewOutcome> outcomes = store->scopeOutcomes();
        const auto found = std::find_if(outcomes.cbegin(), outcomes.cend(),
            [&](const VoiceCommandPreviewOutcome& outcome) { return outcome.outcomeID == outcomeID; });
        applyCopy(made, found == outcomes.cend() ? nullptr : &*found);
    }
    // Once its rows are made too (its field rows come with its first update): after the card
    // above it, which may have been made before the ones below it or after.
    const auto at = std::find_if(m_rowViews.cbegin(), m_rowViews.cend(), [&](const std::unique_ptr<RowView>& each) { return each.get() == view; });
    const auto above = std::find_if(std::make_reverse_iterator(at), m_rowViews.crend(),
        [](const std::unique_ptr<RowView>& each) { return each->line != nullptr; });
    // The first card made follows the list's own rows above the cards (a card made with a parent
    // joins the chain at the window's end, after the footer and under the request's words).
    KeyboardFocus::takeChainPlaceAfter(*made.line, above != m_rowViews.crend() ? *(*above)->line : *m_editSource);
}

void VoiceCommandPreviewPanelWidget::makeCardsInView()
{
    if (!m_model || m_rowViews.empty())
        return;
    // The room the list shows, and as much again above and below it, so cards are there before
    // they scroll in.
    const int room = std::max(m_scroll->viewport()->height(), int(VoiceCommandPreviewHUDLayout::maximumPanelHeight));
    const int top = m_scroll->verticalScrollBar()->value() - room;
    const int bottom = m_scroll->verticalScrollBar()->value() + 2 * room;
    // Laid out once the list is on screen and its layout ran: the places stand where the list
    // draws them. Before that they count from the top at their estimated heights.
    const bool laidOut = m_list->isVisible()
        && std::any_of(m_rowViews.cbegin(), m_rowViews.cend(), [](const std::unique_ptr<RowView>& view) { return view->line; });
    int estimatedTop = 0;
    std::vector<RowView*> wanted;
    for (const std::unique_ptr<RowView>& view : m_rowViews) {
        const int height = view->line ? view->line->height() : view->place->sizeHint().height();
        const int rowTop = laidOut ? view->placedGeometry().y() : estimatedTop;
        estimatedTop += height + m_rows->spacing();
        // A place the layout has not reached yet stands at the top: the next layout places it.
        const bool placedYet = !laidOut || view->line || rowTop > 0 || view == m_rowViews.front();
        if (!view->line && placedYet && rowTop + height >= top && rowTop <= bottom)
            wanted.push_back(view.get());
        if (!laidOut && rowTop > bottom)
            break;
    }
    // The last card too: Shift+Tab from the footer lands on it.
    if (!m_rowViews.back()->line)
        wanted.push_back(m_rowViews.back().get());
    makeCards(wanted);
}

void VoiceCommandPreviewPanelWidget::makeCards(const std::vector<RowView*>& views)
{
    if (views.empty())
        return;
    const int before = contentHeight();
    for (RowView* view : views)
        makeCard(*view);
    updateViewState();
    noteHeight(before);
}

void VoiceCommandPreviewPanelWidget::applyCopy(RowView& view, const VoiceCommandPreviewOutcome* outcome)
{
    if (!view.line)
        return;
    if (outcome) {
        view.copy->setContent({ *outcome }, {}, {}, false, m_model->language());
        view.copy->setItemName(VoiceCommandOutcomeCard::itemName(*outcome));
    }
    showIf(view.copy, m_model->phase() == Model::Phase::preview && outcome);
}

void VoiceCommandPreviewPanelWidget::makeEditorBoxes(RowView& view)
{
    if (view.editors)
        return;
    // Made when first opened: most rows are never edited, and the panel shows sooner without.
    auto* lineLayout = static_cast<QVBoxLayout*>(view.line->layout());
    view.editors = new VoiceCommandOutcomeEditors(m_model, view.outcomeID, view.line);
    view.editors->hide();
    lineLayout->insertWidget(lineLayout->indexOf(view.statusStart), view.editors);

    const QString id = view.outcomeID;
    connect(view.editors, &VoiceCommandOutcomeEditors::closeRequested, this, [this, id] {
        for (const std::unique_ptr<RowView>& each : m_rowViews) {
            if (each && each->outcomeID == id)
                openEditors(*each, false);
        }
    });
}

void VoiceCommandPreviewPanelWidget::refresh()
{
    if (!m_model)
        return;
    voice_command_panel_controls::takeAppearanceScrollBar(m_scroll->verticalScrollBar());
    const int before = contentHeight();
    const QList<Model::Row> rows = m_model->rows();

    // The rows of outcomes still listed keep their widgets, in the model's order; the others go.
    // New ones get a place; their cards are made once the list shows them.
    QHash<QString, std::size_t> listed;
    for (std::size_t index = 0; index < m_rowViews.size(); ++index)
        listed.insert(m_rowViews[index]->outcomeID, index);
    std::vector<std::unique_ptr<RowView>> kept;
    kept.reserve(std::size_t(rows.size()));
    for (const Model::Row& row : rows) {
        std::unique_ptr<RowView> view;
        if (const auto found = listed.constFind(row.outcomeID); found != listed.cend() && m_rowViews[*found])
            view = std::move(m_rowViews[*found]);
        else
            view = rowPlace(row.estimatedHeight, row.outcomeID);
        if (view->place && view->place->setHeight(row.estimatedHeight))
            m_rows->invalidate();
        view->next = row;
        kept.push_back(std::move(view));
    }
    // A control of a row that goes holding the focus: hidden, it would pass the focus to the next
    // row's control, which goes next, and so on down every row that goes, each hop a walk of the
    // chain and a screen reader's announcement. The panel holds it while they go, and gives it
    // once to the first control that stays after it.
    QPointer<QWidget> focusedGoing;
    if (QWidget* focused = focusWidget()) {
        for (const std::unique_ptr<RowView>& gone : m_rowViews) {
            if (gone && gone->line && gone->line->isAncestorOf(focused)) {
                focusedGoing = focused;
                setFocus(Qt::OtherFocusReason);
                break;
            }
        }
    }
    for (std::unique_ptr<RowView>& gone : m_rowViews) {
        if (!gone)
            continue;
        if (gone->line) {
            m_rows->removeWidget(gone->line);
            gone->line->hide();
            gone->line->deleteLater();
        } else {
            m_rows->removeItem(gone->place);
            delete gone->place;
        }
    }
    m_rowViews = std::move(kept);
    if (focusedGoing && hasFocus() && isVisible()) {
        // Without a plan the list and the footer go too (the request's words after the cards, the
        // footer's Cancel after them): the header's close is what stays.
        const bool listStays = m_model->phase() == Model::Phase::result || (m_model->store() && m_model->store()->plan());
        for (QWidget* next = listStays ? focusedGoing->nextInFocusChain() : m_close; next && next != focusedGoing; next = next->nextInFocusChain()) {
            if (isAncestorOf(next) && next->isVisible() && next->isEnabled() && (next->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) {
                KeyboardFocus::giveFocus(*next, KeyboardFocus::cameByKeyboard(*focusedGoing));
                break;
            }
        }
    }
    const QStringList order = m_model->listOrder();
    refreshRequests(order);
    m_order = order;
    placeRows();
    for (const std::unique_ptr<RowView>& view : m_rowViews) {
        if (view->line)
            applyRow(*view);
    }
    makeCardsInView();

    updateAppMenu();

    const bool hasPlan = m_model->phase() == Model::Phase::result || (m_model->store() && m_model->store()->plan());
    // The request editor takes the place of everything under the header while it is open.
    const std::optional<Model::RequestEditor> editor = m_model->requestEditor();
    if (editor) {
        if (m_shownRequestScope != editor->scopeID)
            m_requestEditor->open(editor->text);
        m_requestEditor->setState(editor->busy, editor->enabled, editor->failed, m_model->language());
    } else if (m_shownRequestScope && m_requestEditor->isAncestorOf(focusWidget())) {
        // Closed: the keyboard goes back to the preview.
        m_requestEditor->hide();
        focusPrimaryAction();
    }
    m_shownRequestScope = editor ? std::optional<QUuid>(editor->scopeID) : std::nullopt;
    showIf(m_requestEditor, editor.has_value());
    // A cast's source editor takes the same place.
    const std::optional<Model::CastSourceEditor> cast = editor ? std::nullopt : m_model->castSourceEditor();
    if (cast) {
        if (!m_castEditor->isVisibleTo(this))
            m_castEditor->open(cast->source, cast->instruction);
        m_castEditor->setState(cast->submitting, cast->canReplan, cast->failure, m_model->language());
    } else if (m_castEditor->isVisibleTo(this) && m_castEditor->isAncestorOf(focusWidget())) {
        m_castEditor->hide();
        focusPrimaryAction();
    }
    showIf(m_castEditor, cast.has_value());
    const bool replaced = editor.has_value() || cast.has_value();
    showIf(m_editSource, hasPlan && m_model->offersCastSourceEdit());
    if (m_editSource->isVisibleTo(m_list)) {
        setText(m_editSource, CastCopy::text(CastCopy::Key::editSource, m_model->language()));
        m_editSource->setAccessibleName(m_editSource->text());
        m_editSource->setEnabled(m_model->canEditCastSource());
        QPalette brand = m_editSource->palette();
        brand.setColor(QPalette::ButtonText, TarvoPalette::shared().current().brand);
        m_editSource->setPalette(brand);
    }
    showIf(m_scroll, hasPlan && !replaced);
    showIf(m_noPlan, !hasPlan && !replaced);
    if (!hasPlan)
        setText(m_noPlan, VoiceCommandPreviewStatus::noPlanText(m_model->language()));
    const std::optional<Model::ScopeSummary> summary = m_model->scopeSummary();
    showIf(m_summary, hasPlan && summary.has_value());
    if (summary) {
        setText(m_ready, summary->ready);
        setText(m_attention, summary->pending);
    }
    showIf(m_readyOnly, hasPlan && m_model->offersReadyOnly());
    if (m_readyOnly->isVisibleTo(m_list)) {
        setText(m_readyOnly, Copy::text(Key::readyOnly, m_model->language()));
        m_readyOnly->setAccessibleName(m_readyOnly->text());
        const bool editing = std::any_of(m_rowViews.cbegin(), m_rowViews.cend(),
            [](const std::unique_ptr<RowView>& view) { return view->editorsOpen; });
        m_readyOnly->setEnabled(!editing);
    }
    const QString status = hasPlan && !replaced ? m_model->statusText() : QString();
    m_status->setText(status);
    showIf(m_status, !status.isEmpty());
    // A cast's preview is headed by its own name and sign, not the voice commands'.
    const bool castTitle = m_model->isCast();
    const QString title = VoiceCommandEffectResultPresentation::headerTitle(castTitle, m_model->language());
    m_title->setTitle(title, VoiceCommandEffectResultPresentation::headerSymbol(castTitle));
    setAccessibleName(title);
    m_close->setAccessibleName(Copy::text(Key::cancel, m_model->language()));
    setPlainToolTip(*m_close, m_close->accessibleName());
    if (const std::shared_ptr<VoiceCommandPreviewStore>& store = m_model->store()) {
        // Everything the plan holds, as plain text: the outcomes in scope, what nobody handled,
        // what was said.
        const std::optional<VoiceCommandPreviewPlan>& server = store->serverPlan();
        const QList<VoiceCommandPreviewOutcome> outcomes = store->scopeOutcomes();
        const QList<VoiceCommandSourceInput> inputs = server ? server->sourceInputs : store->retainedSourceInputs();
        m_copyAll->setContent(outcomes, server ? server->attentionItems : store->notCreatedAttentionItems(), inputs, true,
            m_model->language());
        const bool previewing = m_model->phase() == Model::Phase::preview;
        // Unfolded at first when the plan holds nothing else to show.
        if (!m_originalInputPlaced && previewing && store->plan()) {
            m_originalInput->setExpanded(m_model->originalInputStartsExpanded());
            m_originalInputPlaced = true;
        }
        m_originalInput->setInputs(previewing ? inputs : QList<VoiceCommandSourceInput> {}, m_model->language());
        QHash<QString, const VoiceCommandPreviewOutcome*> byID;
        for (const VoiceCommandPreviewOutcome& outcome : outcomes)
            byID.insert(outcome.outcomeID, &outcome);
        for (const std::unique_ptr<RowView>& view : m_rowViews)
            applyCopy(*view, byID.value(view->outcomeID));
    }
    showIf(m_copyAll, m_model->phase() == Model::Phase::preview);
    const bool preview = m_model->phase() == Model::Phase::preview;
    setText(m_cancel, m_model->cancelTitle());
    showIf(m_cancel, preview);
    const bool mailFooter = m_model->showsMailFooter();
    showIf(m_footerMail, mailFooter);
    if (!mailFooter) {
        m_footerMailAttemptsBefore.reset();
        showIf(m_footerMailFailure, false);
    }
    if (mailFooter) {
        const VoiceCommandMailOpenAction* opening = m_model->mailOpenAction();
        if (!m_footerMailAttemptsBefore)
            m_footerMailAttemptsBefore = opening ? opening->attempts() : 0;
        // A failed open of this button says so on the button itself, as a draft's own line does,
        // and the button stays to try again.
        const bool failedHere = opening && opening->failed() && opening->attempts() > *m_footerMailAttemptsBefore;
        const Key shown = opening && opening->isOpening() ? Key::openingAppleMail
            : failedHere                                   ? Key::openMailFailed
                                                           : Key::openAppleMail;
        setText(m_footerMail, Copy::text(shown, m_model->language()));
        m_footerMail->setAccessibleName(m_footerMail->text());
        m_footerMail->setEnabled(!(opening && opening->isOpening()));
        const QString reason = failedHere ? opening->failureReason() : QString();
        setPlainToolTip(*m_footerMail, failedHere ? (reason.isEmpty() ? Copy::text(Key::openMailFailed, m_model->language()) : reason) : QString());
        setText(m_footerMailFailure, reason);
        showIf(m_footerMailFailure, !reason.isEmpty());
    }
    if (m_confirm->text() != m_model->confirmTitle()) {
        m_confirm->setText(m_model->confirmTitle());
        m_confirm->setAccessibleName(m_model->confirmTitle());
    }
    if (m_confirm->isEnabled() != m_model->canConfirm())
        m_confirm->setEnabled(m_model->canConfirm());
    m_confirm->setBusy(m_model->isConfirming());
    showIf(m_footer, hasPlan && !replaced);
    showIf(m_confirm, hasPlan && !replaced);
    m_createSlot->setFixedWidth(m_confirm->sizeHint().width() - 2 * VozudiRidiCreateButtonStyle::widgetOutset);
    for (QWidget* secondaryText : { static_cast<QWidget*>(m_noPlan), static_cast<QWidget*>(m_ready), static_cast<QWidget*>(m_attention) }) {
        QPalette secondary = secondaryText->palette();
        if (secondary.color(QPalette::WindowText) != VenkalControlLook::textSecondary()) {
            secondary.setColor(QPalette::WindowText, VenkalControlLook::textSecondary());
            secondaryText->setPalette(secondary);
        }
    }
    QPalette brandText = m_readyOnly->palette();
    if (brandText.color(QPalette::ButtonText) != TarvoPalette::shared().current().brand) {
        brandText.setColor(QPalette::ButtonText, TarvoPalette::shared().current().brand);
        m_readyOnly->setPalette(brandText);
    }
    // The footer's Cancel is plain words in the secondary text colour.
    QPalette plain = m_cancel->palette();
    if (plain.color(QPalette::ButtonText) != VenkalControlLook::textSecondary()) {
        plain.setColor(QPalette::ButtonText, VenkalControlLook::textSecondary());
        m_cancel->setPalette(plain);
    }
    // The footer's Open draft: the panel's words on the plain fill, as the rows' chips are,
    // not the desktop's light button with its black words on the dark panels.
    const QString mailStyle = QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 6px; padding: 0 12px; }")
                                  .arg(VenkalColorTokens::current().fillDefault.name(QColor::HexArgb),
                                      VenkalControlLook::textPrimary().name(QColor::HexArgb));
    if (m_footerMail->styleSheet() != mailStyle)
        m_footerMail->setStyleSheet(mailStyle);
    // Rows made later take the focus chain after the buttons; the confirm button keeps it.
    setTabOrder(m_cancel, m_confirm);
    // The view itself holds the keyboard only while the confirm button cannot be pressed (a
    // connect view withdrawn while the preview requalifies): pressable again, the button takes it.
    if (QWidget* focused = focusWidget(); !focused || focused == this || !focused->isVisible() || !focused->isEnabled())
        focusPrimaryAction();
    QPalette text = palette();
    if (text.color(QPalette::WindowText) != TarvoPalette::shared().hudStatusTitle()) {
        text.setColor(QPalette::WindowText, TarvoPalette::shared().hudStatusTitle());
        setPalette(text);
    }
    updateViewState();
    noteHeight(before);
    update();
}

void VoiceCommandPreviewPanelWidget::updateViewState()
{
    if (!m_model)
        return;
    VoiceCommandPreviewViewState state = m_model->viewState();
    state.connectionHeight = m_connectionContent ? m_connectionContent->sizeHint().height() : 0;
    // The list as laid out at the panel's inner width: its words wrap there.
    const int width = panelWidth - 2 * kPanelPadding;
    const int listHeight = m_rows->hasHeightForWidth() ? m_rows->totalHeightForWidth(width) : m_rows->totalSizeHint().height();
    state.measuredContentHeight = m_rowViews.empty() && m_requestViews.empty() && !m_connectionContent ? std::optional<double>()
                                                                             : std::optional<double>(listHeight);
    state.statusMessage = m_status->text().isEmpty() ? std::nullopt : std::optional<QString>(m_status->text());
    state.requestScopeID = m_shownRequestScope;
    state.expandedPickerID = m_model->expandedPickerID();
    state.expandedChoiceCount = m_model->expandedChoiceCount();
    m_model->setViewState(state);
    // The list's room: what the measures leave of the panel once the fixed rows are placed.
    const int chrome = 2 * kPanelPadding + kHeaderHeight + 2 * kPanelSpacing + kFooterHeight
        + (state.statusMessage ? VoiceCommandPreviewStatusLine::lineHeight + kPanelSpacing : 0);
    const int viewport = std::max(0, contentHeight() - chrome);
    if (m_scroll->height() != viewport || m_scroll->minimumHeight() != viewport)
        m_scroll->setFixedHeight(viewport);
}

void VoiceCommandPreviewPanelWidget::placeCreateButton()
{
    const int outset = VozudiRidiCreateButtonStyle::widgetOutset;
    const QRect slot(m_createSlot->mapTo(this, QPoint(0, 0)), m_createSlot->size());
    const QRect wanted = slot.adjusted(-outset, -outset, outset, outset);
    if (m_confirm->geometry() != wanted)
        m_confirm->setGeometry(wanted);
}

void VoiceCommandPreviewPanelWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeCreateButton();
    placeAppMenu();
}

// The open app menu over everything, with a clear layer behind it whose click closes it.
class VoiceCommandAppMenuLayer final : public QWidget {
public:
    explicit VoiceCommandAppMenuLayer(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("voiceCommandPreview.appMenuLayer"));
    }
    std::function<void()> onPress;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        event->accept();
        if (onPress)
            onPress();
    }
};

// The menu's frame: the panel's chrome under a soft shadow.
class VoiceCommandAppMenuFrame final : public QWidget {
public:
    explicit VoiceCommandAppMenuFrame(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("voiceCommandPreview.appMenuFrame"));
        auto* shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(18);
        shadow->setOffset(0, 4);
        shadow->setColor(QColor(0, 0, 0, 60));
        setGraphicsEffect(shadow);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        // Opaque, as the panel's glass shows: the creative glass alone let the cards under the
        // menu show through it, under its caption and rows.
        painter.fillPath(shape, voice_command_panel_controls::panelSurface());
        painter.setPen(QPen(VenkalColorTokens::current().borderSubtle, 1));
        painter.drawPath(shape);
    }
};

void VoiceCommandPreviewPanelWidget::updateAppMenu()
{
    const std::optional<Model::AppMenu> menu = m_model ? m_model->appMenu() : std::nullopt;
    if (!menu) {
        if (m_appMenuLayer && m_appMenuLayer->isVisible()) {
            // After "closed by its pill" or "dismissed" the person's own; else the preview took
            // its menu away: no editing while a request is corrected, confirmed or submitted, or
            // the outcome no longer offered.
            qCDebug(lcAppMenu) << "app menu: no longer offered,"
                               << (!m_model ? "no model" : m_model->expandedPickerID() ? "its outcome not editable" : "no open picker now");
            const bool hadFocus = m_appMenuLayer->isAncestorOf(QApplication::focusWidget());
            m_appMenuLayer->hide();
            if (hadFocus)
                setFocus(Qt::OtherFocusReason);
        }
        m_appMenuOutcomeID.clear();
        return;
    }
    if (!m_appMenuLayer) {
        auto* layer = new VoiceCommandAppMenuLayer(this);
        layer->onPress = [this] {
            if (m_model)
                m_model->dismissPicker();
        };
        m_appMenuLayer = layer;
        m_appMenuFrame = new VoiceCommandAppMenuFrame(m_appMenuLayer);
        auto* frameLayout = new QVBoxLayout(m_appMenuFrame);
        frameLayout->setContentsMargins(0, 0, 0, 0);
        m_appMenu = new VoiceCommandAppMenu(m_appMenuFrame);
        frameLayout->addWidget(m_appMenu);
        m_appMenu->setOnSelect([this](const QString& id) {
            if (m_model)
                m_model->chooseAppMenuOption(id);
        });
        m_appMenu->setOnDismiss([this] {
            if (m_model)
                m_model->dismissPicker();
        });
        m_appMenuLayer->hide();
    }
    m_appMenuOutcomeID = menu->outcomeID;
    m_appMenu->setMenu(menu->identity, menu->caption, menu->options, menu->selectedID);
    m_appMenuOptionCount = int(menu->options.size());
    placeAppMenu();
    if (!m_appMenuLayer->isVisible()) {
        m_appMenuLayer->show();
        m_appMenuLayer->raise();
    }
}

void VoiceCommandPreviewPanelWidget::placeAppMenu()
{
    if (!m_appMenuLayer || m_appMenuOutcomeID.isEmpty())
        return;
    m_appMenuLayer->setGeometry(rect());
    QWidget* trigger = nullptr;
    for (const std::unique_ptr<RowView>& view : m_rowViews) {
        if (view && view->outcomeID == m_appMenuOutcomeID)
            trigger = view->appPicker;
    }
    const QRect anchor = trigger && trigger->isVisibleTo(this) ? QRect(trigger->mapTo(this, QPoint(0, 0)), trigger->size()) : QRect();
    const QRect frame = VoiceCommandPreviewHUDLayout::appMenuFrame(size(), anchor, m_appMenuOptionCount);
    if (m_appMenuFrame->geometry() != frame)
        m_appMenuFrame->setGeometry(frame);
}

bool VoiceCommandPreviewPanelWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_createSlot && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        placeCreateButton();
    // A part of a row shown or hidden (the result's rows drop their editing buttons) lays the
    // list out again a posted event later, after the change was measured: measured again then.
    if (watched == m_list && event->type() == QEvent::LayoutRequest) {
        // The control the keyboard is on, where the list shows it before the list is laid out
        // again: cards made above or around it (taller or shorter than their places) would
        // move it out of view, where Space would press what nobody sees.
        if (!m_keyboardKept)
            noteKeyboardControl();
        QMetaObject::invokeMethod(this, [this] {
            const int before = contentHeight();
            updateViewState();
            noteHeight(before);
            // The places now stand where the list draws them: the cards they show are made.
            makeCardsInView();
            holdKeyboardControl();
            // The open menu follows its trigger to where the rows now put it.
            placeAppMenu();
            readRowsInView();
        }, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void VoiceCommandPreviewPanelWidget::noteKeyboardControl()
{
    m_keyboardKept.reset();
    QWidget* const focused = focusWidget();
    if (!focused || !focused->hasFocus() || !m_list->isAncestorOf(focused))
        return;
    const QRect placed(focused->mapTo(m_scroll->viewport(), QPoint(0, 0)), focused->size());
    if (m_scroll->viewport()->rect().intersects(placed))
        m_keyboardKept = KeptControl { focused, placed.y() };
}

void VoiceCommandPreviewPanelWidget::holdKeyboardControl()
{
    const std::optional<KeptControl> kept = std::exchange(m_keyboardKept, std::nullopt);
    if (!kept || !kept->control || !kept->control->hasFocus() || !m_list->isAncestorOf(kept->control))
        return;
    // Scrolling notes the control again where it now stands, and makes the cards it brings in.
    const int moved = kept->control->mapTo(m_scroll->viewport(), QPoint(0, 0)).y() - kept->y;
    if (moved != 0)
        m_scroll->verticalScrollBar()->setValue(m_scroll->verticalScrollBar()->value() + moved);
}

void VoiceCommandPreviewPanelWidget::readRowsInView()
{
    // Qt reads every widget of the list as showing wherever the list is scrolled to: a screen
    // reader would meet made cards a screen away, and the request's words under 500 cards, at
    // places off the panel. A row wholly out of the list's view reads as hidden until it
    // scrolls in (a Tab into it scrolls it in first).
    const QRect seen(QPoint(0, -m_list->y()), m_scroll->viewport()->size());
    for (int index = 0; index < m_rows->count(); ++index) {
        QWidget* const row = m_rows->itemAt(index)->widget();
        if (!row || row->isHidden())
            continue;
        const bool out = !row->geometry().intersects(seen);
        if (AccessibleRole::isHidden(*row) != out)
            AccessibleRole::setHidden(*row, out);
    }
}

void VoiceCommandPreviewPanelWidget::placeRows()
{
    // A widget of the list, or the place of a card not made yet.
    struct Placed {
        QWidget* widget = nullptr;
        CardPlace* place = nullptr;
        bool standsAt(const QLayoutItem* item) const { return item && (widget ? item->widget() == widget : item == place); }
    };
    const auto placedOf = [](const RowView& view) { return view.line ? Placed { view.line, nullptr } : Placed { nullptr, view.place }; };
    std::vector<Placed> wanted { { m_summary }, { m_readyOnly } };
    QHash<QString, const RowView*> outcomeRows;
    for (const std::unique_ptr<RowView>& view : m_rowViews)
        outcomeRows.insert(view->outcomeID, view.get());
    QSet<const RowView*> placed;
    for (const QString& id : m_order) {
        if (id.startsWith(QLatin1String("outcome:"))) {
            if (const RowView* row = outcomeRows.value(id.mid(8)); row && !placed.contains(row)) {
                wanted.push_back(placedOf(*row));
                placed.insert(row);
            }
        } else if (VoiceCommandRequestRowView* request = requestView(id.mid(8))) {
            wanted.push_back({ request });
        }
    }
    // Rows the order does not name (an outcome the model lists but does not place) follow.
    for (const std::unique_ptr<RowView>& view : m_rowViews) {
        if (!placed.contains(view.get()))
            wanted.push_back(placedOf(*view));
    }
    for (std::size_t index = 0; index < wanted.size(); ++index) {
        const Placed& row = wanted[index];
        if (row.standsAt(m_rows->itemAt(int(index))))
            continue;
        if (row.place) {
            if (const int was = m_rows->indexOf(row.place); was >= 0)
                m_rows->takeAt(was);
            m_rows->insertItem(int(index), row.place);
            continue;
        }
        QWidget* line = row.widget;
        const bool placedBefore = m_rows->indexOf(line) >= 0;
        m_rows->removeWidget(line);
        m_rows->insertWidget(int(index), line);
        // A child added to a panel on screen is shown only by a queued call, after the height
        // is measured without it: the window would keep that height and squeeze the rows.
        if (!placedBefore && line != m_summary && line != m_readyOnly)
            line->show();
    }
}

VoiceCommandRequestRowView* VoiceCommandPreviewPanelWidget::requestView(const QString& attentionID) const
{
    for (const QPointer<VoiceCommandRequestRowView>& view : m_requestViews) {
        if (view && view->shown() && view->shown()->attentionID == attentionID)
            return view.data();
    }
    return nullptr;
}

void VoiceCommandPreviewPanelWidget::refreshRequests(const QStringList& order)
{
    const QList<Model::RequestRow> rows = m_model->requestRows();
    const bool canEditRequest = m_model->canOpenRequestEditor();
    std::vector<QPointer<VoiceCommandRequestRowView>> kept;
    for (const Model::RequestRow& row : rows) {
        if (!order.contains(QStringLiteral("request:") + row.attentionID))
            continue;
        VoiceCommandRequestRowView* view = requestView(row.attentionID);
        if (!view) {
            view = new VoiceCommandRequestRowView(previewCopyWriter(), m_list);
            const QString id = row.attentionID;
            connect(view, &VoiceCommandRequestRowView::editRequested, this, [this, id] {
                if (m_model)
                    m_model->openRequestEditor(std::nullopt, id);
            });
            connect(view, &VoiceCommandRequestRowView::excludeRequested, this, [this, id] {
                if (m_model)
                    m_model->excludeRequest(id);
            });
            connect(view, &VoiceCommandRequestRowView::restoreRequested, this, [this, id] {
                if (m_model)
                    m_model->restoreRequest(id);
            });
        }
        view->apply(row, canEditRequest, m_model->language());
        kept.push_back(view);
    }
    for (const QPointer<VoiceCommandRequestRowView>& gone : m_requestViews) {
        if (!gone || std::find(kept.cbegin(), kept.cend(), gone) != kept.cend())
            continue;
        m_rows->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
    }
    m_requestViews = std::move(kept);
}

void VoiceCommandPreviewPanelWidget::applyRow(RowView& view)
{
    const Model::Row& row = view.next;
    const Model::Phase phase = m_model->phase();
    const bool preview = phase == Model::Phase::preview;
    if (view.shown != row || view.shownPhase != phase) {
        const InterfaceLanguage language = m_model->language();
        setText(view.title, row.title);
        QFont font = view.title->font();
        font.setBold(true);
        font.setStrikeOut(row.excluded);
        if (view.title->font() != font)
            view.title->setFont(font);
        setText(view.kind, row.kindText);
        setText(view.destination, row.destinationText);
        // Before confirming the header names the app through its picker.
        const bool picksApp = preview && row.appPicker.shown;
        showIf(view.destination, !row.destinationText.isEmpty() && !picksApp);
        showIf(view.appPicker, picksApp);
        if (picksApp) {
            const QString value = row.appPicker.interactive
                ? row.appPicker.text + QStringLiteral(", ") + Copy::text(row.appPicker.expanded ? Key::expanded : Key::collapsed, language)
                : row.appPicker.text;
            const bool wasExpanded = view.appPicker->isExpanded();
            view.appPicker->setPill(row.appPicker.text, row.appPicker.iconConnectorID, row.appPicker.interactive,
                row.appPicker.expanded, row.appPicker.label, value);
            // The menu closed: the keyboard goes back to the trigger that opened it.
            if (wasExpanded && !row.appPicker.expanded && row.appPicker.interactive) {
                // Unless the keyboard went to another window meanwhile.
                const QWidget* focused = QApplication::focusWidget();
                if (!focused || focused == this || isAncestorOf(focused))
                    view.appPicker->setFocus(Qt::OtherFocusReason);
            }
        }
        setText(view.state, row.stateText);
        // Before confirming the status lines say what an outcome needs; the state stays for
        // one left out and, after confirming, for its receipt.
        showIf(view.state, !row.stateText.isEmpty() && (!preview || row.excluded));
        const VenkalControlLook::Symbol sign = VenkalControlLook::symbol(row.stateSymbol, 13);
        showIf(view.stateSign, !preview && !row.stateSymbol.isEmpty() && !sign.font.family().isEmpty());
        if (!row.stateSymbol.isEmpty() && !sign.font.family().isEmpty()) {
            view.stateSign->setFont(sign.font);
            setText(view.stateSign, QString::fromUcs4(&sign.codepoint, 1));
        }

        // The card's header: the selection box, the kind, the connection it offers.
        showIf(view.select, preview && row.checkbox.shown);
        if (view.select->isChecked() != row.checkbox.checked)
            view.select->setChecked(row.checkbox.checked);
        view.select->setEnabled(row.checkbox.enabled);
        view.select->setAccessibleName(row.checkbox.accessibleName);
        view.kindTile->setSymbol(row.kindSymbol);
        view.line->setAccessibleName(row.cardName);
        // The connection the outcome names, else the recovery its availability calls for.
        const std::optional<QString> connection = row.connection.shown ? std::optional<QString>(row.connection.text)
            : row.recoveryAction                                        ? std::optional<QString>(Copy::text(*row.recoveryAction, language))
                                                                        : std::nullopt;
        // A connect button that goes while it holds the keyboard (its app is connected now)
        // leaves it to the confirm button, not to whatever follows it in the chain.
        const bool recoverHadFocus = focusWidget() == view.recover;
        showIf(view.recover, preview && connection.has_value());
        if (recoverHadFocus && !view.recover->isVisibleTo(this))
            focusPrimaryAction();
        if (connection) {
            setText(view.recover, *connection);
            view.recover->setAccessibleName(*connection);
            view.recover->setEnabled(!row.connection.shown || row.connection.enabled);
            view.recover->setProperty("connectionOpen", row.connection.open);
        }
        showIf(view.preference, preview && row.offersTargetDefaults);
        if (row.offersTargetDefaults) {
            using CardText = VoiceCommandOutcomeCardTexts::Text;
            const QString tip = VoiceCommandOutcomeCardTexts::text(CardText::targetDefaults, language);
            setPlainToolTip(*view.preference, tip);
            view.preference->setAccessibleName(tip);
        }
        // The status area: the failed edit, the saving, or what the outcome needs.
        using Area = VoiceCommandOutcomeCard::StatusArea;
        const bool lines = preview && row.status.area == Area::lines;
        for (std::size_t index = 0; index < view.statusLines.size(); ++index) {
            RowView::StatusLineView& status = view.statusLines[index];
            const bool shown = lines && (qsizetype(index) < row.status.lines.size() || (index == 0 && row.status.reserveLine));
            showIf(status.line, shown);
            if (!shown)
                continue;
            if (qsizetype(index) >= row.status.lines.size()) {
                // The empty line that keeps the card's height: nothing in it for a screen reader
                // to meet (its fixed height holds the room).
                setText(status.text, QString());
                showIf(status.text, false);
                showIf(status.action, false);
                continue;
            }
            const VoiceCommandOutcomeCard::StatusLine& line = row.status.lines[qsizetype(index)];
            setText(status.text, Copy::text(line.key, language));
            showIf(status.text, true);
            const bool offersAction = line.requestAction || line.recoveryAction;
            showIf(status.action, offersAction);
            if (line.requestAction) {
                setText(status.action, Copy::text(Copy::Key::editRequest, language));
                status.action->setEnabled(row.correctable);
            } else if (line.recoveryAction) {
                setText(status.action, Copy::text(VoiceCommandOutcomeCard::recoveryActionKey(*line.recoveryAction), language));
                status.action->setEnabled(true);
            }
            status.action->setAccessibleName(VoiceCommandOutcomeCard::namedForItem(status.action->text(), row.itemName));
        }
        showIf(view.saving, preview && row.status.area == Area::saving);
        setText(view.saving, VoiceCommandOutcomeCardTexts::text(VoiceCommandOutcomeCardTexts::Text::saving, language));
        showIf(view.mailAction, !preview && row.mailAction);
        setText(view.mailAction, row.mailActionText);
        view.mailAction->setAccessibleName(row.mailActionText);
        view.mailAction->setEnabled(row.mailActionEnabled);
        setPlainDescription(*view.mailAction, row.mailFailureReason);
        showIf(view.mailFailure, !preview && row.mailAction && !row.mailFailureReason.isEmpty());
        setText(view.mailFailure, row.mailFailureReason);
        showIf(view.refusal, !preview && !row.failureReason.isEmpty());
        setText(view.refusal, row.failureReason);
        view.refusal->setAccessibleName(row.failureReason);
        showIf(view.savedAs, !preview && !row.savedAs.isEmpty());
        setText(view.savedAs, row.savedAs);
        view.savedAs->setAccessibleName(row.savedAs);
        showIf(view.resultAction, !preview && (row.resultAction || row.answerAction));
        if (row.resultAction)
            setText(view.resultAction, Copy::text(*row.resultAction, language));
        setPlainDescription(*view.resultAction, row.answerAction ? QString() : row.failureReason);
        showIf(view.answerDecline, !preview && row.answerAction);
        if (row.answerAction) {
            setText(view.resultAction, row.answerAction->first);
            setText(view.answerDecline, row.answerAction->second);
        }
        showIf(view.edit, preview && row.editable && row.hasChoiceEditors);
        setText(view.edit, m_model->editTitle());
        showIf(view.correct, preview && row.correctable);
        setText(view.correct, m_model->editRequestTitle());
        showIf(view.failed, preview && row.status.area == Area::mutationError);
        setText(view.failedText, VoiceCommandOutcomeCardTexts::text(VoiceCommandOutcomeCardTexts::Text::notCreated, language));
        setText(view.retry, VoiceCommandOutcomeCardTexts::text(VoiceCommandOutcomeCardTexts::Text::retry, language));
        view.retry->setAccessibleName(view.retry->text());
        view.retry->setEnabled(row.editRetryEnabled);
        view.shown = row;
        view.shownPhase = phase;
    }
    applyTargetRow(view, preview || row.targetRow.shown);
    applyPartialDate(view, preview);
    applyFieldRows(view, preview);
    const TarvoPaletteValues& colours = TarvoPalette::shared().current();
    QPalette failedColours = view.failedText->palette();
    if (failedColours.color(QPalette::WindowText) != colours.danger) {
        failedColours.setColor(QPalette::WindowText, colours.danger);
        view.failedText->setPalette(failedColours);
    }
    // The row's words in colour are read on its card, lighter than the panel in the dark
    // appearance: the brand blue and the success green lighten there until they read.
    const QColor card = rowSurface();
    const QColor brandWords = voice_command_panel_controls::brandWordsOn(card);
    for (QPushButton* wordAction : { view.edit, view.correct, view.retry, view.resultAction, view.mailAction })
        setColour(wordAction, QPalette::ButtonText, brandWords);
    takeAppearanceColours(view.select);
    // The target's star is a quiet symbol in the card's secondary words.
    setColour(view.preference, QPalette::ButtonText, legibleOn(colours.textSecondary, card));
    for (RowView::StatusLineView& status : view.statusLines) {
        setColour(status.text, QPalette::WindowText, legibleOn(colours.warning, card));
        setColour(status.action, QPalette::ButtonText, brandWords);
    }
    // After confirming, a receipt's words take its tone: waiting, written, or needing a look.
    QColor stateColour = VenkalControlLook::textPrimary();
    if (row.stateTone) {
        using Tone = VoiceCommandEffectReceiptRows::Tone;
        stateColour = *row.stateTone == Tone::success ? TarvoPalette::shared().success()
            : *row.stateTone == Tone::warning         ? colours.warning
                                                      : colours.textSecondary;
        stateColour = legibleOn(stateColour, card);
    }
    for (QLabel* stateLabel : { view.state, view.stateSign }) {
        QPalette stateColours = stateLabel->palette();
        if (stateColours.color(QPalette::WindowText) != stateColour) {
            stateColours.setColor(QPalette::WindowText, stateColour);
            stateLabel->setPalette(stateColours);
        }
    }
    QPalette savingColours = view.saving->palette();
    if (savingColours.color(QPalette::WindowText) != colours.textSecondary) {
        savingColours.setColor(QPalette::WindowText, colours.textSecondary);
        view.saving->setPalette(savingColours);
    }
    // The connection button: the accent's fill and words, or the plain fill while the connect
    // view it opened is shown.
    const bool open = view.recover->property("connectionOpen").toBool();
    const QString connectionStyle = QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 4px; padding: 0 10px; }")
                                        .arg((open ? VenkalColorTokens::current().fillDefault : VenkalControlLook::accentFill()).name(QColor::HexArgb),
                                            (open ? colours.textPrimary : VenkalControlLook::accentWords()).name(QColor::HexArgb));
    if (view.recover->styleSheet() != connectionStyle)
        view.recover->setStyleSheet(connectionStyle);
    // The app's chip.
    const QString chipStyle = QStringLiteral("QLabel { background: %1; color: %2; border-radius: 4px; padding: 0 10px; }")
                                  .arg(VenkalColorTokens::current().fillDefault.name(QColor::HexArgb),
                                      colours.textPrimary.name(QColor::HexArgb));
    if (view.destination->styleSheet() != chipStyle) {
        view.destination->setStyleSheet(chipStyle);
        view.destination->setFixedHeight(28);
    }
    // An editor stays open only while the row can be edited that way.
    if (view.editorsOpen && !(preview && row.editable && row.hasChoiceEditors))
        openEditors(view, false);
    if (view.editorsOpen)
        applyEditors(view);
}

void VoiceCommandPreviewPanelWidget::applyPartialDate(RowView& view, bool shown)
{
    const Model::Row& row = view.next;
    const bool any = shown && row.temporalClarification.has_value();
    if (any && !view.partialDate) {
        const QString outcomeID = view.outcomeID;
        view.partialDate = new VoiceCommandPartialDateEditor(*row.temporalClarification, m_model->language(),
            [model = QPointer<Model>(m_model), outcomeID](QString day) -> QCoro::Task<bool> {
                co_return model && model->pickDay(outcomeID, day);
            },
            view.partialDateSlot);
        view.partialDateSlot->layout()->addWidget(view.partialDate);
    } else if (any) {
        view.partialDate->setHint(*row.temporalClarification);
    }
    if (view.partialDate)
        view.partialDate->setEnabled(!row.fieldsReadOnly);
    showIf(view.partialDateSlot, any);
}

void VoiceCommandPreviewPanelWidget::applyFieldRows(RowView& view, bool shown)
{
    const Model::Row& row = view.next;
    const bool any = shown && !row.fields.isEmpty();
    QStringList names;
    for (const VoiceCommandOutcomeCard::VisibleField& field : row.fields)
        names << field.name;
    const auto inputsOf = [&](const VoiceCommandOutcomeCard::VisibleField& field) {
        VoiceCommandFieldEditor::Inputs inputs;
        inputs.name = field.label;
        inputs.value = field.field.value;
        inputs.editActionLabel = field.editActionLabel;
        inputs.language = m_model->language();
        inputs.timeZoneIdentifier = row.fieldTimeZone;
        inputs.isReadOnly = row.fieldsReadOnly;
        inputs.fieldName = field.name;
        inputs.isMultiline = field.isMultiline;
        return inputs;
    };
    const bool sameRows = names == view.fieldNames
        && std::all_of(view.fieldRows.cbegin(), view.fieldRows.cend(), [](const QPointer<VoiceCommandFieldEditor>& each) { return bool(each); });
    if (!sameRows) {
        for (const QPointer<VoiceCommandFieldEditor>& gone : view.fieldRows) {
            if (gone)
                gone->deleteLater();
        }
        view.fieldRows.clear();
        auto* layout = static_cast<QVBoxLayout*>(view.fields->layout());
        const QString outcomeID = view.outcomeID;
        for (const VoiceCommandOutcomeCard::VisibleField& field : row.fields) {
            const QString name = field.name;
            auto* editor = new VoiceCommandFieldEditor(inputsOf(field),
                [model = QPointer<Model>(m_model), outcomeID, name](VoiceCommandFieldValue value) -> QCoro::Task<bool> {
                    if (!model)
                        co_return false;
                    QCoro::Task<bool> answer = model->commitField(outcomeID, name, std::move(value));
                    co_return co_await std::move(answer);
                },
                view.fields);
            editor->setObjectName(QStringLiteral("voiceCommandPreview.field.") + name);
            layout->addWidget(editor);
            view.fieldRows.emplace_back(editor);
        }
        view.fieldNames = names;
    } else {
        for (qsizetype index = 0; index < row.fields.size(); ++index)
            view.fieldRows[std::size_t(index)]->setInputs(inputsOf(row.fields[index]));
    }
    showIf(view.fields, any);
}

void VoiceCommandPreviewPanelWidget::applyTargetRow(RowView& view, bool shown)
{
    const Model::Row::TargetRow& target = view.next.targetRow;
    showIf(view.target, shown && target.shown);
    // The place's button on the control background: the default fill inside the strong border.
    const TarvoPaletteValues& colours = TarvoPalette::shared().current();
    const VenkalColorTokenSet& tokens = VenkalColorTokens::current();
    const QString style = QStringLiteral("QPushButton { text-align: left; padding: 0 10px; background: %1; color: %2;"
                                         " border: 1px solid %3; border-radius: 4px; }")
                              .arg(tokens.fillDefault.name(QColor::HexArgb), colours.textPrimary.name(QColor::HexArgb),
                                  (target.expanded ? colours.brand : tokens.borderStrong).name(QColor::HexArgb));
    if (view.targetButton->styleSheet() != style)
        view.targetButton->setStyleSheet(style);
    QPalette secondary = view.targetLabel->palette();
    if (secondary.color(QPalette::WindowText) != colours.textSecondary) {
        secondary.setColor(QPalette::WindowText, colours.textSecondary);
        view.targetLabel->setPalette(secondary);
    }
    if (view.shownTargetRow == target)
        return;
    const bool wasExpanded = view.shownTargetRow && view.shownTargetRow->expanded;
    const InterfaceLanguage language = m_model->language();
    setText(view.targetLabel, target.label);
    showIf(view.targetSummary, target.mailSummary);
    showIf(view.targetButton, !target.mailSummary);
    setText(view.targetSummary, target.selectedLabel);
    // The chosen place, and the chevron while it can be changed.
    const QString chevron = target.enabled ? (target.expanded ? QStringLiteral("  ▴") : QStringLiteral("  ▾")) : QString();
    setText(view.targetButton, target.selectedLabel + chevron);
    view.targetButton->setEnabled(target.enabled);
    view.targetButton->setAccessibleName(target.label);
    setPlainDescription(*view.targetButton, target.selectedLabel + QStringLiteral(", ")
        + Copy::text(target.expanded ? Key::expanded : Key::collapsed, language));
    // The places, made again only when they change.
    if (!view.shownTargetRow || view.shownTargetRow->options != target.options) {
        auto* layout = static_cast<QVBoxLayout*>(view.targetOptions->layout());
        while (QLayoutItem* item = layout->takeAt(0)) {
            if (QWidget* old = item->widget()) {
                old->hide();
                old->deleteLater();
            }
            delete item;
        }
        const QString outcomeID = view.outcomeID;
        for (const Model::Row::TargetOption& option : target.options) {
            auto* choice = button(QStringLiteral("voiceCommandPreview.targetOption"), view.targetOptions);
            choice->setFlat(true);
            choice->setCheckable(true);
            choice->setChecked(option.selected);
            choice->setText(option.label);
            choice->setAccessibleName(option.label);
            choice->setStyleSheet(QStringLiteral("text-align: left; padding: 0 10px;"));
            choice->setMinimumHeight(32);
            const QString token = option.token;
            connect(choice, &QPushButton::clicked, this, [this, outcomeID, token] {
                if (m_model)
                    m_model->chooseTargetFromRow(outcomeID, token);
            });
            layout->addWidget(choice);
        }
    }
    showIf(view.targetOptions, target.expanded);
    if (target.expanded && !wasExpanded) {
        // The keyboard to the chosen place, else the first.
        const QList<QPushButton*> choices = view.targetOptions->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);
        const auto chosen = std::find_if(choices.cbegin(), choices.cend(), [](QPushButton* choice) { return choice->isChecked(); });
        if (chosen != choices.cend())
            (*chosen)->setFocus(Qt::OtherFocusReason);
        else if (!choices.isEmpty())
            choices.first()->setFocus(Qt::OtherFocusReason);
    } else if (!target.expanded && wasExpanded && view.targetButton->isVisibleTo(this)) {
        // The list closed: the keyboard goes back to the button that opened it.
        view.targetButton->setFocus(Qt::OtherFocusReason);
    }
    view.shownTargetRow = target;
}

void VoiceCommandPreviewPanelWidget::applyEditors(RowView& view)
{
    const int before = contentHeight();
    view.editors->refresh();
    noteHeight(before);
}

void VoiceCommandPreviewPanelWidget::openEditors(RowView& view, bool open)
{
    if (!open && !view.editors)
        return;
    makeEditorBoxes(view);
    const int before = contentHeight();
    view.editorsOpen = open;
    if (open)
        applyEditors(view);
    // Asked before they hide: hiding moves the keyboard on by itself.
    const bool hadFocus = view.editors->isAncestorOf(focusWidget());
    if (!open && hadFocus)
        view.edit->setFocus(Qt::OtherFocusReason);
    view.editors->setVisible(open);
    if (open)
        view.editors->focusFirst();
    noteHeight(before);
}

void VoiceCommandPreviewPanelWidget::noteHeight(int before)
{
    // Against the height told last, not only the one before this change: a change of the
    // model's phase moves the height before the view hears of it.
    const int now = contentHeight();
    if (now != before || now != m_toldHeight) {
        m_toldHeight = now;
        emit contentResized();
    }
}

void VoiceCommandPreviewPanelWidget::setConnectionContent(QWidget* content)
{
    if (content == m_connectionContent)
        return;
    const int before = contentHeight();
    // Later: the view may be withdrawing itself from inside one of its own buttons' clicks.
    if (QWidget* old = m_connectionContent.data()) {
        // Before it hides: a hidden focus widget passes the keyboard on to the next one in the
        // chain, some row's control, where Space confirms nothing.
        const QWidget* focused = focusWidget();
        if (focused && (focused == old || old->isAncestorOf(focused)))
            returnFocusFromConnection();
        m_rows->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    m_connectionContent = content;
    m_connectionOutcomeID.clear();
    if (content && m_model && m_model->store()) {
        if (const std::optional<VozudiRidiConnectionRecoveryRequest>& request = m_model->store()->connectionRecoveryRequest())
            m_connectionOutcomeID = request->outcome.toString();
    }
    if (content) {
        // Under the rows, in the scrolled list, above its closing stretch.
        content->setParent(m_list);
        m_rows->insertWidget(m_rows->indexOf(m_originalInput), content);
        content->show();
        content->setFocus();
    }
    updateViewState();
    noteHeight(before);
}

void VoiceCommandPreviewPanelWidget::returnFocusFromConnection()
{
    for (const std::unique_ptr<RowView>& view : m_rowViews) {
        if (view->outcomeID == m_connectionOutcomeID && view->recover && view->recover->isVisibleTo(this) && view->recover->isEnabled()) {
            view->recover->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    focusPrimaryAction();
}

void VoiceCommandPreviewPanelWidget::focusPrimaryAction()
{
    if (m_confirm->isEnabled() && m_confirm->isVisible())
        m_confirm->setFocus(Qt::ActiveWindowFocusReason);
    else
        setFocus(Qt::ActiveWindowFocusReason);
}

bool VoiceCommandPreviewPanelWidget::escape()
{
    if (!m_model)
        return false;
    // A cast's source editor closes first, dropping a replan still running.
    if (m_model->castSourceEditor()) {
        m_model->closeCastSourceEditor();
        return true;
    }
    // The request editor first; while its words are being sent it stays, and so does the rest.
    if (m_model->requestEditor()) {
        m_model->closeRequestEditor();
        return true;
    }
    if (m_model->expandedPickerID()) {
        m_model->dismissPicker();
        return true;
    }
    for (const std::unique_ptr<RowView>& view : m_rowViews) {
        if (view->editorsOpen) {
            openEditors(*view, false);
            return true;
        }
    }
    if (m_model->hasConnectionRecovery()) {
        m_model->cancelConnectionRecovery();
        return true;
    }
    m_model->cancel();
    return true;
}

void VoiceCommandPreviewPanelWidget::keyPressEvent(QKeyEvent* event)
{
    if (!m_model) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (!voice_command_panel_controls::takePanelKey(event, [this] { escape(); }))
        QWidget::keyPressEvent(event);
}

void VoiceCommandPreviewPanelWidget::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    paintVoiceCommandPanelChrome(painter, rect());
}

} // namespace venkal

#include "moc_voice_command_preview_panel_widget.cpp"
