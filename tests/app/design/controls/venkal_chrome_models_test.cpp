#include "app/design/controls/chrome/venkal_modal_chrome_model.h"
#include "app/design/controls/text/venkal_text_input_model.h"

#include <gtest/gtest.h>

#include <vector>

namespace venkal {
namespace {

TEST(VenkalModalChromeModels, HeaderAndCloseButtonMeasures) {
    VenkalModalHeaderModel header{QStringLiteral("Title"), std::nullopt, QStringLiteral("Close")};
    EXPECT_EQ(header.height(40), 32);
    header.subtitle = QStringLiteral("Second line");
    EXPECT_EQ(header.height(40), 76);
    EXPECT_NEAR(VenkalModalCloseButtonModel{30}.glyphPixelSize(), 10.8, 1e-9);
    EXPECT_NEAR(VenkalModalCloseButtonModel{32}.glyphPixelSize(), 11.52, 1e-9);
}

TEST(VenkalModalScrollFadeModel, ProgressFollowsTheScrollAndClamps) {
    struct Case {
        qreal height, offset, inset, progress;
    };
    const Case cases[] = {
        {24, 0, 0, 0},    {24, 12, 0, 0.5}, {24, 6, 6, 0.5}, {24, 48, 0, 1},
        {24, -30, 0, 0},  // pulled beyond the top: no fade
        {1, 0.5, 0, 0.5}, {1, 2, 0, 1},     {0, 0.25, 0, 0.25}, {0.5, 3, 0, 1},
    };
    for (const Case& c : cases) {
        VenkalModalScrollFadeModel fade(c.height);
        EXPECT_EQ(fade.progress(), 0);
        fade.scrollGeometryChanged(c.offset, c.inset);
        EXPECT_DOUBLE_EQ(fade.progress(), c.progress) << c.height << " " << c.offset;
    }
}

TEST(VenkalTextFieldChromeModel, SquareOnlyInCreative) {
    EXPECT_EQ(VenkalTextFieldChromeModel{false}.cornerRadius(), 12);
    EXPECT_EQ(VenkalTextFieldChromeModel{true}.cornerRadius(), 0);
}

// A text view that records what the coordinator does to it and reports its selection
// changes back synchronously, as the platform view does.
class RecordingTextView : public VenkalSelectableTextView {
public:
    explicit RecordingTextView(VenkalSelectableTextCoordinator& coordinator) : m_coordinator(coordinator) {}
    QString string() const override { return m_text; }
    void replaceText(const QString& text) override {
        m_text = text;
        ++replacements;
        setSelection(0, 0);
    }
    void selectLeading(qsizetype length) override { setSelection(0, length); }
    QString selectedText() const override { return m_text.mid(m_start, m_length); }
    void userSelects(qsizetype start, qsizetype length) {
        m_coordinator.userInteracted();
        setSelection(start, length);
    }
    int replacements = 0;

private:
    void setSelection(qsizetype start, qsizetype length) {
        if (start == m_start && length == m_length) {
            return;
        }
        m_start = start;
        m_length = length;
        m_coordinator.selectionDidChange();
    }
    VenkalSelectableTextCoordinator& m_coordinator;
    QString m_text;
    qsizetype m_start = 0, m_length = 0;
};

struct SelectableFixture {
    std::vector<QString> userSelections, programmaticSelections;
    std::vector<QString> events;
    int interactions = 0;
    VenkalSelectableTextValue value(const QString& text, std::optional<qsizetype> length) {
        VenkalSelectableTextValue v;
        v.text = text;
        if (length) {
            v.programmaticSelection = VenkalTextRange{7, *length};
        }
        v.onSelectionChange = [this](const QString& s) {
            userSelections.push_back(s);
            events.push_back(QStringLiteral("selection"));
        };
        v.onProgrammaticSelectionChange = [this](const QString& s) { programmaticSelections.push_back(s); };
        v.onUserInteraction = [this] {
            ++interactions;
            events.push_back(QStringLiteral("interaction"));
        };
        return v;
    }
};

// A coordinator attached to a recording view, as the widget sets them up.
struct AttachedCoordinator {
    SelectableFixture f;
    VenkalSelectableTextCoordinator coordinator{f.value(QString(), std::nullopt)};
    RecordingTextView view{coordinator};
    AttachedCoordinator() { coordinator.attach(&view); }
};

TEST(VenkalSelectableTextCoordinator, ProgrammaticSelectionIsLeadingAndNeverReportedAsTheUsers) {
    AttachedCoordinator attached;
    auto& [f, coordinator, view] = attached;
    const QString sample = QStringLiteral("Hello world");
    coordinator.update(f.value(sample, 5));
    // The location (7) is not used: the selection starts at the beginning.
    EXPECT_EQ(f.programmaticSelections, std::vector<QString>{QStringLiteral("Hello")});
    EXPECT_TRUE(f.userSelections.empty());
    coordinator.update(f.value(sample, 99));
    EXPECT_EQ(f.programmaticSelections.back(), sample);
    coordinator.update(f.value(sample, 0));
    EXPECT_EQ(f.programmaticSelections.back(), QString());
    EXPECT_TRUE(f.userSelections.empty());
    EXPECT_EQ(view.replacements, 1);
}

TEST(VenkalSelectableTextCoordinator, UserTakesOverOnceAndForAll) {
    AttachedCoordinator attached;
    auto& [f, coordinator, view] = attached;
    const QString sample = QStringLiteral("Hello world");
    coordinator.update(f.value(sample, 3));
    view.userSelects(6, 5);
    view.userSelects(0, 2);
    EXPECT_EQ(f.interactions, 1);
    // The interaction is known before the selection it causes.
    ASSERT_GE(f.events.size(), 2u);
    EXPECT_EQ(f.events[0], QStringLiteral("interaction"));
    EXPECT_EQ(f.events[1], QStringLiteral("selection"));
    EXPECT_EQ(f.userSelections, (std::vector<QString>{QStringLiteral("world"), QStringLiteral("He")}));
    const auto programmatic = f.programmaticSelections.size();
    coordinator.update(f.value(sample, 8));
    EXPECT_EQ(f.programmaticSelections.size(), programmatic);
    EXPECT_EQ(view.selectedText(), QStringLiteral("He"));  // same text: selection kept
    coordinator.update(f.value(QStringLiteral("Other"), 2));
    EXPECT_EQ(view.string(), QStringLiteral("Other"));
    EXPECT_EQ(f.programmaticSelections.size(), programmatic);
}

}  // namespace
}  // namespace venkal
