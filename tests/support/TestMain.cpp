// Shared main for every GoogleTest binary: a QCoreApplication exists for the whole run so that
// code posting events or using Qt's file classes behaves as it does in the programs.
#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
