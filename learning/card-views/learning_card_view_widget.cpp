#include "learning/card-views/learning_card_view_widget.h"

#include "app/design/hud/hud_paint.h"
#include "app/design/venkal_typography.h"
#include "app/learning/cards/learning_card_copy.h"
#include "app/localization/venkal_copy.h"
#include "app/shell/tarvo_palette.h"
#include "app/shell/tarvo_palette_values.h"
#include "learning/card-views/learning_card_highlight.h"
#include "learning/card-views/learning_card_reading_model.h"
#include "learning/card-views/learning_card_selective_copy.h"
#include "learning/card-views/learning_card_speech.h"
#include "learning/card-views/learning_card_text_widget.h"
#include "learning/views/dictionary_view_parts.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/access/keyboard_focus.h"
#include "ui-kit/text/painted_text.h"
#include "ui-kit/text/plain_text.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QUuid>

#include <vector>

#include <cmath>

namespace venkal::learning_card_views {
namespace {

using Copy = LearningCardSelectiveCopy;
using Action = DiscoverAnalytics::LearningCardAction;
using AnchorSource = DiscoverAnalytics::LearningCardAnchorSource;

const TarvoPaletteValues& cardPalette()
{
    return TarvoPalette::shared().current();
}

TarvoAppearanceMode cardMode()
{
    return TarvoPalette::shared().mode();
}

TrackedTextStyle cardTextStyle(qreal size, QFont::Weight weight, qreal lineSpacing = 0)
{
    TrackedTextStyle style;
    style.font = VenkalTypography::sans(size, weight);
    style.lineSpacing = lineSpacing;
    return style;
}

TrackedTextStyle namedTextStyle(VenkalTextStyle named, std::optional<QFont::Weight> weight = std::nullopt)
{
    TrackedTextStyle style;
    style.font = VenkalTypography::font(named);
    if (weight)
        style.font.setWeight(*weight);
    return style;
}

LearningCardTextWidget* cardText(QWidget* parent, const QString& name, const QString& text, const TrackedTextStyle& style,
    std::function<QColor()> colour)
{
    auto* label = new LearningCardTextWidget(parent);
    label->setObjectName(name);
    label->setTextStyle(style);
    label->setText(text);
    label->setColourSource(std::move(colour));
    return label;
}

std::function<QColor()> primaryColour()
{
    return [] { return cardPalette().textPrimary; };
}

std::function<QColor()> secondaryColour()
{
    return [] { return cardPalette().textSecondary; };
}

QVBoxLayout* column(QWidget* owner, int spacing)
{
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// The host's scroll area brings `target` into view: centred, or its top at the top.
void scrollHostTo(QWidget* target, bool centred)
{
    if (!target)
        return;
    QScrollArea* area = nullptr;
    for (QWidget* up = target->parentWidget(); up && !area; up = up->parentWidget())
        area = qobject_cast<QScrollArea*>(up);
    if (!area || !area->widget())
        return;
    area->widget()->adjustSize();
    const int top = target->mapTo(area->widget(), QPoint(0, 0)).y();
    const int viewport = area->viewport()->height();
    const int wanted = centred ? top - std::max(0, (viewport - target->height()) / 2) : top;
    area->verticalScrollBar()->setValue(wanted);
}

// The view's own states where the host keeps none.
class CardViewState final : public QObject {
public:
    enum class Change { original, selection, translationExpansion };

    // `act` runs after each such change while `context` exists.
    void on(Change change, QObject* context, std::function<void()> act)
    {
        m_observers.push_back({ change, QPointer<QObject>(context), std::move(act) });
    }
    void notify(Change change)
    {
        const auto observers = m_observers;
        for (const Observer& observer : observers) {
            if (observer.change == change && observer.context)
                observer.act();
        }
    }

    CardViewState(LearningCardViewHooks hooks, QObject* parent) : QObject(parent), m_hooks(std::move(hooks)) { }

    bool originalExpansion() const { return m_hooks.originalExpansion ? m_hooks.originalExpansion() : m_original; }
    void setOriginalExpansion(bool expanded)
    {
        if (m_hooks.setOriginalExpansion)
            m_hooks.setOriginalExpansion(expanded);
        m_original = expanded;
        notify(Change::original);
        resize();
    }
    std::optional<int> selection() const { return m_hooks.selection ? m_hooks.selection() : m_selection; }
    void setSelection(std::optional<int> selected)
    {
        if (m_hooks.setSelection)
            m_hooks.setSelection(selected);
        m_selection = selected;
        notify(Change::selection);
    }
    bool expandedTranslation() const { return m_expandedTranslation; }
    void setExpandedTranslation(bool expanded)
    {
        if (m_expandedTranslation == expanded)
            return;
        m_expandedTranslation = expanded;
        notify(Change::translationExpansion);
    }
    void report(Action action, std::optional<AnchorSource> source) const
    {
        if (m_hooks.report)
            m_hooks.report(action, source);
    }
    void resize() const
    {
        if (m_hooks.onResize)
            m_hooks.onResize();
    }
    const LearningCardViewHooks& hooks() const { return m_hooks; }

private:
    struct Observer {
        Change change;
        QPointer<QObject> context;
        std::function<void()> act;
    };

    LearningCardViewHooks m_hooks;
    std::vector<Observer> m_observers;
    bool m_original = false;
    std::optional<int> m_selection;
    bool m_expandedTranslation = false;
};

// A borderless text button (a symbol after the title when it has one), at least `minimumHeight`
// high, its title centred vertically.
class CardPlainButton final : public QAbstractButton {
public:
    CardPlainButton(const QString& name, const QString& title, QFont font, std::function<QColor()> colour,
        int minimumHeight, QWidget* parent)
        : QAbstractButton(parent), m_font(std::move(font)), m_colour(std::move(colour)), m_minimumHeight(minimumHeight)
    {
        setObjectName(name);
        setTitle(title);
        setCursor(Qt::PointingHandCursor);
        KeyboardFocus::enable(*this, Qt::TabFocus);
    }

    void setTitle(const QString& title)
    {
        setText(title);
        setAccessibleName(title);
        updateGeometry();
        update();
    }
    void setSymbol(const QString& symbol)
    {
        m_symbol = symbol;
        updateGeometry();
        update();
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(m_font);
        const qreal symbolWidth = m_symbol.isEmpty() ? 0 : 6 + m_font.pixelSize() + 2;
        return QSize(int(std::ceil(metrics.horizontalAdvance(text()) + symbolWidth)) + 2,
            std::max(m_minimumHeight, int(std::ceil(metrics.height()))));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor colour = m_colour();
        if (!isEnabled())
            colour.setAlphaF(colour.alphaF() * 0.4f);
        else if (isDown())
            colour.setAlphaF(colour.alphaF() * 0.72f);
        painter.setFont(m_font);
        painter.setPen(colour);
        const QFontMetricsF metrics(m_font);
        const qreal textWidth = metrics.horizontalAdvance(text());
        painted_text::draw(painter, QRectF(0, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
        if (!m_symbol.isEmpty()) {
            const qreal size = m_font.pixelSize() > 0 ? m_font.pixelSize() : 13;
            HUDPaint::symbol(painter, QRectF(textWidth + 6, (height() - size - 2) / 2.0, size + 2, size + 2), m_symbol, size,
                QFont::Normal, colour);
        }
        if (KeyboardFocus::showsRing(*this)) {
            QColor ring = cardPalette().textSecondary;
            ring.setAlphaF(0.6f);
            painter.setPen(QPen(ring, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        }
    }

private:
    QFont m_font;
    std::function<QColor()> m_colour;
    int m_minimumHeight;
    QString m_symbol;
};

class CardDivider final : public QWidget {
public:
    explicit CardDivider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QColor line = cardPalette().textSecondary;
        line.setAlphaF(0.22f);
        painter.fillRect(rect(), line);
    }
};

// A row of a reading layout: backed with the subtle surface while its item is the chosen one.
class CardItemRow final : public QWidget {
public:
    CardItemRow(int index, const CardViewState* state, QWidget* parent) : QWidget(parent), m_index(index), m_state(state)
    {
        setObjectName(QStringLiteral("item-") + QString::number(index));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_state->selection() != m_index)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(continuousRoundedRect(QRectF(rect()), 6), cardPalette().subtleSurface);
    }

private:
    int m_index;
    const CardViewState* m_state;
};

class SpeechButton final : public QAbstractButton {
public:
    SpeechButton(const QString& text, std::optional<TranslationTargetLanguage> language, QString copyCode,
        LearningCardReadingReport report, LearningCardSpeech& speech, QWidget* parent)
        : QAbstractButton(parent)
        , m_text(text)
        , m_language(language)
        , m_copyCode(std::move(copyCode))
        , m_report(std::move(report))
        , m_speech(&speech)
    {
        setObjectName(QStringLiteral("learning-card-read-aloud"));
        setFixedSize(32, 32);
        setCursor(Qt::PointingHandCursor);
        KeyboardFocus::enable(*this, Qt::TabFocus);
        connect(&speech, &LearningCardSpeech::activeIDChanged, this, &SpeechButton::refresh);
        connect(&speech, &LearningCardSpeech::voicesChanged, this, &SpeechButton::refresh);
        connect(this, &QAbstractButton::clicked, this, [this] {
            if (!m_speech)
                return;
            const LearningCardReadingReport report = m_report;
            m_speech->toggle(m_id, m_text, m_language, [report] {
                if (report)
                    report(Action::speechStarted, std::nullopt);
            });
        });
        refresh();
    }
    ~SpeechButton() override
    {
        if (m_speech && isPlaying())
            m_speech->stop();
    }

    bool isPlaying() const { return m_speech && m_speech->activeID() == m_id; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor colour = cardPalette().textSecondary;
        if (!isEnabled())
            colour.setAlphaF(colour.alphaF() * 0.4f);
        HUDPaint::symbol(painter, QRectF(rect()), isPlaying() ? QStringLiteral("stop.fill") : QStringLiteral("speaker.wave.2"),
            16, QFont::Normal, colour);
    }

private:
    void refresh()
    {
        if (!m_speech)
            return;
        const Copy copy(m_copyCode);
        const LearningCardSpeech::Availability availability = m_speech->availability(m_language);
        const bool noService = availability == LearningCardSpeech::Availability::noService;
        const bool unavailable = noService || availability == LearningCardSpeech::Availability::unavailable;
        setEnabled(!unavailable);
        const QString label = copy.text(isPlaying() ? Copy::Key::stopReading : Copy::Key::readAloud);
        setAccessibleName(label);
        setPlainToolTip(*this, noService ? copy.text(Copy::Key::noSpeechService) : unavailable ? copy.text(Copy::Key::noLocalVoice) : label);
        update();
    }

    QUuid m_id = QUuid::createUuid();
    QString m_text;
    std::optional<TranslationTargetLanguage> m_language;
    QString m_copyCode;
    LearningCardReadingReport m_report;
    QPointer<LearningCardSpeech> m_speech;
};

// The translation with its header, read-aloud button and a collapse to four lines.
class TranslationSection final : public QWidget {
public:
    TranslationSection(const LearningCardContext& context, const QString& copyCode, CardViewState* state,
        std::function<QList<QTextLayout::FormatRange>()> formats, std::function<void(const QString&)> onLink,
        LearningCardSpeech& speech, QWidget* parent)
        : QWidget(parent), m_state(state), m_formats(std::move(formats))
    {
        setObjectName(QStringLiteral("translation"));
        const Copy copy(copyCode);
        auto* layout = column(this, 8);
        auto* header = new QHBoxLayout;
        header->setContentsMargins(0, 0, 0, 0);
        header->addWidget(cardText(this, QStringLiteral("translation-header"), copy.text(Copy::Key::translation),
                              cardTextStyle(12, QFont::Normal), secondaryColour()),
            0, Qt::AlignVCenter);
        header->addStretch(1);
        header->addWidget(new SpeechButton(context.translation, context.targetLanguage, copyCode, state->hooks().report,
            speech, this));
        layout->addLayout(header);
        m_text = cardText(this, QStringLiteral("translation-text"), context.translation,
            cardTextStyle(19, QFont::Normal, 5), primaryColour());
        connect(m_text, &LearningCardTextWidget::linkActivated, this, std::move(onLink));
        layout->addWidget(m_text);
        m_expand = new CardPlainButton(QStringLiteral("learning-card-expand-translation"), QString(),
            VenkalTypography::sans(12, QFont::Normal), primaryColour(), 32, this);
        m_expandTitle = copy.text(Copy::Key::expandTranslation);
        m_lessTitle = copy.text(Copy::Key::less);
        connect(m_expand, &QAbstractButton::clicked, this, [this] {
            m_state->setExpandedTranslation(!m_state->expandedTranslation());
            m_state->resize();
        });
        layout->addWidget(m_expand, 0, Qt::AlignLeft);
        state->on(CardViewState::Change::translationExpansion, this, [this] { refresh(); });
        state->on(CardViewState::Change::selection, this, [this] { refresh(); });
        refresh();
    }

    void refresh()
    {
        m_text->setFormats(m_formats());
        m_text->setMaxLines(m_state->expandedTranslation() ? 0 : 4);
        m_expand->setTitle(m_state->expandedTranslation() ? m_lessTitle : m_expandTitle);
        updateExpandControl();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        updateExpandControl();
    }

private:
    void updateExpandControl()
    {
        // Only a translation that needs more than four lines at this width offers it.
        const int width = m_text->width() > 0 ? m_text->width() : this->width();
        m_expand->setVisible(width > 0 && m_text->fullLineCount(width) > 4);
    }

    CardViewState* m_state;
    std::function<QList<QTextLayout::FormatRange>()> m_formats;
    LearningCardTextWidget* m_text;
    CardPlainButton* m_expand;
    QString m_expandTitle;
    QString m_lessTitle;
};

class SourceFooter final : public QWidget {
public:
    SourceFooter(const LearningCardContext& context, const QString& copyCode, CardViewState* state, QStringList highlights,
        std::function<std::optional<int>()> selected, std::function<void(int)> onSelect, QWidget* parent)
        : QWidget(parent)
        , m_state(state)
        , m_highlights(std::move(highlights))
        , m_selected(std::move(selected))
        , m_linked(bool(onSelect))
    {
        setObjectName(QStringLiteral("learning-card-source-footer"));
        auto* layout = column(this, 8);
        layout->addWidget(new CardDivider(this));
        if (context.source.isEmpty())
            return;
        const Copy copy(copyCode);
        m_toggle = new CardPlainButton(QStringLiteral("learning-card-original"), copy.text(Copy::Key::showOriginal),
            VenkalTypography::sans(12, QFont::Normal), secondaryColour(), 32, this);
        layout->addWidget(m_toggle, 0, Qt::AlignLeft);
        m_area = dictionary_view::scrollArea(this, QStringLiteral("learning-card-original-scroll"));
        m_text = cardText(nullptr, QStringLiteral("learning-card-original-text"), context.source,
            cardTextStyle(14, QFont::Normal), secondaryColour());
        m_text->setAutoFillBackground(false);
        m_area->setWidget(m_text);
        layout->addWidget(m_area);
        connect(m_text, &LearningCardTextWidget::linkActivated, this, [onSelect = std::move(onSelect)](const QString& link) {
            if (!onSelect)
                return;
            if (const std::optional<int> index = learning_card_reading::itemIndex(link))
                onSelect(*index);
        });
        connect(m_toggle, &QAbstractButton::clicked, this, [this] { m_state->setOriginalExpansion(!m_state->originalExpansion()); });
        state->on(CardViewState::Change::original, this, [this] { refresh(); });
        state->on(CardViewState::Change::selection, this, [this] { refresh(); });
        refresh();
    }

    void refresh()
    {
        if (!m_toggle)
            return;
        const bool open = m_state->originalExpansion();
        m_toggle->setSymbol(open ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"));
        m_text->setFormats(learning_card_reading::contrastiveHighlighted(
            m_text->text(), m_highlights, m_selected ? m_selected() : std::nullopt, m_linked, cardMode()));
        m_area->setVisible(open);
        const int wanted = m_text->heightForWidth(std::max(1, m_area->viewport()->width() > 1 ? m_area->viewport()->width() : width()));
        m_area->setFixedHeight(std::min(120, std::max(1, wanted)));
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        if (m_toggle && m_area->isVisible()) {
            const int wanted = m_text->heightForWidth(std::max(1, width()));
            m_area->setFixedHeight(std::min(120, std::max(1, wanted)));
        }
    }

private:
    CardViewState* m_state;
    QStringList m_highlights;
    std::function<std::optional<int>()> m_selected;
    bool m_linked;
    CardPlainButton* m_toggle = nullptr;
    QScrollArea* m_area = nullptr;
    LearningCardTextWidget* m_text = nullptr;
};

// The base of every card view: follows the appearance and owns the view's state.
class CardViewBase : public QWidget {
public:
    CardViewBase(const QString& name, LearningCardViewHooks hooks, QWidget* parent)
        : QWidget(parent), m_state(new CardViewState(std::move(hooks), this))
    {
        setObjectName(name);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        connect(&TarvoPalette::shared(), &TarvoPalette::appearanceModeDidChange, this, [this] {
            m_state->notify(CardViewState::Change::selection);
            update();
        });
    }

    CardViewState* state() const { return m_state; }

private:
    CardViewState* m_state;
};

// The chosen item's row is backed: every row repaints when the choice changes.
void repaintRowsOnSelection(CardViewState* state, QWidget* view)
{
    state->on(CardViewState::Change::selection, view, [view] {
        for (QWidget* row : view->findChildren<CardItemRow*>())
            row->update();
    });
}

void selectFromTranslation(CardViewState* state, QWidget* view, const QString& link)
{
    const std::optional<int> index = learning_card_reading::itemIndex(link);
    if (!index)
        return;
    state->setSelection(*index);
    state->report(Action::anchorSelected, AnchorSource::translation);
    state->setExpandedTranslation(true);
    scrollHostTo(view->findChild<QWidget*>(QStringLiteral("item-") + QString::number(*index)), true);
    state->resize();
}

QWidget* selectiveView(const SelectiveLearningCard& card, const LearningCardViewInputs& inputs, const QString& copyCode,
    LearningCardViewHooks hooks, LearningCardSpeech& speech, QWidget* parent)
{
    const Copy copy(copyCode);
    auto* view = new CardViewBase(QStringLiteral("learning-card-selective"), std::move(hooks), parent);
    view->setAccessibleName(copy.text(Copy::Key::learningTip));
    CardViewState* state = view->state();
    auto* layout = column(view, 22);
    const std::optional<LearningCardContext> context = inputs.context;
    if (context) {
        layout->addWidget(new TranslationSection(*context, copyCode, state,
            [card, context, state] {
                return learning_card_reading::selectiveHighlightedTranslation(card, context, state->selection(), cardMode());
            },
            [state, view](const QString& link) { selectFromTranslation(state, view, link); }, speech, view));
    }
    for (const QString& type : { QStringLiteral("word"), QStringLiteral("phrase"), QStringLiteral("grammar") }) {
        QList<int> members;
        for (int index = 0; index < card.items.size(); ++index) {
            if (card.items[index].type == type)
                members.append(index);
        }
        if (members.isEmpty())
            continue;
        auto* group = new QWidget(view);
        group->setObjectName(QStringLiteral("group-") + type);
        auto* groupLayout = column(group, 12);
        groupLayout->addWidget(cardText(group, QStringLiteral("group-header"), copy.section(type, int(members.size())),
            cardTextStyle(12, QFont::Medium), secondaryColour()));
        for (const int index : members) {
            const SelectiveLearningItem& item = card.items[index];
            auto* row = new CardItemRow(index, state, group);
            auto* rowLayout = column(row, 5);
            rowLayout->setContentsMargins(6, 6, 6, 6);
            auto* top = new QHBoxLayout;
            top->setContentsMargins(0, 0, 0, 0);
            top->setSpacing(8);
            const bool grammar = item.type == QLatin1String("grammar");
            const QColor markColour = learning_card_reading::markColour(item.type == QLatin1String("word")
                    ? learning_card_reading::MarkColour::blue
                    : learning_card_reading::MarkColour::teal,
                cardMode());
            TrackedTextStyle expressionStyle = cardTextStyle(16, QFont::DemiBold);
            expressionStyle.font.setUnderline(!grammar);
            auto* expression = cardText(row, QStringLiteral("item-expression"), item.expression, expressionStyle,
                grammar ? primaryColour() : std::function<QColor()>([type = item.type] {
                    return learning_card_reading::markColour(type == QLatin1String("word")
                            ? learning_card_reading::MarkColour::blue
                            : learning_card_reading::MarkColour::teal,
                        cardMode());
                }));
            Q_UNUSED(markColour);
            expression->setMinimumHeight(32);
            expression->setCursor(Qt::PointingHandCursor);
            expression->onClick = [state, view, index] {
                state->setSelection(index);
                state->report(Action::anchorSelected, AnchorSource::item);
                state->setExpandedTranslation(true);
                scrollHostTo(view->findChild<QWidget*>(QStringLiteral("translation")), false);
                state->resize();
            };
            top->addWidget(expression, 1);
            top->addWidget(new SpeechButton(item.expression, context ? context->targetLanguage : std::nullopt, copyCode,
                               state->hooks().report, speech, row),
                0, Qt::AlignTop);
            rowLayout->addLayout(top);
            QString typeLine = learning_card_reading::selectiveTypeLabel(copyCode, item.type);
            if (item.partOfSpeech)
                typeLine += QStringLiteral("  ") + *item.partOfSpeech;
            rowLayout->addWidget(cardText(row, QStringLiteral("item-type"), typeLine, cardTextStyle(12, QFont::Normal),
                secondaryColour()));
            rowLayout->addWidget(cardText(row, QStringLiteral("item-meaning"), item.meaning,
                cardTextStyle(14, QFont::Normal, 4), primaryColour()));
            if (item.note) {
                rowLayout->addWidget(cardText(row, QStringLiteral("item-note"), *item.note,
                    cardTextStyle(14, QFont::Normal, 4), secondaryColour()));
            }
            groupLayout->addWidget(row);
        }
        layout->addWidget(group);
    }
    if (inputs.showsSelectiveFooter && context)
        layout->addWidget(new SourceFooter(*context, copyCode, state, {}, {}, {}, view));
    layout->addStretch(1);
    repaintRowsOnSelection(state, view);
    return view;
}

std::pair<QString, QList<QTextLayout::FormatRange>> contrastivePattern(const QString& copyCode,
    const QList<ContrastivePatternSegment>& segments)
{
    const Copy copy(copyCode);
    QString text = copy.text(Copy::Key::pattern) + QStringLiteral("  ");
    QList<QTextLayout::FormatRange> formats;
    QTextCharFormat secondary;
    secondary.setForeground(cardPalette().textSecondary);
    formats.append({ 0, int(text.size()), secondary });
    for (int index = 0; index < segments.size(); ++index) {
        if (index > 0) {
            formats.append({ int(text.size()), 3, secondary });
            text += QStringLiteral(" + ");
        }
        const ContrastivePatternSegment& segment = segments[index];
        if (segment.kind == QLatin1String("slot")) {
            const QString slot = QStringLiteral("[") + segment.text + QStringLiteral("]");
            formats.append({ int(text.size()), int(slot.size()), secondary });
            text += slot;
        } else {
            QTextCharFormat strong;
            strong.setFontWeight(QFont::DemiBold);
            formats.append({ int(text.size()), int(segment.text.size()), strong });
            text += segment.text;
        }
    }
    return { text, formats };
}

QWidget* contrastiveView(const ContrastiveLearningCard& card, const LearningCardViewInputs& inputs, const QString& copyCode,
    LearningCardViewHooks hooks, LearningCardSpeech& speech, QWidget* parent)
{
    const Copy copy(copyCode);
    auto* view = new CardViewBase(QStringLiteral("learning-card-contrastive"), std::move(hooks), parent);
    view->setAccessibleName(copy.text(Copy::Key::learningTip));
    CardViewState* state = view->state();
    auto* layout = column(view, 22);
    const std::optional<LearningCardContext> context = inputs.context;
    QStringList targets;
    QStringList sources;
    for (const ContrastiveLearningItem& item : card.items) {
        targets.append(item.target);
        sources.append(item.source);
    }
    if (context) {
        layout->addWidget(new TranslationSection(*context, copyCode, state,
            [targets, translation = context->translation, state] {
                return learning_card_reading::contrastiveHighlighted(translation, targets, state->selection(), true, cardMode());
            },
            [state, view](const QString& link) { selectFromTranslation(state, view, link); }, speech, view));
    }
    auto* items = new QWidget(view);
    items->setObjectName(QStringLiteral("learning-card-items"));
    auto* itemsLayout = column(items, 12);
    itemsLayout->addWidget(cardText(items, QStringLiteral("items-header"), copy.text(Copy::Key::howToSayIt),
        cardTextStyle(12, QFont::Medium), secondaryColour()));
    for (int index = 0; index < card.items.size(); ++index) {
        const ContrastiveLearningItem& item = card.items[index];
        auto* row = new CardItemRow(index, state, items);
        auto* rowLayout = column(row, 5);
        rowLayout->setContentsMargins(6, 6, 6, 6);
        auto* top = new QHBoxLayout;
        top->setContentsMargins(0, 0, 0, 0);
        top->setSpacing(8);
        const QString suffix = learning_card_reading::contrastiveTypeSuffix(copyCode, item);
        auto* title = cardText(row, QStringLiteral("item-title"), item.target + suffix, cardTextStyle(16, QFont::DemiBold),
            primaryColour());
        const auto titleFormats = [index, targetLength = int(item.target.size()), suffixLength = int(suffix.size())] {
            QTextCharFormat target;
            target.setForeground(learning_card_reading::contrastiveColour(index, cardMode()));
            target.setFontUnderline(true);
            QTextCharFormat rest;
            rest.setForeground(cardPalette().textSecondary);
            rest.setFont(VenkalTypography::sans(12, QFont::Normal));
            return QList<QTextLayout::FormatRange> { { 0, targetLength, target }, { targetLength, suffixLength, rest } };
        };
        title->setFormats(titleFormats());
        QObject::connect(&TarvoPalette::shared(), &TarvoPalette::appearanceModeDidChange, title,
            [title, titleFormats] { title->setFormats(titleFormats()); });
        title->setMinimumHeight(32);
        title->setCursor(Qt::PointingHandCursor);
        title->onClick = [state, view, index] {
            const std::optional<int> next = state->selection() == index ? std::nullopt : std::optional<int>(index);
            state->setSelection(next);
            if (next)
                state->report(Action::anchorSelected, AnchorSource::item);
            state->setExpandedTranslation(true);
            scrollHostTo(view->findChild<QWidget*>(QStringLiteral("translation")), false);
            state->resize();
        };
        top->addWidget(title, 1);
        top->addWidget(new SpeechButton(item.target, context ? context->targetLanguage : std::nullopt, copyCode,
                           state->hooks().report, speech, row),
            0, Qt::AlignTop);
        rowLayout->addLayout(top);
        rowLayout->addWidget(cardText(row, QStringLiteral("item-said"),
            copy.text(Copy::Key::youSaid) + QStringLiteral(" ") + copy.quoted(item.source), cardTextStyle(13, QFont::Normal),
            secondaryColour()));
        rowLayout->addWidget(cardText(row, QStringLiteral("item-contrast"), item.contrast,
            cardTextStyle(14, QFont::Normal, 4), primaryColour()));
        if (item.pattern) {
            const auto [text, formats] = contrastivePattern(copyCode, *item.pattern);
            auto* pattern = cardText(row, QStringLiteral("item-pattern"), text, cardTextStyle(13, QFont::Normal), primaryColour());
            pattern->setFormats(formats);
            rowLayout->addWidget(pattern);
        }
        if (item.registerAlternative) {
            const QString label = learning_card_reading::registerLabel(copyCode, *item.registerAlternative);
            auto* alternative = cardText(row, QStringLiteral("item-register"), label + item.registerAlternative->text,
                cardTextStyle(13, QFont::Normal), primaryColour());
            QTextCharFormat secondary;
            secondary.setForeground(cardPalette().textSecondary);
            alternative->setFormats({ { 0, int(label.size()), secondary } });
            rowLayout->addWidget(alternative);
        }
        itemsLayout->addWidget(row);
    }
    layout->addWidget(items);
    if (inputs.showsSelectiveFooter && context) {
        layout->addWidget(new SourceFooter(*context, copyCode, state, sources, [state] { return state->selection(); },
            [state, view](int index) {
                state->setSelection(index);
                state->report(Action::anchorSelected, AnchorSource::original);
                scrollHostTo(view->findChild<QWidget*>(QStringLiteral("item-") + QString::number(index)), true);
                state->resize();
            },
            view));
    }
    layout->addStretch(1);
    repaintRowsOnSelection(state, view);
    return view;
}

QWidget* legacyOrCompactView(const LearningCardViewInputs& inputs, LearningCardViewHooks hooks, QWidget* parent)
{
    const VenkalCopy texts(inputs.language);
    auto* view = new CardViewBase(QStringLiteral("learning-card-body"), std::move(hooks), parent);
    view->setAccessibleName(texts.text(QStringLiteral("学习卡片"), QStringLiteral("Learning card")));
    CardViewState* state = view->state();
    auto* layout = column(view, 12);
    const LearningCardContent content(inputs.card);
    const auto focus = [] { return LearningCardHighlight::focusColor(cardMode()); };
    if (content.expression) {
        layout->addWidget(cardText(view, QStringLiteral("learning-card-expression"), *content.expression,
            namedTextStyle(VenkalTextStyle::activityTitle, QFont::DemiBold), focus));
    }
    layout->addWidget(cardText(view, QStringLiteral("learning-card-explanation"), content.explanation,
        namedTextStyle(VenkalTextStyle::body), primaryColour()));
    if (!inputs.showsDetails) {
        layout->addStretch(1);
        return view;
    }
    if (content.legacy) {
        const LegacyLearningCard& legacy = *content.legacy;
        const LearningCardCopy typeCopy(inputs.language);
        if (!legacy.why.isEmpty() && legacy.why != content.explanation) {
            auto* why = new QWidget(view);
            why->setObjectName(QStringLiteral("learning-card-why"));
            auto* whyLayout = column(why, 4);
            whyLayout->addWidget(cardText(why, QStringLiteral("why-label"),
                texts.text(QStringLiteral("为什么这么说"), QStringLiteral("Why it's said this way")),
                namedTextStyle(VenkalTextStyle::caption), secondaryColour()));
            whyLayout->addWidget(cardText(why, QStringLiteral("why-text"), legacy.why, namedTextStyle(VenkalTextStyle::body),
                primaryColour()));
            layout->addWidget(why);
        }
        for (int index = 0; index < legacy.items.size(); ++index) {
            const LearningCardItem& item = legacy.items[index];
            auto* block = new QWidget(view);
            block->setObjectName(QStringLiteral("learning-card-item-") + QString::number(index));
            auto* blockLayout = column(block, 4);
            if (index > 0) {
                blockLayout->addWidget(cardText(block, QStringLiteral("item-expression"), item.expression,
                    namedTextStyle(VenkalTextStyle::activityTitle, QFont::DemiBold), focus));
            }
            blockLayout->addWidget(cardText(block, QStringLiteral("item-type"), typeCopy.typeLabel(item.type),
                namedTextStyle(VenkalTextStyle::caption), secondaryColour()));
            if (item.lemma && !item.lemma->isEmpty() && *item.lemma != item.expression) {
                blockLayout->addWidget(cardText(block, QStringLiteral("item-lemma"), *item.lemma,
                    namedTextStyle(VenkalTextStyle::body), primaryColour()));
            }
            if (item.meaning && !item.meaning->isEmpty() && *item.meaning != item.note) {
                blockLayout->addWidget(cardText(block, QStringLiteral("item-meaning"), *item.meaning,
                    namedTextStyle(VenkalTextStyle::body), primaryColour()));
            }
            if (index > 0) {
                blockLayout->addWidget(cardText(block, QStringLiteral("item-note"), item.note,
                    namedTextStyle(VenkalTextStyle::body), primaryColour()));
            }
            layout->addWidget(block);
        }
    }
    if (inputs.context) {
        const LearningCardContext context = *inputs.context;
        auto* section = new QWidget(view);
        section->setObjectName(QStringLiteral("learning-card-context"));
        auto* sectionLayout = column(section, 8);
        sectionLayout->addWidget(new CardDivider(section));
        sectionLayout->addWidget(cardText(section, QStringLiteral("context-label"),
            texts.text(QStringLiteral("在你的译文中"), QStringLiteral("In your translation")),
            namedTextStyle(VenkalTextStyle::caption), secondaryColour()));
        QStringList expressions;
        for (const LearningCardItem& item : inputs.card.items())
            expressions.append(item.expression);
        auto* translation = cardText(section, QStringLiteral("context-translation"), context.translation,
            namedTextStyle(VenkalTextStyle::body), primaryColour());
        const auto highlight = [translation, expressions] {
            translation->setFormats(LearningCardHighlight::formats(expressions, translation->text(), cardMode()));
        };
        highlight();
        QObject::connect(&TarvoPalette::shared(), &TarvoPalette::appearanceModeDidChange, translation, highlight);
        sectionLayout->addWidget(translation);
        if (!context.source.isEmpty()) {
            auto* toggle = new CardPlainButton(QStringLiteral("learning-card-original"),
                texts.text(QStringLiteral("查看原文"), QStringLiteral("Show original")),
                VenkalTypography::font(VenkalTextStyle::body), secondaryColour(), 28, section);
            auto* source = cardText(section, QStringLiteral("learning-card-original-text"), context.source,
                namedTextStyle(VenkalTextStyle::body), secondaryColour());
            const auto follow = [toggle, source, state] {
                const bool open = state->originalExpansion();
                toggle->setSymbol(open ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"));
                source->setVisible(open);
            };
            follow();
            QObject::connect(toggle, &QAbstractButton::clicked, toggle, [state] { state->setOriginalExpansion(!state->originalExpansion()); });
            state->on(CardViewState::Change::original, toggle, follow);
            sectionLayout->addWidget(toggle, 0, Qt::AlignLeft);
            sectionLayout->addWidget(source);
        }
        layout->addWidget(section);
    }
    layout->addStretch(1);
    return view;
}

} // namespace

QWidget* makeCardView(const LearningCardViewInputs& inputs, LearningCardViewHooks hooks, QWidget* parent,
    LearningCardSpeech* speech)
{
    LearningCardSpeech& reader = speech ? *speech : LearningCardSpeech::shared();
    const QString copyCode = learning_card_reading::copyLanguageCode(inputs.context, inputs.language);
    if (const auto* selective = inputs.card.as<SelectiveLearningCard>())
        return selectiveView(*selective, inputs, copyCode, std::move(hooks), reader, parent);
    if (const auto* contrastive = inputs.card.as<ContrastiveLearningCard>())
        return contrastiveView(*contrastive, inputs, copyCode, std::move(hooks), reader, parent);
    return legacyOrCompactView(inputs, std::move(hooks), parent);
}

void hostStateChanged(QWidget* view)
{
    if (auto* base = dynamic_cast<CardViewBase*>(view)) {
        base->state()->notify(CardViewState::Change::selection);
        base->state()->notify(CardViewState::Change::original);
    }
}

QWidget* makeSourceFooter(const LearningCardContext& context, const QString& copyLanguageCode, LearningCardViewHooks hooks,
    const QStringList& highlights, std::function<void(int)> onSelect, QWidget* parent)
{
    auto* holder = new CardViewBase(QStringLiteral("learning-card-footer-holder"), hooks, parent);
    auto* layout = column(holder, 0);
    const std::function<std::optional<int>()> selected = hooks.selection;
    layout->addWidget(new SourceFooter(context, copyLanguageCode, holder->state(), highlights, selected, std::move(onSelect), holder));
    return holder;
}

bool readsAloud(const QWidget& root)
{
    const QList<QAbstractButton*> buttons
        = root.findChildren<QAbstractButton*>(QStringLiteral("learning-card-read-aloud"));
    return std::any_of(buttons.begin(), buttons.end(), [](QAbstractButton* button) {
        const auto* speech = dynamic_cast<const SpeechButton*>(button);
        return speech && speech->isPlaying();
    });
}

QWidget* makeSpeechButton(const QString& text, const std::optional<TranslationTargetLanguage>& targetLanguage,
    const QString& copyLanguageCode, LearningCardReadingReport report, QWidget* parent, LearningCardSpeech* speech)
{
    return new SpeechButton(text, targetLanguage, copyLanguageCode, std::move(report),
        speech ? *speech : LearningCardSpeech::shared(), parent);
}

} // namespace venkal::learning_card_views

