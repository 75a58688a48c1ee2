#include "content-action-flows/cast/content_action_cast_wiring.h"

#include "app/actions/smart_panel_states.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

TEST(ContentActionCastSubmission, TheDraftsInputIsRefusedByItsKindItsTextAndItsLengthsInUnicodeScalars)
{
    const QString emoji = QString::fromUtf8("😀"); // one scalar, two UTF-16 units, one character
    const QString family = QString::fromUtf8("👨‍👩‍👧"); // five scalars, one character
    const struct {
        const char* name;
        ContentActionSourceKind kind;
        QString text;
        QString instruction;
        std::optional<CastCopy::Key> refusal;
    } cases[] = {
        { "a text file, though it has text", ContentActionSourceKind::textFile, "Buy milk", "", CastCopy::Key::inputUnsupported },
        { "a PDF", ContentActionSourceKind::pdfText, "Buy milk", "", CastCopy::Key::inputUnsupported },
        { "an image", ContentActionSourceKind::imageOCR, "Buy milk", "", CastCopy::Key::inputUnsupported },
        { "no text", ContentActionSourceKind::manualText, "", "", CastCopy::Key::inputEmpty },
        { "white space only", ContentActionSourceKind::selectedText, " \n\t", "", CastCopy::Key::inputEmpty },
        { "20,000 scalars", ContentActionSourceKind::selectedText, emoji.repeated(20000), "", std::nullopt },
        { "20,001 scalars", ContentActionSourceKind::selectedText, emoji.repeated(20001), "", CastCopy::Key::inputTooLong },
        { "4,001 characters of five scalars each", ContentActionSourceKind::manualText, family.repeated(4001), "",
            CastCopy::Key::inputTooLong },
        { "an instruction of 1,500 scalars", ContentActionSourceKind::manualText, "text", emoji.repeated(1500), std::nullopt },
        { "an instruction of 1,501 scalars", ContentActionSourceKind::manualText, "text", emoji.repeated(1501),
            CastCopy::Key::inputTooLong },
    };
    for (const auto& one : cases) {
        SmartTranslateDraftState draft;
        draft.sourceKind = one.kind;
        draft.sourceText = one.text;
        EXPECT_EQ(ContentActionCastWiring::inputRefusal(draft, one.instruction), one.refusal) << one.name;
    }
}

} // namespace
} // namespace venkal
