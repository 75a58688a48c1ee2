#pragma once

#include <QProcessEnvironment>

#include <chrono>

namespace venkal::testing {

// Tests of code that needs Qt on the xcb platform (the clipboard) run their body in a child of
// the test program: the program itself runs offscreen. The test checks isXcbTestChild(); in
// the parent it prepares the display and calls runCurrentTestInXcbChild, in the child it does
// the work.
bool isXcbTestChild();

// Runs the current test again in a child process on the xcb platform, with `environment`
// (DISPLAY and whatever else the child needs; another QT_QPA_PLATFORM, such as an offscreen
// screen of a given size) over the parent's, and fails the current test
// with the child's output unless the child passed it.
void runCurrentTestInXcbChild(const QProcessEnvironment& environment, std::chrono::seconds timeout = std::chrono::seconds(100));

} // namespace venkal::testing
