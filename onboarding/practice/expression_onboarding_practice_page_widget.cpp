#include "onboarding/practice/expression_onboarding_practice_page_widget.h"

#include "app/design/venkal_color_tokens.h"
#include "app/design/venkal_symbol_catalog.h"
#include "app/design/venkal_typography.h"
#include "app/shell/tarvo_palette.h"
#include "app/workflows/voice_workflow_connector_kind.h"
#include "onboarding/demos/keys/venkal_onboarding_key_caps_model.h"
#include "onboarding/demos/workflow/venkal_onboarding_workflow_showcase_widget.h"
#include "onboarding/practice/expression_onboarding_text_editor_widget.h"
#include "onboarding/setup/chrome/expression_onboarding_sheet_chrome_widget.h"
#include "onboarding/setup/expression_onboarding_sheet_text.h"
#include "ui-kit/access/accessible_role.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/surfaces/symbol_glyph.h"
#include "ui-kit/text/painted_text.h"
#include "ui-kit/text/tracked_text.h"
#include "ui-kit/text/plain_text.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QEvent>
#include <QGuiApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QTransform>
#include <QVBoxLayout>

#include <array>
#include <cmath>

namespace venkal {

namespace {

using PracticePage = ExpressionOnboardingPracticePageModel;
using PracticeMode = ExpressionOnboardingSheetModel::InputFlowMode;

QColor practiceAccent(PracticePage::Accent accent)
{
    return accent == PracticePage::Accent::textPrimary ? expressionOnboardingPalette().textPrimary
                                                       : expressionOnboardingPalette().textSecondary;
}

TrackedTextLabel* practiceLabel(const QString& text, qreal size, QFont::Weight weight, std::function<QColor()> colour, int lines,
    Qt::Alignment alignment, QWidget* parent)
{
    return makeExpressionOnboardingLabel(text, expressionOnboardingFigtree(size, weight), std::move(colour), lines, 0.72, alignment, parent);
}

// One segment of the mode control.
class PracticeModeSegment final : public QAbstractButton {
public:
    PracticeModeSegment(QString title, QWidget* parent)
        : QAbstractButton(parent)
    {
        setText(std::move(title));
        setAccessibleName(text());
        setCheckable(true);
        setFixedSize(int(PracticePage::segmentWidth), int(PracticePage::segmentHeight));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const TarvoPaletteValues& palette = expressionOnboardingPalette();
        const ExpressionOnboardingPaletteFamily family = expressionOnboardingCurrentFamily();
        QColor label = palette.textSecondary;
        if (isChecked()) {
            const QPainterPath shape = continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12);
            QColor fill = palette.subtleSurface;
            QColor border = TarvoPalette::shared().outline();
            label = palette.textPrimary;
            if (family == ExpressionOnboardingPaletteFamily::light) {
                fill = palette.textPrimary;
                border = Qt::transparent;
                label = Qt::white;
            } else if (family == ExpressionOnboardingPaletteFamily::creative) {
                fill = expressionOnboardingFaded(VenkalColorTokens::current().fillDefault, 0.88);
                border = expressionOnboardingFaded(palette.textPrimary, 0.88);
            }
            painter.fillPath(shape, fill);
            if (border.alpha() > 0) {
                painter.setPen(QPen(border, 1.0));
                painter.drawPath(shape);
            }
        }
        painter.setPen(label);
        painter.setFont(expressionOnboardingFigtree(13.5, QFont::DemiBold));
        painted_text::draw(painter, rect(), Qt::AlignCenter, text());
    }
};

// A scale about the centre, then the lift upwards.
QTransform pulseTransform(QPointF centre, PracticePage::PulseLook look)
{
    QTransform transform;
    transform.translate(centre.x(), centre.y() - look.lift);
    transform.scale(look.scale, look.scale);
    transform.translate(-centre.x(), -centre.y());
    return transform;
}

// The rail of one dictation: five phases as circles joined by a line, each with its title and a
// dot under it; the active one ringed stronger, the finished ones ticked.
class PracticeRail final : public QWidget {
public:
    explicit PracticeRail(QWidget* parent)
        : QWidget(parent)
    {
        setMaximumWidth(int(PracticePage::railMaximumWidth));
        setMinimumHeight(int(PracticePage::railMinimumHeight));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(itemHeight());
        // Read as one element: the phases' titles, the active one named.
        AccessibleRole::set(*this, QAccessible::StaticText);
    }
    QSize sizeHint() const override
    {
        return { int(PracticePage::railMaximumWidth), itemHeight() };
    }
    // `stoppedBecause`: the attempt stopped at the active phase, and why (the status line).
    void setShown(QList<PracticePage::RailItem> items, int active, int completed, bool pulses, const std::optional<QString>& stoppedBecause)
    {
        m_items = std::move(items);
        m_active = active;
        m_completed = completed;
        m_pulses = pulses;
        m_stopped = stoppedBecause.has_value();
        QStringList titles;
        for (qsizetype at = 0; at < m_items.size(); ++at)
            titles.append(m_items.at(at).title);
        setAccessibleName(titles.join(QStringLiteral(", ")));
        setPlainDescription(*this, stoppedBecause.value_or(m_items.value(active).title));
        update();
    }
    void setPulsePhase(qreal phase)
    {
        if (m_phase == phase)
            return;
        m_phase = phase;
        // Only the pulsing item moves; a rail without one has nothing to draw anew.
        if (m_pulses && m_active == 0)
            update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const TarvoPaletteValues& palette = expressionOnboardingPalette();
        const bool light = expressionOnboardingCurrentFamily() == ExpressionOnboardingPaletteFamily::light;
        const QColor outline = TarvoPalette::shared().outline();
        const qreal top = PracticePage::railSwingRoom;
        const qreal circle = PracticePage::railCircle;
        // The line behind, through the circles' middles.
        const qreal inset = PracticePage::railLineInset;
        painter.fillRect(QRectF(inset, top + 16, std::max(0.0, width() - 2 * inset), 1),
            light ? outline : QColor(255, 255, 255, qRound(0.16 * 255)));
        if (m_items.isEmpty())
            return;
        const qreal share = width() / qreal(m_items.size());
        const QColor accent = palette.textPrimary;
        const QFont titleFont = expressionOnboardingFigtree(11, QFont::DemiBold);
        for (qsizetype at = 0; at < m_items.size(); ++at) {
            const bool done = at < m_completed;
            const bool active = at == m_active;
            const qreal middle = at * share + share / 2;
            const QRectF disc(middle - circle / 2, top, circle, circle);
            QColor glyph = palette.textSecondary;
            QColor ring = light ? outline : QColor(255, 255, 255, qRound(0.12 * 255));
            if (done) {
                glyph = palette.textPrimary;
                ring = expressionOnboardingFaded(palette.textPrimary, 0.72);
            } else if (active && m_stopped) {
                glyph = palette.danger;
                ring = expressionOnboardingFaded(palette.danger, 0.78);
            } else if (active) {
                glyph = accent;
                ring = expressionOnboardingFaded(accent, 0.78);
            }
            const PracticePage::PulseLook look = PracticePage::railItemPulse(m_phase, m_pulses && active && m_items.at(at).id == 0);
            painter.setTransform(pulseTransform(disc.center(), look));
            const qreal ringWidth = active ? 1.6 : 1.0;
            painter.setBrush(expressionOnboardingFaded(palette.subtleSurface, 0.96));
            painter.setPen(QPen(ring, ringWidth));
            painter.drawEllipse(disc.adjusted(ringWidth / 2, ringWidth / 2, -ringWidth / 2, -ringWidth / 2));
            const QString symbol = done ? QStringLiteral("checkmark")
                : active && m_stopped   ? QStringLiteral("exclamationmark")
                                        : m_items.at(at).systemName;
            VenkalSymbolCatalog::shared().paint(painter, QRectF(disc.center() - QPointF(7, 7), QSizeF(14, 14)), symbol, glyph, 13);
            painter.resetTransform();

            const QRectF titleRect(at * share + 2, disc.bottom() + 7, share - 4, 14);
            painter.setPen(active || done ? palette.textPrimary : palette.textSecondary);
            painter.setFont(titleFont);
            painted_text::draw(painter, titleRect, Qt::AlignCenter, m_items.at(at).title);
            const qreal dot = active ? 7 : 6;
            painter.setPen(Qt::NoPen);
            painter.setBrush(active ? (m_stopped ? palette.danger : accent) : (light ? outline : QColor(255, 255, 255, qRound(0.18 * 255))));
            painter.drawEllipse(QRectF(middle - dot / 2, titleRect.bottom() + 7 + (7 - dot) / 2, dot, dot));
        }
    }

private:
    static int itemHeight()
    {
        // The swing's room, the circle, the title's line and the dot, 7 apart.
        return int(std::ceil(std::max(PracticePage::railMinimumHeight, PracticePage::railSwingRoom * 2 + PracticePage::railCircle + 7 + 14 + 7 + 7)));
    }

    QList<PracticePage::RailItem> m_items;
    int m_active = 0;
    int m_completed = 0;
    bool m_pulses = false;
    bool m_stopped = false;
    qreal m_phase = 0;
};

// The expected shortcut as key caps; the modifiers light up while the sheet nudges them, and
// every cap while the prompt pulses.
class PracticeShortcutCapsule final : public QWidget {
public:
    explicit PracticeShortcutCapsule(QWidget* parent)
        : QWidget(parent)
    {
        setFixedHeight(44);
    }
    void setPulsePhase(qreal phase)
    {
        if (m_phase == phase)
            return;
        m_phase = phase;
        // Drawn anew only while some cap moves with the pulse.
        if (m_pulses || m_nudge)
            update();
    }
    void setShown(const Hotkey& hotkey, bool nudge, bool pulses, const QString& notSet)
    {
        m_caps = onboardingKeyCaps(hotkey);
        m_nudge = nudge;
        m_pulses = pulses;
        m_notSet = notSet;
        QStringList names;
        for (const VenkalOnboardingKeyCaps::Cap& cap : m_caps)
            names.append(cap.symbol);
        setAccessibleName(names.isEmpty() ? notSet : names.join(QStringLiteral(" + ")));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const TarvoPaletteValues& palette = expressionOnboardingPalette();
        const QFont font = expressionOnboardingFigtree(13, QFont::DemiBold);
        painter.setFont(font);
        const QFontMetricsF metrics(font);
        QStringList names;
        for (const VenkalOnboardingKeyCaps::Cap& cap : m_caps)
            names.append(cap.symbol);
        if (names.isEmpty())
            names.append(m_notSet);
        qreal total = 0;
        for (const QString& name : names)
            total += metrics.horizontalAdvance(name) + 22;
        total += (names.size() - 1) * 16;
        qreal x = (width() - total) / 2;
        static const QStringList modifiers { QStringLiteral("Ctrl"), QStringLiteral("Shift"), QStringLiteral("Alt"), QStringLiteral("Super") };
        for (qsizetype at = 0; at < names.size(); ++at) {
            const qreal capWidth = metrics.horizontalAdvance(names.at(at)) + 22;
            const bool nudged = m_nudge && modifiers.contains(names.at(at));
            const bool lit = m_pulses || nudged;
            const QRectF cap(x, 6, capWidth, 32);
            painter.setTransform(pulseTransform(cap.center(), PracticePage::keyCapPulse(m_phase, lit)));
            const QPainterPath shape = continuousRoundedRect(cap, 6);
            painter.fillPath(shape, lit ? expressionOnboardingFaded(palette.textPrimary, 0.16) : palette.subtleSurface);
            painter.setPen(QPen(expressionOnboardingFaded(palette.textPrimary, lit ? 0.6 : 0.2), 1.0));
            painter.drawPath(shape);
            painter.setPen(palette.textPrimary);
            painted_text::draw(painter, cap, Qt::AlignCenter, names.at(at));
            painter.resetTransform();
            x += capWidth;
            if (at + 1 < names.size()) {
                painter.setPen(palette.textTertiary);
                painted_text::draw(painter, QRectF(x, 6, 16, 32), Qt::AlignCenter, QStringLiteral("+"));
                x += 16;
            }
        }
    }

private:
    QList<VenkalOnboardingKeyCaps::Cap> m_caps;
    bool m_nudge = false;
    bool m_pulses = false;
    qreal m_phase = 0;
    QString m_notSet;
};


// A box of the panel's two columns: a card of the panel's fixed box height.
ExpressionOnboardingCardSurface* practiceBox(std::function<QColor()> fill, std::function<QColor()> rim, qreal rimWidth, QWidget* parent)
{
    auto* box = new ExpressionOnboardingCardSurface(std::move(fill), std::move(rim), 12, parent, rimWidth);
    box->setFixedHeight(int(PracticePage::boxHeight));
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return box;
}

// A symbol of the page in a frame of its own, coloured from the palette when it paints: the
// opening quotation mark, which the symbols have not, is the serif face's. Its name may be read
// from a property of its parent (the desktop app entry's state), when `fromParent` is set.
class PracticeSymbol final : public QWidget {
public:
    PracticeSymbol(QString symbol, QSize frame, QRectF at, qreal pixelSize, std::function<QColor()> colour, QWidget* parent,
        bool fromParent = false)
        : QWidget(parent)
        , m_symbol(std::move(symbol))
        , m_at(at)
        , m_pixelSize(pixelSize)
        , m_colour(std::move(colour))
        , m_fromParent(fromParent)
    {
        setFixedSize(frame);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QString symbol = m_fromParent && parentWidget() ? parentWidget()->property("symbol").toString() : m_symbol;
        if (symbol == QLatin1String("quote")) {
            // A mark, not words: its ink centred in the frame, where its line box (twice the frame's
            // height) read as a text cut by its room.
            drawSymbolGlyph(painter, QRectF(rect()), VenkalTypography::faceFont(VenkalTypography::sourceSerifFaceName(QFont::DemiBold), 24),
                U'\u201C', m_colour());
            return;
        }
        VenkalSymbolCatalog::shared().paint(painter, m_at, symbol, m_colour(), m_pixelSize);
    }

private:
    QString m_symbol;
    QRectF m_at;
    qreal m_pixelSize;
    std::function<QColor()> m_colour;
    bool m_fromParent;
};

QColor practicePrimaryInk()
{
    return expressionOnboardingPalette().textPrimary;
}

QColor practiceSecondaryInk()
{
    return expressionOnboardingPalette().textSecondary;
}

// A symbol and its text side by side: a column's header, or its footnote.
QHBoxLayout* practiceSymbolRow(PracticeSymbol* symbol, int spacing, TrackedTextLabel* text)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(spacing);
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    row->addWidget(text, 1, Qt::AlignVCenter);
    return row;
}

QHBoxLayout* practiceSectionHeader(const QString& symbol, TrackedTextLabel* title, QWidget* parent)
{
    return practiceSymbolRow(new PracticeSymbol(symbol, QSize(26, 22), QRectF(5, 3, 16, 16), 16, practicePrimaryInk, parent), 10, title);
}

QHBoxLayout* practiceFootnote(const QString& symbol, TrackedTextLabel* text, QWidget* parent)
{
    return practiceSymbolRow(new PracticeSymbol(symbol, QSize(18, 16), QRectF(2.5, 1.5, 13, 13), 13, practiceSecondaryInk, parent), 8, text);
}

// The panel's fixed emblem of a voice: five bars, the middle one strongest.
class PracticeSignalMeter final : public QWidget {
public:
    explicit PracticeSignalMeter(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(5 * 3 + 4 * 4, 24);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(0.9);
        painter.setPen(Qt::NoPen);
        const QColor accent = expressionOnboardingPalette().textPrimary;
        static constexpr std::array<qreal, 5> heights { 8, 14, 22, 14, 8 };
        for (int at = 0; at < 5; ++at) {
            painter.setBrush(expressionOnboardingFaded(accent, at == 2 ? 0.95 : 0.58));
            const QRectF bar(at * 7.0, (height() - heights[size_t(at)]) / 2, 3, heights[size_t(at)]);
            painter.drawRoundedRect(bar, 1.5, 1.5);
        }
    }
};

} // namespace

ExpressionOnboardingPracticePageWidget::ExpressionOnboardingPracticePageWidget(
    ExpressionOnboardingSheetModel& sheet, InterfaceLanguage language, QWidget* parent)
    : QWidget(parent)
    , m_sheet(sheet)
    , m_language(language)
    , m_shown(PracticePage::of(sheet, language))
{
    setObjectName(QStringLiteral("expression-onboarding-voice-input"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addStretch(0);
    auto* inner = new QWidget(this);
    inner->setMaximumWidth(int(PracticePage::maximumWidth));
    inner->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    outer->addWidget(inner, 1);
    outer->addStretch(0);
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(makeExpressionOnboardingPageHeading(m_shown.pageTitle, 24, 0.72, std::nullopt, inner));

    auto* modes = new QHBoxLayout;
    modes->setSpacing(0);
    modes->addStretch(1);
    // One segment is always the mode: a click on it keeps it, and a screen reader's toggle of
    // the other one (no click) switches as a click does.
    auto* exclusive = new QButtonGroup(inner);
    for (const PracticeMode mode : { PracticeMode::refine, PracticeMode::translate }) {
        auto* segment = new PracticeModeSegment(PracticePage::modeTitle(mode, language), inner);
        segment->setObjectName(mode == PracticeMode::refine ? QStringLiteral("expression-onboarding-mode-refine")
                                                            : QStringLiteral("expression-onboarding-mode-translate"));
        exclusive->addButton(segment);
        connect(segment, &QAbstractButton::toggled, &sheet, [&sheet, mode](bool checked) {
            if (checked)
                sheet.setInputFlowMode(mode);
        });
        m_modes.append(segment);
        modes->addWidget(segment);
    }
    modes->addStretch(1);
    column->addLayout(modes);

    m_rail = new PracticeRail(inner);
    m_rail->setObjectName(QStringLiteral("expression-onboarding-rail"));
    // Centred by stretches: the rail is narrower than the page's column.
    auto* railRow = new QHBoxLayout;
    railRow->addStretch(0);
    railRow->addWidget(m_rail, 1);
    railRow->addStretch(0);
    column->addLayout(railRow);

    m_panel = new QWidget(inner);
    m_panel->setObjectName(QStringLiteral("expression-onboarding-practice-panel"));
    m_panel->setFixedHeight(int(PracticePage::panelHeight));
    m_panel->setGraphicsEffect(new QGraphicsOpacityEffect(m_panel));
    auto* row = new QHBoxLayout(m_panel);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(0);
    const auto primary = [] { return expressionOnboardingPalette().textPrimary; };
    const auto secondary = [] { return expressionOnboardingPalette().textSecondary; };
    const bool light = expressionOnboardingCurrentFamily() == ExpressionOnboardingPaletteFamily::light;

    // What to say: its header, the sentence in its box, the footnote.
    // Both columns centred in the panel's height, as the middle one is.
    auto* source = new QVBoxLayout;
    source->setSpacing(10);
    source->addStretch(1);
    m_sourceTitle = practiceLabel(m_shown.sourceTitle, 14, QFont::DemiBold, primary, 1, Qt::AlignLeft | Qt::AlignVCenter, m_panel);
    source->addLayout(practiceSectionHeader(QStringLiteral("quote"), m_sourceTitle, m_panel));
    auto* sentenceBox = practiceBox(
        [] { return expressionOnboardingFaded(expressionOnboardingPalette().appBackgroundBottom, 0.42); },
        [light] { return light ? TarvoPalette::shared().outline() : QColor(255, 255, 255, qRound(0.12 * 255)); }, 1.0, m_panel);
    sentenceBox->setObjectName(QStringLiteral("expression-onboarding-practice-sentence-box"));
    auto* sentence = new QVBoxLayout(sentenceBox);
    sentence->setContentsMargins(16, 13, 16, 13);
    m_sourceBody = practiceLabel(m_shown.sourceBody, 12, QFont::Medium,
        [] { return expressionOnboardingFaded(expressionOnboardingPalette().textPrimary, 0.9); }, 7, Qt::AlignLeft | Qt::AlignTop, sentenceBox);
    m_sourceBody->setObjectName(QStringLiteral("expression-onboarding-practice-sentence"));
    sentence->addWidget(m_sourceBody);
    sentence->addStretch(1);
    source->addWidget(sentenceBox);
    m_sourceFootnote = practiceLabel(m_shown.sourceFootnote, 11.5, QFont::DemiBold, secondary, 2, Qt::AlignLeft | Qt::AlignVCenter, m_panel);
    source->addLayout(practiceFootnote(QStringLiteral("lightbulb"), m_sourceFootnote, m_panel));
    source->addStretch(1);
    row->addLayout(source, 1);
    row->addSpacing(int(PracticePage::columnGap));

    // What to press and do next, centred between the two columns.
    auto* actionColumn = new QWidget(m_panel);
    actionColumn->setFixedSize(int(PracticePage::actionColumnWidth), int(PracticePage::actionColumnHeight));
    auto* action = new QVBoxLayout(actionColumn);
    action->setContentsMargins(0, 0, 0, 0);
    action->setSpacing(10);
    action->addStretch(1);
    auto* meter = new PracticeSignalMeter(actionColumn);
    meter->setObjectName(QStringLiteral("expression-onboarding-signal-meter"));
    action->addWidget(meter, 0, Qt::AlignHCenter);
    m_capsule = new PracticeShortcutCapsule(actionColumn);
    m_capsule->setObjectName(QStringLiteral("expression-onboarding-shortcut-capsule"));
    m_capsule->setFixedWidth(int(PracticePage::actionColumnWidth));
    action->addWidget(m_capsule);
    // The pulse is a function of the time since the page came on screen; its frames run only
    // while the page shows and something moves with it.
    m_pulseFrames = new QTimer(this);
    m_pulseFrames->setTimerType(Qt::PreciseTimer);
    m_pulseFrames->setInterval(16);
    connect(m_pulseFrames, &QTimer::timeout, this, &ExpressionOnboardingPracticePageWidget::advancePulse);
    m_instruction = practiceLabel(m_shown.instruction, 13.5, QFont::DemiBold, primary, 2, Qt::AlignHCenter, actionColumn);
    m_instruction->setObjectName(QStringLiteral("expression-onboarding-practice-instruction"));
    m_instruction->setFixedWidth(int(PracticePage::actionColumnWidth));
    action->addWidget(m_instruction);
    action->addStretch(1);
    row->addWidget(actionColumn, 0, Qt::AlignVCenter);
    row->addSpacing(int(PracticePage::columnGap));

    // Where the result is written: its header, the editor in its box, the footnote.
    auto* result = new QVBoxLayout;
    result->setSpacing(10);
    result->addStretch(1);
    m_resultTitle = practiceLabel(m_shown.resultTitle, 14, QFont::DemiBold, primary, 1, Qt::AlignLeft | Qt::AlignVCenter, m_panel);
    result->addLayout(practiceSectionHeader(QStringLiteral("globe"), m_resultTitle, m_panel));
    auto* editorBox = practiceBox(
        [light] {
            return light ? expressionOnboardingPalette().subtleSurface
                         : expressionOnboardingFaded(VenkalColorTokens::current().fillDefault, 0.86);
        },
        [light] { return light ? expressionOnboardingPalette().textPrimary : expressionOnboardingFaded(expressionOnboardingPalette().textPrimary, 0.92); },
        1.2, m_panel);
    editorBox->setObjectName(QStringLiteral("expression-onboarding-practice-result-box"));
    auto* editorPadding = new QVBoxLayout(editorBox);
    editorPadding->setContentsMargins(16, 16, 16, 16);
    ExpressionOnboardingSheetModel* model = &sheet;
    m_editor = new ExpressionOnboardingTextEditorWidget(
        [model](const QString& text) {
            model->setPracticeOutputFromEditor(
                model->inputFlowMode() == PracticeMode::translate ? ExpressionOnboardingSheetModel::Step::translationDemo
                                                                  : ExpressionOnboardingSheetModel::Step::voiceDemo,
                text);
        },
        editorBox);
    m_placeholder = practiceLabel(m_shown.resultPlaceholder, 13, QFont::DemiBold,
        [] { return expressionOnboardingFaded(expressionOnboardingPalette().textSecondary, 0.9); }, 3, Qt::AlignLeft | Qt::AlignTop, m_editor);
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The placeholder covers the editor at whatever size the layout gives it: sized once, before
    // the first layout, it wrapped into the editor's first small width and lost its last words.
    m_editor->installEventFilter(this);
    editorPadding->addWidget(m_editor);
    result->addWidget(editorBox);
    m_resultFootnote = practiceLabel(m_shown.resultFootnote, 11.5, QFont::DemiBold, secondary, 2, Qt::AlignLeft | Qt::AlignVCenter, m_panel);
    result->addLayout(practiceFootnote(QStringLiteral("shield"), m_resultFootnote, m_panel));
    result->addStretch(1);
    row->addLayout(result, 1);
    column->addWidget(m_panel);

    m_status = practiceLabel(QString(), 13, QFont::Medium, secondary, 3, Qt::AlignHCenter, inner);
    m_status->setObjectName(QStringLiteral("expression-onboarding-practice-status"));
    m_status->setMinimumHeight(28);
    column->addWidget(m_status);

    m_blocker = new QWidget(inner);
    auto* blocker = new QHBoxLayout(m_blocker);
    blocker->setContentsMargins(0, 0, 0, 0);
    m_blockerText = practiceLabel(QString(), 13, QFont::Medium, secondary, 2, Qt::AlignLeft | Qt::AlignVCenter, m_blocker);
    blocker->addWidget(m_blockerText, 1);
    static const std::array<const char*, 8> retryTitles { "Retry", "Reintentar", "Erneut versuchen", "Réessayer", "Tentar novamente", "重试",
        "再試行", "다시 시도" };
    m_blockerRetry = new ExpressionOnboardingSecondaryTextButton(QString::fromUtf8(retryTitles[size_t(language)]), m_blocker);
    m_blockerRetry->setObjectName(QStringLiteral("expression-onboarding-access-retry"));
    connect(m_blockerRetry, &QAbstractButton::clicked, &sheet, [&sheet] {
        sheet.prepareLiveDemoAccessIfNeeded(
            sheet.inputFlowMode() == PracticeMode::translate ? ExpressionOnboardingSheetModel::Step::translationDemo
                                                             : ExpressionOnboardingSheetModel::Step::voiceDemo,
            true);
    });
    blocker->addWidget(m_blockerRetry);
    column->addWidget(m_blocker);

    m_actions = new QWidget(inner);
    auto* actions = new QHBoxLayout(m_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(10);
    actions->addStretch(1);
    m_copy = new ExpressionOnboardingSecondaryActionButton(QString(), m_actions);
    m_copy->setObjectName(QStringLiteral("expression-onboarding-copy-result"));
    m_retry = new ExpressionOnboardingSecondaryActionButton(QString(), m_actions);
    m_retry->setObjectName(QStringLiteral("expression-onboarding-retry"));
    connect(m_copy, &QAbstractButton::clicked, this, [this] { m_sheet.copyDemoResult(m_shown.practice); });
    connect(m_retry, &QAbstractButton::clicked, this, [this] { m_sheet.retryDemo(m_shown.practice); });
    actions->addWidget(m_copy);
    actions->addWidget(m_retry);
    actions->addStretch(1);
    column->addWidget(m_actions);

    m_continue = new ExpressionOnboardingWidePrimaryButton(m_shown.continueButton, QString(), inner);
    m_continue->setObjectName(QStringLiteral("expression-onboarding-practice-continue"));
    connect(m_continue, &QAbstractButton::clicked, &sheet, [&sheet] {
        if (sheet.canAdvance())
            sheet.advanceToNextStep(QStringLiteral("continue"));
    });
    column->addWidget(m_continue, 0, Qt::AlignHCenter);
    column->addStretch(1);
    refresh();
}

bool ExpressionOnboardingPracticePageWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor && event->type() == QEvent::Resize)
        m_placeholder->setGeometry(QRect(QPoint(0, 0), m_editor->size()));
    return QWidget::eventFilter(watched, event);
}

QAbstractButton* ExpressionOnboardingPracticePageWidget::modeButton(ExpressionOnboardingSheetModel::InputFlowMode mode) const
{
    return m_modes.value(mode == PracticeMode::refine ? 0 : 1);
}

void ExpressionOnboardingPracticePageWidget::refresh()
{
    m_shown = PracticePage::of(m_sheet, m_language);
    const ExpressionOnboardingSheetModel::Practice& practice = m_sheet.practiceState(m_shown.practice);
    for (qsizetype at = 0; at < m_modes.size(); ++at)
        m_modes.at(at)->setChecked((at == 1) == (m_sheet.inputFlowMode() == PracticeMode::translate));
    static_cast<PracticeRail*>(m_rail)->setShown(m_shown.rail, m_shown.activeIndex, m_shown.completedCount, m_shown.pulses,
        m_shown.railStopped && m_shown.status ? std::optional<QString>(m_shown.status->text) : std::nullopt);
    m_sourceTitle->setText(m_shown.sourceTitle);
    m_sourceBody->setText(m_shown.sourceBody);
    m_sourceFootnote->setText(m_shown.sourceFootnote);
    static_cast<PracticeShortcutCapsule*>(m_capsule)->setShown(m_sheet.expectedHotkey(m_shown.practice), practice.shouldNudge, m_shown.pulses,
        PracticePage::shortcutLabel(Hotkey::off(), m_language));
    m_nudging = practice.shouldNudge;
    runPulseFramesWhileSomethingMoves();
    m_instruction->setText(m_shown.instruction);
    m_resultTitle->setText(m_shown.resultTitle);
    m_editor->setFieldName(m_shown.resultTitle);
    m_resultFootnote->setText(m_shown.resultFootnote);
    m_placeholder->setText(m_shown.resultPlaceholder);
    m_placeholder->setVisible(practice.output.isEmpty());
    m_placeholder->setGeometry(QRect(QPoint(0, 0), m_editor->size()));
    m_editor->update(practice.output,
        { 0, true, practice.outputFocusTrigger, expressionOnboardingCurrentFamily() == ExpressionOnboardingPaletteFamily::light, true });
    if (m_shown.status) {
        m_status->setText(m_shown.status->text);
        const PracticePage::Accent accent = m_shown.status->accent;
        m_status->setColourSource([accent] { return practiceAccent(accent); });
    } else {
        m_status->setText(m_shown.idle);
        m_status->setColourSource([] { return expressionOnboardingPalette().textSecondary; });
    }
    m_blocker->setVisible(m_shown.blocker.has_value());
    m_blockerText->setText(m_shown.blocker.value_or(QString()));
    m_actions->setVisible(m_shown.actions.has_value());
    if (m_shown.actions) {
        m_copy->setVisible(m_shown.actions->showsCopy);
        m_copy->setText(m_shown.actions->copyTitle);
        m_copy->setAccessibleName(m_shown.actions->copyTitle);
        m_retry->setText(m_shown.actions->retryTitle);
        m_retry->setAccessibleName(m_shown.actions->retryTitle);
    }
    m_continue->setText(m_shown.continueButton);
    m_continue->setAccessibleName(m_shown.continueButton);
    m_continue->setEnabled(m_shown.continueEnabled);
    if (auto* dimmed = qobject_cast<QGraphicsOpacityEffect*>(m_panel->graphicsEffect()))
        dimmed->setOpacity(m_shown.panelOpacity);
    update();
}

void ExpressionOnboardingPracticePageWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_pulseClock.isValid())
        m_pulseClock.start();
    runPulseFramesWhileSomethingMoves();
}

void ExpressionOnboardingPracticePageWidget::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    runPulseFramesWhileSomethingMoves();
}

bool ExpressionOnboardingPracticePageWidget::pulseFramesRunning() const
{
    return m_pulseFrames->isActive();
}

void ExpressionOnboardingPracticePageWidget::runPulseFramesWhileSomethingMoves()
{
    const bool moves = isVisible() && (m_shown.pulses || m_nudging);
    if (moves && !m_pulseFrames->isActive()) {
        if (!m_pulseClock.isValid())
            m_pulseClock.start();
        advancePulse();
        m_pulseFrames->start();
    } else if (!moves) {
        m_pulseFrames->stop();
    }
}

void ExpressionOnboardingPracticePageWidget::advancePulse()
{
    m_pulsePhase = PracticePage::shortcutPulsePhase(m_pulseClock.elapsed());
    static_cast<PracticeRail*>(m_rail)->setPulsePhase(m_pulsePhase);
    static_cast<PracticeShortcutCapsule*>(m_capsule)->setPulsePhase(m_pulsePhase);
}

void ExpressionOnboardingPracticePageWidget::paintEvent(QPaintEvent*)
{
    // The panel's card, behind its columns; dimmed while the practice is blocked.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect frame(m_panel->mapTo(this, QPoint(0, 0)), m_panel->size());
    const TarvoPaletteValues& palette = expressionOnboardingPalette();
    const bool light = expressionOnboardingCurrentFamily() == ExpressionOnboardingPaletteFamily::light;
    painter.setOpacity(m_shown.panelOpacity);
    const QPainterPath shape = continuousRoundedRect(QRectF(frame).adjusted(0.5, 0.5, -0.5, -0.5), 12);
    painter.fillPath(shape, light ? palette.card : expressionOnboardingFaded(palette.card, 0.96));
    if (!light) {
        painter.setPen(QPen(expressionOnboardingFaded(palette.textPrimary, 0.18), 1.0));
        painter.drawPath(shape);
    }
}

QString ExpressionOnboardingVoiceWorkflowPageWidget::title(InterfaceLanguage language)
{
    static const std::array<const char*, 8> titles { "Turn one sentence into action", "Solo habla: Venkal lo hace", "Sprich - Venkal erledigt es",
        "Parlez - Venkal s'en occupe", "Basta falar: o Venkal resolve", "一句话，变成跨应用行动", "話すだけ。Venkal が片づけます",
        "말만 하면 Venkal이 처리합니다" };
    return QString::fromUtf8(titles[size_t(language)]);
}

QString ExpressionOnboardingVoiceWorkflowPageWidget::subtitle(InterfaceLanguage language)
{
    static const std::array<const char*, 8> subtitles { "Venkal routes spoken intent into events, notes, reminders, and email drafts.",
        "Dilo una vez. Venkal crea eventos, notas y borradores de correo en tus apps.",
        "Einmal sagen. Venkal erstellt Termine, Notizen und E-Mail-Entwürfe in deinen Apps.",
        "Dites-le une fois. Venkal crée événements, notes et brouillons d'e-mail dans vos apps.",
        "Diga uma vez. O Venkal cria eventos, notas e rascunhos de e-mail nos seus apps.", "Venkal 能把口述内容拆成日程、笔记、提醒和邮件草稿。",
        "一度話すだけで、Venkal が予定、メモ、メールの下書きを各アプリに作成します。",
        "한 번 말하면 Venkal이 여러 앱에 일정, 노트, 이메일 초안을 만듭니다." };
    return QString::fromUtf8(subtitles[size_t(language)]);
}

QString ExpressionOnboardingVoiceWorkflowPageWidget::skipTitle(InterfaceLanguage language)
{
    static const std::array<const char*, 8> titles { "Set it later", "Configurar más tarde", "Später einrichten", "Configurer plus tard",
        "Configurar depois", "稍后设置", "あとで設定", "나중에 설정" };
    return QString::fromUtf8(titles[size_t(language)]);
}

QString ExpressionOnboardingVoiceWorkflowPageWidget::primaryTitle(const ExpressionOnboardingSheetModel& sheet, InterfaceLanguage language)
{
    // This desktop's apps, not Apple's.
    static const std::array<const char*, 8> titles { "Connect desktop apps", "Conectar apps del escritorio", "Desktop-Apps verbinden",
        "Connecter les apps du bureau", "Conectar apps da área de trabalho", "连接桌面应用", "デスクトップアプリを接続", "데스크톱 앱 연결" };
    if (sheet.entryMode() != ExpressionOnboardingSheetModel::EntryMode::preview && !sheet.appleApps().allConnected())
        return QString::fromUtf8(titles[size_t(language)]);
    return expression_onboarding_text::text(language, QStringLiteral("继续"), QStringLiteral("Continue"));
}

QString ExpressionOnboardingVoiceWorkflowPageWidget::appleConnectionSymbol(OnboardingAppleApps::ConnectionState state)
{
    using State = OnboardingAppleApps::ConnectionState;
    switch (state) {
    case State::idle:
        break;
    case State::connecting:
        return QStringLiteral("ellipsis");
    case State::connected:
        return QStringLiteral("checkmark.circle.fill");
    case State::failed:
    case State::denied:
        return QStringLiteral("exclamationmark.circle");
    case State::authorized:
        return QStringLiteral("checkmark.shield");
    case State::unavailable:
    case State::notesAppMissing:
    case State::draftsFolderMissing:
        return QStringLiteral("questionmark.circle");
    }
    return QStringLiteral("circle");
}

QString ExpressionOnboardingVoiceWorkflowPageWidget::appleConnectionStatus(OnboardingAppleApps::ConnectionState state, InterfaceLanguage language)
{
    using State = OnboardingAppleApps::ConnectionState;
    using Row = expression_onboarding_text::LanguageRow;
    static const Row idle { "Not connected", "Sin conectar", "Nicht verbunden", "Non connecté", "Não conectado", "未连接", "未接続", "연결 안 됨" };
    static const Row connecting { "Connecting…", "Conectando…", "Verbindung läuft…", "Connexion…", "Conectando…", "正在连接…", "接続中…", "연결 중…" };
    static const Row connected { "Connected", "Conectado", "Verbunden", "Connecté", "Conectado", "已连接", "接続済み", "연결됨" };
    static const Row failed { "Not connected. Try again.", "Sin conectar. Inténtalo de nuevo.", "Nicht verbunden. Erneut versuchen.",
        "Non connecté. Réessayez.", "Não conectado. Tente novamente.", "未连接，请重试", "未接続。再試行してください。", "연결되지 않았습니다. 다시 시도하세요." };
    static const Row authorized { "Access granted. Ready to connect.", "Acceso permitido. Listo para conectar.",
        "Zugriff erlaubt. Bereit zum Verbinden.", "Accès autorisé. Prêt à connecter.", "Acesso permitido. Pronto para conectar.", "已授权，待连接",
        "許可済み。接続できます。", "권한 허용됨. 연결할 수 있습니다." };
    // The desktop's settings, not another system's.
    static const Row denied { "Allow access in the desktop settings.", "Permite el acceso en la configuración del escritorio.",
        "Zugriff in den Desktop-Einstellungen erlauben.", "Autorisez l’accès dans les réglages du bureau.",
        "Permita o acesso nas configurações da área de trabalho.", "请在桌面设置中允许访问", "デスクトップの設定でアクセスを許可してください。",
        "데스크톱 설정에서 접근을 허용하세요." };
    static const Row unavailable { "Access status unavailable.", "Estado de acceso no disponible.", "Zugriffsstatus nicht verfügbar.",
        "État d’accès indisponible.", "Estado de acesso indisponível.", "暂时无法确认访问状态", "アクセス状態を確認できません。", "접근 상태를 확인할 수 없습니다." };
    switch (state) {
    case State::idle:
        break;
    case State::connecting:
        return expression_onboarding_text::inLanguage(connecting, language);
    case State::connected:
        return expression_onboarding_text::inLanguage(connected, language);
    case State::failed:
        return expression_onboarding_text::inLanguage(failed, language);
    case State::authorized:
        return expression_onboarding_text::inLanguage(authorized, language);
    case State::denied:
        return expression_onboarding_text::inLanguage(denied, language);
    case State::unavailable:
    case State::notesAppMissing:
    case State::draftsFolderMissing:
        return expression_onboarding_text::inLanguage(unavailable, language);
    }
    return expression_onboarding_text::inLanguage(idle, language);
}

ExpressionOnboardingVoiceWorkflowPageWidget::ExpressionOnboardingVoiceWorkflowPageWidget(
    ExpressionOnboardingSheetModel& sheet, InterfaceLanguage language, QWidget* parent)
    : QWidget(parent)
    , m_sheet(sheet)
    , m_language(language)
{
    setObjectName(QStringLiteral("expression-onboarding-voice-workflow"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    column->addWidget(makeExpressionOnboardingPageHeading(title(language), 24, 0.72, std::nullopt, this));
    VenkalOnboardingWorkflowShowcase showcase;
    showcase.language = language;
    showcase.isLightMode = expressionOnboardingCurrentFamily() == ExpressionOnboardingPaletteFamily::light;
    m_showcase = new VenkalOnboardingWorkflowShowcaseWidget(showcase, this);
    column->addSpacing(2);
    column->addWidget(m_showcase, 0, Qt::AlignHCenter);
    // Under the scene, what it shows said in a line: the symbol and the subtitle.
    auto* subtitleRow = new QWidget(this);
    subtitleRow->setObjectName(QStringLiteral("expression-onboarding-workflow-subtitle"));
    subtitleRow->setMaximumWidth(760);
    auto* subtitlePair = new QHBoxLayout(subtitleRow);
    subtitlePair->setContentsMargins(0, 0, 0, 0);
    subtitlePair->setSpacing(12);
    subtitlePair->addWidget(
        new PracticeSymbol(QStringLiteral("sparkles"), QSize(18, 18), QRectF(0, 0, 18, 18), 16, practicePrimaryInk, subtitleRow), 0, Qt::AlignVCenter);
    subtitlePair->addWidget(makeExpressionOnboardingLabel(subtitle(language), expressionOnboardingFigtree(13, QFont::Medium),
                                [] { return expressionOnboardingPalette().textSecondary; }, 2, 0.78, Qt::AlignLeft | Qt::AlignVCenter,
                                subtitleRow),
        1, Qt::AlignVCenter);
    column->addSpacing(2);
    column->addWidget(subtitleRow, 0, Qt::AlignHCenter);
    // The highlighted card moves on every 1.35 s while the page shows.
    auto* timer = new QTimer(this);
    timer->setInterval(1350);
    connect(timer, &QTimer::timeout, this, [this] {
        const qsizetype count = VenkalOnboardingWorkflowShowcase::apps(m_showcase->model().language).size();
        if (count > 0)
            m_showcase->setActiveIndex((m_showcase->model().activeIndex + 1) % count);
    });
    timer->start();
    auto* apps = new QHBoxLayout;
    apps->setSpacing(24);
    apps->addStretch(1);
    for (const VoiceWorkflowConnectorKind kind : OnboardingAppleApps::kinds) {
        auto* entry = new QWidget(this);
        entry->setObjectName(QStringLiteral("expression-onboarding-app-%1").arg(int(kind)));
        // Read as one: the app by its name, its connection as the description.
        entry->setAccessibleName(voiceWorkflowTitle(kind, language));
        auto* pair = new QHBoxLayout(entry);
        pair->setContentsMargins(0, 0, 0, 0);
        pair->setSpacing(6);
        auto* symbol = new PracticeSymbol(QString(), QSize(16, 16), QRectF(0, 0, 16, 16), 13, practiceSecondaryInk, entry, true);
        symbol->setObjectName(QStringLiteral("expression-onboarding-app-symbol"));
        pair->addWidget(symbol);
        pair->addWidget(makeExpressionOnboardingLabel(voiceWorkflowTitle(kind, language), expressionOnboardingFigtree(13, QFont::Medium),
            [] { return expressionOnboardingPalette().textSecondary; }, 1, 0.8, Qt::AlignLeft | Qt::AlignVCenter, entry));
        apps->addWidget(entry);
        m_apps.append(entry);
    }
    apps->addStretch(1);
    column->addLayout(apps);
    m_continue = new ExpressionOnboardingWidePrimaryButton(primaryTitle(sheet, language), QString(), this);
    m_continue->setObjectName(QStringLiteral("expression-onboarding-workflow-continue"));
    connect(m_continue, &QAbstractButton::clicked, &sheet, [&sheet] { sheet.voiceWorkflowPrimaryAction(); });
    column->addWidget(m_continue, 0, Qt::AlignHCenter);
    auto* skip = new ExpressionOnboardingSecondaryTextButton(skipTitle(language), this);
    skip->setObjectName(QStringLiteral("expression-onboarding-workflow-skip"));
    connect(skip, &QAbstractButton::clicked, &sheet, [&sheet] { sheet.advanceToNextStep(QStringLiteral("voice_workflow_skipped")); });
    m_skip = skip;
    column->addWidget(skip, 0, Qt::AlignHCenter);
    column->addStretch(1);
    // The apps' access is read when the page shows and whenever the application is active again.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            m_sheet.refreshAppleApps();
    });
    sheet.refreshAppleApps();
    refresh();
}

void ExpressionOnboardingVoiceWorkflowPageWidget::refresh()
{
    for (qsizetype at = 0; at < m_apps.size(); ++at) {
        const OnboardingAppleApps::ConnectionState state = m_sheet.appleApps().state(OnboardingAppleApps::kinds[size_t(at)]);
        setPlainDescription(*m_apps.at(at), appleConnectionStatus(state, m_language));
        setPlainToolTip(*m_apps.at(at), appleConnectionStatus(state, m_language));
        m_apps.at(at)->setProperty("symbol", appleConnectionSymbol(state));
        for (QWidget* child : m_apps.at(at)->findChildren<QWidget*>())
            child->update();
    }
    m_continue->setText(primaryTitle(m_sheet, m_language));
    m_continue->setAccessibleName(m_continue->text());
    m_continue->setEnabled(!m_sheet.appleApps().isConnecting());
    m_continue->update();
}

} // namespace venkal

#include "moc_expression_onboarding_practice_page_widget.cpp"
