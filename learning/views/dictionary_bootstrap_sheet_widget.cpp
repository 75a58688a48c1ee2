#include "learning/views/dictionary_bootstrap_sheet_widget.h"

#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/controls/buttons/venkal_check_box_widget.h"
#include "app/design/controls/chrome/venkal_modal_header_widget.h"
#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/controls/text/venkal_text_field_widget.h"
#include "app/design/venkal_typography.h"
#include "app/shell/tarvo_palette.h"
#include "learning/views/dictionary_view_parts.h"
#include "ui-kit/surfaces/colour_contrast.h"
#include "ui-kit/text/tracked_text.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>

namespace venkal {

namespace {

// The sheet's fields, each on the input surface under the appearance's words. The sheet's own
// sheet draws them: left to the desktop's style, a line field showed its white base.
void dressBootstrapField(QWidget* field, const char* kind, int padding)
{
    const TarvoPalette& palette = TarvoPalette::shared();
    field->setStyleSheet(QStringLiteral("%1 { background: %2; border: 1px solid %3; border-radius: 4px; padding: %4px; }")
                             .arg(QLatin1String(kind), palette.inputSurface().name(QColor::HexArgb),
                                 palette.inputOutline().name(QColor::HexArgb))
                             .arg(padding));
    // After the style sheet, whose polish puts back the palette the field had before.
    applyVenkalEditableText(field);
}

QPlainTextEdit* bootstrapMultiline(QWidget* parent, const QString& name, const QString& placeholder, int minimumHeight,
    std::function<void(const QString&)> edited)
{
    auto* editor = new QPlainTextEdit(parent);
    editor->setObjectName(name);
    editor->setPlaceholderText(placeholder);
    editor->setFont(VenkalTypography::font(VenkalTextStyle::body));
    editor->setMinimumHeight(minimumHeight + 12);
    editor->setTabChangesFocus(true);
    dressBootstrapField(editor, "QPlainTextEdit", 10);
    QObject::connect(editor, &QPlainTextEdit::textChanged, editor, [editor, edited = std::move(edited)] {
        edited(editor->toPlainText());
    });
    return editor;
}

} // namespace

DictionaryBootstrapSheetWidget::DictionaryBootstrapSheetWidget(
    std::unique_ptr<DictionaryBootstrapSheetModel> model, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
{
    setObjectName(QStringLiteral("DictionaryBootstrapSheet"));
    DictionaryBootstrapSheetModel* shown = m_model.get();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    VenkalModalHeaderModel headerModel;
    headerModel.title = shown->title();
    headerModel.closeLabel = shown->closeLabel();
    auto* header = new VenkalModalHeaderWidget(headerModel, [shown] { shown->close(); }, nullptr, this);
    header->setContentsMargins(24, 24, 24, 0);
    outer->addWidget(header);

    QScrollArea* scroll = dictionary_view::scrollArea(this);
    auto* body = new QWidget;
    body->setAutoFillBackground(false);
    auto* sections = new QVBoxLayout(body);
    sections->setContentsMargins(24, 8, 24, 120);
    sections->setSpacing(18);

    auto* context = new QWidget(body);
    auto* contextStack = new QVBoxLayout(context);
    contextStack->setContentsMargins(20, 20, 20, 20);
    contextStack->setSpacing(16);
    contextStack->addWidget(dictionary_view::text(context, QStringLiteral("context-section-title"), shown->contextSectionTitle(),
        VenkalTextStyle::sectionTitle, &TarvoPaletteValues::textPrimary));
    const auto fieldTitle = [&](const QString& title, QWidget* input) {
        auto* column = new QVBoxLayout;
        column->setSpacing(6);
        column->addWidget(dictionary_view::figtreeText(context, input->objectName() + QStringLiteral("-title"), title,
            QFont::Medium, 14, &TarvoPaletteValues::textPrimary));
        input->setAccessibleName(title);
        column->addWidget(input);
        contextStack->addLayout(column);
    };
    fieldTitle(shown->contextFieldTitle(), bootstrapMultiline(context, QStringLiteral("context"), shown->contextPlaceholder(),
                                                120, [shown](const QString& typed) { shown->setContextDescription(typed); }));
    QLineEdit* names = dictionary_view::lineField(
        context, QStringLiteral("names"), QString(), [shown](const QString& typed) { shown->setNamedTerms(typed); }, shown->namesPrompt());
    dressBootstrapField(names, "QLineEdit", 0);
    fieldTitle(shown->namesFieldTitle(), names);
    fieldTitle(shown->sampleFieldTitle(), bootstrapMultiline(context, QStringLiteral("sample"), shown->samplePlaceholder(), 96,
                                              [shown](const QString& typed) { shown->setSampleText(typed); }));
    contextStack->addWidget(dictionary_view::figtreeText(
        context, QStringLiteral("hint"), shown->hint(), QFont::Normal, 13, &TarvoPaletteValues::textSecondary));
    sections->addWidget(context);

    auto* review = new QWidget(body);
    review->setObjectName(QStringLiteral("review-section"));
    m_review = new QVBoxLayout(review);
    m_review->setContentsMargins(20, 20, 20, 20);
    m_review->setSpacing(16);
    m_review->addWidget(dictionary_view::text(review, QStringLiteral("review-section-title"), shown->reviewSectionTitle(),
        VenkalTextStyle::sectionTitle, &TarvoPaletteValues::textPrimary));
    sections->addWidget(review);
    sections->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    auto* footer = new dictionary_view::CardFrame(this);
    footer->setObjectName(QStringLiteral("footer"));
    footer->setLook(&TarvoPaletteValues::content, [] { return TarvoPalette::shared().outline(); }, 1, 0);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(24, 24, 24, 24);
    footerRow->setSpacing(12);
    footerRow->addStretch(1);
    m_generate = dictionary_view::button(footer, QStringLiteral("generate"), shown->generateTitle(), VenkalButtonKind::outline,
        [shown] { shown->generateSuggestions(); });
    m_import = dictionary_view::button(footer, QStringLiteral("import"), shown->importTitle(), VenkalButtonKind::filled,
        [shown] { shown->importSelectedSuggestions(); });
    footerRow->addWidget(m_generate);
    footerRow->addWidget(m_import);
    outer->addWidget(footer);

    connect(shown, &DictionaryBootstrapSheetModel::suggestionsReplaced, this, &DictionaryBootstrapSheetWidget::rebuildReview);
    connect(shown, &DictionaryBootstrapSheetModel::stateChanged, this, [this] {
        // The rows stay while they are edited; the section's state and counts follow.
        if (m_model->section() != DictionaryBootstrapSheetModel::Section::review || !m_reviewContent
            || m_reviewContent->objectName() != QLatin1String("review-rows"))
            rebuildReview();
        else if (auto* count = m_reviewContent->findChild<TrackedTextLabel*>(QStringLiteral("selected-count")))
            count->setText(m_model->selectedCountText());
        refreshFooter();
    });
    rebuildReview();
    refreshFooter();
}

DictionaryBootstrapSheetWidget::~DictionaryBootstrapSheetWidget() = default;

void DictionaryBootstrapSheetWidget::refreshFooter()
{
    m_generate->setTitle(m_model->generateTitle());
    m_generate->setEnabled(m_model->canGenerate());
    m_import->setEnabled(m_model->canImport());
}

void DictionaryBootstrapSheetWidget::rebuildReview()
{
    DictionaryBootstrapSheetModel* shown = m_model.get();
    delete m_reviewContent;
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);
    switch (shown->section()) {
    case DictionaryBootstrapSheetModel::Section::generating:
        content->setObjectName(QStringLiteral("review-progress"));
        stack->addWidget(dictionary_view::figtreeText(
            content, QStringLiteral("progress"), shown->progressText(), QFont::Normal, 14, &TarvoPaletteValues::brand));
        break;
    case DictionaryBootstrapSheetModel::Section::failed:
        content->setObjectName(QStringLiteral("review-failed"));
        {
            TrackedTextLabel* error = dictionary_view::figtreeText(content, QStringLiteral("generation-error"), shown->generationError(),
                QFont::Normal, 14, &TarvoPaletteValues::warning);
            // The bare amber reads only on the dark sheets.
            error->setColourSource([] { return VenkalControlLook::warningOn(VenkalControlLook::content()); });
            stack->addWidget(error);
        }
        break;
    case DictionaryBootstrapSheetModel::Section::empty:
    case DictionaryBootstrapSheetModel::Section::noNewTerms:
        content->setObjectName(QStringLiteral("review-empty-state"));
        stack->addWidget(dictionary_view::figtreeText(
            content, QStringLiteral("review-empty"), shown->emptyText(), QFont::Normal, 14, &TarvoPaletteValues::textSecondary));
        break;
    case DictionaryBootstrapSheetModel::Section::review: {
        content->setObjectName(QStringLiteral("review-rows"));
        stack->addWidget(dictionary_view::figtreeText(content, QStringLiteral("selected-count"), shown->selectedCountText(),
            QFont::Medium, 14, &TarvoPaletteValues::textSecondary));
        const QList<SuggestedDictionaryEntry>& rows = shown->suggestions();
        for (int index = 0; index < rows.size(); ++index) {
            const SuggestedDictionaryEntry& row = rows.at(index);
            const QUuid id = row.id;
            auto* card = new dictionary_view::CardFrame(content);
            card->setObjectName(QStringLiteral("suggestion-%1").arg(index));
            card->setLook(&TarvoPaletteValues::card, [] { return TarvoPalette::shared().outline(); }, 1, 12);
            auto* lines = new QVBoxLayout(card);
            lines->setContentsMargins(12, 12, 12, 12);
            lines->setSpacing(10);
            auto* top = new QHBoxLayout;
            top->setSpacing(10);
            auto* tick = new VenkalCheckBox(card);
            tick->setObjectName(QStringLiteral("selected"));
            tick->setChecked(row.isSelected);
            tick->setAccessibleName(row.preferred);
            connect(tick, &QCheckBox::toggled, tick, [shown, id](bool checked) { shown->setSelected(id, checked); });
            top->addWidget(tick);
            // Dressed as the sheet's other fields: under the sheet's scroll area the kit's field
            // alone showed the desktop's white base under the dark appearances' white words.
            const auto dressed = [](QLineEdit* field) {
                dressBootstrapField(field, "QLineEdit", 0);
                return field;
            };
            top->addWidget(dressed(dictionary_view::lineField(card, QStringLiteral("preferred"), row.preferred,
                               [shown, id](const QString& typed) { shown->setPreferred(id, typed); }, shown->preferredPrompt())),
                1);
            const bool protectedTerm = row.applicationMode == PersonalDictionaryApplicationMode::protectedTerm;
            const QFont chipFont = VenkalTypography::sans(13, QFont::Normal);
            auto* chip = new dictionary_view::ChipLabel(shown->modeTitle(row.applicationMode),
                [protectedTerm] {
                    const TarvoPaletteValues& values = TarvoPalette::shared().current();
                    return protectedTerm ? values.brandSoft : values.warningSoft;
                },
                [protectedTerm] {
                    const TarvoPaletteValues& values = TarvoPalette::shared().current();
                    if (protectedTerm)
                        return values.brandDeep;
                    // The amber on its own tint, as that lies on the card.
                    return VenkalControlLook::warningOn(colour_contrast::composedOver(values.warningSoft, values.card));
                },
                card, &chipFont);
            chip->setObjectName(QStringLiteral("mode"));
            top->addWidget(chip, 0, Qt::AlignVCenter);
            lines->addLayout(top);
            QLineEdit* aliases = dressed(dictionary_view::lineField(card, QStringLiteral("aliases"),
                DictionaryBootstrapSheetModel::aliasesText(row), {}, shown->aliasesPrompt()));
            // The field shows the parsed list: what the import will take.
            connect(aliases, &QLineEdit::textEdited, aliases, [shown, id](const QString& typed) { shown->setAliasesText(id, typed); });
            connect(aliases, &QLineEdit::editingFinished, aliases, [shown, id, aliases] {
                for (const SuggestedDictionaryEntry& each : shown->suggestions()) {
                    if (each.id == id)
                        aliases->setText(DictionaryBootstrapSheetModel::aliasesText(each));
                }
            });
            lines->addWidget(aliases);
            lines->addWidget(dressed(dictionary_view::lineField(card, QStringLiteral("domain"), row.domain,
                [shown, id](const QString& typed) { shown->setDomain(id, typed); }, shown->domainPrompt())));
            if (!row.reason.isEmpty()) {
                auto* reason = new QVBoxLayout;
                reason->setSpacing(4);
                reason->addWidget(dictionary_view::figtreeText(
                    card, QStringLiteral("reason-label"), shown->reasonLabel(), QFont::Medium, 14, &TarvoPaletteValues::textPrimary));
                reason->addWidget(dictionary_view::figtreeText(
                    card, QStringLiteral("reason"), row.reason, QFont::Normal, 13, &TarvoPaletteValues::textSecondary));
                lines->addLayout(reason);
            }
            stack->addWidget(card);
        }
        break;
    }
    }
    m_reviewContent = content;
    m_review->addWidget(content);
}

} // namespace venkal

#include "moc_dictionary_bootstrap_sheet_widget.cpp"
