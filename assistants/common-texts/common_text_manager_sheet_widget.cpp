#include "assistants/common-texts/common_text_manager_sheet_widget.h"

#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/controls/chrome/venkal_modal_header_widget.h"
#include "app/design/feedback/venkal_toast_presenter.h"
#include "app/localization/venkal_copy.h"
#include "app/shell/root/tarvo_root_view_model.h"
#include "app/shell/tarvo_palette.h"
#include "app/shell/venkal_sheet_window.h"
#include "assistants/common-texts/common_text_body_editor.h"
#include "assistants/common-texts/common_text_single_line_field.h"
#include "learning/views/dictionary_lazy_row_list.h"
#include "learning/views/dictionary_view_parts.h"
#include "ui-kit/access/keyboard_focus.h"
#include "ui-kit/layout/shown_by_layout.h"
#include "ui-kit/surfaces/rounded_surface_widget.h"
#include "ui-kit/text/tracked_text.h"
#include "ui-kit/text/plain_text.h"

#include <QBoxLayout>
#include <QEasingCurve>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <utility>

namespace venkal {

namespace {

std::function<QColor()> snippetSheetOutline()
{
    return [] { return TarvoPalette::shared().outline(); };
}

// The rounded input surface an editor sits on, with its inset.
class CommonTextEditorSurface final : public RoundedSurfaceWidget {
public:
    CommonTextEditorSurface(QWidget* editor, int horizontal, int vertical, QWidget* parent)
        : RoundedSurfaceWidget(
            { &VenkalControlLook::inputSurface, &VenkalControlLook::inputOutline, 12, 1, QMarginsF(0.5, 0.5, 0.5, 0.5) }, parent)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(horizontal, vertical, horizontal, vertical);
        editor->setParent(this);
        layout->addWidget(editor);
        setObjectName(editor->objectName() + QStringLiteral("-surface"));
    }
};

// A row's card and its row: the card of a snippet, or of the way back in a deleted one's place.
std::pair<dictionary_view::CardFrame*, QHBoxLayout*> snippetRowCard(const QString& name)
{
    auto* card = new dictionary_view::CardFrame;
    card->setObjectName(name);
    card->setLook(&TarvoPaletteValues::card, snippetSheetOutline(), 1, CommonTextManagerSheetModel::cardRadius, 12, 6);
    auto* row = new QHBoxLayout(card);
    const int inset = CommonTextManagerSheetModel::cardInset;
    row->setContentsMargins(inset, inset, inset, inset + 6);
    row->setSpacing(CommonTextManagerSheetModel::rowSpacing);
    return { card, row };
}

dictionary_view::ChipLabel* snippetSheetChip(const QString& text, QWidget* parent, const QString& name)
{
    auto* chip = new dictionary_view::ChipLabel(
        text, [] { return TarvoPalette::shared().current().neutralFill; },
        [] { return TarvoPalette::shared().current().textSecondary; }, parent);
    chip->setObjectName(name);
    chip->setAccessibleName(text);
    return chip;
}

// `label` is the tooltip beside the row; a screen reader, which hears the button alone, gets
// `accessibleName`, which names the snippet too.
dictionary_view::SymbolButton* snippetActionButton(const QString& symbol, dictionary_view::PaletteColour tint,
    const QString& name, const QString& label, const QString& accessibleName, QWidget* parent)
{
    auto* button = new dictionary_view::SymbolButton(symbol, 13, QFont::Bold, &TarvoPaletteValues::textOnAccent, parent);
    button->setObjectName(name);
    button->setSquare(CommonTextManagerSheetModel::actionSide, tint, 0.92);
    button->setAccessibleName(accessibleName);
    setPlainToolTip(*button, label);
    return button;
}

} // namespace

CommonTextManagerSheetWidget::CommonTextManagerSheetWidget(std::unique_ptr<CommonTextManagerSheetModel> model, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
{
    setObjectName(QStringLiteral("common-text-manager"));
    m_layout = new QVBoxLayout(this);
    const int inset = CommonTextManagerSheetModel::contentInset;
    m_layout->setContentsMargins(inset, inset, inset, inset);
    m_layout->setSpacing(CommonTextManagerSheetModel::contentSpacing);
    rebuild();
    connect(m_model.get(), &CommonTextManagerSheetModel::composerChanged, this, &CommonTextManagerSheetWidget::rebuild);
    connect(m_model.get(), &CommonTextManagerSheetModel::snippetsChanged, this, &CommonTextManagerSheetWidget::rebuild);
    connect(m_model.get(), &CommonTextManagerSheetModel::answered, this,
        [this](const VenkalToastModel& answer) { VenkalToastPresenter::present(*this, answer); });
    VenkalControlLook::onAppearanceChange(this, [this] { rebuild(); });
}

CommonTextManagerSheetWidget::~CommonTextManagerSheetWidget() = default;

QWidget* CommonTextManagerSheetWidget::list() const
{
    return m_list;
}

QWidget* CommonTextManagerSheetWidget::revealRow(int index) const
{
    if (!m_rows || index < 0)
        return nullptr;
    return m_rows->revealRow(m_noticeAt >= 0 && index >= m_noticeAt ? index + 1 : index);
}

QAbstractAnimation* CommonTextManagerSheetWidget::composerTransition() const
{
    return m_composerTransition;
}

void CommonTextManagerSheetWidget::easeComposer(QWidget* composer, int from, int to, std::function<void()> finished)
{
    // A fixed height overrides the card's own minimum: the card is cut, not squeezed, on its way.
    auto* ease = new QVariantAnimation(composer);
    ease->setObjectName(QStringLiteral("composer-transition"));
    ease->setDuration(CommonTextManagerSheetModel::composerAnimationMilliseconds);
    ease->setEasingCurve(QEasingCurve::InOutQuad);
    ease->setStartValue(std::max(from, 1));
    ease->setEndValue(std::max(to, 1));
    composer->setFixedHeight(std::max(from, 1));
    connect(ease, &QVariantAnimation::valueChanged, composer, [composer](const QVariant& value) { composer->setFixedHeight(value.toInt()); });
    connect(ease, &QAbstractAnimation::finished, composer, [this, ease, finished = std::move(finished)] {
        if (m_composerTransition == ease)
            m_composerTransition = nullptr;
        finished();
    });
    m_composerTransition = ease;
    ease->start(QAbstractAnimation::DeleteWhenStopped);
}

int CommonTextManagerSheetWidget::laidOutHeight(QWidget* child)
{
    // A pass of the layout over the sheet as it stands. The parts just made wait for the next
    // turn to be shown, and the layout leaves out what is not shown: they are shown now, as they
    // would be then. The pass places the child before anything is drawn, and the ease that
    // follows fixes its height, which asks the layout for another.
    for (int index = 0; index < m_layout->count(); ++index) {
        if (QWidget* part = m_layout->itemAt(index)->widget())
            showWhatItsLayoutWouldShow(*part);
    }
    m_layout->setGeometry(contentsRect());
    return child->height();
}

void CommonTextManagerSheetWidget::rebuild()
{
    // The keyboard stays in the sheet across a rebuild. Noted before the old controls go, and
    // parked on the sheet while they do: a hidden control hands the focus down the window's chain,
    // which runs on into the main window behind and leaves it there on whatever comes next.
    const KeyboardFocus::HeldFocus held(this, &KeyboardFocus::HeldFocus::namePath);
    const QList<CommonTextSnippet> snippets = m_model->snippets();
    // The list stays while it is shown, with its scroll position and its unchanged rows: a
    // change of one snippet costs its row, not all of them. A control in it keeps the keyboard
    // through the list itself, which finds its row again by the snippet.
    QScrollArea* keptList = snippets.isEmpty() ? nullptr : m_list;
    const QWidget* focused = window()->focusWidget();
    if (!keptList || !focused || !keptList->isAncestorOf(focused))
        held.parkOn(*this);
    const Shown before = m_shown;
    // A rebuild replaces whatever was easing: the new state stands at once unless it eases too.
    if (m_composerTransition) {
        m_composerTransition->stop();
        m_composerTransition = nullptr;
    }
    const bool wasShown = m_composer != nullptr;
    const bool eases = m_model->composerChangeAnimates();
    // The composer that goes by the user's hand eases out in place of its card.
    QWidget* leaving = nullptr;
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            if (widget == keptList) {
                delete item;
                continue;
            }
            if (widget == m_composer && eases && !m_model->isComposerVisible()) {
                leaving = widget;
                delete item;
                continue;
            }
            widget->hide();
            // Out of the sheet at once: the new controls are found by their names, and an old
            // one of the same name, still there until it goes, would take the focus instead.
            widget->setParent(nullptr);
            // A click in the old content may still be on the stack.
            widget->deleteLater();
        }
        delete item;
    }
    m_composer = nullptr;
    m_titleField = nullptr;
    m_bodyEditor = nullptr;
    m_list = keptList;
    if (!m_list)
        m_rows = nullptr;
    m_empty = nullptr;
    m_layout->addWidget(buildHeader());
    QWidget* opening = nullptr;
    if (m_model->isComposerVisible()) {
        m_layout->addWidget(m_composer = buildComposer());
        if (!wasShown && eases)
            opening = m_composer;
    } else if (leaving) {
        leaving->setObjectName(QStringLiteral("composer-leaving"));
        leaving->setEnabled(false);
        m_layout->addWidget(leaving);
        easeComposer(leaving, leaving->height(), 0, [leaving] {
            leaving->hide();
            leaving->deleteLater();
        });
    }
    if (snippets.isEmpty()) {
        // The last one deleted: the empty state, with the way back above it.
        if (const auto& deleted = m_model->deletedSnippet())
            m_layout->addWidget(buildDeletedNotice(deleted->snippet));
        m_layout->addWidget(m_empty = buildEmptyState(), 1);
    } else {
        if (!m_list) {
            // Only the rows near the visible part are made: a person may keep hundreds.
            m_list = dictionary_view::scrollArea(this, QStringLiteral("snippets"));
            m_rows = new dictionary_view::LazyRowList(*m_list, 4, CommonTextManagerSheetModel::cardSpacing);
        }
        m_layout->addWidget(m_list, 1);
        fillList(snippets);
    }
    if (opening) {
        // The ease ends where the layout takes over: at the height the layout gives the card at
        // the sheet's size, beside the header and the list. In a short sheet that is less than
        // the card's own height, and an ease to the card's own would jump at its end and push the
        // sheet past its size on the way.
        easeComposer(opening, 0, laidOutHeight(opening), [opening] {
            opening->setMinimumHeight(0);
            opening->setMaximumHeight(QWIDGETSIZE_MAX);
        });
    }
    m_shown = Shown { m_model->composerMode(), m_model->editingSnippetID(),
        m_model->deletedSnippet() ? std::optional<QUuid>(m_model->deletedSnippet()->snippet.id) : std::nullopt };
    if (held.held())
        giveFocusAfterRebuild(before, held);
}

void CommonTextManagerSheetWidget::giveFocusAfterRebuild(const Shown& before, const KeyboardFocus::HeldFocus& held)
{
    // Where the change leaves the person's work: a composer opened (or turned to another
    // snippet) takes the typing; one that closed gives the keyboard back to the button that
    // opens it; a deletion leaves it on the way back in the row's place, and that way taken, on
    // the restored row's delete. Otherwise the control in the same place keeps it.
    QWidget* target = nullptr;
    if (m_titleField && (before.mode != m_shown.mode || before.editing != m_shown.editing))
        target = m_titleField;
    else if (before.mode != Mode::hidden && m_shown.mode == Mode::hidden)
        target = findChild<QWidget*>(QStringLiteral("composer-toggle"));
    else if (m_shown.deleted && m_shown.deleted != before.deleted)
        target = findChild<QWidget*>(QStringLiteral("undo-delete"));
    else if (before.deleted && !m_shown.deleted)
        target = restoredRowDelete(*before.deleted);
    if (target) {
        held.giveTo(*target);
        return;
    }
    if (const QWidget* focused = window()->focusWidget(); m_list && focused && m_list->isAncestorOf(focused))
        return;
    held.giveBack(this);
    if (window()->focusWidget() == this) {
        if (QWidget* toggle = findChild<QWidget*>(QStringLiteral("composer-toggle")))
            held.giveTo(*toggle);
    }
}

QWidget* CommonTextManagerSheetWidget::restoredRowDelete(const QUuid& id) const
{
    const QList<CommonTextSnippet> snippets = m_model->snippets();
    for (int index = 0; index < snippets.size(); ++index) {
        if (snippets.at(index).id != id)
            continue;
        if (QWidget* row = revealRow(index))
            return row->findChild<QWidget*>(QStringLiteral("delete"));
    }
    return nullptr;
}

void CommonTextManagerSheetWidget::fillList(QList<CommonTextSnippet> snippets)
{
    // The deleted snippet's way back stands in its row's place.
    qsizetype noticeAt = -1;
    if (const auto& deleted = m_model->deletedSnippet()) {
        noticeAt = std::min<qsizetype>(deleted->position, snippets.size());
        snippets.insert(noticeAt, deleted->snippet);
    }
    m_noticeAt = noticeAt;
    QList<QUuid> ids;
    ids.reserve(snippets.size());
    for (const CommonTextSnippet& snippet : std::as_const(snippets))
        ids.append(snippet.id);
    // A row's number counts the snippets alone, as before the way back stood among them.
    const auto shownIndex = [noticeAt](int index) { return noticeAt >= 0 && index > noticeAt ? index - 1 : index; };
    const QString look = QString::number(int(m_model->language())) + QChar(0x1e)
        + QString::number(int(TarvoPalette::shared().mode())) + QChar(0x1e) + m_model->shortcutChip() + QChar(0x1e)
        + m_model->quickLaunchTitle();
    m_rows->setItems(
        nullptr, ids,
        [this, snippets, noticeAt, shownIndex](int index) {
            return index == noticeAt ? buildDeletedNotice(snippets.at(index)) : buildRow(snippets.at(index), shownIndex(index));
        },
        [snippets, noticeAt, look](int index) {
            if (index == noticeAt)
                return QStringLiteral("deleted") + QChar(0x1e) + look;
            const CommonTextSnippet& snippet = snippets.at(index);
            return QStringList { snippet.id.toString(), snippet.title, snippet.preview(), look }.join(QChar(0x1e));
        },
        [noticeAt, shownIndex](QWidget* row, int index) {
            if (index != noticeAt)
                row->setObjectName(QStringLiteral("snippet-%1").arg(shownIndex(index)));
        });
    // A way back that came or went renumbers the kept rows after it, which did not move.
    for (int index = 0; index < m_rows->rowCount(); ++index) {
        QWidget* row = m_rows->builtRow(index);
        const QString name = QStringLiteral("snippet-%1").arg(shownIndex(index));
        if (row && index != noticeAt && row->objectName() != name)
            row->setObjectName(name);
    }
}

QWidget* CommonTextManagerSheetWidget::buildShortcutChip(QWidget* parent)
{
    return snippetSheetChip(m_model->shortcutChip(), parent, QStringLiteral("shortcut-chip"));
}

QWidget* CommonTextManagerSheetWidget::buildHeader()
{
    CommonTextManagerSheetModel* model = m_model.get();
    auto* block = new QWidget(this);
    block->setObjectName(QStringLiteral("header"));
    auto* stack = new QVBoxLayout(block);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(CommonTextManagerSheetModel::headerSpacing);
    auto* toggle = dictionary_view::button(nullptr, QStringLiteral("composer-toggle"), model->composerButtonTitle(),
        VenkalButtonKind::filled, [model] { model->toggleComposer(); }, model->composerButtonSymbol());
    // The header's row is 32 high: the button keeps to it.
    toggle->setFixedHeight(qRound(VenkalModalHeaderModel::rowHeight));
    m_header = new VenkalModalHeaderWidget(
        VenkalModalHeaderModel { model->title(), std::nullopt, model->closeTitle() }, [model] { model->close(); }, toggle, block);
    stack->addWidget(m_header);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(CommonTextManagerSheetModel::chipSpacing);
    chips->addWidget(buildShortcutChip(block));
    chips->addWidget(snippetSheetChip(model->countChip(), block, QStringLiteral("count-chip")));
    chips->addStretch(1);
    stack->addLayout(chips);
    return block;
}

QWidget* CommonTextManagerSheetWidget::buildComposer()
{
    CommonTextManagerSheetModel* model = m_model.get();
    auto* card = new dictionary_view::CardFrame(this);
    card->setObjectName(QStringLiteral("composer"));
    card->setLook(&TarvoPaletteValues::card, snippetSheetOutline(), 1, CommonTextManagerSheetModel::cardRadius, 12, 6);
    auto* stack = new QVBoxLayout(card);
    const int inset = CommonTextManagerSheetModel::cardInset;
    stack->setContentsMargins(inset, inset, inset, inset + 6);
    stack->setSpacing(CommonTextManagerSheetModel::cardSpacing);
    stack->addWidget(dictionary_view::text(card, QStringLiteral("composer-heading"), model->composerHeading(),
        VenkalTextStyle::cardTitle, &TarvoPaletteValues::textPrimary));

    m_titleField = new CommonTextSingleLineField(this);
    m_titleField->setObjectName(QStringLiteral("composer-title-field"));
    m_titleField->setBoundText(model->titleText());
    connect(m_titleField, &CommonTextSingleLineField::edited, model, &CommonTextManagerSheetModel::setTitleText);
    stack->addWidget(dictionary_view::titled(card, model->titleFieldLabel(), new CommonTextEditorSurface(m_titleField, 14, 12, card)));

    m_bodyEditor = new CommonTextBodyEditor;
    m_bodyEditor->setObjectName(QStringLiteral("composer-body-field"));
    m_bodyEditor->setBoundText(model->bodyText());
    connect(m_bodyEditor, &CommonTextBodyEditor::edited, model, &CommonTextManagerSheetModel::setBodyText);
    auto* bodySurface = new CommonTextEditorSurface(m_bodyEditor, 12, 12, card);
    bodySurface->setMinimumHeight(CommonTextManagerSheetModel::bodyEditorMinimumHeight);
    stack->addWidget(dictionary_view::titled(card, model->bodyFieldLabel(), bodySurface));
    // The accessible names go to the editors themselves, not their surfaces.
    m_titleField->setAccessibleName(model->titleFieldLabel());
    m_bodyEditor->setAccessibleName(model->bodyFieldLabel());

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(dictionary_view::button(card, QStringLiteral("composer-cancel"), model->cancelTitle(),
        VenkalButtonKind::outline, [model] { model->cancelComposer(); }));
    buttons->addStretch(1);
    buttons->addWidget(dictionary_view::button(card, QStringLiteral("composer-save"), model->primaryTitle(),
        VenkalButtonKind::filled, [model] { model->save(); }));
    stack->addLayout(buttons);
    return card;
}

QWidget* CommonTextManagerSheetWidget::buildRow(const CommonTextSnippet& snippet, int index)
{
    CommonTextManagerSheetModel* model = m_model.get();
    auto [card, row] = snippetRowCard(QStringLiteral("snippet-%1").arg(index));
    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    column->addWidget(dictionary_view::text(
        card, QStringLiteral("title"), snippet.title, VenkalTextStyle::cardTitle, &TarvoPaletteValues::textPrimary));
    column->addWidget(dictionary_view::text(
        card, QStringLiteral("preview"), snippet.preview(), VenkalTextStyle::body, &TarvoPaletteValues::textSecondary));
    auto* chips = new QHBoxLayout;
    chips->setSpacing(CommonTextManagerSheetModel::chipSpacing);
    chips->addWidget(buildShortcutChip(card));
    chips->addWidget(snippetSheetChip(model->quickLaunchTitle(), card, QStringLiteral("quick-launch-chip")));
    chips->addStretch(1);
    column->addLayout(chips);
    row->addLayout(column, 1);

    const QUuid id = snippet.id;
    auto* actions = new QHBoxLayout;
    actions->setSpacing(CommonTextManagerSheetModel::actionSpacing);
    const VenkalCopy named(model->language());
    const QStringList title { snippet.title };
    auto* copy = snippetActionButton(QStringLiteral("doc.on.doc"), &TarvoPaletteValues::brand, QStringLiteral("copy"),
        model->text(QStringLiteral("复制"), QStringLiteral("Copy")),
        named.templateText(QStringLiteral("复制“{0}”"), QStringLiteral("Copy \u201C{0}\u201D"), title), card);
    connect(copy, &QAbstractButton::clicked, copy, [model, id] { model->copySnippet(id); });
    auto* edit = snippetActionButton(QStringLiteral("square.and.pencil"), &TarvoPaletteValues::warning,
        QStringLiteral("edit"), model->text(QStringLiteral("编辑"), QStringLiteral("Edit")),
        named.templateText(QStringLiteral("编辑“{0}”"), QStringLiteral("Edit \u201C{0}\u201D"), title), card);
    connect(edit, &QAbstractButton::clicked, edit, [model, id] { model->edit(id); });
    auto* remove = snippetActionButton(QStringLiteral("trash.fill"), &TarvoPaletteValues::danger, QStringLiteral("delete"),
        model->text(QStringLiteral("删除"), QStringLiteral("Delete")),
        named.templateText(QStringLiteral("删除“{0}”"), QStringLiteral("Delete \u201C{0}\u201D"), title), card);
    connect(remove, &QAbstractButton::clicked, remove, [model, id] { model->deleteSnippet(id); });
    for (QWidget* button : { static_cast<QWidget*>(copy), static_cast<QWidget*>(edit), static_cast<QWidget*>(remove) })
        actions->addWidget(button, 0, Qt::AlignTop);
    row->addLayout(actions);
    row->setAlignment(actions, Qt::AlignTop);
    return card;
}

QWidget* CommonTextManagerSheetWidget::buildDeletedNotice(const CommonTextSnippet& snippet)
{
    CommonTextManagerSheetModel* model = m_model.get();
    auto [card, row] = snippetRowCard(QStringLiteral("deleted-snippet"));
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    column->addWidget(dictionary_view::text(
        card, QStringLiteral("deleted-title"), snippet.title, VenkalTextStyle::cardTitle, &TarvoPaletteValues::textSecondary));
    column->addWidget(dictionary_view::text(card, QStringLiteral("deleted-notice"), model->deletedNoticeText(),
        VenkalTextStyle::body, &TarvoPaletteValues::textSecondary));
    row->addLayout(column, 1);
    auto* undo = dictionary_view::button(card, QStringLiteral("undo-delete"), model->undoTitle(), VenkalButtonKind::outline,
        [model] { model->undoDelete(); }, QStringLiteral("arrow.uturn.backward"));
    row->addWidget(undo, 0, Qt::AlignVCenter);
    return card;
}

QWidget* CommonTextManagerSheetWidget::buildEmptyState()
{
    CommonTextManagerSheetModel* model = m_model.get();
    auto* card = new dictionary_view::CardFrame(this);
    card->setObjectName(QStringLiteral("empty-state"));
    card->setLook(&TarvoPaletteValues::card, snippetSheetOutline(), 1, CommonTextManagerSheetModel::cardRadius, 16, 8);
    auto* stack = new QVBoxLayout(card);
    const int inset = CommonTextManagerSheetModel::emptyStateInset;
    stack->setContentsMargins(inset, inset, inset, inset + 8);
    stack->setSpacing(10);
    stack->addStretch(1);
    auto* title = dictionary_view::text(card, QStringLiteral("empty-title"), model->emptyTitle(),
        VenkalTextStyle::emptyStateTitle, &TarvoPaletteValues::textPrimary);
    auto* body = dictionary_view::text(
        card, QStringLiteral("empty-body"), model->emptyBody(), VenkalTextStyle::body, &TarvoPaletteValues::textSecondary);
    for (TrackedTextLabel* label : { title, body }) {
        TrackedTextStyle style = label->textStyle();
        style.alignment = Qt::AlignHCenter | Qt::AlignTop;
        label->setTextStyle(style);
        stack->addWidget(label);
    }
    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    chips->addStretch(1);
    chips->addWidget(buildShortcutChip(card));
    chips->addWidget(dictionary_view::text(card, QStringLiteral("empty-quick-launch"), model->quickLaunchTitle(),
        VenkalTextStyle::caption, &TarvoPaletteValues::textSecondary, 1));
    chips->addStretch(1);
    stack->addLayout(chips);
    stack->addStretch(1);
    return card;
}

namespace common_text_manager_sheet {

TarvoSheetFactories::Maker maker()
{
    return [](TarvoRootViewModel& root, QWidget* window) -> QWidget* {
        auto holder = std::make_shared<QPointer<VenkalSheetWindow>>();
        auto model = std::make_unique<CommonTextManagerSheetModel>(
            root.state(), root.startsCommonTextComposer(), root.commonTextEntrySource(), [holder] {
                // The header's close is the person's: it asks about a typed snippet as Escape
                // does, once the button that asked has returned.
                if (*holder)
                    QTimer::singleShot(0, holder->data(), [holder] {
                        if (*holder)
                            (*holder)->requestClose();
                    });
            });
        CommonTextManagerSheetModel* shown = model.get();
        auto* content = new CommonTextManagerSheetWidget(std::move(model));
        QPointer<TarvoRootViewModel> weakRoot(&root);
        auto* sheet = new VenkalSheetWindow(window, content, CommonTextManagerSheetModel::idealWidth,
            CommonTextManagerSheetModel::minimumHeight, std::nullopt,
            [shown, weakRoot, holder] {
                shown->disappeared();
                // A sheet the root view closed to make a new one is no dismissal.
                if (weakRoot && weakRoot->commonTextManagerSheet() == holder->data())
                    weakRoot->commonTextManagerDismissed();
            },
            root.sheetWindowSize());
        sheet->setObjectName(QStringLiteral("common-text-manager-sheet"));
        sheet->setWindowTitle(shown->title());
        // Saved, the composer resets and the sheet closes; refused, both stay with the reason shown.
        sheet->askBeforeDroppingDraft({ [shown] { return shown->composerHoldsChanges(); },
            [shown, holder] {
                if (shown->save() && *holder)
                    (*holder)->closeLater();
            },
            [shown] { return shown->language(); } });
        *holder = sheet;
        sheet->open();
        shown->appeared();
        return sheet;
    };
}

} // namespace common_text_manager_sheet

} // namespace venkal

#include "moc_common_text_manager_sheet_widget.cpp"
