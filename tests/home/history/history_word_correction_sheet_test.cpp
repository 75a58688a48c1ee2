#include "home/history/history_word_correction_sheet_model.h"
#include "home/history/history_word_correction_sheet_widget.h"

#include "app/design/controls/buttons/venkal_button_widget.h"
#include "ui-kit/text/tracked_text.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using SaveResult = HistoryWordCorrectionResult;
using Verdict = HistoryWordCorrectionValidation::Kind;

const QString kOutput = QStringLiteral("Deploy it to kubernetis today, then call Anna at 10.");

struct Sheet {
    explicit Sheet(SaveResult answer = { SaveResult::Kind::saved, {} })
        : model(kOutput, InterfaceLanguage::english,
            [this, answer](const QString& observed, const QString& preferred) {
                saves.append({ observed, preferred });
                return answer;
            },
            [this] { ++dismissals; })
    {
    }
    QList<QPair<QString, QString>> saves;
    int dismissals = 0;
    HistoryWordCorrectionSheetModel model;
};

TEST(HistoryWordCorrectionSheet, HintsOnlyWhatTheUserCanActOn)
{
    Sheet sheet;
    EXPECT_EQ(sheet.model.hint(), std::nullopt);
    EXPECT_FALSE(sheet.model.canSave());
    struct Case {
        const char* name;
        QString observed;
        QString preferred;
        std::optional<QString> hint;
        bool canSave;
    };
    const QList<Case> cases {
        { "empty", "", "x", std::nullopt, false },
        { "unchanged after trimming", " Anna ", "Anna", std::nullopt, false },
        { "not in the text", "kube", "Kube", QStringLiteral("This text doesn't appear in the result."), false },
        { "no dictionary word", "10", "11", QStringLiteral("This change can't be saved as a dictionary word."), false },
        { "a correction", "kubernetis", "Kubernetes", std::nullopt, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sheet.model.setObserved(c.observed);
        sheet.model.setPreferred(c.preferred);
        EXPECT_EQ(sheet.model.hint(), c.hint);
        EXPECT_EQ(sheet.model.canSave(), c.canSave);
    }
}

// Only `saved` closes; every refusal stays open with its text until a field is edited, and
// the texts go to the save as typed.
TEST(HistoryWordCorrectionSheet, OnlyASavedFixCloses)
{
    const QString failed = QStringLiteral("Couldn't save this word. Check Personal Dictionary for conflicts.");
    struct Case {
        const char* name;
        SaveResult answer;
        std::optional<QString> message;
    };
    const QList<Case> cases {
        { "saved", { SaveResult::Kind::saved, {} }, std::nullopt },
        { "failed", { SaveResult::Kind::failed, {} }, failed },
        { "conflict", { SaveResult::Kind::conflict, {} }, failed },
        { "inadmissible", { SaveResult::Kind::invalid, { Verdict::inadmissible, {} } },
            QStringLiteral("This change can't be saved as a dictionary word.") },
        { "any other refusal", { SaveResult::Kind::invalid, { Verdict::notInText, {} } },
            QStringLiteral("This text doesn't appear in the result.") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sheet sheet(c.answer);
        sheet.model.setObserved(QStringLiteral(" kubernetis"));
        sheet.model.setPreferred(QStringLiteral("Kubernetes "));
        EXPECT_EQ(sheet.model.save(), c.answer);
        EXPECT_EQ(sheet.saves, (QList<QPair<QString, QString>> { { " kubernetis", "Kubernetes " } }));
        EXPECT_EQ(sheet.dismissals, c.message ? 0 : 1);
        EXPECT_EQ(sheet.model.message(), c.message);
        if (c.message) {
            EXPECT_EQ(sheet.model.hint(), c.message);
        }
        sheet.model.setPreferred(QStringLiteral("Kubernetes"));
        EXPECT_EQ(sheet.model.message(), std::nullopt);
    }

    HistoryWordCorrectionSheetModel unhandled(kOutput, InterfaceLanguage::english, {}, {});
    EXPECT_EQ(unhandled.save().kind, SaveResult::Kind::failed);
    EXPECT_EQ(unhandled.message(), failed);
}

TEST(HistoryWordCorrectionSheet, TextsFollowTheInterfaceLanguage)
{
    HistoryWordCorrectionSheetModel german(kOutput, InterfaceLanguage::german, {}, {});
    EXPECT_EQ(german.saveTitle(), QStringLiteral("Merken"));
    HistoryWordCorrectionSheetModel chinese(kOutput, InterfaceLanguage::chinese, {}, {});
    EXPECT_EQ(chinese.title(), QStringLiteral("纠正识别错的词"));
    EXPECT_EQ(chinese.cancelTitle(), QStringLiteral("取消"));
    EXPECT_EQ(chinese.saveTitle(), QStringLiteral("记住"));
}

// Typed as the user types: the fields report edits, not programmatic changes.
void type(QLineEdit* field, const QString& text)
{
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

TEST(HistoryWordCorrectionSheet, TheWidgetEnablesRememberAndShowsTheHintFromTheModel)
{
    int dismissals = 0;
    auto model = std::make_unique<HistoryWordCorrectionSheetModel>(kOutput, InterfaceLanguage::english,
        [](const QString&, const QString&) { return SaveResult { SaveResult::Kind::failed, {} }; }, [&] { ++dismissals; });
    HistoryWordCorrectionSheetWidget widget(std::move(model));
    auto* observed = widget.findChild<QLineEdit*>(QStringLiteral("observed"));
    auto* preferred = widget.findChild<QLineEdit*>(QStringLiteral("preferred"));
    auto* save = widget.findChild<VenkalButtonWidget*>(QStringLiteral("save"));
    auto* hint = widget.findChild<TrackedTextLabel*>(QStringLiteral("hint"));
    ASSERT_TRUE(observed && preferred && save && hint);
    EXPECT_FALSE(save->isEnabled());
    EXPECT_TRUE(hint->isHidden());

    type(observed, QStringLiteral("kube"));
    type(preferred, QStringLiteral("Kube"));
    EXPECT_FALSE(hint->isHidden());
    EXPECT_FALSE(save->isEnabled());

    type(observed, QStringLiteral("kubernetis"));
    type(preferred, QStringLiteral("Kubernetes"));
    EXPECT_TRUE(hint->isHidden());
    ASSERT_TRUE(save->isEnabled());
    save->click();
    // The failed save stays open and says so.
    EXPECT_EQ(dismissals, 0);
    EXPECT_FALSE(hint->isHidden());
    EXPECT_EQ(widget.model().message(),
        QStringLiteral("Couldn't save this word. Check Personal Dictionary for conflicts."));
}

} // namespace
} // namespace venkal
