// Which enums the PNA NIC mid end lowers, and the width check of the enum
// lowering.
#include <gtest/gtest.h>

#include <string>

#include "frontends/common/parser_options.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "lib/exceptions.h"
#include "midend/convertEnums.h"
#include "midend_harness.h"

namespace P4 {
namespace {

using VESKA::PnaEnumOn32Bits;

class EnumPolicyTest : public Test::MidendTest {
 protected:
    PnaEnumOn32Bits policy{"pna.p4"_cs};

    /// The answers of the policy for the enums `text` declares in `file`.
    std::string answers(const char *file) {
        const auto *program = parse(R"(
enum Mine { A, B, C }
enum PNA_Direction_t { NET_TO_HOST, HOST_TO_NET }
)",
                                    file);
        std::string result;
        forAllMatching<IR::Type_Enum>(program, [&](const IR::Type_Enum *type) {
            result += type->name.name.string() + (policy.convert(type) ? "+ " : "- ");
        });
        return result;
    }
};

TEST_F(EnumPolicyTest, ArchitectureFileKeepsItsEnumsButThree) {
    EXPECT_EQ(answers("prog.p4"), "Mine+ PNA_Direction_t+ ");
    // A file of the user's is never the architecture file, whatever its name.
    EXPECT_EQ(answers("my_pna.p4"), "Mine+ PNA_Direction_t+ ");
    EXPECT_EQ(answers("pna.p4"), "Mine+ PNA_Direction_t+ ");
    EXPECT_EQ(answers((std::string(p4includePath) + "/pna.p4").c_str()),
              "Mine- PNA_Direction_t+ ");
    EXPECT_EQ(policy.enumSize(0), 32u);
    EXPECT_EQ(policy.enumSize(1000), 32u);
}

TEST_F(EnumPolicyTest, PositionsOfPassesAndOfReloadedPrograms) {
    // Made by a pass: no position at all.
    EXPECT_TRUE(policy.convert(new IR::Type_Enum(Util::SourceInfo(), "Made")));
    // Read back from IR JSON: only the file name remains, and decides.
    auto restored = [&](const char *file) {
        return policy.convert(new IR::Type_Enum(Util::SourceInfo(cstring(file), 3, 1, ""_cs), "E"));
    };
    EXPECT_FALSE(restored((std::string(p4includePath) + "/pna.p4").c_str()));
    // Only the standard include directory holds the architecture file.
    EXPECT_TRUE(restored("/usr/share/p4include/pna.p4"));
    EXPECT_TRUE(restored("prog.p4"));
    EXPECT_TRUE(restored(""));
}

/// One bit for every enum: two members fit, three do not.
class OneBit : public ChooseEnumRepresentation {
 public:
    bool convert(const IR::Type_Enum *) const override { return true; }
    unsigned enumSize(unsigned) const override { return 1; }
    unsigned encoding(const IR::Type_Enum *, unsigned index) const override { return index + 10; }
};

TEST_F(EnumPolicyTest, WidthMustNumberEveryMember) {
    OneBit oneBit;
    const auto *fits = frontEnd(R"(
enum Two { A, B }
control C(inout bit<1> x) { apply { Two t = Two.B; x = t == Two.A ? 1w0 : 1w1; } }
control CT(inout bit<1> x);
package Top(CT c);
Top(C()) main;
)");
    ASSERT_NE(fits, nullptr) << diagnostics();
    ConvertEnums convert(&typeMap, &oneBit);
    fits = fits->apply(convert);
    ASSERT_NE(fits, nullptr) << diagnostics();
    EnumMap map = convert.getEnumMap();
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map.begin()->second->bitType->size, 1);
    // The map numbers by position; the constants come from the encoding,
    // fitted to the width: 11 is 1 in one bit and 10 is 0.
    EXPECT_EQ(map.begin()->second->indexOf("B"_cs), 1u);
    EXPECT_TRUE(P4::Test::contains(squash(text(fits, "C")),
                                   "bit<1> t; apply { t = 1w1; x = (t == 1w0 ? 1w0 : 1w1); }"));

    const auto *tooMany = frontEnd(R"(
enum Three { A, B, C }
control C(inout bit<8> x) { apply { Three t = Three.C; if (t == Three.A) x = 1; } }
control CT(inout bit<8> x);
package Top(CT c);
Top(C()) main;
)");
    ASSERT_NE(tooMany, nullptr) << diagnostics();
    TypeMap otherMap;
    ConvertEnums again(&otherMap, &oneBit);
    EXPECT_THROW(tooMany->apply(again), Util::CompilerBug);
}

}  // namespace
}  // namespace P4
