#include <QCoreApplication>

#include <gtest/gtest.h>

// Every test program runs inside a QCoreApplication so that coroutines awaiting
// futures and signals have an event loop to resume on.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
