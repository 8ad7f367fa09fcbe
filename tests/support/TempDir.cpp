/*
 * Creates a uniquely named temporary folder and fails the running test if it cannot.
 */
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace velmora::test {

TempDir::TempDir() : dir_(QDir::tempPath() + "/velmora-test-XXXXXX") {
    EXPECT_TRUE(dir_.isValid()) << "cannot create a temporary folder";
}

} // namespace velmora::test
