#include "voice-command-panel/result/voice_command_effect_result_panel.h"

#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/controls/chrome/venkal_modal_close_button_widget.h"
#include "app/shell/tarvo_palette.h"
#include "voice-command-flow/copy/voice_command_preview_copy.h"
#include "voice-command-panel/cards/voice_command_brand_tiles.h"
#include "voice-command-panel/cards/voice_command_content_copy_button.h"
#include "voice-command-panel/cards/voice_command_original_input_view.h"
#include "voice-command-panel/cards/voice_command_panel_controls.h"
#include "voice-command-panel/cards/voice_command_request_row_view.h"
#include "voice-command-panel/cards/voice_command_section_box.h"
#include "voice-command-panel/hud/vozudi_ridi_hud_drag_region.h"
#include "voice-command-panel/preview/voice_command_preview_hud_layout.h"
#include "voice-command-panel/preview/vozudi_ridi_create_button.h"
#include "voice-command-panel/result/voice_command_effect_receipt_rows.h"
#include "voice-command-panel/result/voice_command_effect_result_presentation.h"
#include "voice-command-panel/result/voice_command_mail_open_action.h"
#include "voice-command-panel/voice_command_preview_panel_model.h"
#include "voice-command-panel/voice_command_preview_panel_widget.h"
#include "ui-kit/access/accessible_role.h"
#include "ui-kit/text/plain_text.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace venkal {

namespace {

namespace ResultPresentation = VoiceCommandEffectResultPresentation;
namespace ReceiptRows = VoiceCommandEffectReceiptRows;
using ResultCopy = VoiceCommandPreviewCopy;
using ResultKey = VoiceCommandPreviewCopy::Key;

constexpr int kResultPanelPadding = 16;
constexpr int kResultPanelSpacing = 12;
constexpr int kResultFooterHeight = 36;
constexpr int kReceiptLineHeight = 52;

namespace ResultControls = voice_command_panel_controls;

QLabel* resultLabel(const QString& objectName, QWidget* parent, const QFont& font)
{
    QLabel* label = ResultControls::plainLabel(objectName, parent);
    label->setWordWrap(false);
    label->setFont(font);
    return label;
}

void setButtonText(QAbstractButton* button, const QString& text)
{
    ResultControls::setText(button, text);
    if (button->accessibleName() != text)
        button->setAccessibleName(text);
}

// What one receipt's line or a card's status row shows, read from the model at once.
struct ReceiptLineContent {
    QString outcomeID;
    QString symbol;
    ReceiptRows::Tone tone = ReceiptRows::Tone::secondary;
    QString label;
    QString status;
    ReceiptRows::Action action;
    bool mail = false;
    bool mailEnabled = false;
    QString mailText;
};

ReceiptLineContent receiptLineContent(const VoiceCommandEffectReceipt& receipt, VoiceCommandPreviewPanelModel& model)
{
    const VoiceCommandConfirmedPlan& plan = *model.confirmedPlan();
    const ReceiptRows::StoreState store = model.receiptStoreState();
    const InterfaceLanguage language = model.language();
    ReceiptLineContent content;
    content.outcomeID = receipt.outcomeID;
    content.symbol = ReceiptRows::statusSymbol(receipt, plan);
    content.tone = ReceiptRows::statusTone(receipt.state);
    content.label = ReceiptRows::outcomeLabel(receipt.outcomeID, plan, language);
    content.status = ReceiptRows::statusText(receipt, plan, store, language);
    content.action = ReceiptRows::action(receipt, plan, store, language);
    content.mail = ReceiptRows::showsMailButton(receipt, plan, store);
    const VoiceCommandMailOpenAction* opening = model.mailOpenAction();
    content.mailEnabled = !(opening && opening->isOpening()) && !store.isPerformingAction
        && !ResultPresentation::isExecuting(store.receipts);
    content.mailText = ResultCopy::text(opening && opening->failed() ? ResultKey::openMailFailed : ResultKey::openAppleMail, language);
    return content;
}

QColor toneColour(ReceiptRows::Tone tone)
{
    switch (tone) {
    case ReceiptRows::Tone::success:
        return TarvoPalette::shared().success();
    case ReceiptRows::Tone::warning:
        return VenkalControlLook::warning();
    case ReceiptRows::Tone::secondary:
        break;
    }
    return VenkalControlLook::textSecondary();
}

} // namespace

// A receipt's elements: its sign and, standing alone, the outcome's kind, then its words, the
// Mail draft's open and its one action. Standing alone it is a 52 high boxed line; inline it is
// a card's status row, its buttons at the trailing edge.
class VoiceCommandEffectResultPanel::ReceiptContent final : public VoiceCommandSectionBox {
public:
    ReceiptContent(bool inlineForm, VoiceCommandPreviewPanelModel* model, QWidget* parent)
        : VoiceCommandSectionBox(parent)
        , m_inline(inlineForm)
        , m_model(model)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(inlineForm ? 0 : 12, 0, inlineForm ? 0 : 12, 0);
        row->setSpacing(8);
        if (!inlineForm)
            setFixedHeight(kReceiptLineHeight);
        m_sign = resultLabel(QStringLiteral("voiceCommandResult.sign"), this, QFont());
        m_sign->setFixedSize(24, 24);
        m_sign->setAlignment(Qt::AlignCenter);
        // The status beside it says what the sign shows.
        AccessibleRole::setHidden(*m_sign, true);
        row->addWidget(m_sign);
        m_label = resultLabel(QStringLiteral("voiceCommandResult.label"), this,
            VenkalControlLook::figtree(VenkalControlLook::Weight::semibold, 13));
        m_label->setVisible(!inlineForm);
        row->addWidget(m_label);
        if (!inlineForm)
            row->addStretch(1);
        m_status = resultLabel(QStringLiteral("voiceCommandResult.status"), this,
            VenkalControlLook::figtree(VenkalControlLook::Weight::medium, 12));
        row->addWidget(m_status);
        if (inlineForm)
            row->addStretch(1);
        m_mail = ResultControls::button(QStringLiteral("vozudi-ridi-mail-card-open"), this);
        m_mail->setFlat(true);
        m_mail->hide();
        row->addWidget(m_mail);
        m_action = ResultControls::button(QStringLiteral("voiceCommandResult.action"), this);
        m_action->setFlat(true);
        m_action->setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::semibold, 12));
        m_action->hide();
        row->addWidget(m_action);
        m_decline = ResultControls::button(QStringLiteral("voiceCommandResult.decline"), this);
        m_decline->setFlat(true);
        m_decline->setFont(m_action->font());
        m_decline->hide();
        row->addWidget(m_decline);
        connect(m_decline, &QPushButton::clicked, this, [this] {
            if (m_model && m_shown.action.kind == ReceiptRows::Action::Kind::answer)
                m_model->answerOutcome(m_shown.outcomeID, false);
        });
        connect(m_mail, &QPushButton::clicked, this, [this] {
            if (m_model)
                m_model->openMail(m_shown.outcomeID);
        });
        connect(m_action, &QPushButton::clicked, this, [this] {
            if (!m_model)
                return;
            if (m_shown.action.kind == ReceiptRows::Action::Kind::check)
                m_model->checkOutcome(m_shown.outcomeID);
            else if (m_shown.action.kind == ReceiptRows::Action::Kind::retry)
                m_model->retryOutcome(m_shown.outcomeID);
            else if (m_shown.action.kind == ReceiptRows::Action::Kind::answer)
                m_model->answerOutcome(m_shown.outcomeID, true);
        });
    }

    void apply(const ReceiptLineContent& content)
    {
        m_shown = content;
        const VenkalControlLook::Symbol sign = VenkalControlLook::symbol(content.symbol, 13);
        if (!sign.font.family().isEmpty()) {
            m_sign->setFont(sign.font);
            ResultControls::setText(m_sign, QString::fromUcs4(&sign.codepoint, 1));
        }
        // Read on the receipt's box, lighter than the panel in the dark appearance.
        const QColor box = voice_command_panel_controls::rowSurface();
        const QColor tone = voice_command_panel_controls::legibleOn(toneColour(content.tone), box);
        ResultControls::setColour(m_sign, QPalette::WindowText, tone);
        ResultControls::setColour(m_status, QPalette::WindowText, tone);
        ResultControls::setColour(m_label, QPalette::WindowText, VenkalControlLook::textPrimary());
        ResultControls::setText(m_label, content.label);
        ResultControls::setText(m_status, content.status);
        setAccessibleName(m_inline ? content.status : content.label + QStringLiteral(": ") + content.status);
        const QColor brand = voice_command_panel_controls::brandWordsOn(box);
        ResultControls::showIf(m_mail, content.mail);
        setButtonText(m_mail, content.mailText);
        m_mail->setEnabled(content.mailEnabled);
        ResultControls::setColour(m_mail, QPalette::ButtonText, brand);
        ResultControls::showIf(m_action, content.action.kind != ReceiptRows::Action::Kind::none);
        setButtonText(m_action, content.action.label);
        m_action->setEnabled(content.action.enabled);
        ResultControls::setColour(m_action, QPalette::ButtonText, brand);
        ResultControls::showIf(m_decline, content.action.kind == ReceiptRows::Action::Kind::answer);
        setButtonText(m_decline, content.action.declineLabel);
        m_decline->setEnabled(content.action.enabled);
        ResultControls::setColour(m_decline, QPalette::ButtonText, brand);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // Inline it lies on its card's own box.
        if (!m_inline)
            VoiceCommandSectionBox::paintEvent(event);
    }

private:
    bool m_inline;
    QPointer<VoiceCommandPreviewPanelModel> m_model;
    ReceiptLineContent m_shown;
    QLabel* m_sign = nullptr;
    QLabel* m_label = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_mail = nullptr;
    QPushButton* m_action = nullptr;
    // The answer's "Not created", beside its "It was created".
    QPushButton* m_decline = nullptr;
};

// A retained outcome's read-only card: its kind and destination, its title, and its status row
// (its receipt's words and actions, "Not creating this time" when it was left out, else none).
struct VoiceCommandEffectResultPanel::CardView {
    VoiceCommandSectionBox* box = nullptr;
    VoiceCommandKindTile* kindTile = nullptr;
    QLabel* kind = nullptr;
    QLabel* destination = nullptr;
    QLabel* title = nullptr;
    ReceiptContent* status = nullptr;
    QLabel* notCreating = nullptr;
};

VoiceCommandEffectResultPanel::VoiceCommandEffectResultPanel(VoiceCommandPreviewPanelModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_maximumHeight(VoiceCommandPreviewHUDLayout::maximumPanelHeight)
{
    setObjectName(QStringLiteral("voiceCommandResult"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kResultPanelPadding, kResultPanelPadding, kResultPanelPadding, kResultPanelPadding);
    layout->setSpacing(kResultPanelSpacing);

    auto* header = new QWidget(this);
    header->setFixedHeight(32);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(8);
    m_title = new VoiceCommandPreviewHeaderTitle(header);
    headerRow->addWidget(m_title);
    auto* drag = new VozudiRidiHUDDragRegion(header);
    drag->setOnMove([this](QPoint origin) { emit windowMoveRequested(origin); });
    headerRow->addWidget(drag, 1);
    m_close = new VenkalModalCloseButtonWidget(32, header);
    m_close->setObjectName(QStringLiteral("voiceCommandResult.close"));
    m_close->setFocusPolicy(Qt::StrongFocus);
    headerRow->addWidget(m_close);
    layout->addWidget(header);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("voiceCommandResult.list"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_list = new QWidget(m_scroll);
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(8);
    m_originalInput = new VoiceCommandOriginalInputView(VoiceCommandPreviewPanelWidget::copyWriter(), false, m_list);
    m_scroll->setWidget(m_list);
    // The scroll area fills the widget it is given with the window palette's colour, which is
    // the platform's, not the panel's: the rows lie on the panel's own surface.
    m_list->setAutoFillBackground(false);
    layout->addWidget(m_scroll);

    m_footer = new QWidget(this);
    m_footer->setObjectName(QStringLiteral("voiceCommandResult.footer"));
    m_footer->setFixedHeight(kResultFooterHeight);
    auto* actions = new QHBoxLayout(m_footer);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(8);
    m_copyAll = new VoiceCommandContentCopyButton(VoiceCommandPreviewPanelWidget::copyWriter(), m_footer);
    m_copyAll->setObjectName(QStringLiteral("vozudi-ridi-copy-all"));
    actions->addWidget(m_copyAll);
    actions->addStretch(1);
    m_mailDone = ResultControls::button(QStringLiteral("voiceCommandResult.mailDone"), m_footer);
    m_mailDone->setFlat(true);
    m_mailDone->setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::medium, 13));
    m_mailDone->setFixedHeight(kResultFooterHeight);
    m_mailDone->setContentsMargins(12, 0, 12, 0);
    actions->addWidget(m_mailDone);
    for (QWidget** slot : { &m_openMailSlot, &m_doneSlot }) {
        *slot = new QWidget(m_footer);
        (*slot)->setFixedHeight(kResultFooterHeight);
        (*slot)->installEventFilter(this);
        actions->addWidget(*slot);
    }
    layout->addWidget(m_footer);
    m_openMail = new VozudiRidiCreateButton(this);
    m_openMail->setObjectName(QStringLiteral("vozudi-ridi-open-apple-mail"));
    m_done = new VozudiRidiCreateButton(this);
    m_done->setObjectName(QStringLiteral("voiceCommandResult.done"));
    m_done->setAttention(true);

    // The failed open's alert, over everything: its title and Done.
    m_alert = new QWidget(this);
    m_alert->setObjectName(QStringLiteral("voiceCommandResult.mailFailureAlert"));
    m_alert->setAttribute(Qt::WA_StyledBackground);
    auto* alertCentre = new QVBoxLayout(m_alert);
    alertCentre->setAlignment(Qt::AlignCenter);
    auto* alertBox = new VoiceCommandSectionBox(m_alert);
    alertBox->setFixedWidth(320);
    auto* alertRows = new QVBoxLayout(alertBox);
    alertRows->setContentsMargins(20, 20, 20, 16);
    alertRows->setSpacing(16);
    m_alertTitle = resultLabel(QStringLiteral("voiceCommandResult.mailFailureTitle"), alertBox,
        VenkalControlLook::figtree(VenkalControlLook::Weight::semibold, 14));
    m_alertTitle->setWordWrap(true);
    m_alertTitle->setAlignment(Qt::AlignCenter);
    alertRows->addWidget(m_alertTitle);
    // Why it failed, when the open knows: what the person can do about it.
    m_alertReason = resultLabel(QStringLiteral("voiceCommandResult.mailFailureReason"), alertBox,
        VenkalControlLook::figtree(VenkalControlLook::Weight::medium, 12));
    m_alertReason->setWordWrap(true);
    m_alertReason->setAlignment(Qt::AlignCenter);
    alertRows->addWidget(m_alertReason);
    m_alertDone = ResultControls::button(QStringLiteral("voiceCommandResult.mailFailureDone"), alertBox);
    m_alertDone->setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::semibold, 13));
    alertRows->addWidget(m_alertDone, 0, Qt::AlignHCenter);
    alertCentre->addWidget(alertBox);
    m_alert->hide();

    const auto finish = [this] {
        if (m_model)
            m_model->finish();
    };
    connect(m_close, &QAbstractButton::clicked, this, finish);
    connect(m_mailDone, &QPushButton::clicked, this, finish);
    connect(m_done, &QAbstractButton::clicked, this, finish);
    connect(m_openMail, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->openMailFromFooter();
    });
    connect(m_alertDone, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->dismissMailFailure();
    });
    if (m_model)
        connect(m_model, &VoiceCommandPreviewPanelModel::changed, this, &VoiceCommandEffectResultPanel::refresh);
    connect(&TarvoPalette::shared(), &TarvoPalette::appearanceModeDidChange, this, &VoiceCommandEffectResultPanel::refresh);
    if (m_model && m_model->result())
        m_toldHeight = panelHeight();
    m_toldCompletion = allCreated();
    refresh();
    m_shownOnce = true;
}

VoiceCommandEffectResultPanel::~VoiceCommandEffectResultPanel() = default;

bool VoiceCommandEffectResultPanel::showsFooter() const
{
    if (!m_model || !m_model->result() || !m_model->confirmedPlan())
        return true;
    const VoiceCommandPreviewHUDController::ResultContent& content = m_model->resultContent();
    return ResultPresentation::showsFooter(m_model->result()->receipts, *m_model->confirmedPlan(),
        !content.notCreatedOutcomes.isEmpty() || !content.notCreatedAttentionItems.isEmpty());
}

bool VoiceCommandEffectResultPanel::allCreated() const
{
    if (!m_model || !m_model->result() || !m_model->confirmedPlan())
        return false;
    const VoiceCommandPreviewHUDController::ResultContent& content = m_model->resultContent();
    return ResultPresentation::allCreated(m_model->result()->receipts, *m_model->confirmedPlan(), false,
        !content.notCreatedOutcomes.isEmpty() || !content.notCreatedAttentionItems.isEmpty());
}

int VoiceCommandEffectResultPanel::panelHeight() const
{
    qsizetype rows = 0;
    if (m_model) {
        const VoiceCommandPreviewHUDController::ResultContent& content = m_model->resultContent();
        rows = (m_model->result() ? m_model->result()->receipts.size() : 0) + content.notCreatedOutcomes.size()
            + content.notCreatedAttentionItems.size();
    }
    return VoiceCommandPreviewHUDLayout::resultHeight(int(rows), m_maximumHeight, showsFooter());
}

void VoiceCommandEffectResultPanel::setMaximumPanelHeight(int height)
{
    if (height == m_maximumHeight)
        return;
    const int before = panelHeight();
    m_maximumHeight = height;
    layOutScroll();
    if (panelHeight() != before) {
        m_toldHeight = panelHeight();
        emit preferredHeightChanged(m_toldHeight);
    }
}

bool VoiceCommandEffectResultPanel::showsMailFailureAlert() const { return m_alert->isVisibleTo(this); }

bool VoiceCommandEffectResultPanel::escape()
{
    if (!m_model)
        return false;
    if (showsMailFailureAlert()) {
        m_model->dismissMailFailure();
        return true;
    }
    m_model->finish();
    return true;
}

void VoiceCommandEffectResultPanel::focusPrimaryAction()
{
    for (QWidget* primary : { static_cast<QWidget*>(m_alertDone), static_cast<QWidget*>(m_openMail), static_cast<QWidget*>(m_done) }) {
        if (primary->isVisibleTo(this) && primary->isEnabled()) {
            primary->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    setFocus(Qt::OtherFocusReason);
}

void VoiceCommandEffectResultPanel::refresh()
{
    if (!m_model || !m_model->confirmedPlan())
        return;
    ResultControls::takeAppearanceScrollBar(m_scroll->verticalScrollBar());
    const InterfaceLanguage language = m_model->language();
    const bool cast = ResultPresentation::isCast(*m_model->confirmedPlan());
    m_title->setTitle(ResultPresentation::headerTitle(cast, language), ResultPresentation::headerSymbol(cast));
    const QString done = ResultCopy::text(ResultKey::done, language);
    m_close->setAccessibleName(done);
    setPlainToolTip(*m_close, done);
    ResultControls::setColour(this, QPalette::WindowText, TarvoPalette::shared().hudStatusTitle());
    refreshList();
    refreshFooter();
    refreshAlert();
    layOutScroll();
    if (QWidget* focused = QApplication::focusWidget(); isVisible() && (!focused || !isAncestorOf(focused) || !focused->isVisible()))
        focusPrimaryAction();
    if (!m_shownOnce)
        return;
    // The host resizes the window and decides on closing from what is told here.
    const int height = panelHeight();
    const bool complete = allCreated();
    if (height != m_toldHeight) {
        m_toldHeight = height;
        emit preferredHeightChanged(height);
    }
    if (complete != m_toldCompletion) {
        m_toldCompletion = complete;
        emit completionStateChanged(complete);
    }
    update();
}

void VoiceCommandEffectResultPanel::refreshList()
{
    const std::optional<VoiceCommandEffectResult>& result = m_model->result();
    const QList<VoiceCommandEffectReceipt> receipts = result ? result->receipts : QList<VoiceCommandEffectReceipt> {};
    const QList<VoiceCommandPreviewOutcome> retained = m_model->retainedOutcomes();
    const VoiceCommandPreviewHUDController::ResultContent& content = m_model->resultContent();
    const InterfaceLanguage language = m_model->language();

    while (m_rows->count() > 0)
        delete m_rows->takeAt(0);
    std::map<QString, ReceiptContent*> lines;
    for (const VoiceCommandEffectReceipt& receipt : ResultPresentation::visibleReceipts(receipts, retained)) {
        ReceiptContent* line = nullptr;
        if (const auto kept = m_lines.find(receipt.effectKey); kept != m_lines.end()) {
            line = kept->second;
            m_lines.erase(kept);
        } else {
            line = new ReceiptContent(false, m_model, m_list);
            line->setObjectName(QStringLiteral("voiceCommandResult.line.") + receipt.effectKey);
        }
        line->apply(receiptLineContent(receipt, *m_model));
        m_rows->addWidget(line);
        line->show();
        lines.emplace(receipt.effectKey, line);
    }
    for (auto& [key, gone] : m_lines)
        gone->deleteLater();
    m_lines = std::move(lines);

    std::map<QString, std::unique_ptr<CardView>> cards;
    std::map<QString, VoiceCommandRequestRowView*> requests;
    for (const VoiceCommandPreviewContentItem& item : VoiceCommandPreviewContentItem::ordered(retained, content.notCreatedAttentionItems)) {
        if (const VoiceCommandPreviewOutcome* outcome = item.outcome()) {
            std::unique_ptr<CardView> card;
            if (auto kept = m_cards.find(outcome->outcomeID); kept != m_cards.end()) {
                card = std::move(kept->second);
                m_cards.erase(kept);
            } else {
                card = std::make_unique<CardView>();
                card->box = new VoiceCommandSectionBox(m_list);
                auto* rows = new QVBoxLayout(card->box);
                rows->setContentsMargins(12, 12, 12, 12);
                rows->setSpacing(4);
                auto* header = new QHBoxLayout;
                header->setSpacing(8);
                card->kindTile = new VoiceCommandKindTile(card->box);
                card->kind = resultLabel(QStringLiteral("voiceCommandResult.cardKind"), card->box,
                    VenkalControlLook::figtree(VenkalControlLook::Weight::semibold, 14));
                card->destination = resultLabel(QStringLiteral("voiceCommandResult.cardDestination"), card->box,
                    VenkalControlLook::figtree(VenkalControlLook::Weight::semibold, 12));
                header->addWidget(card->kindTile);
                header->addWidget(card->kind);
                header->addStretch(1);
                header->addWidget(card->destination);
                rows->addLayout(header);
                card->title = resultLabel(QStringLiteral("voiceCommandResult.cardTitle"), card->box,
                    VenkalControlLook::figtree(VenkalControlLook::Weight::regular, 13));
                card->title->setWordWrap(true);
                card->title->setTextInteractionFlags(Qt::TextSelectableByMouse);
                rows->addWidget(card->title);
                card->status = new ReceiptContent(true, m_model, card->box);
                rows->addWidget(card->status);
                card->notCreating = resultLabel(QStringLiteral("voiceCommandResult.notCreating"), card->box,
                    VenkalControlLook::figtree(VenkalControlLook::Weight::medium, 12));
                rows->addWidget(card->notCreating);
            }
            const VoiceCommandPreviewPanelModel::RetainedCard shown = m_model->retainedCard(*outcome);
            card->kindTile->setSymbol(shown.kindSymbol);
            ResultControls::setText(card->kind, shown.kindText);
            ResultControls::setText(card->destination, shown.destination);
            ResultControls::setText(card->title, shown.title);
            ResultControls::setColour(card->destination, QPalette::WindowText, VenkalControlLook::textSecondary());
            ResultControls::setColour(card->notCreating, QPalette::WindowText, VenkalControlLook::textSecondary());
            const auto receipt = std::find_if(receipts.cbegin(), receipts.cend(),
                [&](const VoiceCommandEffectReceipt& each) { return each.outcomeID == outcome->outcomeID; });
            const bool leftOut = std::any_of(content.notCreatedOutcomes.cbegin(), content.notCreatedOutcomes.cend(),
                [&](const VoiceCommandPreviewOutcome& each) { return each.outcomeID == outcome->outcomeID; });
            if (receipt != receipts.cend())
                card->status->apply(receiptLineContent(*receipt, *m_model));
            ResultControls::showIf(card->status, receipt != receipts.cend());
            ResultControls::showIf(card->notCreating, receipt == receipts.cend() && leftOut);
            ResultControls::setText(card->notCreating, ReceiptRows::inlineText(ReceiptRows::InlineText::notCreatingThisTime, language));
            card->box->setObjectName((receipt != receipts.cend() ? QStringLiteral("vozudi-ridi-result-") : QStringLiteral("vozudi-ridi-not-created-"))
                + outcome->outcomeID);
            card->box->setAccessibleName(shown.kindText + QStringLiteral(": ") + shown.title);
            m_rows->addWidget(card->box);
            card->box->show();
            cards.emplace(outcome->outcomeID, std::move(card));
        } else if (const VoiceCommandPreviewAttentionItem* part = item.request()) {
            VoiceCommandRequestRowView* view = nullptr;
            if (const auto kept = m_requests.find(part->attentionID); kept != m_requests.end()) {
                view = kept->second;
                m_requests.erase(kept);
            } else {
                view = new VoiceCommandRequestRowView(VoiceCommandPreviewPanelWidget::copyWriter(), m_list);
            }
            // Left out of a run that has started: it says so and offers nothing.
            VoiceCommandRequestRowView::Row row;
            row.item = *part;
            row.attentionID = part->attentionID;
            row.sourceText = part->sourceText();
            row.excluded = true;
            view->apply(row, false, language);
            m_rows->addWidget(view);
            view->show();
            requests.emplace(part->attentionID, view);
        }
    }
    for (auto& [id, gone] : m_cards)
        gone->box->deleteLater();
    m_cards = std::move(cards);
    for (auto& [id, gone] : m_requests)
        gone->deleteLater();
    m_requests = std::move(requests);

    m_originalInput->setInputs(content.sourceInputs, language);
    m_rows->addWidget(m_originalInput);
    m_rows->addStretch(1);
}

void VoiceCommandEffectResultPanel::refreshFooter()
{
    const InterfaceLanguage language = m_model->language();
    const VoiceCommandPreviewHUDController::ResultContent& content = m_model->resultContent();
    const bool footer = showsFooter();
    ResultControls::showIf(m_footer, footer);
    const QList<VoiceCommandPreviewOutcome> retained = m_model->retainedOutcomes();
    m_copyAll->setContent(retained, content.notCreatedAttentionItems, content.sourceInputs, true, language);
    ResultControls::showIf(m_copyAll, !(content.sourceInputs.isEmpty() && content.canonicalOutcomes.isEmpty()
                          && content.notCreatedOutcomes.isEmpty() && content.notCreatedAttentionItems.isEmpty()));
    const bool mailFooter = m_model->showsMailFooter();
    const VoiceCommandMailOpenAction* opening = m_model->mailOpenAction();
    const bool isOpening = opening && opening->isOpening();
    const QString done = ResultCopy::text(ResultKey::done, language);
    ResultControls::showIf(m_mailDone, mailFooter);
    setButtonText(m_mailDone, done);
    ResultControls::setColour(m_mailDone, QPalette::ButtonText, voice_command_panel_controls::brandWordsOn(voice_command_panel_controls::panelSurface()));
    ResultControls::showIf(m_openMailSlot, mailFooter);
    ResultControls::showIf(m_doneSlot, !mailFooter);
    setButtonText(m_openMail, ResultCopy::text(isOpening ? ResultKey::openingAppleMail : ResultKey::openAppleMail, language));
    m_openMail->setBusy(isOpening);
    m_openMail->setEnabled(!isOpening);
    setPlainToolTip(*m_openMail, ResultCopy::text(opening && opening->failed() ? ResultKey::openMailFailed : ResultKey::openAppleMail, language));
    setButtonText(m_done, done);
    m_openMail->setVisible(footer && mailFooter);
    m_done->setVisible(footer && !mailFooter);
    m_openMailSlot->setFixedWidth(m_openMail->sizeHint().width() - 2 * VozudiRidiCreateButtonStyle::widgetOutset);
    m_doneSlot->setFixedWidth(m_done->sizeHint().width() - 2 * VozudiRidiCreateButtonStyle::widgetOutset);
    placeFooterButtons();
}

void VoiceCommandEffectResultPanel::refreshAlert()
{
    const VoiceCommandMailOpenAction* opening = m_model->mailOpenAction();
    const bool failed = opening && opening->failed();
    // The style sheet first: setting one polishes the alert's children again, which puts back
    // the palette they had before, so their colours come after it.
    QColor dim = TarvoPalette::shared().hudBackground();
    dim.setAlphaF(0.72);
    m_alert->setStyleSheet(QStringLiteral("#voiceCommandResult\\.mailFailureAlert { background: %1; border-radius: 8px; }")
                               .arg(dim.name(QColor::HexArgb)));
    ResultControls::setText(m_alertTitle, ResultCopy::text(ResultKey::openMailFailed, m_model->language()));
    ResultControls::setColour(m_alertTitle, QPalette::WindowText, VenkalControlLook::textPrimary());
    m_alertTitle->setAccessibleName(m_alertTitle->text());
    const QString reason = opening ? opening->failureReason() : QString();
    ResultControls::setText(m_alertReason, reason);
    ResultControls::setColour(m_alertReason, QPalette::WindowText, VenkalControlLook::textSecondary());
    m_alertReason->setAccessibleName(reason);
    m_alertReason->setVisible(!reason.isEmpty());
    setButtonText(m_alertDone, ResultCopy::text(ResultKey::done, m_model->language()));
    ResultControls::setColour(m_alertDone, QPalette::ButtonText,
        voice_command_panel_controls::brandWordsOn(voice_command_panel_controls::rowSurface(), m_alertDone));
    const bool wasShown = showsMailFailureAlert();
    m_alert->setGeometry(rect());
    m_alert->setVisible(failed);
    if (failed) {
        m_alert->raise();
        if (!wasShown && isVisible())
            m_alertDone->setFocus(Qt::OtherFocusReason);
    } else if (wasShown) {
        focusPrimaryAction();
    }
}

void VoiceCommandEffectResultPanel::layOutScroll()
{
    const int height = ResultPresentation::scrollHeight(panelHeight(), showsFooter());
    if (m_scroll->height() != height || m_scroll->minimumHeight() != height)
        m_scroll->setFixedHeight(height);
}

void VoiceCommandEffectResultPanel::placeFooterButtons()
{
    const int outset = VozudiRidiCreateButtonStyle::widgetOutset;
    const std::pair<QWidget*, VozudiRidiCreateButton*> placed[] = { { m_openMailSlot, m_openMail }, { m_doneSlot, m_done } };
    for (const auto& [slot, button] : placed) {
        const QRect wanted = QRect(slot->mapTo(this, QPoint(0, 0)), slot->size()).adjusted(-outset, -outset, outset, outset);
        if (button->geometry() != wanted)
            button->setGeometry(wanted);
        button->raise();
    }
    m_alert->raise();
}

bool VoiceCommandEffectResultPanel::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_openMailSlot || watched == m_doneSlot) && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        placeFooterButtons();
    return QWidget::eventFilter(watched, event);
}

void VoiceCommandEffectResultPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_alert->setGeometry(rect());
    placeFooterButtons();
}

void VoiceCommandEffectResultPanel::keyPressEvent(QKeyEvent* event)
{
    if (!ResultControls::takePanelKey(event, [this] { escape(); }))
        QWidget::keyPressEvent(event);
}

void VoiceCommandEffectResultPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintVoiceCommandPanelChrome(painter, rect());
}

} // namespace venkal

#include "moc_voice_command_effect_result_panel.cpp"
