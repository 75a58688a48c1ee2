#include "tests/support/temporary_xdg.h"

#include <QApplication>

#include <gtest/gtest.h>

// Every test program shares this entry: fresh XDG folders first (so nothing the test does
// reaches the real profile), then the Qt application object, then the tests.
int main(int argc, char** argv)
{
    venkal::testing::TemporaryXdg xdg;
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
