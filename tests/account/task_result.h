#pragma once

// resultOf lives with the other deadline-bound waits of the tests.
#include "tests/support/test_wait.h"
