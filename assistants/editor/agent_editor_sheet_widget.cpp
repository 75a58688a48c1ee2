#include "assistants/editor/agent_editor_sheet_widget.h"

#include "app/design/controls/buttons/venkal_button_model.h"
#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/controls/chrome/venkal_choice_dialog_widget.h"
#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/controls/surfaces/venkal_hover_tint.h"
#include "app/design/controls/chrome/venkal_menu_chrome_widget.h"
#include "app/design/controls/chrome/venkal_modal_chrome_model.h"
#include "app/design/controls/chrome/venkal_modal_header_widget.h"
#include "app/design/controls/buttons/venkal_switch_widget.h"
#include "app/design/controls/buttons/venkal_text_button_widget.h"
#include "app/design/expression_agent_accent_colors.h"
#include "app/design/feedback/venkal_toast_presenter.h"
#include "app/design/venkal_color_token_set.h"
#include "app/design/venkal_color_tokens.h"
#include "app/design/venkal_symbol_catalog.h"
#include "app/design/venkal_typography.h"
#include "app/hub/app_state.h"
#include "app/settings/settings_model.h"
#include "app/shell/changed_draft_question.h"
#include "app/shell/tarvo_palette.h"
#include "app/shell/venkal_sheet_window.h"
#include "assistants/editor/agent_multiline_editor.h"
#include "dictation/hotkeys/hotkey_recorder_widget.h"
#include "learning/views/dictionary_view_parts.h"
#include "ui-kit/surfaces/colour_contrast.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/access/keyboard_focus.h"
#include "ui-kit/text/painted_text.h"
#include "ui-kit/text/plain_text.h"
#include "ui-kit/surfaces/symbol_glyph.h"
#include "ui-kit/text/tracked_text.h"
#include "voice-workflows/clarification/voice_workflow_app_icon_asset.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace venkal {
namespace {

using EditorColour = std::function<QColor()>;
using AgentEditorSheetModel = AgentEditorModel;

EditorColour editorPalette(QColor TarvoPaletteValues::*field)
{
    return [field] { return TarvoPalette::shared().current().*field; };
}

EditorColour editorToken(QColor VenkalColorTokenSet::*field)
{
    return [field] { return VenkalColorTokens::current().*field; };
}

QColor editorFaded(QColor colour, qreal opacity)
{
    colour.setAlphaF(colour.alphaF() * opacity);
    return colour;
}

// The opaque surface of the editor's cards as they show on the sheet.
QColor editorCardSurface()
{
    QColor sheet = QColor(Qt::black);
    for (const QColor& layer : VenkalControlLook::modalBackdropLayers())
        sheet = colour_contrast::composedOver(layer, sheet);
    return colour_contrast::composedOver(VenkalColorTokens::current().surfaceSubtle, sheet);
}

// The instructions card's Example: the brand's colour, made legible on the card.
QColor exampleTitleColour() { return colour_contrast::legibleOn(TarvoPalette::shared().current().brand, editorCardSurface()); }

// The mode card's title: the brand's words on the card's own tint of the brand, which in the dark
// look lifts the ground just enough to take the bare brand under the floor. The light card is a
// neutral grey the bare brand reads on.
QColor modeTitleColour(bool light)
{
    const QColor brand = TarvoPalette::shared().current().brand;
    if (light)
        return brand;
    return colour_contrast::legibleOn(brand, colour_contrast::composedOver(editorFaded(brand, 0.14), editorCardSurface()));
}

// The first colour of an assistant's accent in the current palette.
QColor editorAccentColour(ExpressionAgentAccent accent) { return expression_agent_accent::colors(accent)[0]; }

// The editor's own controls, painted whole in the kit's look: the desktop's style drew light
// bevels on the dark and creative sheets (a style sheet over the editor hid them from the window
// check, which now judges such controls by their pixels).
//
// The pointer's faint tint over a button it hovers, as the kit's buttons show it.
void paintPointerTint(QPainter& painter, const QAbstractButton& button, const QRectF& frame, qreal radius)
{
    if (button.underMouse() && button.isEnabled() && !button.isDown())
        paintHoverTint(painter, frame, radius);
}

// An app an assistant may write to: its icon and name on the kit's neutral fill, the brand's
// tint and edge while chosen, the kit's ring for the keyboard.
class AppChoiceTile final : public QPushButton {
public:
    explicit AppChoiceTile(QWidget* parent)
        : QPushButton(parent)
    {
        KeyboardFocus::enable(*this, focusPolicy());
        setAttribute(Qt::WA_Hover);
        VenkalControlLook::onAppearanceChange(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const TarvoPaletteValues& colours = TarvoPalette::shared().current();
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // The dark palette's soft brand tint is a pale blue: a faint wash of the accent reads as
        // chosen in every appearance under the appearance's own words.
        const QColor fill = isChecked() ? colour_contrast::composedOver(editorFaded(VenkalControlLook::accentFill(), 0.22), editorCardSurface())
                                        : colour_contrast::composedOver(VenkalControlLook::neutralFill(), editorCardSurface());
        painter.save();
        painter.setOpacity(VenkalButtonStyleModel::opacity(isEnabled(), isDown()));
        paintRoundedSurface(painter, frame, 8, fill, isChecked() ? VenkalControlLook::accentFill() : VenkalControlLook::outline(),
            isChecked() ? 1.5 : 1.0);
        paintPointerTint(painter, *this, frame, 8);
        // The name as typed: its doubled ampersand only kept it from being read as a mnemonic.
        const QString name = QString(text()).replace(QStringLiteral("&&"), QStringLiteral("&"));
        const QSize iconRoom = iconSize();
        const QFontMetricsF metrics(font());
        const qreal wordsWidth = std::min<qreal>(metrics.horizontalAdvance(name), width() - 24 - iconRoom.width() - 8);
        const qreal left = std::max<qreal>(12, (width() - iconRoom.width() - 8 - wordsWidth) / 2);
        icon().paint(&painter, QRect(QPoint(int(left), (height() - iconRoom.height()) / 2), iconRoom));
        painter.setFont(font());
        painter.setPen(colour_contrast::legibleOn(colours.textPrimary, fill));
        painted_text::draw(painter, QRectF(left + iconRoom.width() + 8, 0, wordsWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter,
            name, Qt::ElideRight);
        painter.restore();
        if (KeyboardFocus::showsRing(*this))
            KeyboardFocus::paintRing(painter, continuousRoundedRect(QRectF(rect()), 8), VenkalControlLook::focusRing());
    }
};

// A section's disclosure: a chevron (right while closed, down while open) and the title, on
// nothing but the pointer's tint.
class DisclosureButton final : public QToolButton {
public:
    explicit DisclosureButton(QWidget* parent)
        : QToolButton(parent)
    {
        KeyboardFocus::enable(*this, focusPolicy());
        setAttribute(Qt::WA_Hover);
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        return QSize(int(std::ceil(chevronSide + chevronGap + metrics.horizontalAdvance(text()))) + 8,
            std::max(24, int(std::ceil(metrics.height())) + 6));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.save();
        painter.setOpacity(VenkalButtonStyleModel::opacity(isEnabled(), isDown()));
        paintPointerTint(painter, *this, QRectF(rect()), 6);
        const QColor words = palette().color(QPalette::ButtonText);
        const VenkalControlLook::Symbol chevron
            = VenkalControlLook::symbol(arrowType() == Qt::DownArrow ? "chevron.down"_symbol : "chevron.right"_symbol, chevronSide);
        if (!chevron.font.family().isEmpty())
            drawSymbolGlyph(painter, QRectF(2, 0, chevronSide, height()), chevron.font, chevron.codepoint, words);
        painter.setFont(font());
        painter.setPen(words);
        painted_text::draw(painter, QRectF(2 + chevronSide + chevronGap, 0, width() - chevronSide - chevronGap - 4, height()),
            Qt::AlignLeft | Qt::AlignVCenter, text());
        painter.restore();
        if (KeyboardFocus::showsRing(*this))
            KeyboardFocus::paintRing(painter, continuousRoundedRect(QRectF(rect()), 6), VenkalControlLook::focusRing());
    }

private:
    static constexpr qreal chevronSide = 10;
    static constexpr qreal chevronGap = 6;
};

// A rounded rectangle with a fill and a stroke read at paint time, behind its children.
class AgentEditorSurface : public QWidget {
public:
    AgentEditorSurface(EditorColour fill, EditorColour stroke, qreal radius, QWidget* parent = nullptr)
        : QWidget(parent), m_fill(std::move(fill)), m_stroke(std::move(stroke)), m_radius(radius)
    {
        setAttribute(Qt::WA_StyledBackground, false);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
        if (m_fill)
            painter.fillPath(path, m_fill());
        if (m_stroke) {
            painter.setPen(QPen(m_stroke(), 1));
            painter.drawPath(path);
        }
    }

private:
    EditorColour m_fill;
    EditorColour m_stroke;
    qreal m_radius;
};

// A shadow under `widget` of `colour`, or none while the colour is clear.
void castEditorShadow(QWidget* widget, const QColor& colour, qreal radius, qreal down)
{
    if (colour.alpha() == 0) {
        widget->setGraphicsEffect(nullptr);
        return;
    }
    auto* shadow = new QGraphicsDropShadowEffect(widget);
    shadow->setColor(colour);
    shadow->setBlurRadius(radius);
    shadow->setOffset(0, down);
    widget->setGraphicsEffect(shadow);
}

// The official assistant's hero icon: its symbol on a 56-point tile, filled with the accent and
// drawn in the on-accent colour, except in the dark and sunset appearances, where the tile is
// the strong neutral fill with an outline and the symbol is in the deep brand colour.
class AgentEditorHeroTile : public QWidget {
public:
    AgentEditorHeroTile(const QString& symbol, std::function<QColor()> accent, std::function<bool()> neutral, QWidget* parent)
        : QWidget(parent), m_symbol(symbol), m_accent(std::move(accent)), m_neutral(std::move(neutral))
    {
        setFixedSize(56, 56);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const TarvoPaletteValues& palette = TarvoPalette::shared().current();
        const bool neutral = m_neutral();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath tile;
        tile.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        painter.fillPath(tile, neutral ? palette.neutralStrongFill : m_accent());
        if (neutral) {
            painter.setPen(QPen(TarvoPalette::shared().outline(), 1));
            painter.drawPath(tile);
        }
        const VenkalControlLook::Symbol glyph = VenkalControlLook::symbol(m_symbol, 24);
        if (glyph.codepoint) {
            QFont bold = glyph.font;
            bold.setWeight(QFont::Bold);
            drawSymbolGlyph(painter, QRectF(rect()), bold, glyph.codepoint, neutral ? palette.brandDeep : palette.textOnAccent);
        }
    }

private:
    QString m_symbol;
    std::function<QColor()> m_accent;
    std::function<bool()> m_neutral;
};

// The hero column at the identity panel's leading edge: 106 points tinted with the accent (more
// in the dark appearances), its leading corners rounded with the panel's.
class AgentEditorHeroColumn : public QWidget {
public:
    AgentEditorHeroColumn(std::function<QColor()> accent, std::function<bool()> light, QWidget* parent)
        : QWidget(parent), m_accent(std::move(accent)), m_light(std::move(light))
    {
        setFixedWidth(106);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const bool dim = !m_light();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipRect(rect());
        QPainterPath shape;
        shape.addRoundedRect(QRectF(0, 0, width() + 12, height()), 12, 12);
        painter.fillPath(shape, editorFaded(m_accent(), dim ? 0.08 : 0.055));
    }

private:
    std::function<QColor()> m_accent;
    std::function<bool()> m_light;
};

// The read-only card of the assistant's mode: in the light appearance the strong neutral fill
// without a border, otherwise the accent faintly (more in the dark appearances) with an accent
// outline; always an accent bar, a capsule 4 points wide, at its leading edge.
class AgentEditorModeCardSurface : public QWidget {
public:
    AgentEditorModeCardSurface(std::function<QColor()> accent, std::function<bool()> light, QWidget* parent)
        : QWidget(parent), m_accent(std::move(accent)), m_light(std::move(light))
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QColor accent = m_accent();
        const bool light = m_light();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        card.addRoundedRect(QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6), 12, 12);
        if (light) {
            painter.fillPath(card, TarvoPalette::shared().current().neutralStrongFill);
        } else {
            painter.fillPath(card, editorFaded(accent, 0.14));
            painter.setPen(QPen(editorFaded(accent, 0.72), 1.2));
            painter.drawPath(card);
        }
        QPainterPath bar;
        bar.addRoundedRect(QRectF(0, 10, 4, std::max(0, height() - 20)), 2, 2);
        painter.fillPath(bar, editorFaded(accent, 0.94));
    }

private:
    std::function<QColor()> m_accent;
    std::function<bool()> m_light;
};

// One mode tab: the mode's title, underlined in the brand colour while selected.
class AgentEditorModeTab : public QAbstractButton {
public:
    AgentEditorModeTab(const QString& title, bool selected, QWidget* parent)
        : QAbstractButton(parent), m_selected(selected)
    {
        setText(title);
        setCursor(Qt::PointingHandCursor);
        setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::medium, 13));
        setAccessibleName(title);
        setCheckable(true);
        setChecked(selected);
        // Reached by Tab, the tab shows the kit's ring and presses on Return.
        KeyboardFocus::enable(*this);
    }
    QSize sizeHint() const override { return { fontMetrics().horizontalAdvance(text()) + 24, 40 }; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const TarvoPaletteValues& palette = TarvoPalette::shared().current();
        painter.setPen(m_selected ? palette.textPrimary : palette.textSecondary);
        painter.setFont(font());
        painted_text::draw(painter, rect().adjusted(12, 0, -12, 0), Qt::AlignCenter, text());
        if (m_selected)
            painter.fillRect(QRectF(12, height() - 1, width() - 24, 2), palette.brand);
        if (KeyboardFocus::showsRing(*this))
            KeyboardFocus::paintRing(painter, continuousRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 6), VenkalControlLook::focusRing());
    }

private:
    bool m_selected;
};

TrackedTextLabel* editorText(QWidget* parent, const QString& name, const QString& text, VenkalTextStyle style,
    QColor TarvoPaletteValues::*colour, int maxLines = 0)
{
    return dictionary_view::text(parent, name, text, style, colour, maxLines);
}

// A bare widget (`content`) holding a column of `spacing`, for the content of a panel.
QVBoxLayout* editorColumn(QWidget*& content, int spacing)
{
    content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

QHBoxLayout* editorRow(int spacing)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

// The save's toast said the backend write was under way; the sheet is gone by the time it
// ends. A write that fails is told over the window where the person saved, not only on the
// status line (a desktop may have no tray); one that succeeds ends the watch quietly.
void tellUploadOutcome(QWidget& window, AppState& hub, const QUuid& agentID)
{
    auto* watch = new QObject(&window);
    QPointer<QWidget> where(&window);
    QObject::connect(&hub, &AppState::customAgentUploadEnded, watch,
        [watch, where, agentID, &hub](const QUuid& ended, bool succeeded, const QString& message) {
            if (ended != agentID)
                return;
            watch->deleteLater();
            if (!succeeded && where && !message.isEmpty())
                VenkalToastPresenter::present(*where,
                    VenkalToastModel::answer(VenkalToastModel::Kind::error, message,
                        hub.settingsModel().value().interfaceLanguage));
        });
}

} // namespace

AgentEditorSheetWidget::AgentEditorSheetWidget(
    std::unique_ptr<AgentEditorModel> model, AgentEditorEmbeddedViews embedded, KeyboardMap* keyboard, QWidget* parent)
    : QWidget(parent), m_model(std::move(model)), m_embedded(std::move(embedded)), m_keyboard(keyboard)
{
    setObjectName(QStringLiteral("agent-editor"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    rebuild();
    connect(m_model.get(), &AgentEditorModel::structureChanged, this, [this] {
        // Rebuilt on the next turn: the control that asked (a tab, a switch) is still running.
        QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
    });
    connect(m_model.get(), &AgentEditorModel::changed, this, &AgentEditorSheetWidget::refresh);
    connect(m_model.get(), &AgentEditorModel::answered, this, [this](const VenkalToastModel& answer, bool sheetCloses) {
        QWidget* under = window()->parentWidget();
        VenkalToastPresenter::present(sheetCloses && under ? *under : *this, answer);
        if (sheetCloses && under)
            if (const std::optional<QUuid> awaited = m_model->awaitedUpload())
                tellUploadOutcome(*under, m_model->state(), *awaited);
    });
    // A refusal leaves the keyboard on what must be mended, never on a control whose next key
    // would close the sheet or change something else (the busy footer handed it down the chain).
    connect(m_model.get(), &AgentEditorModel::mendRequested, this, [this](const QString& control) {
        QWidget* target = nullptr;
        for (QWidget* candidate : findChildren<QWidget*>(control)) {
            if (candidate->isVisibleTo(this) && candidate->isEnabled() && candidate->focusPolicy() != Qt::NoFocus) {
                target = candidate;
                break;
            }
        }
        if (!target)
            target = findChild<QWidget*>(QStringLiteral("save"));
        if (target)
            target->setFocus(Qt::OtherFocusReason);
    });
}

VenkalChoiceDialogWidget* AgentEditorSheetWidget::unsavedChangesQuestion() const { return m_unsavedQuestion; }

void AgentEditorSheetWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Whatever shows the editor in a sheet, the sheet's closes (Escape that no control took, the
    // window manager's, the chrome's) ask in the editor's words.
    auto* sheet = qobject_cast<VenkalSheetWindow*>(window());
    if (!sheet || sheet == m_askingSheet)
        return;
    m_askingSheet = sheet;
    QPointer<AgentEditorSheetWidget> self(this);
    sheet->askBeforeDroppingDraft({ [self] { return self && self->holdsChangedDraft(); }, {}, {},
        [self] { return self ? self->askBeforeClosing() : nullptr; } });
}

void AgentEditorSheetWidget::keyPressEvent(QKeyEvent* event)
{
    // Escape from a field or switch comes up through here before the sheet window's chrome,
    // which would close the window at once: a changed draft is asked about first. While a
    // question is up, Escape is its own (its cancel) and never closes the sheet behind it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        if (!(m_unsavedQuestion && m_unsavedQuestion->isVisible()) && !(m_deleteConfirmation && m_deleteConfirmation->isVisible()))
            requestClose();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool AgentEditorSheetWidget::holdsChangedDraft() const
{
    return m_model->hasUnsavedChanges() && !m_model->isBusy();
}

void AgentEditorSheetWidget::requestClose()
{
    // Shown in a sheet, every close of the person's takes the sheet's one road to the question.
    if (auto* sheet = qobject_cast<VenkalSheetWindow*>(window())) {
        sheet->requestClose();
        return;
    }
    if (holdsChangedDraft()) {
        askBeforeClosing();
        return;
    }
    if (window())
        window()->close();
}

VenkalChoiceDialogWidget* AgentEditorSheetWidget::askBeforeClosing()
{
    if (m_unsavedQuestion && m_unsavedQuestion->isVisible())
        return m_unsavedQuestion;
    // The delete confirmation is answered first; the close waits behind it.
    if (m_deleteConfirmation && m_deleteConfirmation->isVisible())
        return nullptr;
    QPointer<AgentEditorSheetWidget> self(this);
    QWidget* focused = window() ? window()->focusWidget() : nullptr;
    const QPointer<QWidget> working = focused && isAncestorOf(focused) ? focused : nullptr;
    ChangedDraftQuestion question;
    question.title = m_model->unsavedChangesTitle();
    question.saveTitle = m_model->footerTitle(AgentEditorSheetModel::FooterItem::save);
    question.discardTitle = m_model->discardChangesTitle();
    question.cancelTitle = m_model->cancelTitle();
    question.namePrefix = QStringLiteral("agent-editor-unsaved");
    // Saved, the sheet closes as its Save closes it; refused, it stays with the keyboard on what
    // must be mended.
    question.save = [self] {
        if (self)
            self->m_model->saveCurrentDraft();
    };
    question.discard = [self] {
        if (self && self->window())
            self->window()->close();
    };
    if (m_unsavedQuestion)
        m_unsavedQuestion->deleteLater();
    m_unsavedQuestion = question.present(*this, window() ? *window() : *this, working);
    return m_unsavedQuestion;
}

AgentEditorSheetWidget::~AgentEditorSheetWidget()
{
    m_refreshers.clear();
    m_footerRefreshers.clear();
}

void AgentEditorSheetWidget::rebuild()
{
    // The control that changed the structure (a mode tab) keeps the keyboard, and the next Tab
    // goes on from it: noted, and parked on the sheet while the old parts go (a hidden control
    // hands the focus on down the chain, to the footer), given back in the new parts.
    const KeyboardFocus::HeldFocus held(this, &KeyboardFocus::HeldFocus::namePath);
    held.parkOn(*this);
    m_refreshers.clear();
    m_footerRefreshers.clear();
    for (QWidget* old : { m_header, m_body, m_footer }) {
        if (old) {
            m_layout->removeWidget(old);
            old->hide();
            old->deleteLater();
        }
    }
    m_instructions = nullptr;
    m_recorder = nullptr;
    m_header = makeHeader();
    m_body = makeBody();
    m_footer = makeFooter();
    m_layout->addWidget(m_header);
    m_layout->addWidget(m_body, 1);
    m_layout->addWidget(m_footer);
    refresh();
    held.giveBack(this);
}

void AgentEditorSheetWidget::refresh()
{
    for (const auto& refresher : m_refreshers)
        refresher();
    for (const auto& refresher : m_footerRefreshers)
        refresher();
    syncDeleteConfirmation();
}

void AgentEditorSheetWidget::syncDeleteConfirmation()
{
    if (m_model->isDeleteConfirmationPresented() && !m_deleteConfirmation) {
        // Asked over the sheet in its own look; the keyboard starts on Cancel, so a Return
        // after the footer's Delete never deletes.
        using Choice = VenkalChoiceDialogWidget::Choice;
        using Role = VenkalChoiceDialogWidget::Role;
        const QList<Choice> choices {
            Choice { m_model->cancelTitle(), Role::cancel, [this] { m_model->setDeleteConfirmationPresented(false); },
                QStringLiteral("delete-cancel") },
            Choice { m_model->confirmDeleteTitle(), Role::destructive, [this] { m_model->confirmDeletion(); },
                QStringLiteral("delete-confirm") },
        };
        auto* dialog = new VenkalChoiceDialogWidget(m_model->deleteConfirmationTitle(), m_model->deleteConfirmationMessage(), choices, this);
        dialog->setObjectName(QStringLiteral("agent-editor-delete-confirmation"));
        m_deleteConfirmation = dialog;
        dialog->present();
    } else if (!m_model->isDeleteConfirmationPresented() && m_deleteConfirmation) {
        VenkalChoiceDialogWidget* dialog = m_deleteConfirmation;
        m_deleteConfirmation = nullptr;
        dialog->hide();
        dialog->deleteLater();
        // The keyboard goes back to the footer's Delete the question came from.
        if (auto* remove = m_footer ? m_footer->findChild<QWidget*>(QStringLiteral("delete")) : nullptr; remove && remove->isVisible())
            remove->setFocus(Qt::OtherFocusReason);
    }
}

QColor AgentEditorSheetWidget::heroAccent() const
{
    if (m_model->isLightMode())
        return TarvoPalette::shared().current().brand;
    return editorAccentColour(m_model->customHeroAccent());
}

// ---- Regions

QWidget* AgentEditorSheetWidget::makeHeader()
{
    return m_model->route() == AgentEditorSheetModel::Route::builtIn ? builtInHeader() : customHeader();
}

QWidget* AgentEditorSheetWidget::makeBody()
{
    if (m_model->usesPinnedCustomBuilderLayout())
        return pinnedBuilder();
    QScrollArea* scroll = dictionary_view::scrollArea(this, QStringLiteral("agent-editor-scroll"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(18);
    if (m_model->route() == AgentEditorSheetModel::Route::builtIn)
        addBuiltInContent(column);
    else
        addOfficialContent(column);
    column->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

QWidget* AgentEditorSheetWidget::makeFooter()
{
    // Made without a parent, as the header and the body are: each joins the Tab chain when the
    // layout takes it, so the footer (and its Delete) comes after them, not first.
    auto* footer = new AgentEditorSurface(
        [] { return editorFaded(TarvoPalette::shared().current().sidebar, 0.98); }, nullptr, 0);
    footer->setObjectName(QStringLiteral("agent-editor-footer"));
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(20, 14, 20, 14);
    row->setSpacing(10);
    const auto addButton = [&](AgentEditorSheetModel::FooterItem item, const QString& name, const QString& symbol,
                               VenkalButtonKind kind, std::function<void()> action) {
        auto* button = new VenkalButtonWidget(VenkalButtonModel { m_model->footerTitle(item), symbol, kind,
                                                  VenkalButtonSize::small, std::nullopt, std::nullopt, true },
            footer);
        button->setObjectName(name);
        connect(button, &QAbstractButton::clicked, this, std::move(action));
        row->addWidget(button);
        m_footerRefreshers.push_back([this, button, item] {
            const QList<AgentEditorSheetModel::FooterItem> items = m_model->footerItems();
            button->setVisible(items.contains(item));
            button->setTitle(m_model->footerTitle(item));
            button->setEnabled(!m_model->isBusy());
        });
    };
    addButton(AgentEditorSheetModel::FooterItem::restore, QStringLiteral("restore"), QStringLiteral("arrow.counterclockwise"),
        VenkalButtonKind::gray, [this] { m_model->restoreDefaults(); });
    addButton(AgentEditorSheetModel::FooterItem::duplicate, QStringLiteral("duplicate"), QStringLiteral("square.on.square"),
        VenkalButtonKind::gray, [this] { m_model->duplicateCurrentDraft(); });
    addButton(AgentEditorSheetModel::FooterItem::remove, QStringLiteral("delete"), QStringLiteral("trash"), VenkalButtonKind::gray,
        [this] { m_model->setDeleteConfirmationPresented(true); });
    row->addStretch(1);
    auto* progress = new QProgressBar(footer);
    progress->setObjectName(QStringLiteral("progress"));
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedSize(48, 6);
    row->addWidget(progress);
    m_footerRefreshers.push_back([this, progress] { progress->setVisible(m_model->isBusy()); });
    addButton(AgentEditorSheetModel::FooterItem::save, QStringLiteral("save"), QStringLiteral("checkmark"), VenkalButtonKind::filled,
        [this] { m_model->saveCurrentDraft(); });
    return footer;
}

// ---- Shared containers

// The rounded container of every panel: a title row (with an optional trailing view) over the
// content, on the subtle surface.
namespace {
QWidget* agentEditorTitledBox(TrackedTextLabel* title, int headerSpacing, QWidget* content, QWidget* trailing)
{
    auto* box = new AgentEditorSurface(
        editorToken(&VenkalColorTokenSet::surfaceSubtle), editorToken(&VenkalColorTokenSet::borderSubtle), 12);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto* header = editorRow(headerSpacing);
    title->setParent(box);
    header->addWidget(title, 1);
    if (trailing)
        header->addWidget(trailing);
    column->addLayout(header);
    if (content)
        column->addWidget(content);
    return box;
}
} // namespace

QWidget* AgentEditorSheetWidget::section(const QString& title, QWidget* content, QWidget* trailing)
{
    return agentEditorTitledBox(editorText(nullptr, QStringLiteral("section-title"), title, VenkalTextStyle::agentTitle,
                                    &TarvoPaletteValues::textPrimary),
        12, content, trailing);
}

QWidget* AgentEditorSheetWidget::card(const QString& title, QWidget* content, QWidget* trailing)
{
    return agentEditorTitledBox(editorText(nullptr, QStringLiteral("card-title"), title.toUpper(), VenkalTextStyle::chip,
                                    &TarvoPaletteValues::textSecondary, 1),
        8, content, trailing);
}

QWidget* AgentEditorSheetWidget::selectionField(
    const QString& name, std::function<AgentEditorModel::SelectionField()> field)
{
    auto* box = new QWidget;
    box->setObjectName(name);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const AgentEditorModel::SelectionField initial = field();
    TrackedTextLabel* caption = editorText(box, QStringLiteral("caption"), initial.title, VenkalTextStyle::meta,
        &TarvoPaletteValues::textSecondary);
    column->addWidget(caption);
    // The design system's pull-down at medium size, its label the choice in body text.
    auto* menuButton = new VenkalMenuChromeWidget(VenkalButtonSize::medium, box);
    menuButton->setObjectName(QStringLiteral("menu"));
    menuButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    menuButton->setLabelStyle(VenkalTypography::font(VenkalTextStyle::body), [] { return TarvoPalette::shared().current().textPrimary; });
    // The rows are made from the model each time the menu opens, so ticks follow the draft.
    menuButton->setRows([field] {
        QList<MenuRowEntry> rows;
        for (const AgentEditorModel::MenuItem& item : field().items)
            rows.append(MenuRowEntry { item.title, item.isSelected, item.choose });
        return rows;
    });
    column->addWidget(menuButton);
    m_refreshers.push_back([caption, menuButton, field] {
        const AgentEditorModel::SelectionField now = field();
        caption->setText(now.title);
        menuButton->setText(now.selectedText);
    });
    return box;
}

// ---- Built-in editor

QWidget* AgentEditorSheetWidget::builtInHeader()
{
    auto* header = new AgentEditorSurface(editorPalette(&TarvoPaletteValues::panel), nullptr, 0);
    header->setObjectName(QStringLiteral("built-in-header"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(20, 20, 20, 18);
    row->setSpacing(14);
    auto* icon = new dictionary_view::SymbolButton(
        AgentEditorSheetModel::builtInSymbol(m_model->displayKind()), 20, QFont::Bold, &TarvoPaletteValues::brand, header);
    icon->setObjectName(QStringLiteral("icon"));
    icon->setSquare(48, &TarvoPaletteValues::brand, 0.08);
    icon->setSquareOutline(12, &TarvoPaletteValues::brand, 0.14);
    icon->setDecorative();
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    auto* nameRow = editorRow(10);
    TrackedTextLabel* name = editorText(header, QStringLiteral("name"), QString(), VenkalTextStyle::agentTitle,
        &TarvoPaletteValues::textPrimary, 1);
    nameRow->addWidget(name);
    auto* badge = new dictionary_view::ChipLabel(m_model->defaultBadge(),
        [] { return editorFaded(TarvoPalette::shared().current().brand, 0.08); }, editorPalette(&TarvoPaletteValues::brand),
        header);
    badge->setObjectName(QStringLiteral("badge"));
    nameRow->addWidget(badge);
    TrackedTextLabel* keycap = editorText(header, QStringLiteral("keycap"), QString(), VenkalTextStyle::chip,
        &TarvoPaletteValues::textPrimary, 1);
    nameRow->addWidget(keycap);
    nameRow->addStretch(1);
    texts->addLayout(nameRow);
    TrackedTextLabel* summary = editorText(header, QStringLiteral("summary"), QString(), VenkalTextStyle::meta,
        &TarvoPaletteValues::textSecondary, 2);
    texts->addWidget(summary);
    row->addLayout(texts, 1);
    auto* close = new dictionary_view::SymbolButton(
        QStringLiteral("xmark"), 13, QFont::Bold, &TarvoPaletteValues::textSecondary, header);
    close->setObjectName(QStringLiteral("close"));
    close->setSquare(30, &TarvoPaletteValues::neutralFill, 1);
    setPlainToolTip(*close, m_model->closeLabel());
    close->setAccessibleName(m_model->closeLabel());
    connect(close, &QAbstractButton::clicked, this, [this] { requestClose(); });
    row->addWidget(close, 0, Qt::AlignTop);
    m_refreshers.push_back([this, name, keycap, summary, close] {
        name->setText(m_model->builtInDisplayName(m_model->displayKind()));
        keycap->setText(m_model->draft().shortcut.displayString());
        keycap->setVisible(m_model->hasShortcut());
        summary->setText(m_model->builtInCapabilitySummary());
        setPlainToolTip(*close, m_model->closeLabel());
    });
    return header;
}

namespace {
// The step's number is in the brand colour, but the dark appearance's brand reads too faintly
// on the step's card (the card's fill over its panel's, over the sheet's ground): there it is
// lifted towards white just until it meets the floor of small text.
QColor stepNumberColour()
{
    const VenkalColorTokenSet& tokens = VenkalColorTokens::current();
    const TarvoPaletteValues& palette = TarvoPalette::shared().current();
    const QColor card = composited(tokens.surfaceDefault, composited(tokens.surfaceSubtle, palette.content));
    return colour_contrast::legibleOn(palette.brand, card, colour_contrast::textFloor);
}
} // namespace

QWidget* AgentEditorSheetWidget::workflowPanel()
{
    auto* steps = new QWidget;
    auto* grid = editorRow(8);
    steps->setLayout(grid);
    const QList<AgentEditorSheetModel::WorkflowStep> list = m_model->builtInWorkflowSteps(m_model->displayKind());
    for (qsizetype index = 0; index < list.size(); ++index) {
        auto* stepCard = new AgentEditorSurface(
            editorToken(&VenkalColorTokenSet::surfaceDefault), editorToken(&VenkalColorTokenSet::borderSubtle), 4);
        stepCard->setObjectName(QStringLiteral("step-%1").arg(index + 1));
        auto* column = new QVBoxLayout(stepCard);
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(8);
        auto* titleRow = editorRow(8);
        TrackedTextLabel* number = editorText(stepCard, QStringLiteral("number"), QString::number(index + 1),
            VenkalTextStyle::meta, &TarvoPaletteValues::brand, 1);
        number->setColourSource(stepNumberColour);
        titleRow->addWidget(number);
        titleRow->addWidget(editorText(stepCard, QStringLiteral("title"), list.at(index).title,
                                VenkalTextStyle::bodyStrong, &TarvoPaletteValues::textPrimary),
            1);
        column->addLayout(titleRow);
        column->addWidget(editorText(stepCard, QStringLiteral("detail"), list.at(index).detail, VenkalTextStyle::meta,
            &TarvoPaletteValues::textSecondary));
        column->addStretch(1);
        grid->addWidget(stepCard, 1);
    }
    QWidget* panel = section(m_model->workflowTitle(), steps);
    panel->setObjectName(QStringLiteral("workflow-panel"));
    return panel;
}

QWidget* AgentEditorSheetWidget::messagePolishPanel()
{
    QWidget* content = nullptr;
    QVBoxLayout* column = editorColumn(content, 12);
    auto* switchRow = editorRow(10);
    auto* toggle = new VenkalSwitchWidget(content);
    toggle->setObjectName(QStringLiteral("dictation-enhancement-toggle"));
    TrackedTextLabel* label = editorText(content, QStringLiteral("enhancement-title"), QString(), VenkalTextStyle::body,
        &TarvoPaletteValues::textPrimary, 1);
    switchRow->addWidget(label, 1);
    switchRow->addWidget(toggle);
    column->addLayout(switchRow);
    TrackedTextLabel* mode = editorText(content, QStringLiteral("mode-title"), QString(), VenkalTextStyle::caption,
        &TarvoPaletteValues::brand);
    TrackedTextLabel* summary = editorText(content, QStringLiteral("mode-summary"), QString(), VenkalTextStyle::caption,
        &TarvoPaletteValues::textSecondary);
    column->addWidget(mode);
    column->addWidget(summary);
    connect(toggle, &QAbstractButton::toggled, this, [this](bool on) { m_model->setDictationEnhanced(on); });
    m_refreshers.push_back([this, toggle, label, mode, summary] {
        const QSignalBlocker blocker(toggle);
        toggle->setChecked(m_model->isDictationEnhanced());
        toggle->setAccessibleName(m_model->dictationSwitchAccessibleName());
        label->setText(m_model->dictationEnhancementTitle());
        mode->setText(m_model->dictationModeTitle());
        summary->setText(m_model->dictationModeSummary());
    });
    QWidget* panel = section(m_model->messagePolishTitle(), content);
    panel->setObjectName(QStringLiteral("message-polish-panel"));
    return panel;
}

QWidget* AgentEditorSheetWidget::languageRowPanel(bool crossLanguage)
{
    QWidget* content = nullptr;
    QVBoxLayout* column = editorColumn(content, 12);
    if (!crossLanguage)
        column->addWidget(editorText(content, QStringLiteral("explanation"), m_model->languageAndStyleExplanation(),
            VenkalTextStyle::meta, &TarvoPaletteValues::textSecondary));
    // Both fields of the row take the taller one's height.
    auto* row = editorRow(12);
    row->addWidget(selectionField(QStringLiteral("target-language"), [this] { return m_model->builtInTargetLanguageField(); }), 1);
    if (crossLanguage)
        row->addWidget(selectionField(QStringLiteral("translation-style"), [this] { return m_model->builtInTranslationStyleField(); }), 1);
    else
        row->addWidget(selectionField(QStringLiteral("default-output-language"), [this] { return m_model->defaultOutputLanguageField(); }), 1);
    column->addLayout(row);
    QWidget* panel = section(crossLanguage ? m_model->crossLanguageTitle() : m_model->languageAndStyleTitle(), content);
    panel->setObjectName(crossLanguage ? QStringLiteral("cross-language-panel") : QStringLiteral("language-and-style-panel"));
    return panel;
}

void AgentEditorSheetWidget::addBuiltInContent(QVBoxLayout* column)
{
    column->addWidget(workflowPanel());
    for (AgentEditorSheetModel::BuiltInPanel panel : m_model->builtInFocusedPanels()) {
        switch (panel) {
        case AgentEditorSheetModel::BuiltInPanel::messagePolish:
            column->addWidget(messagePolishPanel());
            break;
        case AgentEditorSheetModel::BuiltInPanel::crossLanguage:
            column->addWidget(languageRowPanel(true));
            break;
        case AgentEditorSheetModel::BuiltInPanel::languageAndStyle:
            column->addWidget(languageRowPanel(false));
            break;
        case AgentEditorSheetModel::BuiltInPanel::learningExtension:
            if (m_embedded.learningExtensionSettings) {
                QWidget* view = m_embedded.learningExtensionSettings(
                    m_model->state(), m_model->learningExtensionTargetLanguage(), nullptr);
                QWidget* extensions = section(m_model->extensionsTitle(), view);
                extensions->setObjectName(QStringLiteral("extensions-panel"));
                column->addWidget(extensions);
            }
            break;
        case AgentEditorSheetModel::BuiltInPanel::contentActions:
            if (m_embedded.contentActionSettings) {
                QWidget* view = m_embedded.contentActionSettings(m_model->state(), nullptr);
                view->setObjectName(QStringLiteral("content-action-settings"));
                column->addWidget(view);
            }
            break;
        }
    }
    column->addWidget(builtInShortcutPanel());
}

// ---- Shortcut

QWidget* AgentEditorSheetWidget::shortcutControls(std::function<QColor()> accent)
{
    auto* group = new QWidget;
    group->setObjectName(QStringLiteral("shortcut-controls"));
    auto* row = editorRow(8);
    group->setLayout(row);
    TrackedTextLabel* value = editorText(group, QStringLiteral("shortcut-chip"), QString(), VenkalTextStyle::bodyStrong,
        &TarvoPaletteValues::textSecondary, 1);
    value->setMinimumSize(58, 32);
    row->addWidget(value);
    auto* clear = new dictionary_view::SymbolButton(
        QStringLiteral("xmark"), 12, QFont::Bold, &TarvoPaletteValues::textSecondary, group);
    clear->setObjectName(QStringLiteral("clear-shortcut"));
    clear->setSquare(32, &TarvoPaletteValues::neutralFill, 0.72);
    setPlainToolTip(*clear, m_model->clearShortcutLabel());
    clear->setAccessibleName(m_model->clearShortcutLabel());
    connect(clear, &QAbstractButton::clicked, this, [this] { m_model->clearShortcut(); });
    row->addWidget(clear);
    HotkeyRecorderViewModel::Inputs inputs;
    inputs.title = m_model->recorderTitle();
    AgentEditorModel* model = m_model.get();
    inputs.hotkey = [model] { return model->draft().shortcut; };
    inputs.setHotkey = [model](const Hotkey& hotkey) { model->setShortcut(hotkey); };
    inputs.allowsModifierChord = true;
    inputs.language = m_model->language();
    inputs.layoutStyle = HotkeyRecorderViewModel::LayoutStyle::buttonOnly;
    inputs.prefersActionTitleWhenSet = true;
    inputs.validationFeedbackProvider = [model](const Hotkey& hotkey) { return model->validationFeedback(hotkey); };
    inputs.registrationFeedbackProvider = [model](const Hotkey& hotkey) { return model->registrationFeedback(hotkey); };
    auto* recorder = new HotkeyRecorderWidget(std::move(inputs), m_keyboard, group);
    recorder->setObjectName(QStringLiteral("shortcut-recorder"));
    m_recorder = recorder;
    row->addWidget(recorder);
    row->addStretch(1);
    m_refreshers.push_back([this, value, clear, recorder, accent] {
        value->setText(m_model->shortcutChipText());
        value->setColour(m_model->hasShortcut() ? accent() : TarvoPalette::shared().current().textSecondary);
        clear->setVisible(m_model->hasShortcut());
        recorder->model().setTitle(m_model->recorderTitle());
        recorder->model().setLanguage(m_model->language());
    });
    return group;
}

QWidget* AgentEditorSheetWidget::builtInShortcutPanel()
{
    QWidget* content = nullptr;
    QVBoxLayout* column = editorColumn(content, 14);
    auto* row = editorRow(14);
    const EditorColour accent = m_model->currentBuiltInKind() ? editorPalette(&TarvoPaletteValues::brand)
                                                              : editorPalette(&TarvoPaletteValues::brandDeep);
    const dictionary_view::PaletteColour accentValue
        = m_model->currentBuiltInKind() ? &TarvoPaletteValues::brand : &TarvoPaletteValues::brandDeep;
    auto* icon = new dictionary_view::SymbolButton(QStringLiteral("keyboard"), 18, QFont::Bold, accentValue, content);
    icon->setObjectName(QStringLiteral("shortcut-icon"));
    icon->setSquare(48, accentValue, 0.14);
    icon->setSquareOutline(4, accentValue, 0.24);
    icon->setDecorative();
    row->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(5);
    texts->addWidget(editorText(content, QStringLiteral("dedicated-title"), m_model->dedicatedShortcutTitle(),
        VenkalTextStyle::cardTitle, &TarvoPaletteValues::textPrimary, 1));
    // Its own lines, as many as the language's words take: beside the icon and the shortcut's
    // controls there is room for three, never for the sentence on one.
    texts->addWidget(editorText(content, QStringLiteral("dedicated-detail"), m_model->dedicatedShortcutDetail(),
        VenkalTextStyle::meta, &TarvoPaletteValues::textSecondary));
    row->addLayout(texts, 1);
    row->addWidget(shortcutControls(accent));
    column->addLayout(row);
    const QString detail = m_model->shortcutPanelDetail();
    if (!detail.isEmpty()) {
        auto* note = new AgentEditorSurface(editorPalette(&TarvoPaletteValues::subtleSurface),
            [] { return editorFaded(TarvoPalette::shared().outline(), 0.72); }, 12);
        note->setObjectName(QStringLiteral("shortcut-note"));
        auto* noteRow = new QHBoxLayout(note);
        noteRow->setContentsMargins(12, 10, 12, 10);
        noteRow->addWidget(editorText(note, QStringLiteral("detail"), detail, VenkalTextStyle::meta,
            &TarvoPaletteValues::textSecondary));
        column->addWidget(note);
    }
    QWidget* panel = section(m_model->shortcutPanelTitle(), content);
    panel->setObjectName(QStringLiteral("shortcut-panel"));
    return panel;
}

QWidget* AgentEditorSheetWidget::customShortcutPanel()
{
    TrackedTextLabel* trailing = editorText(nullptr, QStringLiteral("global-hotkey"), m_model->globalHotkeyLabel(),
        VenkalTextStyle::caption, &TarvoPaletteValues::textTertiary, 1);
    trailing->setColourSource(editorToken(&VenkalColorTokenSet::textMuted));
    QWidget* panel = card(m_model->shortcutPanelTitle(), shortcutControls([this] { return heroAccent(); }), trailing);
    panel->setObjectName(QStringLiteral("custom-shortcut-panel"));
    return panel;
}

// ---- Custom builder

QWidget* AgentEditorSheetWidget::customHeader()
{
    VenkalModalHeaderModel header { m_model->customEditorHeaderTitle(), m_model->customEditorHeaderSubtitle(),
        m_model->closeLabel() };
    auto* holder = new AgentEditorSurface(editorPalette(&TarvoPaletteValues::panel), nullptr, 0);
    holder->setObjectName(QStringLiteral("custom-header"));
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(new VenkalModalHeaderWidget(header, [this] { requestClose(); }));
    return holder;
}

QWidget* AgentEditorSheetWidget::modeTabs()
{
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("mode-tabs"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(20, 4, 20, 0);
    row->setSpacing(4);
    const auto addGroup = [&](const QList<ExpressionAgentMode>& modes) {
        for (ExpressionAgentMode mode : modes) {
            auto* tab = new AgentEditorModeTab(m_model->modeTitle(mode), m_model->draft().mode == mode, bar);
            tab->setObjectName(QStringLiteral("tab-") + rawValue(mode));
            // Toggled, not clicked: a screen reader's action on a checkable button toggles it
            // without a click. One mode is shown, always: Space, a click or a toggle on the shown
            // one leaves it checked, as its page stays. Not an exclusive button group: Tab would
            // then stop only on the checked tab, and every tab is a stop of the reading order.
            connect(tab, &QAbstractButton::toggled, this, [this, mode, tab](bool checked) {
                if (checked) {
                    m_model->selectCustomMode(mode);
                } else if (m_model->draft().mode == mode) {
                    const QSignalBlocker quiet(tab);
                    tab->setChecked(true);
                }
            });
            row->addWidget(tab);
        }
    };
    addGroup(m_model->workflowCustomModes());
    auto* divider = new AgentEditorSurface(editorToken(&VenkalColorTokenSet::borderSubtle), nullptr, 0, bar);
    divider->setFixedSize(1, 24);
    row->addSpacing(12);
    row->addWidget(divider);
    row->addSpacing(12);
    addGroup(m_model->inputFlowCustomModes());
    row->addStretch(1);
    return bar;
}

QWidget* AgentEditorSheetWidget::nameField()
{
    auto* frame = new AgentEditorSurface(
        [] { return TarvoPalette::shared().inputSurface(); }, [] { return TarvoPalette::shared().inputOutline(); }, 4);
    frame->setObjectName(QStringLiteral("name-field"));
    frame->setFixedHeight(48);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(16, 0, 16, 0);
    QLineEdit* edit = dictionary_view::lineField(frame, QStringLiteral("name"), m_model->draft().name,
        [this](const QString& name) { m_model->setName(name); }, m_model->namePlaceholder());
    // Named by its card's title: a placeholder alone leaves the field unnamed for a screen reader.
    edit->setAccessibleName(m_model->nameCardTitle());
    edit->setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::semibold, 16));
    edit->setFrame(false);
    edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    row->addWidget(edit, 1);
    TrackedTextLabel* counter = editorText(frame, QStringLiteral("name-counter"), QString(), VenkalTextStyle::meta,
        &TarvoPaletteValues::textSecondary, 1);
    row->addWidget(counter);
    m_refreshers.push_back([this, edit, counter] {
        if (edit->text() != m_model->draft().name)
            edit->setText(m_model->draft().name);
        edit->setPlaceholderText(m_model->namePlaceholder());
        counter->setText(m_model->nameCounter());
    });
    return frame;
}

QWidget* AgentEditorSheetWidget::outputPanel()
{
    QWidget* content = nullptr;
    QVBoxLayout* column = editorColumn(content, 16);
    switch (m_model->customOutputLayout()) {
    case AgentEditorSheetModel::OutputLayout::translate:
        column->addWidget(selectionField(QStringLiteral("translate-to"), [this] { return m_model->customTranslateTargetField(); }));
        column->addWidget(selectionField(QStringLiteral("tone"), [this] { return m_model->customToneField(); }));
        break;
    case AgentEditorSheetModel::OutputLayout::defaultOutputOnly:
        column->addWidget(selectionField(QStringLiteral("default-output-language"), [this] { return m_model->defaultOutputLanguageField(); }));
        break;
    case AgentEditorSheetModel::OutputLayout::targetAndDefaultOutput:
        column->setSpacing(12);
        column->addWidget(selectionField(QStringLiteral("target-language"), [this] { return m_model->customTranslationTargetLanguageField(); }));
        column->addWidget(selectionField(QStringLiteral("default-output-language"), [this] { return m_model->defaultOutputLanguageField(); }));
        break;
    }
    QWidget* panel = card(m_model->outputCardTitle(), content);
    panel->setObjectName(QStringLiteral("output-panel"));
    return panel;
}

QWidget* AgentEditorSheetWidget::makeInstructionsField()
{
    QWidget* content = nullptr;
    QVBoxLayout* column = editorColumn(content, 7);
    auto* frame = new AgentEditorSurface(
        [] { return TarvoPalette::shared().inputSurface(); }, [] { return TarvoPalette::shared().inputOutline(); },
        AgentMultilineEditor::cornerRadius);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(AgentMultilineEditor::horizontalInset, AgentMultilineEditor::verticalInset,
        AgentMultilineEditor::horizontalInset, AgentMultilineEditor::verticalInset);
    auto* editor = new AgentMultilineEditor(frame);
    editor->setObjectName(QStringLiteral("instructions"));
    editor->setAccessibleName(m_model->customInstructionsTitle());
    editor->setMaxCharacters(AgentEditorSheetModel::instructionLimit);
    editor->setBoundText(m_model->draft().instructions);
    frame->setMinimumHeight(AgentEditorSheetModel::instructionsMinimumHeight);
    frameLayout->addWidget(editor);
    m_instructions = editor;
    connect(editor, &AgentMultilineEditor::edited, this, [this](const QString& text) { m_model->setInstructions(text); });
    column->addWidget(frame, 1);
    auto* counterRow = editorRow(10);
    // The warning says what to do about the limit: it wraps, where one line cut it in the
    // languages that say it longest. The count beside it is never squeezed: a cut "10…" tells
    // nothing of how far over the limit the instructions are.
    TrackedTextLabel* message = editorText(content, QStringLiteral("limit-message"), QString(), VenkalTextStyle::meta,
        &TarvoPaletteValues::warning);
    TrackedTextLabel* counter = editorText(content, QStringLiteral("instructions-counter"), QString(),
        VenkalTextStyle::meta, &TarvoPaletteValues::textSecondary, 1);
    counter->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    counterRow->addWidget(message);
    counterRow->addStretch(1);
    counterRow->addWidget(counter);
    column->addLayout(counterRow);
    m_refreshers.push_back([this, editor, message, counter] {
        editor->setBoundText(m_model->draft().instructions);
        editor->setPlaceholder(m_model->customInstructionsPlaceholder());
        const std::optional<QString> limit = m_model->customInstructionsLimitMessage();
        message->setVisible(limit.has_value());
        message->setText(limit.value_or(QString()));
        counter->setText(m_model->instructionsCounter());
        message->update();
        counter->update();
    });
    // Read at each paint, so that it follows the level and the appearance; judged on the editor's
    // cards, where the bare amber of the light look is too faint.
    const auto limitColour = [model = m_model.get()] {
        const TarvoPaletteValues& palette = TarvoPalette::shared().current();
        const QColor colour = model->instructionsLimitLevel() == AgentEditorSheetModel::LimitLevel::over
            ? palette.danger
            : (model->instructionsLimitLevel() == AgentEditorSheetModel::LimitLevel::reached ? palette.warning : palette.textSecondary);
        return colour_contrast::legibleOn(colour, VenkalControlLook::card());
    };
    message->setColourSource(limitColour);
    counter->setColourSource(limitColour);
    return content;
}

QWidget* AgentEditorSheetWidget::instructionsPanel()
{
    if (!m_model->usesAdvancedInstructionsBox()) {
        auto* example = new VenkalTextButtonWidget(m_model->exampleTitle());
        example->setObjectName(QStringLiteral("example"));
        example->setFlat(true);
        example->setCursor(Qt::PointingHandCursor);
        example->setFont(VenkalTypography::font(VenkalTextStyle::caption));
        example->setFixedHeight(24);
        // A flat button's words take the application's button text, dark on the dark card: the
        // brand's colour instead, as it reads on the card in this appearance.
        const auto tintExample = [example] {
            QPalette colours = example->palette();
            const QColor words = exampleTitleColour();
            for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive })
                colours.setColor(group, QPalette::ButtonText, words);
            example->setPalette(colours);
        };
        tintExample();
        VenkalControlLook::onAppearanceChange(example, tintExample);
        connect(example, &QPushButton::clicked, this, [this] { m_model->applyExample(); });
        QWidget* panel = card(m_model->customInstructionsTitle(), makeInstructionsField(), example);
        panel->setObjectName(QStringLiteral("instructions-panel"));
        return panel;
    }
    auto* box = new AgentEditorSurface(
        editorToken(&VenkalColorTokenSet::surfaceSubtle), editorToken(&VenkalColorTokenSet::borderSubtle), 12);
    box->setObjectName(QStringLiteral("custom-translation-advanced-instructions"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto* disclosure = new DisclosureButton(box);
    disclosure->setObjectName(QStringLiteral("disclosure"));
    disclosure->setCheckable(true);
    disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    disclosure->setFont(VenkalTypography::font(VenkalTextStyle::bodyStrong));
    disclosure->setAutoRaise(true);
    // Qt's button text colour is the application's, unreadable on the dark and creative sheets:
    // the title is in the palette's primary text colour, set again with every appearance.
    const auto tintDisclosure = [disclosure] {
        QPalette colours = disclosure->palette();
        const QColor text = TarvoPalette::shared().current().textPrimary;
        colours.setColor(QPalette::ButtonText, text);
        colours.setColor(QPalette::WindowText, text);
        disclosure->setPalette(colours);
    };
    tintDisclosure();
    VenkalControlLook::onAppearanceChange(disclosure, tintDisclosure);
    auto* headerRow = editorRow(8);
    headerRow->addWidget(disclosure);
    TrackedTextLabel* badge = editorText(box, QStringLiteral("configured"), QString(), VenkalTextStyle::meta,
        &TarvoPaletteValues::textSecondary, 1);
    headerRow->addWidget(badge);
    headerRow->addStretch(1);
    column->addLayout(headerRow);
    auto* content = new QWidget(box);
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 12, 0, 0);
    contentColumn->setSpacing(12);
    contentColumn->addWidget(editorText(content, QStringLiteral("hint"), m_model->advancedInstructionsHint(),
        VenkalTextStyle::meta, &TarvoPaletteValues::textSecondary));
    contentColumn->addWidget(makeInstructionsField());
    column->addWidget(content);
    connect(disclosure, &QToolButton::toggled, this, [this](bool on) { m_model->setTranslationInstructionsExpanded(on); });
    m_refreshers.push_back([this, disclosure, badge, content] {
        const QSignalBlocker blocker(disclosure);
        const bool expanded = m_model->isTranslationInstructionsExpanded();
        disclosure->setChecked(expanded);
        disclosure->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
        disclosure->setText(m_model->advancedInstructionsTitle());
        badge->setText(m_model->advancedInstructionsBadge());
        badge->setVisible(!m_model->advancedInstructionsBadge().isEmpty());
        content->setVisible(expanded);
    });
    return box;
}

QWidget* AgentEditorSheetWidget::appsPanel()
{
    QWidget* content = nullptr;
    QVBoxLayout* column = editorColumn(content, 12);
    auto* switchRow = editorRow(10);
    switchRow->addWidget(dictionary_view::figtreeText(content, QStringLiteral("allow-apps-title"),
                             m_model->allowAppsTitle(), QFont::Bold, 16, &TarvoPaletteValues::textPrimary, 1),
        1);
    auto* toggle = new VenkalSwitchWidget(content);
    toggle->setObjectName(QStringLiteral("allow-apps"));
    toggle->setAccessibleName(m_model->allowAppsTitle());
    switchRow->addWidget(toggle);
    column->addLayout(switchRow);
    connect(toggle, &QAbstractButton::toggled, this, [this](bool on) { m_model->setWorkflowAppsEnabled(on); });
    const QList<AgentEditorSheetModel::WorkflowConnectorChoice> choices = m_model->workflowConnectorChoices();
    QList<QPair<VoiceWorkflowConnectorKind, QAbstractButton*>> tiles;
    if (choices.isEmpty()) {
        TrackedTextLabel* none = editorText(content, QStringLiteral("no-apps"), m_model->noAppsMessage(), VenkalTextStyle::meta,
            &TarvoPaletteValues::warning);
        none->setColourSource([] { return VenkalControlLook::warningOn(VenkalControlLook::card()); });
        column->addWidget(none);
    } else {
        auto* gridHolder = new QWidget(content);
        gridHolder->setObjectName(QStringLiteral("app-tiles"));
        auto* grid = new QGridLayout(gridHolder);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(10);
        int index = 0;
        for (const AgentEditorSheetModel::WorkflowConnectorChoice& choice : choices) {
            auto* tile = new AppChoiceTile(gridHolder);
            tile->setObjectName(QStringLiteral("app-") + choice.id());
            tile->setCheckable(true);
            tile->setMinimumHeight(46);
            // The connector's name as typed: an ampersand is no mnemonic.
            tile->setText(QString(choice.title).replace(QLatin1Char('&'), QStringLiteral("&&")));
            tile->setAccessibleName(choice.title);
            std::optional<QImage> image;
            if (choice.resourceName)
                image = VoiceWorkflowAppIconAsset::image(*choice.resourceName, 24);
            if (image) {
                tile->setIcon(QIcon(QPixmap::fromImage(*image)));
            } else {
                // The fallback badge: the name's first character.
                QPixmap badge(24, 24);
                badge.fill(Qt::transparent);
                QPainter painter(&badge);
                painter.setRenderHint(QPainter::Antialiasing);
                QPainterPath path;
                path.addRoundedRect(QRectF(0, 0, 24, 24), 4, 4);
                painter.fillPath(path, TarvoPalette::shared().current().neutralStrongFill);
                painter.setPen(TarvoPalette::shared().current().textPrimary);
                painter.setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::semibold, 12));
                painted_text::draw(painter, QRectF(0, 0, 24, 24), Qt::AlignCenter, choice.title.left(1));
                painter.end();
                tile->setIcon(QIcon(badge));
                tile->setProperty("fallbackBadge", choice.title.left(1));
            }
            tile->setIconSize(QSize(24, 24));
            const VoiceWorkflowConnectorKind kind = choice.kind;
            connect(tile, &QPushButton::clicked, this, [this, kind] { m_model->toggleWorkflowConnectorKind(kind); });
            grid->addWidget(tile, index / 2, index % 2);
            tiles.append({ kind, tile });
            ++index;
        }
        column->addWidget(gridHolder);
    }
    m_refreshers.push_back([this, toggle, tiles] {
        const QSignalBlocker blocker(toggle);
        const bool enabled = m_model->draft().workflowAppsEnabled;
        toggle->setChecked(enabled);
        const QSet<VoiceWorkflowConnectorKind> selected = m_model->selectedWorkflowConnectorKinds();
        for (const auto& [kind, tile] : tiles) {
            const QSignalBlocker tileBlocker(tile);
            tile->setEnabled(enabled);
            tile->setChecked(enabled && selected.contains(kind));
        }
    });
    QWidget* panel = card(m_model->appsCardTitle(), content);
    panel->setObjectName(QStringLiteral("apps-panel"));
    return panel;
}

QWidget* AgentEditorSheetWidget::debugPanel()
{
    auto* panel = new AgentEditorSurface(editorPalette(&TarvoPaletteValues::panel), [] { return TarvoPalette::shared().outline(); }, 12);
    panel->setObjectName(QStringLiteral("debug-log-panel"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    column->addWidget(editorText(panel, QStringLiteral("debug-title"), m_model->debugTitle(), VenkalTextStyle::sectionTitle,
        &TarvoPaletteValues::textPrimary));
    auto* buttons = editorRow(10);
    buttons->addStretch(1);
    buttons->addWidget(dictionary_view::button(panel, QStringLiteral("copy"), m_model->text(QStringLiteral("复制"), QStringLiteral("Copy")),
        VenkalButtonKind::outline, [this] { m_model->copyDebugMessage(); }));
    buttons->addWidget(dictionary_view::button(panel, QStringLiteral("clear"), m_model->text(QStringLiteral("清除"), QStringLiteral("Clear")),
        VenkalButtonKind::outline, [this] { m_model->clearDebugMessage(); }));
    column->addLayout(buttons);
    auto* message = new PlainLabel(panel);
    message->setObjectName(QStringLiteral("debug-message"));
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    message->setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::medium, 12));
    message->setContentsMargins(12, 12, 12, 12);
    column->addWidget(message);
    m_refreshers.push_back([this, message] {
        message->setText(m_model->debugMessage());
        QPalette palette = message->palette();
        palette.setColor(QPalette::WindowText, TarvoPalette::shared().current().textSecondary);
        message->setPalette(palette);
    });
    return panel;
}

QWidget* AgentEditorSheetWidget::pinnedBuilder()
{
    auto* builder = new QWidget;
    builder->setObjectName(QStringLiteral("custom-builder"));
    auto* column = new QVBoxLayout(builder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(modeTabs());
    QScrollArea* scroll = dictionary_view::scrollArea(builder, QStringLiteral("agent-editor-scroll"));
    auto* content = new QWidget;
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(24, 20, 24, 24);
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(20);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    QWidget* name = card(m_model->nameCardTitle(), nameField());
    name->setObjectName(QStringLiteral("name-panel"));
    grid->addWidget(name, 0, 0, Qt::AlignTop);
    grid->addWidget(customShortcutPanel(), 0, 1, Qt::AlignTop);
    grid->addWidget(instructionsPanel(), 1, 0, Qt::AlignTop);
    auto* right = new QWidget;
    auto* rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->setSpacing(16);
    rightColumn->addWidget(outputPanel());
    if (m_model->showsWorkflowAppsPanel())
        rightColumn->addWidget(appsPanel());
    if (m_model->showsDebugPanel())
        rightColumn->addWidget(debugPanel());
    grid->addWidget(right, 1, 1, Qt::AlignTop);
    grid->setRowStretch(2, 1);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);
    return builder;
}

// ---- Official assistant

QWidget* AgentEditorSheetWidget::identityPanel()
{
    auto* panel = new AgentEditorSurface(editorPalette(&TarvoPaletteValues::panel),
        [this]() -> QColor {
            if (m_model->isLightMode() || m_model->isCreativeMode())
                return Qt::transparent;
            return editorFaded(heroAccent(), 0.2);
        },
        12);
    panel->setObjectName(QStringLiteral("identity-panel"));
    // The panel's shadow and the tile's glow, none in the light appearance; the panel casts none
    // in the creative one either, the tile none in the dark and sunset ones.
    // The appearances fold to three: light, creative and the dark ones (dark, sunset).
    const bool light = m_model->isLightMode();
    const bool darkOrSunset = !light && !m_model->isCreativeMode();
    castEditorShadow(panel, light || m_model->isCreativeMode() ? QColor(Qt::transparent)
                                                               : editorFaded(TarvoPalette::shared().current().shadow, 0.72),
        12, 5);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 24, 0);
    row->setSpacing(24);
    AgentEditorModel* model = m_model.get();
    auto* heroColumn = new AgentEditorHeroColumn([this] { return heroAccent(); }, [model] { return model->isLightMode(); }, panel);
    heroColumn->setObjectName(QStringLiteral("hero-column"));
    auto* heroStack = new QVBoxLayout(heroColumn);
    heroStack->setContentsMargins(0, 26, 0, 0);
    auto* hero = new AgentEditorHeroTile(m_model->draft().symbol, [this] { return heroAccent(); },
        [model] { return !model->isLightMode() && !model->isCreativeMode(); }, heroColumn);
    hero->setObjectName(QStringLiteral("hero-icon"));
    castEditorShadow(hero, light || darkOrSunset ? QColor(Qt::transparent) : editorFaded(heroAccent(), 0.2), 12, 6);
    heroStack->addWidget(hero, 0, Qt::AlignHCenter | Qt::AlignTop);
    heroStack->addStretch(1);
    row->addWidget(heroColumn);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 22, 0, 22);
    column->setSpacing(18);
    column->addWidget(dictionary_view::figtreeText(panel, QStringLiteral("mode-pill"), m_model->modeTitle(m_model->draft().mode),
        QFont::Bold, 14, &TarvoPaletteValues::textPrimary, 1));
    auto* nameRow = editorRow(16);
    auto* label = dictionary_view::figtreeText(panel, QStringLiteral("name-label"), m_model->nameCardTitle() + QStringLiteral(" *"),
        QFont::Bold, 16, &TarvoPaletteValues::textPrimary, 1);
    label->setFixedWidth(112);
    nameRow->addWidget(label);
    nameRow->addWidget(nameField(), 1);
    column->addLayout(nameRow);
    column->addWidget(dictionary_view::figtreeText(panel, QStringLiteral("source-label"), m_model->sourceLabel(), QFont::Bold, 16,
        &TarvoPaletteValues::textPrimary, 1));
    auto* modeCard = new AgentEditorModeCardSurface(
        [] { return TarvoPalette::shared().current().brand; }, [model] { return model->isLightMode(); }, panel);
    modeCard->setObjectName(QStringLiteral("mode-card"));
    modeCard->setMinimumHeight(62);
    auto* modeRow = new QHBoxLayout(modeCard);
    modeRow->setContentsMargins(12, 12, 12, 12);
    auto* modeIcon = new dictionary_view::SymbolButton(
        AgentEditorSheetModel::modeCardIcon(m_model->draft().mode), 18, QFont::DemiBold, &TarvoPaletteValues::brand, modeCard);
    modeIcon->setDecorative();
    modeRow->addWidget(modeIcon);
    TrackedTextLabel* modeTitle = dictionary_view::figtreeText(modeCard, QStringLiteral("mode-title"),
        m_model->modeTitle(m_model->draft().mode), QFont::DemiBold, 15, &TarvoPaletteValues::brand, 1);
    modeTitle->setColourSource([model] { return modeTitleColour(model->isLightMode()); });
    modeRow->addWidget(modeTitle, 1);
    auto* check = new dictionary_view::SymbolButton(
        QStringLiteral("checkmark.circle.fill"), 18, QFont::DemiBold, &TarvoPaletteValues::brand, modeCard);
    check->setDecorative();
    modeRow->addWidget(check);
    column->addWidget(modeCard);
    row->addLayout(column, 1);
    return panel;
}

void AgentEditorSheetWidget::addOfficialContent(QVBoxLayout* column)
{
    column->addWidget(identityPanel());
    column->addWidget(outputPanel());
    column->addWidget(instructionsPanel());
    if (m_model->showsDebugPanel())
        column->addWidget(debugPanel());
    column->addWidget(customShortcutPanel());
}

} // namespace venkal

#include "moc_agent_editor_sheet_widget.cpp"
