#include "voice-command-panel/editors/voice_command_partial_date_editor.h"

#include "app/design/venkal_typography.h"
#include "app/localization/localized_date_format.h"
#include "app/localization/interface_language.h"
#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/controls/chrome/venkal_menu_chrome_widget.h"
#include "app/design/controls/text/venkal_text_field_widget.h"
#include "app/shell/tarvo_palette.h"
#include "ui-kit/access/accessible_role.h"
#include "ui-kit/access/keyboard_focus.h"
#include "ui-kit/layout/menu_rows.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/text/plain_text.h"
#include "platform/system/time/time_zone_names.h"
#include "voice-command-panel/cards/voice_command_panel_controls.h"
#include "voice-command-flow/copy/voice_command_preview_copy.h"
#include "voice-command-panel/editors/voice_command_instant_text.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QBoxLayout>
#include <QFocusEvent>
#include <QHideEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QFrame>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <tuple>

namespace venkal {

namespace {

// The picker's own hint; the menu's and the button's words are the panel's copy.
constexpr std::array<const char*, 8> kTimeHint { "Choose a time", "Elige una hora", "Zeit wählen", "Choisir une heure",
    "Escolha um horário", "请选择时间", "時間を選択", "시간 선택" };

using DateCopy = VoiceCommandPreviewCopy;

constexpr std::array<const char*, 8> kPreviousMonth { "Previous month", "Mes anterior", "Vorheriger Monat", "Mois précédent",
    "Mês anterior", "上个月", "前の月", "이전 달" };
constexpr std::array<const char*, 8> kNextMonth { "Next month", "Mes siguiente", "Nächster Monat", "Mois suivant",
    "Próximo mês", "下个月", "次の月", "다음 달" };

constexpr std::array<const char*, 8> kMonth { "Month", "Mes", "Monat", "Mois", "Mês", "月份", "月", "월" };
constexpr std::array<const char*, 8> kYear { "Year", "Año", "Jahr", "Année", "Ano", "年份", "年", "연도" };

QToolButton* calendarButton(QCalendarWidget& picker, const char* name)
{
    return picker.findChild<QToolButton*>(QLatin1String(name));
}

// The picker shows the month and year chosen, on the same day of the month where it has one (the
// last day otherwise), so that "Use date" takes what the person sees chosen.
void showMonthOf(QCalendarWidget& picker, int year, int month)
{
    const QDate selected = picker.selectedDate();
    const QDate first(year, month, 1);
    if (!first.isValid())
        return;
    const QDate wanted(year, month, std::min(selected.isValid() ? selected.day() : 1, first.daysInMonth()));
    const QDate shown = std::clamp(wanted, picker.minimumDate(), picker.maximumDate());
    picker.setSelectedDate(shown);
    picker.setCurrentPage(shown.year(), shown.month());
}

// The month button's menu: the kit's rows, the month shown marked and holding the keyboard, in
// place of the toolkit's menu (drawn in the desktop's style, and modal: a loop of its own).
void openMonthRows(QCalendarWidget& picker, QToolButton& button, InterfaceLanguage language)
{
    QList<MenuRowEntry> rows;
    const QPointer<QCalendarWidget> guarded(&picker);
    const int year = picker.yearShown();
    for (int month = 1; month <= picker.calendar().maximumMonthsInYear(); ++month) {
        rows.append(MenuRowEntry { picker.calendar().standaloneMonthName(picker.locale(), month, year, QLocale::LongFormat),
            month == picker.monthShown(), [guarded, year, month] {
                if (guarded)
                    showMonthOf(*guarded, year, month);
            } });
    }
    auto* menu = new MenuRowPopup(rows, VenkalMenuChromeWidget::rowLook(), &button);
    menu->setObjectName(QStringLiteral("voiceCommandPartialDate.months"));
    menu->setAccessibleName(interface_language::textInRow(language, kMonth));
    menu->popUp();
}

// The year typed as a number in the kit's text field, in the year button's place: Up and Down
// step a year, Return, Enter or leaving the field take it, Escape keeps the year shown. The
// toolkit's spin box there is drawn in the desktop's style.
class YearField final : public VenkalTextFieldWidget {
public:
    using Done = std::function<void(std::optional<int> year)>;

    YearField(int minimum, int maximum, QWidget* parent)
        : VenkalTextFieldWidget(parent)
        , m_minimum(minimum)
        , m_maximum(maximum)
    {
        setValidator(new QIntValidator(minimum, maximum, this));
        KeyboardFocus::enable(*this);
        hide();
    }

    void edit(int year, bool byKeyboard, Done done)
    {
        m_done = std::move(done);
        setText(QString::number(year));
        selectAll();
        show();
        KeyboardFocus::giveFocus(*this, byKeyboard);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down: {
            const int step = event->key() == Qt::Key_Up ? 1 : -1;
            setText(QString::number(std::clamp(typed().value_or(m_minimum) + step, m_minimum, m_maximum)));
            selectAll();
            event->accept();
            return;
        }
        case Qt::Key_Return:
        case Qt::Key_Enter:
            finish(typed());
            event->accept();
            return;
        case Qt::Key_Escape:
            // Taken here: the picker's window would close on it.
            finish(std::nullopt);
            event->accept();
            return;
        default:
            VenkalTextFieldWidget::keyPressEvent(event);
        }
    }

    void focusOutEvent(QFocusEvent* event) override
    {
        VenkalTextFieldWidget::focusOutEvent(event);
        // A menu or a window of the desktop taking the keyboard for a moment leaves the field open.
        if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
            finish(typed());
    }

    // The picker closed under it: nothing typed is taken, and the year button is back next time.
    void hideEvent(QHideEvent* event) override
    {
        VenkalTextFieldWidget::hideEvent(event);
        finish(std::nullopt);
    }

    void paintEvent(QPaintEvent* event) override
    {
        VenkalTextFieldWidget::paintEvent(event);
        if (KeyboardFocus::showsRing(*this)) {
            QPainter painter(this);
            KeyboardFocus::paintRing(painter, continuousRoundedRect(QRectF(rect()), chrome().cornerRadius()),
                VenkalControlLook::focusRing());
        }
    }

private:
    std::optional<int> typed() const
    {
        bool read = false;
        const int year = text().toInt(&read);
        return read && year >= m_minimum && year <= m_maximum ? std::optional<int>(year) : std::nullopt;
    }

    void finish(std::optional<int> year)
    {
        if (Done done = std::exchange(m_done, {}))
            done(year);
    }

    int m_minimum;
    int m_maximum;
    Done m_done;
};

// The month and year buttons open the kit's month rows and year field instead of the toolkit's
// menu and spin box; both are named for a screen reader and reached by Tab.
void replaceMonthAndYearEditors(QCalendarWidget& picker, InterfaceLanguage language)
{
    QToolButton* month = calendarButton(picker, "qt_calendar_monthbutton");
    QToolButton* year = calendarButton(picker, "qt_calendar_yearbutton");
    auto* bar = picker.findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"));
    auto* line = bar ? qobject_cast<QBoxLayout*>(bar->layout()) : nullptr;
    if (!month || !year || !line)
        return;
    month->setMenu(nullptr);
    month->setPopupMode(QToolButton::DelayedPopup);
    setPlainDescription(*month, interface_language::textInRow(language, kMonth));
    KeyboardFocus::enable(*month);
    AccessibleRole::opensMenu(*month);
    QObject::connect(month, &QToolButton::clicked, month,
        [&picker, month, language] { openMonthRows(picker, *month, language); });

    // The toolkit's own answer to the year button is its spin box: that is let go.
    QObject::disconnect(year, &QAbstractButton::clicked, &picker, nullptr);
    setPlainDescription(*year, interface_language::textInRow(language, kYear));
    KeyboardFocus::enable(*year);
    auto* field = new YearField(picker.minimumDate().year(), picker.maximumDate().year(), bar);
    field->setObjectName(QStringLiteral("voiceCommandPartialDate.year"));
    field->setAccessibleName(interface_language::textInRow(language, kYear));
    field->setFixedWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("00000"))
        + 2 * int(VenkalTextFieldChromeModel::horizontalPadding));
    line->insertWidget(line->indexOf(year) + 1, field);
    const QPointer<QCalendarWidget> guarded(&picker);
    QObject::connect(year, &QAbstractButton::clicked, field, [guarded, year, field] {
        if (!guarded)
            return;
        // The ring shows where the keys go only for the keyboard's press, as on every control.
        const bool byKeyboard = KeyboardFocus::cameByKeyboard(*year);
        field->setFixedHeight(year->height());
        year->hide();
        field->edit(guarded->yearShown(), byKeyboard, [guarded, year, field, byKeyboard](std::optional<int> chosen) {
            field->hide();
            year->show();
            if (guarded && chosen)
                showMonthOf(*guarded, *chosen, guarded->monthShown());
            KeyboardFocus::giveFocus(*year, byKeyboard);
        });
    });
}

// The picker's controls in the kit's look, its arrows named in the language: the toolkit draws
// them in the desktop's style, with its own icons and English tooltips.
void dressCalendarControls(QCalendarWidget& picker, InterfaceLanguage language)
{
    VenkalButtonStyleModel look;
    look.kind = VenkalButtonKind::gray;
    look.size = VenkalButtonSize::small;
    for (const auto& [name, glyph, title] : { std::tuple { "qt_calendar_prevmonth", u"\u2039", &kPreviousMonth },
             std::tuple { "qt_calendar_nextmonth", u"\u203A", &kNextMonth } }) {
        if (QToolButton* arrow = calendarButton(picker, name)) {
            arrow->setText(QString::fromUtf16(glyph));
            arrow->setToolButtonStyle(Qt::ToolButtonTextOnly);
            const QString said = interface_language::textInRow(language, *title);
            arrow->setAccessibleName(said);
            setPlainToolTip(*arrow, said);
            VenkalButtonChrome::apply(arrow, look);
        }
    }
    for (const char* name : { "qt_calendar_monthbutton", "qt_calendar_yearbutton" }) {
        if (QToolButton* button = calendarButton(picker, name))
            VenkalButtonChrome::apply(button, look);
    }
}

// The picker's colours from the appearance: its month bar on the panel, not on the desktop's
// highlight; weekends in the words' colour, not the toolkit's red; the day names quieter.
void dressCalendarColours(QCalendarWidget& picker)
{
    const TarvoPaletteValues& colours = TarvoPalette::shared().current();
    if (auto* bar = picker.findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"))) {
        QPalette palette = bar->palette();
        for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
            palette.setColor(group, QPalette::Highlight, colours.panel);
            palette.setColor(group, QPalette::HighlightedText, colours.textPrimary);
        }
        if (palette != bar->palette())
            bar->setPalette(palette);
    }
    QTextCharFormat days;
    days.setForeground(colours.textPrimary);
    for (const Qt::DayOfWeek day : { Qt::Saturday, Qt::Sunday })
        picker.setWeekdayTextFormat(day, days);
    QTextCharFormat header;
    header.setForeground(colours.textSecondary);
    picker.setHeaderTextFormat(header);
    for (const char* name : { "qt_calendar_prevmonth", "qt_calendar_nextmonth", "qt_calendar_monthbutton", "qt_calendar_yearbutton" }) {
        if (QToolButton* button = calendarButton(picker, name); button && VenkalButtonChrome::of(button))
            VenkalButtonChrome::of(button)->rebuild();
    }
}

// The toolkit sizes its columns by the day names' advances in whole pixels, and its cells lay
// them out in fractions: a name a fraction wider than its column ("Mo." in German) read "…".
// The picker is widened by what its widest name lacks, in every column (they share the width).
void holdTheDayNames(QCalendarWidget& picker)
{
    const QFontMetrics whole(picker.font());
    const QFontMetricsF exact(picker.font(), &picker);
    int measured = 0;
    int needed = 0;
    for (int day = 1; day <= 7; ++day) {
        const QString name = picker.locale().dayName(day, QLocale::ShortFormat);
        measured = std::max(measured, whole.horizontalAdvance(name));
        needed = std::max(needed, int(std::ceil(exact.horizontalAdvance(name))));
    }
    if (const int lacking = needed - measured; lacking > 0)
        picker.setMinimumWidth(picker.minimumSizeHint().width() + 7 * lacking);
}

} // namespace

namespace VoiceCommandPartialDateText {

QTimeZone zone(const VoiceCommandTemporalClarification& hint)
{
    const std::optional<VoiceCommandTemporalClarification::Clock>& clock = hint.start ? hint.start
        : hint.due                                                              ? hint.due
                                                                                : hint.end;
    const QString identifier = clock ? clock->timezone : QStringLiteral("UTC");
    if (const std::optional<QTimeZone> named = timeZoneNamed(identifier))
        return *named;
    return QTimeZone::utc();
}

QString day(const QDate& date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }

std::optional<QDate> date(const QString& day)
{
    // Exactly four, two and two digits: Qt's reader would also take a shorter year or sign.
    if (day.size() != 10 || day[4] != QLatin1Char('-') || day[7] != QLatin1Char('-'))
        return std::nullopt;
    for (qsizetype index : { 0, 1, 2, 3, 5, 6, 8, 9 }) {
        if (day[index].unicode() < '0' || day[index].unicode() > '9')
            return std::nullopt;
    }
    const QDate read = QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
    return read.isValid() ? std::optional<QDate>(read) : std::nullopt;
}

QString clocks(const VoiceCommandTemporalClarification& hint)
{
    QStringList parts;
    for (const std::optional<VoiceCommandTemporalClarification::Clock>& clock : { hint.start, hint.end, hint.due }) {
        if (clock)
            parts << QString::asprintf("%02d:%02d", int(clock->hour), int(clock->minute));
    }
    return parts.join(QChar(0x2013));
}

QString choiceTitle(const QString& entry, InterfaceLanguage language, const QTimeZone& zone)
{
    const std::optional<QDate> read = date(entry);
    if (!read)
        return entry;
    const LocalizedDateFormat format(language, QStringLiteral("yMMMd"), zone);
    // Noon of the day: no zone's change of offset moves it to another day.
    const QString written = format.format(QDateTime(*read, QTime(12, 0), zone));
    return written.isEmpty() ? entry : written;
}

QDate initialCustomDate(const VoiceCommandTemporalClarification& hint, const QDateTime& now)
{
    const QTimeZone in = zone(hint);
    if (!hint.dateChoices.isEmpty()) {
        if (const std::optional<QDate> first = date(hint.dateChoices.first()))
            return *first;
    }
    if (const std::optional<QDateTime> reference = VoiceCommandInstantText::readISO8601(hint.referenceNow))
        return reference->toTimeZone(in).date();
    return now.toTimeZone(in).date();
}

} // namespace VoiceCommandPartialDateText

VoiceCommandPartialDateEditor::VoiceCommandPartialDateEditor(
    VoiceCommandTemporalClarification hint, InterfaceLanguage language, Commit onCommit, QWidget* parent)
    : QWidget(parent)
    , m_hint(std::move(hint))
    , m_language(language)
    , m_onCommit(std::move(onCommit))
    , m_customDate(QDate::currentDate())
{
    setObjectName(QStringLiteral("voiceCommandPartialDate"));
    setFixedHeight(34);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    m_clocks = new PlainLabel(this);
    m_clocks->setObjectName(QStringLiteral("voiceCommandPartialDate.clocks"));
    m_clocks->setFont(VenkalTypography::faceFont(VenkalTypography::figtreeFaceName(QFont::Medium), 12));
    line->addWidget(m_clocks);
    line->addStretch(1);

    const QString title = DateCopy::text(DateCopy::Key::chooseDate, m_language);
    m_menuButton = new voice_command_panel_controls::PanelToolButton(this);
    AccessibleRole::opensMenu(*m_menuButton);
    m_menuButton->setObjectName(QStringLiteral("voiceCommandPartialDate.menu"));
    m_menuButton->setAutoRaise(true);
    m_menuButton->setFocusPolicy(Qt::StrongFocus);
    m_menuButton->setText(title + QStringLiteral("  \u25BE"));
    m_menuButton->setAccessibleName(title);
    // The kit's menu rows, as the panel's other menus: shown without a loop of its own, so the
    // panel and its tests keep their events while it is open.
    connect(m_menuButton, &QToolButton::clicked, this, [this] { openMenu(); });
    line->addWidget(m_menuButton);
    applyHint();
    applyColours();
    // The menu and the picker are windows of their own: they follow the appearance themselves.
    VenkalControlLook::onAppearanceChange(this, [this] { applyColours(); });
}

VoiceCommandPartialDateEditor::~VoiceCommandPartialDateEditor() = default;

void VoiceCommandPartialDateEditor::setHint(const VoiceCommandTemporalClarification& hint)
{
    if (hint == m_hint)
        return;
    m_hint = hint;
    applyHint();
}

void VoiceCommandPartialDateEditor::applyHint()
{
    m_clocks->setText(VoiceCommandPartialDateText::clocks(m_hint));
    rebuildMenu();
    if (m_menu)
        m_menu->close();
    if (m_picker)
        m_picker->setLocale(QLocale(QString::fromLatin1(LocalizedDateFormat::localeID(m_language))));
}

void VoiceCommandPartialDateEditor::rebuildMenu()
{
    m_menuTitles.clear();
    const QTimeZone in = VoiceCommandPartialDateText::zone(m_hint);
    for (const QString& entry : std::as_const(m_hint.dateChoices))
        m_menuTitles << VoiceCommandPartialDateText::choiceTitle(entry, m_language, in);
    m_menuTitles << DateCopy::text(DateCopy::Key::customDate, m_language);
}

void VoiceCommandPartialDateEditor::openMenu()
{
    if (m_menu && m_menu->isVisible())
        return;
    // Each row acts on the clarification shown when the menu opened: a newer one closes it.
    QList<MenuRowEntry> rows;
    QPointer<VoiceCommandPartialDateEditor> self(this);
    for (qsizetype index = 0; index < m_menuTitles.size(); ++index) {
        const bool another = index == m_menuTitles.size() - 1;
        rows.append(MenuRowEntry { m_menuTitles[index], false, [self, index, another] {
                                      if (!self)
                                          return;
                                      if (another)
                                          self->openCustom();
                                      else
                                          self->chooseOffered(int(index));
                                  } });
    }
    auto* menu = new MenuRowPopup(rows, VenkalMenuChromeWidget::rowLook(), m_menuButton);
    menu->setObjectName(QStringLiteral("voiceCommandPartialDate.days"));
    menu->setAccessibleName(m_menuButton->accessibleName());
    m_menu = menu;
    menu->popUp();
}

MenuRowPopup* VoiceCommandPartialDateEditor::openMenuPopup() const
{
    return m_menu && m_menu->isVisible() ? m_menu.data() : nullptr;
}

void VoiceCommandPartialDateEditor::chooseOffered(int index)
{
    if (index < 0 || index >= m_hint.dateChoices.size() || !m_onCommit)
        return;
    // The entry exactly as it came; whether it was taken shows in the card, not here.
    auto running = [](Commit onCommit, QString entry) -> QCoro::Task<void> {
        QCoro::Task<bool> answer = onCommit(std::move(entry));
        co_await std::move(answer);
    };
    QCoro::connect(running(m_onCommit, m_hint.dateChoices[index]), this, [] { });
}

void VoiceCommandPartialDateEditor::openCustom()
{
    setCustomDate(VoiceCommandPartialDateText::initialCustomDate(m_hint, QDateTime::currentDateTimeUtc()));
    m_custom = true;
    m_invalid = false;
    showPopover();
}

void VoiceCommandPartialDateEditor::setCustomDate(const QDate& date)
{
    m_customDate = date;
    if (m_picker && m_picker->selectedDate() != date)
        m_picker->setSelectedDate(date);
}

void VoiceCommandPartialDateEditor::useCustomDate()
{
    if (!m_onCommit) {
        m_invalid = true;
        showPopover();
        return;
    }
    // Each press has its own answer, applied when it comes.
    auto running = [](QPointer<VoiceCommandPartialDateEditor> self, Commit onCommit, QString day) -> QCoro::Task<void> {
        QCoro::Task<bool> answer = onCommit(std::move(day));
        const bool accepted = co_await std::move(answer);
        if (!self)
            co_return;
        if (accepted) {
            self->m_custom = false;
            if (self->m_popover)
                self->m_popover->hide();
        } else {
            self->m_invalid = true;
            self->showPopover();
        }
    };
    QCoro::connect(running(this, m_onCommit, VoiceCommandPartialDateText::day(m_customDate)), this, [] { });
}

QWidget* VoiceCommandPartialDateEditor::popover() const { return m_popover; }

void VoiceCommandPartialDateEditor::makePopover()
{
    if (m_popover)
        return;
    m_popover = new QFrame(this, Qt::Popup);
    m_popover->setObjectName(QStringLiteral("voiceCommandPartialDate.popover"));
    m_popover->setFrameShape(QFrame::StyledPanel);
    auto* stack = new QVBoxLayout(m_popover);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(12);
    stack->setAlignment(Qt::AlignHCenter);
    m_picker = new QCalendarWidget(m_popover);
    m_picker->setObjectName(QStringLiteral("voiceCommandPartialDate.picker"));
    m_picker->setAccessibleName(DateCopy::text(DateCopy::Key::chooseDate, m_language));
    m_picker->setLocale(QLocale(QString::fromLatin1(LocalizedDateFormat::localeID(m_language))));
    m_picker->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_picker->setSelectedDate(m_customDate);
    connect(m_picker, &QCalendarWidget::selectionChanged, this, [this] { m_customDate = m_picker->selectedDate(); });
    dressCalendarControls(*m_picker, m_language);
    replaceMonthAndYearEditors(*m_picker, m_language);
    holdTheDayNames(*m_picker);
    stack->addWidget(m_picker, 0, Qt::AlignHCenter);
    m_hintLabel = new PlainLabel(interface_language::textInRow(m_language, kTimeHint), m_popover);
    m_hintLabel->setObjectName(QStringLiteral("voiceCommandPartialDate.hint"));
    m_hintLabel->hide();
    stack->addWidget(m_hintLabel, 0, Qt::AlignHCenter);
    m_use = new voice_command_panel_controls::PanelPushButton(DateCopy::text(DateCopy::Key::useDate, m_language), m_popover);
    m_use->setObjectName(QStringLiteral("voiceCommandPartialDate.use"));
    m_use->setAutoDefault(false);
    connect(m_use, &QPushButton::clicked, this, [this] { useCustomDate(); });
    stack->addWidget(m_use, 0, Qt::AlignHCenter);
    // Dismissed by a click outside or Escape: the picker keeps its day and its hint.
    m_popover->installEventFilter(this);
    applyColours();
}

void VoiceCommandPartialDateEditor::showPopover()
{
    makePopover();
    m_hintLabel->setVisible(m_invalid);
    if (m_picker->selectedDate() != m_customDate)
        m_picker->setSelectedDate(m_customDate);
    m_popover->adjustSize();
    if (!m_popover->isVisible()) {
        m_popover->move(m_menuButton->mapToGlobal(QPoint(m_menuButton->width() - m_popover->width(), m_menuButton->height())));
        m_popover->show();
        m_picker->setFocus(Qt::PopupFocusReason);
    }
}

bool VoiceCommandPartialDateEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_popover && event->type() == QEvent::Hide) {
        m_custom = false;
        // The keyboard back to the menu that opened the picker.
        if (m_menuButton->isVisible())
            m_menuButton->setFocus(Qt::PopupFocusReason);
    }
    return QWidget::eventFilter(watched, event);
}

void VoiceCommandPartialDateEditor::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        applyColours();
    QWidget::changeEvent(event);
}

void VoiceCommandPartialDateEditor::applyColours()
{
    voice_command_panel_controls::takeAppearanceColours(m_menuButton);
    if (!m_popover)
        return;
    voice_command_panel_controls::takeAppearanceColours(m_popover);
    dressCalendarColours(*m_picker);
    QPalette warning = m_hintLabel->palette();
    const QColor colour = TarvoPalette::shared().current().warning;
    if (warning.color(QPalette::WindowText) != colour) {
        warning.setColor(QPalette::WindowText, colour);
        m_hintLabel->setPalette(warning);
    }
}

} // namespace venkal

#include "moc_voice_command_partial_date_editor.cpp"
