#pragma once

#include "app/shortcuts/hotkey.h"

namespace venkal {
namespace {

// Short names of the modifier flags for the tables of hotkey tests; one definition for every
// file, since the test configuration compiles several test files as one.
constexpr quint32 cmd = Hotkey::command;
constexpr quint32 shift = Hotkey::shift;
constexpr quint32 opt = Hotkey::option;
constexpr quint32 ctrl = Hotkey::control;

}  // namespace
}  // namespace venkal
