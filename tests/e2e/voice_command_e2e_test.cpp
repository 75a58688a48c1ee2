// One voice command with the real program on its private desktop (the dictation session of
// tests/support/dictation_session.h): the voice-command assistant's chord, spoken words, the
// test backend's "create_preview" answer shown in the preview panel, and the panel's own keys.
// scripts/e2e-voice-command runs it for a person.
#include "tests/e2e/e2e_session_options.h"
#include "tests/support/dictation_session.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/test_wait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cstdio>

namespace venkal::testing {
namespace {

constexpr char kPreviewPanelRole[] = "venkal-voice-command-preview-hud";

// A plan of one ready note, as the planning function sends it.
QJsonObject oneNotePlan()
{
    return QJsonDocument::fromJson(R"({
      "contract": "venkal.voice-command.preview.v1",
      "run_id": "run-e2e",
      "plan_id": "plan-e2e",
      "version": 1,
      "state": "ready_for_confirmation",
      "outcomes": [{
        "outcome_id": "o1",
        "kind": "note",
        "source_refs": [{"segment_ids": ["s1"], "quote": "note the shopping list", "role": "request"}],
        "canonical_fields": {"body": {"value": {"type": "text", "text": "Shopping list"}, "origin": "explicit_source", "source_refs": []}},
        "selected_app": {"profile_id": "obsidian-default", "connector_id": "obsidian", "display_name_key": "obsidian",
          "connector_kind": "obsidian_vault", "connector_instance_id": "inst-1", "schema_fingerprint": "fp", "tool_name": "obsidian.create",
          "capability_revision": "r1", "destination_revision": "d1", "execution_location": "macos", "target_token": "vault-1",
          "read_tool_name": "obsidian.read", "object_id_path": "id", "read_object_id_argument": "id", "verified_fields": ["body"],
          "success_evidence": "readback", "routing_source": "default"},
        "app_alternatives": [],
        "projected_fields": {"body": {"type": "text", "text": "Shopping list"}},
        "validation": {"state": "ready", "missing_fields": [], "invalid_fields": []},
        "availability": {"state": "ready", "action": null, "reason": null}
      }],
      "attention_items": [],
      "summary": {"active_count": 1, "ready_count": 1, "attention_count": 0},
      "confirmation_allowed": true,
      "source_inputs": [{"input_id": "in-1", "origin": "original", "text": "note the shopping list"}]
    })")
        .object();
}

class VoiceCommandEndToEnd : public E2eSessionTest { };

TEST_F(VoiceCommandEndToEnd, ASpokenCommandsPreviewIsShownInThePanelAndEscapeClosesIt)
{
    session = std::make_unique<DictationSession>(e2eBuildSessionOptions());
    const QString started = session->start();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    std::fprintf(stdout, "e2e: logs in %s\n", qPrintable(session->logDirectory()));
    std::fflush(stdout);
    const SpokenClip clip = SpokenClip::make(QStringLiteral("note the shopping list"), session->logDirectory());
    ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();
    ASSERT_TRUE(session->setCreatedPreview(oneNotePlan())) << "the test backend did not take the plan";

    const QString spoken = session->speakVoiceCommand(clip);
    ASSERT_TRUE(spoken.isEmpty()) << spoken.toStdString();
    ASSERT_TRUE(session->backend().waitForOutput("create_preview")) << session->backend().output().right(2000).toStdString();
    ASSERT_TRUE(waitUntil([&] { return session->windowWithRoleShown(kPreviewPanelRole); },
        "the preview panel (window role venkal-voice-command-preview-hud) is mapped"))
        << session->venkal().output().right(3000).toStdString();

    // The panel holds the keyboard: Escape cancels the preview and closes it.
    ASSERT_GE(session->pressKey(QStringLiteral("Escape")), 0);
    ASSERT_TRUE(waitUntil([&] { return !session->windowWithRoleShown(kPreviewPanelRole); }, "Escape to close the preview panel"))
        << session->venkal().output().right(3000).toStdString();
    EXPECT_FALSE(session->backend().output().contains("confirm_preview"));
}

} // namespace
} // namespace venkal::testing
