#pragma once

#include "tests/voice-commands/models/voice_command_test_json.h"

#include <QJsonArray>
#include <QJsonObject>

namespace venkal::voice_command_test {

// A preview outcome as the backend sends it, every optional record present.
inline QJsonObject outcomeJson(const QString& id)
{
    QJsonObject outcome = jsonObject(R"({
      "outcome_id": "",
      "kind": "reminder",
      "source_refs": [{"segment_ids": ["s1"], "quote": "remind me to pay rent", "role": "request"}],
      "canonical_fields": {"title": {"value": {"type": "text", "text": "Pay rent"}, "origin": "explicit_source", "source_refs": []}},
      "selected_app": {"profile_id": "reminders-default", "connector_id": "apple_reminders", "display_name_key": "apple_reminders",
        "connector_kind": "apple_reminders", "connector_instance_id": "inst-1", "schema_fingerprint": "fp", "tool_name": "reminders.create",
        "capability_revision": "r1", "destination_revision": "d1", "execution_location": "macos", "target_token": "list-1",
        "read_tool_name": "reminders.read", "object_id_path": "id", "read_object_id_argument": "id", "verified_fields": ["title"],
        "success_evidence": "readback", "routing_source": "default"},
      "app_alternatives": [],
      "projected_fields": {"title": {"type": "text", "text": "Pay rent"}, "due": {"type": "instant", "iso8601": "2025-03-14T09:00:00+08:00"}},
      "validation": {"state": "ready", "missing_fields": [], "invalid_fields": []},
      "availability": {"state": "ready", "action": null, "reason": null},
      "temporal_clarification": {"due": {"hour": 9, "minute": 0, "timezone": "Asia/Shanghai", "source_refs": []},
        "reference_now": "2025-03-13T20:00:00+08:00", "date_choices": ["2025-03-14"]},
      "requested_app_id": "apple_reminders",
      "requested_selection": {"profile_id": "reminders-default", "connector_id": "apple_reminders", "connector_instance_id": null, "target_token": "list-1"},
      "field_edit_baselines": {"title": {"source_value": {"type": "text", "text": "Pay rent"}}, "due": {"source_value": null}},
      "intent_basis": "explicit_request",
      "effect_authorization": null
    })");
    outcome.insert("outcome_id", id);
    return outcome;
}

// A valid plan of two outcomes, one attention item, a source input and a cast context.
inline QJsonObject planJson()
{
    QJsonObject plan = jsonObject(R"({
      "contract": "venkal.voice-command.preview.v1",
      "run_id": "run-1",
      "plan_id": "plan-1",
      "version": 3,
      "state": "ready_for_confirmation",
      "attention_items": [{"attention_id": "a1", "code": "unsupported", "reason": "No app", "source_order": 1,
        "source_refs": [{"segment_ids": ["s2"], "quote": "and call mum", "role": "request"}]}],
      "summary": {"active_count": 2, "ready_count": 2, "attention_count": 1},
      "confirmation_allowed": true,
      "source_inputs": [{"input_id": "in-1", "origin": "original", "text": "remind me to pay rent and call mum"}],
      "cast_context": {"policy": "content_cast_preview_v1", "source_revision": "sr", "instruction_revision": "ir",
        "source_text": "pay rent", "user_instruction": ""}
    })");
    plan.insert("outcomes", QJsonArray { outcomeJson("o1"), outcomeJson("o2") });
    return plan;
}

} // namespace venkal::voice_command_test
