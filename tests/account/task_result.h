#pragma once

// resultOf lives with the other deadline-bound waits of the tests.
#include "tests/support/runner/test_wait.h"
