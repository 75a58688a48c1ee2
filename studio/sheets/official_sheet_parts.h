#pragma once

#include "app/catalog/official_catalog.h"
#include "app/localization/interface_language.h"
#include "app/shell/tarvo_palette_values.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QBoxLayout;

namespace venkal {

class AppState;
class DiscoverFlowHost;
class KeyboardMap;
struct DiscoverState;
class VenkalSheetWindow;

// What every official item sheet works on: the hub it reads and the one Discover host every
// write goes through.
struct OfficialSheetServices {
    AppState* hub = nullptr;
    DiscoverFlowHost* host = nullptr;
    // What the shortcut recorders read keys with; none reads the events' keysyms as they stand.
    KeyboardMap* keyboard = nullptr;
};

namespace official_sheet {

inline constexpr int width = 520;
inline constexpr int padding = 24;
inline constexpr int spacing = 18;
inline constexpr int maximumHeight = 640;
inline constexpr int footerSpacing = 8;

InterfaceLanguage language(const AppState& hub);
const DiscoverState& discover(const AppState& hub);
// The entry's copy in the language (else its English copy).
std::optional<OfficialCatalogCopy> localizedCopy(const OfficialCatalogEntry& entry, InterfaceLanguage language);
// The copy's name trimmed, else the entry's id.
QString title(const OfficialCatalogEntry& entry, InterfaceLanguage language);
// The selection a sheet starts from: the saved parameters of the added item (whatever its
// flags; none when it is not added) made fit for the entry, the learning extension's
// explanation language normalized.
QMap<QString, OfficialParameterValue> savedSelection(const OfficialCatalogEntry& entry, const DiscoverState& discover);
QMap<QString, OfficialParameterValue> preparedSelection(
    const OfficialCatalogEntry& entry, const QMap<QString, OfficialParameterValue>& saved);

// The sheets' column: inset 24, spacing 18, 520 wide.
QBoxLayout* column(QWidget* sheet);
// An icon tile: the symbol on a rounded square of the brand colour at 0.1.
QWidget* iconTile(QWidget* parent, const QString& symbol, int side, qreal symbolSize);
// Presents a modal sheet over the window: `make` builds the content with the sheet's dismiss
// action (it closes the sheet on the next turn); the sheet owns the content. `finished` runs
// once when it goes. The sheet takes the content's accessible name (the item's title) as its
// own, and opens with the focus on the control the content chose (setInitialFocus), else on
// its first control.
using ContentMaker = std::function<QWidget*(std::function<void()> dismiss)>;
VenkalSheetWindow* present(QWidget* window, const QString& name, const ContentMaker& make, std::function<void()> finished = {});
// Return presses a sheet's default button, when it has one and it is enabled.
void bindDefaultButton(QWidget* sheet, QAbstractButton* button);
// The control that has the focus when the sheet opens: where the person's next step is, never
// a removal that happens to come first in the footer.
void setInitialFocus(QWidget* sheet, QWidget* control);

} // namespace official_sheet

// The header of the edit sheets: the item's icon tile (44), its name (the id when blank) and,
// when not blank, its summary.
class OfficialItemSheetHeaderWidget final : public QWidget {
    Q_OBJECT
public:
    OfficialItemSheetHeaderWidget(const OfficialCatalogEntry& entry, InterfaceLanguage language, QWidget* parent = nullptr);
    // A header of the same look with a line of the sheet's own under the title.
    OfficialItemSheetHeaderWidget(
        const QString& symbol, const QString& title, const std::optional<QString>& line, QWidget* parent = nullptr);
    // The summary line: the copy's summary trimmed; none when that is blank.
    static std::optional<QString> summary(const OfficialCatalogEntry& entry, InterfaceLanguage language);
};

} // namespace venkal
