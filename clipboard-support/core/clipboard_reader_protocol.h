#pragma once

#include <cstdint>

// What the application and the helper program agree on: the flags, the helper's file name, the
// limits of one capture and the exit statuses. Free of Qt, so the helper loads none of it.
namespace venkal::clipboard {

// The flag of a pasteboard read; the pasteboard's name follows.
inline constexpr char kReadClipboardArgument[] = "--venkal-read-clipboard";
// The flag of the focused application's read; nothing follows.
inline constexpr char kReadFocusedApplicationArgument[] = "--venkal-read-focused-application";
// The helper's file name, beside the application's executable.
inline constexpr char kReaderExecutableName[] = "VenkalClipboardReader";

// The most data bytes one capture keeps, over all items and types.
inline constexpr std::int64_t kMaximumSnapshotBytes = 67'108'864;
inline constexpr int kMaximumItems = 128;
inline constexpr int kMaximumReads = 512;
inline constexpr double kCaptureDeadlineSeconds = 0.75;

// The reply's dictionary keys, written by the helper and read by the application.
inline constexpr char kReplyItemsKey[] = "items";
inline constexpr char kReplyCompleteKey[] = "complete";
inline constexpr char kReplyStartKey[] = "start";
inline constexpr char kReplyEndKey[] = "end";
inline constexpr char kReplyStringKey[] = "string";
inline constexpr char kReplyProcessIdKey[] = "processID";

// The helper's exit statuses.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitWriteFailed = 1;
inline constexpr int kExitUsage = 64;

} // namespace venkal::clipboard
