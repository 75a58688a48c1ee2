#pragma once

#include "app/shell/chrome/venkal_design_chip_widget.h"
#include "app/shell/venkal_sheet_window.h"
#include "catalog/views/official_parameter_picker_widget.h"
#include "studio/sheets/official_sheet_parts.h"

#include "tests/discover/discover_host_fixture.h"

#include <QApplication>
#include <QWidget>

#include <memory>

namespace venkal::testing {

inline const QString officialEmailWriterID = QStringLiteral("official.agent.email_writer");
inline const QString officialVoicePromptID = QStringLiteral("official.agent.voice_prompt");
inline const QString officialLearningID = QStringLiteral("official.voice_translation.learning");
inline const QString officialWritingCheckID = QStringLiteral("official.writing_check");

// The program's Discover host on a real hub with the test backend's Studio catalog cached, and
// a window the sheets are presented over.
class OfficialSheetsFixture : public DiscoverHostFixture {
protected:
    void SetUp() override
    {
        DiscoverHostFixture::SetUp();
        ASSERT_TRUE(waitUntil([&] { return host->cachedCatalogConfirmed(); }, "the start-up sync"));
        function.setScenario(QStringLiteral("studio"));
        ASSERT_TRUE(resultOf(host->refreshDiscoverCatalog(), "the studio catalog"));
        analytics->events.clear();
        window = std::make_unique<QWidget>();
        window->resize(900, 700);
        window->show();
    }
    void TearDown() override
    {
        window.reset();
        DiscoverHostFixture::TearDown();
    }
    OfficialSheetServices services() { return { hub.get(), host }; }
    // Stores an added item as a sheet finds it.
    void store(const QString& id, const OfficialParameterSelectionMap& parameters, bool needsReAdd = false)
    {
        ExpressionWorkspace changed = workspace();
        changed.discover.added.insert(id, AddedOfficialItem { id, parameters, QDateTime::currentDateTimeUtc(), true, needsReAdd });
        hub->userData().setWorkspace(changed);
    }

    // The chip of `value` for the sheet's "presentation" parameter, given the keyboard and clicked
    // as a person picks it.
    static QWidget* choosePresentation(VenkalSheetWindow& sheet, const char* value)
    {
        auto* chip = sheet.findChild<OfficialParameterPickerWidget*>()->chip("presentation", value);
        chip->setFocus(Qt::TabFocusReason);
        chip->click();
        return chip;
    }

    std::unique_ptr<QWidget> window;
};

} // namespace venkal::testing
