#include "audio/live-preview/local_live_preview_section_model.h"
#include "audio/live-preview/status_hud_live_preview.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

const StatusHUDLivePreview::Copy kSectionCopy { "Live preview", "Finalized when you stop", "Finalizing", "Listening…" };

TEST(LocalLivePreviewSectionModelTest, HeaderPlaceholderAndTranscriptFollowTheModel)
{
    StatusHUDLivePreview preview;
    LocalLivePreviewSectionModel section(preview);

    preview.update("", "", false, kSectionCopy);
    EXPECT_EQ(section.header(), LocalLivePreviewSectionModel::Header::listening);
    EXPECT_TRUE(section.showsPlaceholder());
    EXPECT_EQ(section.placeholderText(), "Listening…");
    EXPECT_EQ(section.textOpacity(), 1.0);

    preview.update("", "", true, kSectionCopy);
    EXPECT_EQ(section.header(), LocalLivePreviewSectionModel::Header::finalizing);
    EXPECT_EQ(section.finalizingText(), "Finalizing");
    // The placeholder keeps its line, blank.
    EXPECT_EQ(section.placeholderText(), " ");

    preview.update("", "only volatile", false, kSectionCopy);
    EXPECT_FALSE(section.showsPlaceholder());
    EXPECT_EQ(section.transcriptText(), "only volatile");
    EXPECT_EQ(section.volatileStart(), 0);
    EXPECT_EQ(section.volatileLength(), 13);

    preview.update("Hello there", " and", true, kSectionCopy);
    EXPECT_EQ(section.transcriptText(), "Hello there and");
    EXPECT_EQ(section.volatileStart(), 11);
    EXPECT_EQ(section.volatileLength(), 4);
    EXPECT_DOUBLE_EQ(section.textOpacity(), 0.7);
}

TEST(LocalLivePreviewSectionModelTest, ReduceMotionStopsPulseAndShimmerButNotTheDimming)
{
    StatusHUDLivePreview preview;
    LocalLivePreviewSectionModel section(preview);
    preview.update("text", "", true, kSectionCopy);
    EXPECT_TRUE(section.showsShimmer());
    EXPECT_TRUE(section.pulseAnimates());
    section.setReduceMotion(true);
    EXPECT_FALSE(section.showsShimmer());
    EXPECT_FALSE(section.pulseAnimates());
    EXPECT_DOUBLE_EQ(section.textOpacity(), 0.7);
    preview.update("text", "", false, kSectionCopy);
    section.setReduceMotion(false);
    EXPECT_FALSE(section.showsShimmer());
}

TEST(LocalLivePreviewSectionModelTest, PulseEasesBetweenFullAndDimmedBackAndForth)
{
    using Model = LocalLivePreviewSectionModel;
    EXPECT_DOUBLE_EQ(Model::pulseDotOpacity(0.0, true), 1.0);
    EXPECT_NEAR(Model::pulseDotOpacity(0.7, true), 0.35, 1e-6);
    EXPECT_NEAR(Model::pulseDotOpacity(1.4, true), 1.0, 1e-6);
    EXPECT_NEAR(Model::pulseDotOpacity(0.35, true), 0.675, 0.01);
    // Eased: slow at the ends, so a tenth of the way in it has moved less than a tenth.
    EXPECT_GT(Model::pulseDotOpacity(0.07, true), 1.0 - 0.065);
    EXPECT_NEAR(Model::pulseDotOpacity(0.7 * 2 + 0.2, true), Model::pulseDotOpacity(0.2, true), 1e-6);
    EXPECT_NEAR(Model::pulseDotOpacity(0.7 + 0.2, true), Model::pulseDotOpacity(0.5, true), 1e-6);
    for (double t : { 0.3, 0.7, 5.0 })
        EXPECT_DOUBLE_EQ(Model::pulseDotOpacity(t, false), 1.0);
}

TEST(LocalLivePreviewSectionModelTest, ShimmerSweepsFromBeforeTheLeadingEdgeToTheFarEnd)
{
    using Model = LocalLivePreviewSectionModel;
    EXPECT_DOUBLE_EQ(Model::shimmerPhase(0.0), 0.0);
    EXPECT_NEAR(Model::shimmerPhase(0.8), 0.5, 1e-9);
    EXPECT_NEAR(Model::shimmerPhase(1.6 * 10 + 0.4), 0.25, 1e-9);
    EXPECT_DOUBLE_EQ(Model::shimmerBandWidth(300), 180);
    EXPECT_DOUBLE_EQ(Model::shimmerOffset(300, 0.0), -180);
    EXPECT_DOUBLE_EQ(Model::shimmerOffset(300, 1.0), 300);
    EXPECT_DOUBLE_EQ(Model::shimmerOffset(300, 0.5), 60);
}

} // namespace
} // namespace venkal
