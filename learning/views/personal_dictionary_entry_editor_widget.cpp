#include "learning/views/personal_dictionary_entry_editor_widget.h"

#include "app/design/controls/buttons/venkal_button_widget.h"
#include "learning/views/dictionary_view_parts.h"
#include "ui-kit/text/tracked_text.h"

#include <QBoxLayout>
#include <QLineEdit>

namespace venkal {

PersonalDictionaryEntryEditorWidget::PersonalDictionaryEntryEditorWidget(
    std::unique_ptr<PersonalDictionaryEntryEditorModel> model, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
{
    setObjectName(QStringLiteral("PersonalDictionaryEntryEditor"));
    setMinimumSize(PersonalDictionaryEntryEditorModel::minimumWidth, PersonalDictionaryEntryEditorModel::minimumHeight);
    PersonalDictionaryEntryEditorModel* shown = m_model.get();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(18);

    auto* header = new QHBoxLayout;
    header->addWidget(dictionary_view::text(this, QStringLiteral("title"), shown->title(), VenkalTextStyle::sectionTitle,
                          &TarvoPaletteValues::textPrimary),
        1, Qt::AlignTop);
    auto* close = new dictionary_view::SymbolButton(
        QStringLiteral("xmark.circle.fill"), 18, QFont::Bold, &TarvoPaletteValues::textSecondary, this);
    close->setObjectName(QStringLiteral("close"));
    close->setAccessibleName(shown->closeLabel());
    connect(close, &QAbstractButton::clicked, this, [shown] { shown->close(); });
    header->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(header);

    auto* fields = new QVBoxLayout;
    fields->setSpacing(12);
    fields->addWidget(dictionary_view::titled(this, shown->preferredFieldTitle(),
        dictionary_view::lineField(this, QStringLiteral("preferred"), shown->preferred(),
            [shown](const QString& typed) { shown->setPreferred(typed); })));
    fields->addWidget(dictionary_view::titled(this, shown->aliasesFieldTitle(),
        dictionary_view::lineField(this, QStringLiteral("aliases"), shown->aliases(),
            [shown](const QString& typed) { shown->setAliases(typed); })));
    fields->addWidget(dictionary_view::titled(this, shown->domainFieldTitle(),
        dictionary_view::lineField(this, QStringLiteral("domain"), shown->domain(),
            [shown](const QString& typed) { shown->setDomain(typed); })));
    auto* segments = new QWidget(this);
    segments->setObjectName(QStringLiteral("mode"));
    auto* segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(0, 0, 0, 0);
    segmentRow->setSpacing(0);
    m_protected = dictionary_view::button(segments, QStringLiteral("mode-protectedTerm"),
        shown->modeTitle(PersonalDictionaryApplicationMode::protectedTerm), VenkalButtonKind::filled, [this] {
            m_model->setApplicationMode(PersonalDictionaryApplicationMode::protectedTerm);
            refreshModeSegments();
        });
    m_contextual = dictionary_view::button(segments, QStringLiteral("mode-contextualCandidate"),
        shown->modeTitle(PersonalDictionaryApplicationMode::contextualCandidate), VenkalButtonKind::outline, [this] {
            m_model->setApplicationMode(PersonalDictionaryApplicationMode::contextualCandidate);
            refreshModeSegments();
        });
    segmentRow->addWidget(m_protected, 1);
    segmentRow->addWidget(m_contextual, 1);
    fields->addWidget(dictionary_view::titled(this, shown->applicationModeTitle(), segments));
    column->addLayout(fields);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(dictionary_view::button(
        this, QStringLiteral("save"), shown->saveTitle(), VenkalButtonKind::filled, [shown] { shown->save(); }));
    column->addLayout(buttons);
    column->addStretch(1);
    refreshModeSegments();
}

PersonalDictionaryEntryEditorWidget::~PersonalDictionaryEntryEditorWidget() = default;

void PersonalDictionaryEntryEditorWidget::refreshModeSegments()
{
    const bool protectedMode = m_model->applicationMode() == PersonalDictionaryApplicationMode::protectedTerm;
    for (auto [segment, selected] : { std::pair { m_protected, protectedMode }, std::pair { m_contextual, !protectedMode } }) {
        VenkalButtonStyleModel style = segment->chrome()->style();
        style.kind = selected ? VenkalButtonKind::filled : VenkalButtonKind::outline;
        segment->chrome()->setStyle(style);
        segment->setCheckable(true);
        segment->setChecked(selected);
        segment->update();
    }
}

} // namespace venkal

#include "moc_personal_dictionary_entry_editor_widget.cpp"
