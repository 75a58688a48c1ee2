#include "voice-commands/models/preview/cast_context.h"

#include "tests/voice-commands/models/voice_command_test_json.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using voice_command_test::failure;
using voice_command_test::jsonValue;

CastContext validCast()
{
    return { "content_cast_preview_v1", "src-1", "ins-1", "Some source text", "" };
}

TEST(CastContext, ValidityCountsRevisionsInCharactersAndTextsInScalars)
{
    // A family emoji: one character of five scalars.
    const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    const struct {
        const char* name;
        void (*change)(CastContext&, const QString&);
        bool valid;
    } cases[] = {
        { "as made", [](CastContext&, const QString&) {}, true },
        { "policy in capitals", [](CastContext& c, const QString&) { c.policy = "Content_cast_preview_v1"; }, false },
        { "policy with a trailing space", [](CastContext& c, const QString&) { c.policy += " "; }, false },
        { "empty source revision", [](CastContext& c, const QString&) { c.sourceRevision.clear(); }, false },
        { "empty instruction revision", [](CastContext& c, const QString&) { c.instructionRevision.clear(); }, false },
        { "128 emoji revision", [](CastContext& c, const QString& f) { c.sourceRevision = f.repeated(128); }, true },
        { "4000 emoji source", [](CastContext& c, const QString& f) { c.sourceText = f.repeated(4000); }, true },
        { "129 character revision", [](CastContext& c, const QString&) { c.instructionRevision = QString(129, 'r'); }, false },
        { "blank source", [](CastContext& c, const QString&) { c.sourceText = " \t\n "; }, false },
        { "one letter in 30000 spaces", [](CastContext& c, const QString&) { c.sourceText = QString(15000, ' ') + "x" + QString(15000, ' '); }, false },
        { "20000 scalar source", [](CastContext& c, const QString&) { c.sourceText = QString(20000, 's'); }, true },
        { "20001 scalar source", [](CastContext& c, const QString&) { c.sourceText = QString(20001, 's'); }, false },
        { "4001 emoji source", [](CastContext& c, const QString& f) { c.sourceText = f.repeated(4001); }, false },
        { "1500 scalar instruction", [](CastContext& c, const QString&) { c.userInstruction = QString(1500, 'i'); }, true },
        { "1501 scalar instruction", [](CastContext& c, const QString&) { c.userInstruction = QString(1501, 'i'); }, false },
    };
    for (const auto& c : cases) {
        CastContext context = validCast();
        c.change(context, family);
        EXPECT_EQ(context.isValid(), c.valid) << c.name;
    }
}

TEST(CastContext, DecodingChecksShapeOnlyAndIntentBasisIsExact)
{
    const QByteArray json = R"({"policy":"","source_revision":"r","instruction_revision":"i","source_text":"t","user_instruction":"u"})";
    const auto decoded = CastContext::decode(jsonValue(json), {});
    ASSERT_TRUE(decoded);
    EXPECT_FALSE(decoded->isValid());
    EXPECT_EQ(decoded->encode().toJson(), json);
    EXPECT_EQ(failure(CastContext::decode(jsonValue(R"({"policy":"p"})"), QStringLiteral("c"))),
        "c.source_revision: No value associated with this key");
    EXPECT_EQ(json::readRawValue<CastIntentBasis>(QJsonValue("explicit_request"), {}).value(), CastIntentBasis::explicitRequest);
    EXPECT_FALSE(json::readRawValue<CastIntentBasis>(QJsonValue("EXPLICIT_REQUEST"), {}));
}

} // namespace
} // namespace venkal
