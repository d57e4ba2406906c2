/*
 * Passes as soon as the test binary compiles, links and runs.
 */
#include <gtest/gtest.h>
TEST(Smoke, Builds) { SUCCEED(); }
