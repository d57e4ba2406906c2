/*
 * Pins down how the two holders of converted program state behave when they are built, copied and
 * moved. The first test fills a structure, copies it, grows the copy and then moves it away,
 * checking the source after each step. The second runs a constructor with missing maps, expecting
 * an internal error that names the missing one, and then checks that a well-built structure keeps
 * its maps and has a separate copy.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "backends/common/portableProgramStructure.h"
#include "backends/common/programStructure.h"
#include "ir/ir.h"
#include "lib/exceptions.h"

namespace P4 {
namespace {

const IR::P4Action *action(const char *name) {
    return new IR::P4Action(IR::ID(name), new IR::ParameterList(), new IR::BlockStatement());
}

// Lists the keys in the order the map yields them, so comparing the result checks iteration order
// as well as content.
template <typename Map>
std::vector<typename Map::key_type> keys(const Map &map) {
    std::vector<typename Map::key_type> result;
    for (auto &entry : map) result.push_back(entry.first);
    return result;
}

TEST(ProgramStructure, CopyKeepsOrderAndIsIndependent) {
    ProgramStructure structure;
    auto *b = action("b");
    auto *a = action("a");
    // b goes in before a, and further down z before c, so a map that sorted by name would fail the
    // order checks on the copy.
    structure.actions.emplace(b, nullptr);
    structure.actions.emplace(a, nullptr);
    structure.actionIds.emplace(b, 0);
    structure.matchKinds.insert("ternary");
    structure.matchKinds.insert("exact");
    structure.matchKinds.insert("lpm");
    structure.directCounterTables.emplace("z", nullptr);
    structure.directCounterTables.emplace("c", nullptr);
    auto *m = new IR::Declaration_Instance(IR::ID("m"), new IR::Type_Name(IR::ID("DirectMeter")),
                                           new IR::Vector<IR::Argument>());
    auto *info = structure.directMeterMap.createInfo(m);

    ProgramStructure copy = structure;
    EXPECT_EQ(keys(copy.actions), (std::vector<const IR::P4Action *>{b, a}));
    EXPECT_EQ(keys(copy.directCounterTables), (std::vector<cstring>{"z", "c"}));
    // Match kinds iterate by text, not by insertion.
    EXPECT_EQ(std::vector<cstring>(copy.matchKinds.begin(), copy.matchKinds.end()),
              (std::vector<cstring>{"exact", "lpm", "ternary"}));
    // The copy must hand back the very same info pointer: the entry is shared, not cloned.
    EXPECT_EQ(copy.directMeterMap.getInfo(m), info);

    copy.actions.emplace(action("c"), nullptr);
    copy.actionIds.emplace(a, 1);
    copy.matchKinds.insert("range");
    EXPECT_EQ(structure.actions.size(), 2u);
    EXPECT_EQ(structure.actionIds.size(), 1u);
    EXPECT_EQ(structure.matchKinds.size(), 3u);

    ProgramStructure moved = std::move(copy);
    // Three actions are the copied b and a plus c; four match kinds are the three copied plus
    // range.
    EXPECT_EQ(moved.actions.size(), 3u);
    EXPECT_EQ(moved.matchKinds.size(), 4u);
    // C++ in general promises only a valid, unspecified state after a move; these checks ask for
    // more, an empty source.
    EXPECT_TRUE(copy.actions.empty());  // NOLINT(bugprone-use-after-move)
    EXPECT_TRUE(copy.actionIds.empty());
    EXPECT_TRUE(copy.matchKinds.empty());
    EXPECT_TRUE(copy.directCounterTables.empty());
    EXPECT_EQ(copy.directMeterMap.getInfo(m), nullptr);
}

TEST(PortableProgramStructure, MapsMustBeGiven) {
    // The structure only holds the maps, so any address stands in for them.
    int refStandIn = 0, typeStandIn = 0;
    auto *refMap = reinterpret_cast<ReferenceMap *>(&refStandIn);
    auto *typeMap = reinterpret_cast<TypeMap *>(&typeStandIn);

    // With both maps null the expected message names refMap, so that map has to be tested first.
    struct Case {
        ReferenceMap *refMap;
        TypeMap *typeMap;
        const char *message;
    } cases[] = {
        {nullptr, typeMap, "Null refMap"},
        {nullptr, nullptr, "Null refMap"},
        {refMap, nullptr, "Null typeMap"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.message);
        try {
            PortableProgramStructure structure(c.refMap, c.typeMap);
            // Reached only when the constructor does not throw; the failure is recorded and the
            // remaining cases still run.
            ADD_FAILURE() << "no internal error";
        } catch (const Util::CompilerBug &bug) {
            EXPECT_NE(std::string(bug.what()).find(c.message), std::string::npos);
        }
    }

    PortableProgramStructure structure(refMap, typeMap);
    EXPECT_EQ(structure.refMap, refMap);
    EXPECT_EQ(structure.typeMap, typeMap);
    EXPECT_TRUE(structure.pipelines.empty());
    structure.pipelineControls.insert("main_control");
    structure.headerTypes.emplace("h_t", nullptr);
    PortableProgramStructure copy = structure;
    copy.headerTypes.emplace("g_t", nullptr);
    EXPECT_EQ(copy.refMap, refMap);
    EXPECT_EQ(copy.pipelineControls.size(), 1u);
    EXPECT_EQ(structure.headerTypes.size(), 1u);
}

}  // namespace
}  // namespace P4
