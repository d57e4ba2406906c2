/*
 * Exercises DirectMeterMap, which keeps one record per direct meter, and checkSame, which decides
 * whether two destination expressions match. The tests build IR nodes by hand through small
 * helpers, so no P4 source is parsed. A record comes from createInfo, or from the first
 * setDestination or setTable, whereas setSize on an unknown meter leaves nothing behind. Later
 * calls update that record, and conflicting ones are reported as user errors, which the tests read
 * back through a Diagnostics object created before the map.
 */
#include "backends/common/metermap.h"

#include <gtest/gtest.h>

#include <string>

#include "ir/ir.h"
#include "lib/exceptions.h"
#include "test/unit/ir/diagnostics_capture.h"

namespace P4 {
namespace {

using Test::Diagnostics;
using Test::position;

// The position goes on the identifier here, while the other helpers put it on the node. Two paths
// built for different lines still have to compare equal.
const IR::Expression *path(const char *name, unsigned line = 1) {
    return new IR::PathExpression(IR::ID(position(line), name));
}
const IR::Expression *member(const IR::Expression *base, const char *name, unsigned line = 1) {
    return new IR::Member(position(line), base, IR::ID(name));
}
const IR::Expression *slice(const IR::Expression *e, int hi, int lo, unsigned line = 1) {
    return new IR::Slice(position(line), e, hi, lo);
}
// The second argument of the constant is its numeric base, not a bit width.
const IR::Expression *element(const IR::Expression *stack, int index, unsigned line = 1) {
    return new IR::ArrayIndex(position(line), stack, new IR::Constant(index, 10));
}
// The property list is empty, so the table has no actions and nothing in it refers to a meter.
const IR::P4Table *table(const char *name, unsigned line) {
    return new IR::P4Table(position(line), IR::ID(name), new IR::TableProperties());
}
const IR::Declaration_Instance *meter(const char *name) {
    return new IR::Declaration_Instance(position(9), IR::ID(name),
                                        new IR::Type_Name(IR::ID("DirectMeter")),
                                        new IR::Vector<IR::Argument>());
}

const char *kDifferent = "all meter operations must write to the same destination";

TEST(DirectMeterMap, RecordsAndSizes) {
    Diagnostics diagnostics;
    DirectMeterMap map;
    auto *m = meter("m");
    EXPECT_EQ(map.getInfo(m), nullptr);
    map.setSize(m, 10);  // no record: nothing happens
    EXPECT_EQ(map.getInfo(m), nullptr);

    auto *info = map.createInfo(m);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(map.getInfo(m), info);
    EXPECT_EQ(info->destinationField, nullptr);
    EXPECT_EQ(info->table, nullptr);
    EXPECT_EQ(info->size, 0u);
    map.setSize(m, 1024);
    EXPECT_EQ(info->size, 1024u);
    // A second createInfo for the same meter is an internal error, not a replacement. ADD_FAILURE
    // is reached when nothing was thrown; the handler then checks that it was this bug and not
    // some other.
    try {
        map.createInfo(m);
        ADD_FAILURE() << "no internal error";
    } catch (const Util::CompilerBug &bug) {
        EXPECT_NE(std::string(bug.what()).find("Already created"), std::string::npos);
    }

    // Copies share the records.
    DirectMeterMap copy = map;
    EXPECT_EQ(copy.getInfo(m), info);
    EXPECT_EQ(diagnostics.errors(), 0u);
}

TEST(DirectMeterMap, OneDestination) {
    Diagnostics diagnostics;
    DirectMeterMap map;
    auto *m = meter("m");
    // Without a written text to quote, the fields are named as held.
    auto *first = new IR::Member(new IR::PathExpression(IR::ID("meta")), IR::ID("color"));
    map.setDestination(m, first);
    // An equal field from another line is accepted, and the pointer check below shows that the
    // first expression stays in the record.
    map.setDestination(m, member(path("meta", 2), "color", 2));
    EXPECT_EQ(diagnostics.errors(), 0u);
    ASSERT_NE(map.getInfo(m), nullptr);
    EXPECT_EQ(map.getInfo(m)->destinationField, first);

    // The message names the new destination first and the held one second, and the record keeps
    // the held one.
    map.setDestination(m, new IR::Member(new IR::PathExpression(IR::ID("meta")), IR::ID("other")));
    EXPECT_EQ(diagnostics.errors(), 1u);
    EXPECT_TRUE(diagnostics.says("however meta.other and meta.color are different"))
        << diagnostics.text();
    EXPECT_EQ(map.getInfo(m)->destinationField, first);
}

TEST(DirectMeterMap, Tables) {
    Diagnostics diagnostics;
    DirectMeterMap map;
    auto *m = meter("m");
    auto *t1 = table("t1", 1);
    auto *t2 = table("t2", 2);

    // No action reads the meter: attached all the same, with no destination;
    // what becomes of it is the caller's to say.
    map.setTable(m, t1);
    EXPECT_EQ(diagnostics.errors(), 0u) << diagnostics.text();
    ASSERT_NE(map.getInfo(m), nullptr);
    EXPECT_EQ(map.getInfo(m)->table, t1);
    EXPECT_EQ(map.getInfo(m)->destinationField, nullptr);

    map.setDestination(m, path("color"));
    map.setSize(m, 1024);
    EXPECT_EQ(diagnostics.errors(), 0u);
    // Unlike a conflicting destination, a second table is reported and still takes the place of
    // the first: the record ends with t2. The size of 1024 survives, so the record is updated and
    // not rebuilt.
    map.setTable(m, t2);
    EXPECT_EQ(diagnostics.errors(), 1u);
    EXPECT_TRUE(
        diagnostics.says("m: Direct meters cannot be attached to multiple tables t2 and t1"))
        << diagnostics.text();
    EXPECT_EQ(map.getInfo(m)->table, t2);
    EXPECT_EQ(map.getInfo(m)->size, 1024u);
}

// Both sides are separate nodes, so a true result must come from comparing their contents and not
// their addresses.
TEST(CheckSame, Destinations) {
    auto *hdr = path("hdr");
    struct Case {
        const char *name;
        const IR::Expression *left;
        const IR::Expression *right;
        bool same;
    } cases[] = {
        {"same path", path("x", 1), path("x", 2), true},
        {"other path", path("x"), path("y"), false},
        {"absolute path", new IR::PathExpression(new IR::Path(IR::ID("x"), true)), path("x"),
         false},
        {"same member", member(path("meta"), "c"), member(path("meta"), "c"), true},
        {"other member name", member(path("meta"), "c"), member(path("meta"), "d"), false},
        {"other member base", member(path("meta"), "c"), member(path("m2"), "c"), false},
        {"path and member", path("c"), member(path("meta"), "c"), false},
        {"member and slice", member(path("meta"), "c"), slice(member(path("meta"), "c"), 1, 0),
         false},
        // Other destinations compare structurally instead of failing.
        {"same slice", slice(member(path("meta"), "c"), 1, 0),
         slice(member(path("meta"), "c"), 1, 0), true},
        {"other slice", slice(member(path("meta"), "c"), 1, 0),
         slice(member(path("meta"), "c"), 3, 2), false},
        {"same stack element field", member(element(member(hdr, "s"), 0), "f"),
         member(element(member(path("hdr"), "s"), 0), "f"), true},
        {"other stack element", member(element(member(hdr, "s"), 0), "f"),
         member(element(member(path("hdr"), "s"), 1), "f"), false},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(checkSame(c.left, c.right), c.same);
        // The answer must not depend on which operand is already held, so each pair is also
        // compared the other way round.
        EXPECT_EQ(checkSame(c.right, c.left), c.same);
    }
}

TEST(DirectMeterMap, SliceDestinationsAreUserErrors) {
    Diagnostics diagnostics;
    DirectMeterMap map;
    auto *m = meter("m");
    map.setDestination(m, slice(member(path("meta"), "c"), 1, 0, 1));
    map.setDestination(m, slice(member(path("meta"), "c"), 1, 0, 2));
    EXPECT_EQ(diagnostics.errors(), 0u);
    map.setDestination(m, slice(member(path("meta"), "c"), 3, 2, 3));
    EXPECT_EQ(diagnostics.errors(), 1u);
    EXPECT_TRUE(diagnostics.says(kDifferent)) << diagnostics.text();
}

}  // namespace
}  // namespace P4
