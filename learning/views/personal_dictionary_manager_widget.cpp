#include "learning/views/personal_dictionary_manager_widget.h"

#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/controls/buttons/venkal_button_model.h"
#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/controls/chrome/venkal_modal_header_widget.h"
#include "app/design/theme/venkal_themed_sheet_widget.h"
#include "app/design/venkal_color_tokens.h"
#include "app/design/venkal_design.h"
#include "app/hub/app_state.h"
#include "app/shell/tarvo_palette.h"
#include "app/shell/venkal_sheet_window.h"
#include "learning/views/dictionary_lazy_row_list.h"
#include "learning/views/dictionary_view_parts.h"
#include "learning/views/personal_dictionary_entry_editor_widget.h"
#include "ui-kit/access/accessible_role.h"
#include "ui-kit/text/tracked_text.h"

#include <QBoxLayout>
#include <QApplication>
#include <QDialog>
#include <QHash>
#include <QLineEdit>
#include <QScrollArea>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <utility>

namespace venkal {

namespace {

std::function<QColor()> managerOutline()
{
    return [] { return TarvoPalette::shared().outline(); };
}

QString chipName(PersonalDictionaryManagerModel::ChipKind kind)
{
    switch (kind) {
    case PersonalDictionaryManagerModel::ChipKind::domain: return QStringLiteral("chip-domain");
    case PersonalDictionaryManagerModel::ChipKind::applicationMode: return QStringLiteral("chip-mode");
    case PersonalDictionaryManagerModel::ChipKind::source: return QStringLiteral("chip-source");
    case PersonalDictionaryManagerModel::ChipKind::enhancedOnly: return QStringLiteral("chip-enhanced-only");
    case PersonalDictionaryManagerModel::ChipKind::usage: return QStringLiteral("chip-usage");
    case PersonalDictionaryManagerModel::ChipKind::confirmations: return QStringLiteral("chip-confirmations");
    }
    return {};
}

dictionary_view::ChipLabel* managerChip(const PersonalDictionaryManagerModel::Chip& chip, QWidget* parent)
{
    using Kind = PersonalDictionaryManagerModel::ChipKind;
    const auto field = [](dictionary_view::PaletteColour colour, qreal opacity = 1.0) {
        return [colour, opacity] {
            QColor value = TarvoPalette::shared().current().*colour;
            value.setAlphaF(value.alphaF() * opacity);
            return value;
        };
    };
    // A tint's own deeper shade does not read on it in every palette (the dark palette's pale
    // brand tint under its brand blue, a green wash under its green): such a chip's text is
    // white or the design ink, whichever reads on the tint as it lies on the card.
    const auto legibleOn = [](std::function<QColor()> tint) {
        return [tint] {
            const QColor ink = VenkalDesign::Palette::ink();
            return VenkalButtonStyleModel::legibleLabel(
                composited(tint(), TarvoPalette::shared().current().card), ink, ink);
        };
    };
    std::function<QColor()> fill;
    std::function<QColor()> foreground;
    switch (chip.kind) {
    case Kind::domain:
        fill = [] { return VenkalControlLook::accentFill(); };
        foreground = [] { return VenkalControlLook::accentWords(); };
        break;
    case Kind::applicationMode:
    case Kind::confirmations:
        fill = field(&TarvoPaletteValues::brandSoft);
        foreground = legibleOn(fill);
        break;
    case Kind::source:
        fill = field(&TarvoPaletteValues::neutralStrongFill);
        foreground = field(&TarvoPaletteValues::textPrimary);
        break;
    case Kind::enhancedOnly:
        fill = field(&TarvoPaletteValues::neutralStrongFill);
        foreground = field(&TarvoPaletteValues::textSecondary);
        break;
    case Kind::usage:
        fill = [] {
            QColor value = TarvoPalette::shared().success();
            value.setAlphaF(value.alphaF() * 0.18);
            return value;
        };
        foreground = legibleOn(fill);
        break;
    }
    auto* label = new dictionary_view::ChipLabel(chip.text, std::move(fill), std::move(foreground), parent);
    label->setObjectName(chipName(chip.kind));
    return label;
}

// The composer's preferred and domain fields: side by side where both fit at their least
// width, else one above the other.
class ComposerFieldPair final : public QWidget {
public:
    static constexpr int minimumFieldWidth = 220;
    static constexpr int spacing = 12;

    explicit ComposerFieldPair(QWidget* parent) : QWidget(parent), m_layout(new QBoxLayout(QBoxLayout::LeftToRight, this))
    {
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(spacing);
    }
    void add(QWidget* field) { m_layout->addWidget(field, 1); }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        const QBoxLayout::Direction wanted
            = width() >= 2 * minimumFieldWidth + spacing ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        if (m_layout->direction() != wanted)
            m_layout->setDirection(wanted);
    }

private:
    QBoxLayout* m_layout;
};

} // namespace

PersonalDictionaryManagerWidget::PersonalDictionaryManagerWidget(
    std::unique_ptr<PersonalDictionaryManagerModel> model, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
{
    setObjectName(QStringLiteral("PersonalDictionaryManager"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(24, 24, 24, 24);
    m_column->setSpacing(18);
    m_composer = buildComposer();
    m_composerReveal.setImmediately(m_model->isComposerVisible() ? 1.0 : 0.0);
    m_composerTick = new QTimer(this);
    m_composerTick->setInterval(16);
    connect(m_composerTick, &QTimer::timeout, this, &PersonalDictionaryManagerWidget::applyComposerReveal);
    connect(m_model.get(), &PersonalDictionaryManagerModel::stateChanged, this, [this] {
        // Coalesced: one tap may change several lists at once.
        if (m_rebuildQueued)
            return;
        m_rebuildQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_rebuildQueued = false;
            rebuild();
        });
    });
    connect(m_model.get(), &PersonalDictionaryManagerModel::composerFocusRequested, this, [this] {
        if (m_composerPreferred && m_model->isComposerVisible())
            QTimer::singleShot(0, m_composerPreferred, [field = QPointer<QLineEdit>(m_composerPreferred)] {
                if (field)
                    field->setFocus(Qt::OtherFocusReason);
            });
    });
    connect(m_model.get(), &PersonalDictionaryManagerModel::editingEntryChanged, this,
        &PersonalDictionaryManagerWidget::syncEditor);
    rebuild();
}

PersonalDictionaryManagerWidget::~PersonalDictionaryManagerWidget()
{
    delete m_editor.data();
}

void PersonalDictionaryManagerWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_model->isComposerVisible() && m_composerPreferred)
        m_composerPreferred->setFocus(Qt::OtherFocusReason);
}

void PersonalDictionaryManagerWidget::rebuild()
{
    // A new interface language: the composer's titles follow, its typing comes back from the model.
    if (m_model->language() != m_composerLanguage) {
        const bool focused = m_composerPreferred && m_composerPreferred->hasFocus();
        delete m_composer;
        m_composer = buildComposer();
        if (focused)
            m_composerPreferred->setFocus(Qt::OtherFocusReason);
    }
    // The composer keeps what the user typed; it only follows the model's emptying.
    if (m_composerPreferred && m_composerPreferred->text() != m_model->preferred())
        m_composerPreferred->setText(m_model->preferred());
    if (m_composerAliases && m_composerAliases->text() != m_model->aliases())
        m_composerAliases->setText(m_model->aliases());
    if (m_composerDomain && m_composerDomain->text() != m_model->domain())
        m_composerDomain->setText(m_model->domain());
    // The header is drawn afresh: the keyboard on one of its controls stays on it, or on the
    // control that took its place (Select and Done swap the selection toolbar).
    QString headerFocus;
    if (QWidget* focused = QApplication::focusWidget(); focused && m_header && m_header->isAncestorOf(focused))
        headerFocus = focused->objectName();
    delete m_header;
    m_header = buildHeader();
    // The list stays while it is shown, with its scroll position and its unchanged cards; the
    // empty state is drawn afresh.
    const bool showsList = m_model->showsList();
    const bool freshContent = !showsList || !m_entryList;
    if (freshContent) {
        delete m_content;
        m_entryList = nullptr;
        m_content = showsList ? buildList() : buildEmptyState();
    }
    m_column->insertWidget(0, m_header);
    // Shown now, not when the layout's queued show comes: a Tab pressed before then would pass
    // over every control in it.
    if (isVisible())
        m_header->show();
    m_column->insertWidget(1, m_composer);
    if (freshContent)
        m_column->addWidget(m_content, 1);
    if (m_entryList) {
        fillList();
        // The header is new: the list comes after it in the Tab order, as it did when both
        // were drawn afresh.
        QWidget* last = nullptr;
        for (QWidget* widget = m_header->nextInFocusChain(); widget && m_header->isAncestorOf(widget);
             widget = widget->nextInFocusChain()) {
            if ((widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus)
                last = widget;
        }
        m_entryList->placeFocusAfter(last);
    }
    const std::optional<QUuid> shownBefore = std::exchange(
        m_shownDeleted, m_model->deletedEntry() ? std::optional<QUuid>(m_model->deletedEntry()->entries.first().id) : std::nullopt);
    if (!headerFocus.isEmpty())
        focusInHeader(headerFocus);
    focusAfterDeletion(shownBefore);
    revealComposer(m_model->isComposerVisible());
}

void PersonalDictionaryManagerWidget::focusInHeader(const QString& control)
{
    static const QHash<QString, QStringList> successors {
        { QStringLiteral("select"), { QStringLiteral("select-all") } },
        { QStringLiteral("selection-done"), { QStringLiteral("select") } },
        { QStringLiteral("delete-selected"), { QStringLiteral("select-all"), QStringLiteral("select") } },
    };
    QStringList candidates = successors.value(control);
    candidates.prepend(control);
    // Select all may end selection mode no more than Done does; a control gone or disabled
    // passes the keyboard on to the next that stands in its place.
    candidates.append(QStringLiteral("select"));
    candidates.append(QStringLiteral("composer-toggle"));
    for (const QString& name : std::as_const(candidates)) {
        auto* target = m_header->findChild<QWidget*>(name);
        if (target && target->isEnabled() && (target->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) {
            target->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

void PersonalDictionaryManagerWidget::revealComposer(bool visible)
{
    const double target = visible ? 1.0 : 0.0;
    if (m_composerReveal.target() != target)
        m_composerReveal.animateTo(
            target, TimingCurve::easeInOut(PersonalDictionaryManagerModel::composerAnimationDuration));
    applyComposerReveal();
}

void PersonalDictionaryManagerWidget::applyComposerReveal()
{
    const double shown = m_composerReveal.value();
    const bool moving = m_composerReveal.isAnimating();
    m_composer->setVisible(moving || shown > 0.0);
    m_composer->setMaximumHeight(
        moving ? qRound(shown * m_composer->sizeHint().height()) : QWIDGETSIZE_MAX);
    if (moving && !m_composerTick->isActive())
        m_composerTick->start();
    else if (!moving)
        m_composerTick->stop();
}

QWidget* PersonalDictionaryManagerWidget::buildHeader()
{
    PersonalDictionaryManagerModel* model = m_model.get();
    auto* block = new QWidget(this);
    block->setObjectName(QStringLiteral("header"));
    auto* stack = new QVBoxLayout(block);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);

    auto* toggle = dictionary_view::button(nullptr, QStringLiteral("composer-toggle"), model->composerToggleTitle(),
        VenkalButtonKind::filled, [model] { model->toggleComposer(); }, model->composerToggleSymbol());
    // The header's row is 32 high: the toggle keeps to it.
    toggle->setFixedHeight(qRound(VenkalModalHeaderModel::rowHeight));
    VenkalModalHeaderModel headerModel;
    headerModel.title = model->title();
    headerModel.subtitle = model->subtitle();
    headerModel.closeLabel = model->closeLabel();
    stack->addWidget(new VenkalModalHeaderWidget(headerModel, [model] { model->close(); }, toggle, block));

    if (model->entryCount() >= 1) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        if (!model->isSelecting()) {
            row->addWidget(dictionary_view::button(block, QStringLiteral("select"), model->selectTitle(),
                VenkalButtonKind::outline, [model] { model->beginSelecting(); }, QStringLiteral("checklist")));
        } else {
            row->addWidget(dictionary_view::button(block, QStringLiteral("select-all"), model->selectAllTitle(),
                VenkalButtonKind::outline, [model] { model->toggleSelectAll(); }));
            auto* remove = dictionary_view::button(block, QStringLiteral("delete-selected"), model->deleteSelectedTitle(),
                VenkalButtonKind::filled, [model] { model->deleteSelectedEntries(); }, QStringLiteral("trash.fill"));
            VenkalButtonStyleModel style = remove->chrome()->style();
            style.tint = TarvoPalette::shared().current().danger;
            remove->chrome()->setStyle(style);
            remove->setEnabled(!model->selectedEntryIDs().isEmpty());
            row->addWidget(remove);
            auto* done = dictionary_view::button(block, QStringLiteral("selection-done"), model->doneTitle(),
                VenkalButtonKind::gray, [model] { model->endSelecting(); });
            row->addWidget(done);
        }
        row->addStretch(1);
        stack->addLayout(row);
    }

    auto* reset = new QHBoxLayout;
    reset->setSpacing(12);
    auto* resetTexts = new QVBoxLayout;
    resetTexts->setSpacing(3);
    resetTexts->addWidget(dictionary_view::text(block, QStringLiteral("reset-title"), model->resetTitle(),
        VenkalTextStyle::bodyStrong, &TarvoPaletteValues::textPrimary));
    resetTexts->addWidget(dictionary_view::text(block, QStringLiteral("reset-hint"), model->resetHint(),
        VenkalTextStyle::caption, &TarvoPaletteValues::textSecondary));
    reset->addLayout(resetTexts, 1);
    auto* resetButton = dictionary_view::button(block, QStringLiteral("reset-evidence"), model->resetTitle(),
        VenkalButtonKind::outline, [model] { model->resetEvidence(); });
    resetButton->setEnabled(model->hasEvidence());
    reset->addWidget(resetButton);
    stack->addLayout(reset);

    if (model->isOutcomeUnknown()) {
        stack->addWidget(dictionary_view::text(block, QStringLiteral("outcome-notice"), model->outcomeNotice(),
            VenkalTextStyle::caption, &TarvoPaletteValues::textSecondary));
    }
    return block;
}

QWidget* PersonalDictionaryManagerWidget::buildComposer()
{
    PersonalDictionaryManagerModel* model = m_model.get();
    m_composerLanguage = model->language();
    auto* card = new dictionary_view::CardFrame(this);
    card->setObjectName(QStringLiteral("composer"));
    card->setLook(&TarvoPaletteValues::card, managerOutline(), 1, 12, 12, 6);
    auto* stack = new QVBoxLayout(card);
    stack->setContentsMargins(16, 16, 16, 22);
    stack->setSpacing(12);
    stack->addWidget(dictionary_view::text(card, QStringLiteral("composer-title"), model->composerTitle(),
        VenkalTextStyle::cardTitle, &TarvoPaletteValues::textPrimary));
    m_composerPreferred = dictionary_view::lineField(card, QStringLiteral("composer-preferred"), model->preferred(),
        [model](const QString& typed) { model->setPreferred(typed); });
    m_composerDomain = dictionary_view::lineField(card, QStringLiteral("composer-domain"), model->domain(),
        [model](const QString& typed) { model->setDomain(typed); });
    m_composerAliases = dictionary_view::lineField(card, QStringLiteral("composer-aliases"), model->aliases(),
        [model](const QString& typed) { model->setAliases(typed); });
    auto* pair = new ComposerFieldPair(card);
    pair->add(dictionary_view::titled(pair, model->preferredFieldTitle(), m_composerPreferred));
    pair->add(dictionary_view::titled(pair, model->domainFieldTitle(), m_composerDomain));
    stack->addWidget(pair);
    stack->addWidget(dictionary_view::titled(card, model->aliasesFieldTitle(), m_composerAliases));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(dictionary_view::button(card, QStringLiteral("composer-cancel"), model->cancelTitle(),
        VenkalButtonKind::outline, [model] { model->hideComposer(); }));
    buttons->addStretch(1);
    buttons->addWidget(dictionary_view::button(
        card, QStringLiteral("composer-add"), model->addTitle(), VenkalButtonKind::filled, [model] { model->add(); }));
    stack->addLayout(buttons);
    return card;
}

QWidget* PersonalDictionaryManagerWidget::buildList()
{
    // The list builds its cards as they come into view and orders them in the Tab chain from
    // the scroll area, a stop of its own before them: a list, named with each fill.
    QScrollArea* scroll = dictionary_view::listArea(this, QStringLiteral("list"));
    m_entryList = new dictionary_view::LazyRowList(*scroll, 4, 12);
    return scroll;
}

void PersonalDictionaryManagerWidget::fillList()
{
    // The appearance and the language may have changed since the list was made.
    auto* scroll = static_cast<QScrollArea*>(m_content);
    dictionary_view::paintScrollBar(*scroll);
    scroll->setAccessibleName(m_model->text(QStringLiteral("词典条目"), QStringLiteral("Dictionary entries")));
    const QList<DictionaryLearningPendingItem> pending = m_model->visiblePending();
    QList<PersonalDictionaryEntry> entries = m_model->displayedEntries();
    // The deleted entry's way back stands in its row's place.
    qsizetype noticeAt = -1;
    if (const auto& deleted = m_model->deletedEntry()) {
        noticeAt = std::min<qsizetype>(deleted->position, entries.size());
        entries.insert(noticeAt, deleted->entries.first());
    }
    QList<QUuid> ids;
    ids.reserve(entries.size());
    for (const PersonalDictionaryEntry& entry : entries)
        ids.append(entry.id);
    m_entryList->setItems(
        pending.isEmpty() ? nullptr : buildPendingSection(pending), ids,
        [this, entries, noticeAt](int index) {
            return index == noticeAt ? buildDeletedNotice(entries.at(index)) : buildEntryRow(entries.at(index), index);
        },
        [this, entries, noticeAt](int index) {
            return index == noticeAt ? QStringLiteral("deleted\x1e%1\x1e%2")
                                           .arg(static_cast<int>(m_model->language()))
                                           .arg(m_model->deletedEntry()->entries.size())
                                     : rowSignature(entries.at(index));
        },
        [noticeAt](QWidget* row, int index) {
            if (index != noticeAt)
                row->setObjectName(QStringLiteral("entry-%1").arg(index));
        });
}

QWidget* PersonalDictionaryManagerWidget::buildDeletedNotice(const PersonalDictionaryEntry& entry)
{
    PersonalDictionaryManagerModel* model = m_model.get();
    auto* card = new dictionary_view::CardFrame;
    card->setObjectName(QStringLiteral("deleted-entry"));
    card->setLook(&TarvoPaletteValues::card, managerOutline(), 1, 12, 12, 6);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(18, 18, 18, 24);
    row->setSpacing(16);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    // Many deleted at once are told by their number, not by the first of them.
    if (model->deletedEntry() && model->deletedEntry()->entries.size() == 1)
        column->addWidget(dictionary_view::text(card, QStringLiteral("deleted-preferred"), entry.preferred,
            VenkalTextStyle::cardTitle, &TarvoPaletteValues::textSecondary));
    column->addWidget(dictionary_view::text(card, QStringLiteral("deleted-notice"), model->deletedNoticeText(),
        VenkalTextStyle::body, &TarvoPaletteValues::textSecondary));
    row->addLayout(column, 1);
    auto* undo = dictionary_view::button(card, QStringLiteral("undo-delete"), model->undoTitle(), VenkalButtonKind::outline,
        [model] {
            // The notice goes with the way back: the restore runs after the click returns.
            QTimer::singleShot(0, model, [model] { model->undoDelete(); });
        },
        QStringLiteral("arrow.uturn.backward"));
    row->addWidget(undo, 0, Qt::AlignVCenter);
    return card;
}

void PersonalDictionaryManagerWidget::focusAfterDeletion(const std::optional<QUuid>& before)
{
    if (!m_entryList || before == m_shownDeleted)
        return;
    // The row the person acted on is gone or back: the keyboard goes where the work is.
    const char* control = m_shownDeleted ? "undo-delete" : "delete";
    const QUuid id = m_shownDeleted ? *m_shownDeleted : before.value_or(QUuid());
    QList<PersonalDictionaryEntry> entries = m_model->displayedEntries();
    int index = -1;
    if (const auto& deleted = m_model->deletedEntry())
        entries.insert(std::min<qsizetype>(deleted->position, entries.size()), deleted->entries.first());
    for (int at = 0; at < entries.size(); ++at) {
        if (entries.at(at).id == id)
            index = at;
    }
    if (index < 0)
        return;
    if (QWidget* row = m_entryList->revealRow(index)) {
        if (auto* target = row->findChild<QWidget*>(QString::fromLatin1(control)))
            target->setFocus(Qt::OtherFocusReason);
    }
}

QString PersonalDictionaryManagerWidget::rowSignature(const PersonalDictionaryEntry& entry) const
{
    // Everything a card is drawn from: the entry as shown (its copy goes to the editor), the
    // selection, the language of its texts and the confirmations of its chip.
    const QChar unit(0x1f);
    return QStringList { entry.id.toString(), entry.preferred, entry.aliases.join(unit), entry.domain,
        QString::number(static_cast<int>(entry.source)), QString::number(static_cast<int>(entry.applicationMode)),
        QString::number(entry.usageCount), entry.lastUsedAt ? entry.lastUsedAt->toString(Qt::ISODateWithMs) : QString(),
        QString::number(m_model->isSelecting()), QString::number(m_model->isSelected(entry.id)),
        QString::number(static_cast<int>(m_model->language())), QString::number(m_model->confirmationCount(entry.id)) }
        .join(QChar(0x1e));
}

QWidget* PersonalDictionaryManagerWidget::buildPendingSection(const QList<DictionaryLearningPendingItem>& items)
{
    PersonalDictionaryManagerModel* model = m_model.get();
    auto* section = new dictionary_view::CardFrame;
    section->setObjectName(QStringLiteral("pending-section"));
    section->setAccessibleName(model->pendingAccessibilityLabel());
    AccessibleRole::set(*section, QAccessible::Grouping);
    section->setLook(&TarvoPaletteValues::card, [] { return TarvoPalette::shared().current().outline; }, 1, 12);
    auto* lines = new QVBoxLayout(section);
    lines->setContentsMargins(14, 14, 14, 14);
    lines->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->addWidget(dictionary_view::text(section, QStringLiteral("pending-title"), model->pendingSectionTitle(),
                          VenkalTextStyle::bodyStrong, &TarvoPaletteValues::textPrimary),
        0, Qt::AlignVCenter);
    header->addStretch(1);
    header->addWidget(dictionary_view::button(section, QStringLiteral("remember-all"), model->rememberAllTitle(),
        VenkalButtonKind::outline, [model] { model->rememberAllPending(); }));
    lines->addLayout(header);
    for (int index = 0; index < items.size(); ++index) {
        const DictionaryLearningPendingItem& item = items.at(index);
        auto* line = new QWidget(section);
        line->setObjectName(QStringLiteral("pending-%1").arg(index));
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        auto* phrase = dictionary_view::text(line, QStringLiteral("pair"), PersonalDictionaryManagerModel::pendingLine(item),
            VenkalTextStyle::body, &TarvoPaletteValues::textPrimary, 2);
        phrase->setAccessibleName(PersonalDictionaryManagerModel::pendingAccessibilityLine(item));
        row->addWidget(phrase, 1, Qt::AlignVCenter);
        const QUuid id = item.id;
        row->addWidget(dictionary_view::button(line, QStringLiteral("remove"), model->removePendingTitle(),
            VenkalButtonKind::outline, [model, id] { model->removePending(id); }));
        row->addWidget(dictionary_view::button(line, QStringLiteral("remember"), model->rememberPendingTitle(),
            VenkalButtonKind::filled, [model, id] { model->rememberPending(id); }));
        lines->addWidget(line);
    }
    return section;
}

QWidget* PersonalDictionaryManagerWidget::buildEntryRow(const PersonalDictionaryEntry& entry, int index)
{
    PersonalDictionaryManagerModel* model = m_model.get();
    const bool selected = model->isSelected(entry.id);
    auto* card = new dictionary_view::CardFrame;
    card->setObjectName(QStringLiteral("entry-%1").arg(index));
    if (selected)
        card->setLook(&TarvoPaletteValues::card, [] { return TarvoPalette::shared().current().brand; }, 1.5, 12, 12, 6);
    else
        card->setLook(&TarvoPaletteValues::card, managerOutline(), 1, 12, 12, 6);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(18, 18, 18, 24);
    row->setSpacing(16);
    const QUuid id = entry.id;
    if (model->isSelecting()) {
        auto* tick = new dictionary_view::SymbolButton(selected ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"),
            20, QFont::DemiBold, selected ? &TarvoPaletteValues::brand : &TarvoPaletteValues::textSecondary, card);
        tick->setObjectName(QStringLiteral("select-toggle"));
        tick->setSquare(28, nullptr, 1);
        tick->setAccessibleName(model->selectionAccessibilityLabel(entry));
        connect(tick, &QAbstractButton::clicked, tick, [model, id] { model->toggleSelection(id); });
        row->addWidget(tick, 0, Qt::AlignTop);
    }
    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    column->addWidget(dictionary_view::text(
        card, QStringLiteral("preferred"), entry.preferred, VenkalTextStyle::cardTitle, &TarvoPaletteValues::textPrimary));
    column->addWidget(dictionary_view::text(card, QStringLiteral("aliases"), model->aliasesDescription(entry),
        VenkalTextStyle::body, &TarvoPaletteValues::textSecondary));
    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    for (const PersonalDictionaryManagerModel::Chip& chip : model->chips(entry))
        chips->addWidget(managerChip(chip, card), 0, Qt::AlignVCenter);
    chips->addStretch(1);
    column->addLayout(chips);
    row->addLayout(column, 1);
    if (!model->isSelecting()) {
        auto* edit = new dictionary_view::SymbolButton(
            QStringLiteral("square.and.pencil"), 14, QFont::Bold, &TarvoPaletteValues::textOnAccent, card);
        edit->setObjectName(QStringLiteral("edit"));
        edit->setSquare(32, &TarvoPaletteValues::brand, 0.92);
        // A screen reader names what the glyph shows, and the term it is for.
        edit->setAccessibleName(model->editAccessibilityLabel(entry));
        connect(edit, &QAbstractButton::clicked, edit, [model, entry] { model->editEntry(entry); });
        auto* remove = new dictionary_view::SymbolButton(
            QStringLiteral("trash.fill"), 13, QFont::Bold, &TarvoPaletteValues::textOnAccent, card);
        remove->setObjectName(QStringLiteral("delete"));
        remove->setSquare(32, &TarvoPaletteValues::danger, 0.92);
        remove->setAccessibleName(model->deleteAccessibilityLabel(entry));
        connect(remove, &QAbstractButton::clicked, remove, [model, id] {
            // The row goes with the entry: the removal runs after the click returns.
            QTimer::singleShot(0, model, [model, id] { model->deleteEntry(id); });
        });
        auto* actions = new QHBoxLayout;
        actions->setSpacing(10);
        actions->addWidget(edit, 0, Qt::AlignVCenter);
        actions->addWidget(remove, 0, Qt::AlignVCenter);
        row->addLayout(actions);
    }
    return card;
}

QWidget* PersonalDictionaryManagerWidget::buildEmptyState()
{
    PersonalDictionaryManagerModel* model = m_model.get();
    auto* card = new dictionary_view::CardFrame(this);
    card->setObjectName(QStringLiteral("empty-state"));
    card->setLook(&TarvoPaletteValues::card, managerOutline(), 1, 12, 16, 8);
    auto* stack = new QVBoxLayout(card);
    stack->setContentsMargins(28, 28, 28, 36);
    stack->setSpacing(14);
    stack->addStretch(1);
    auto* title = dictionary_view::text(card, QStringLiteral("empty-title"), model->emptyTitle(),
        VenkalTextStyle::emptyStateTitle, &TarvoPaletteValues::textPrimary);
    auto* description = dictionary_view::text(card, QStringLiteral("empty-description"), model->emptyDescription(),
        VenkalTextStyle::body, &TarvoPaletteValues::textSecondary);
    for (TrackedTextLabel* label : { title, description }) {
        TrackedTextStyle style = label->textStyle();
        style.alignment = Qt::AlignHCenter | Qt::AlignTop;
        label->setTextStyle(style);
        stack->addWidget(label);
    }
    if (!model->isComposerVisible()) {
        auto* add = dictionary_view::button(card, QStringLiteral("empty-add"), model->composerTitle(), VenkalButtonKind::filled,
            [model] { model->showComposer(QStringLiteral("empty_state")); });
        // The pointer's way to the composer where the list would be; the keyboard's is the
        // header's button of the same name, which Tab already reaches: a second stop would say
        // the same and do the same thing.
        add->setFocusPolicy(Qt::NoFocus);
        stack->addWidget(add, 0, Qt::AlignHCenter);
    }
    stack->addStretch(1);
    return card;
}

void PersonalDictionaryManagerWidget::syncEditor()
{
    const std::optional<PersonalDictionaryEntry>& editing = m_model->editingEntry();
    if (!editing) {
        if (m_editor) {
            QDialog* sheet = m_editor;
            m_editor = nullptr;
            sheet->close();
        }
        return;
    }
    if (m_editor)
        return;
    PersonalDictionaryManagerModel* model = m_model.get();
    auto holder = std::make_shared<QPointer<VenkalSheetWindow>>();
    auto editorModel = std::make_unique<PersonalDictionaryEntryEditorModel>(*editing, model->language(),
        model->actions().updateEntry, [holder] {
            // Queued: Save and Close return before their window goes. The header's close is the
            // person's and asks about changed values; after a save there are none.
            QTimer::singleShot(0, [sheet = *holder] {
                if (sheet)
                    sheet->requestClose();
            });
        });
    auto* editor = new PersonalDictionaryEntryEditorWidget(std::move(editorModel));
    PersonalDictionaryEntryEditorModel* shownEditor = &editor->model();
    auto* sheet = new VenkalSheetWindow(window(), editor, PersonalDictionaryEntryEditorModel::minimumWidth,
        PersonalDictionaryEntryEditorModel::minimumHeight, std::nullopt, [] {});
    *holder = sheet;
    sheet->setObjectName(QStringLiteral("personal-dictionary-entry-editor-window"));
    sheet->setWindowTitle(shownEditor->title());
    sheet->setMinimumSize(PersonalDictionaryEntryEditorModel::minimumWidth, PersonalDictionaryEntryEditorModel::minimumHeight);
    // Saved from the question, the entry closes the editor itself; refused, the editor stays.
    sheet->askBeforeDroppingDraft({ [shownEditor] { return shownEditor->hasChanges(); }, [shownEditor] { shownEditor->save(); },
        [shownEditor] { return shownEditor->language(); } });
    connect(sheet, &QObject::destroyed, this, [this, model] {
        m_editor = nullptr;
        model->editorClosed();
    });
    m_editor = sheet;
    sheet->open();
}

} // namespace venkal

#include "moc_personal_dictionary_manager_widget.cpp"
