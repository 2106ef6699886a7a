#include "Repository/IndexFreshener.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

// Every test program runs inside a QCoreApplication so that coroutines awaiting
// futures and signals have an event loop to resume on.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    // Tests run git on repositories that are open; a background index refresh
    // (after a status slowed down by a busy machine) would hold the index lock
    // behind their back. The tests of that refresh turn it back on.
    pallix::IndexFreshener::setStaleCost(std::chrono::hours(24));
    return RUN_ALL_TESTS();
}
