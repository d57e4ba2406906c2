#include "ir/dbprint.h"

#include <gtest/gtest.h>

#include <sstream>

namespace P4::DBPrint {
namespace {

TEST(DbPrintFlags, FreshStreamReadsZero) {
    std::ostringstream out;
    EXPECT_EQ(dbgetflags(out), 0);
    EXPECT_EQ(out.str(), "");  // reading the word writes nothing
}

TEST(DbPrintFlags, SetCombinesUnderMaskAndReturnsOld) {
    struct {
        int start, value, mask, expected;
    } cases[] = {
        {0x00, 5, 0xf, 0x05},      // precedence into an empty word
        {0x27, 12, 0xf, 0x2c},     // precedence replaced, brief kept
        {0x00, 1, 1, 0x01},        // statement level becomes expression level
        {0x0c, 1, 1, 0x0d},        // an even precedence becomes odd
        {0x0d, 1, 1, 0x0d},        // an odd one stays
        {0x03, 0x20, 0x20, 0x23},  // brief on
        {0x23, 0, 0x20, 0x03},     // brief off
        {0x2f, 0x04, -1, 0x04},    // exact restore
        {0x40, 0, 0xf, 0x40},      // other bits are carried along
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        dbsetflags(out, c.start, -1);
        EXPECT_EQ(dbsetflags(out, c.value, c.mask), c.start) << c.start << "/" << c.mask;
        EXPECT_EQ(dbgetflags(out), c.expected) << c.start << "/" << c.mask;
    }
}

TEST(DbPrintFlags, EachStreamHasItsOwnWord) {
    std::ostringstream a, b;
    dbsetflags(a, 0x2a, -1);
    EXPECT_EQ(dbgetflags(b), 0);
    dbsetflags(b, 3, 0xf);
    EXPECT_EQ(dbgetflags(a), 0x2a);
    EXPECT_EQ(dbgetflags(b), 3);
}

TEST(DbPrintFlags, SavedWordRestoresAfterNestedChanges) {
    std::ostringstream out;
    dbsetflags(out, 0x27, -1);
    int saved = dbsetflags(out, 0x20, 0x20);
    int inner = dbsetflags(out, 1, 0xf);
    EXPECT_EQ(dbgetflags(out), 0x21);
    dbsetflags(out, inner, 0xf);
    EXPECT_EQ(dbgetflags(out), 0x27);
    dbsetflags(out, 0, -1);
    dbsetflags(out, saved, -1);
    EXPECT_EQ(dbgetflags(out), 0x27);
}

}  // namespace
}  // namespace P4::DBPrint
