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

    /// The answers of the policy for the enums declared in `file`, which
    /// declares the program's main instance too when `withMain`.
    std::string answers(const char *file, bool withMain = false) {
        std::string text = R"(
enum Mine { A, B, C }
enum PNA_Direction_t { NET_TO_HOST, HOST_TO_NET }
)";
        if (withMain) text += "package Top();\nTop() main;\n";
        const auto *program = parse(text.c_str(), file);
        policy.readProgramFile(program);
        std::string result;
        forAllMatching<IR::Type_Enum>(program, [&](const IR::Type_Enum *type) {
            result += type->name.name.string() + (policy.convert(type) ? "+ " : "- ");
        });
        return result;
    }
};

TEST_F(EnumPolicyTest, ArchitectureFileKeepsItsEnumsButThree) {
    EXPECT_EQ(answers("prog.p4"), "Mine+ PNA_Direction_t+ ");
    // A file whose name only ends like the architecture file's is not it.
    EXPECT_EQ(answers("my_pna.p4"), "Mine+ PNA_Direction_t+ ");
    // A file named pna.p4 is, wherever it lies: a copy beside the program,
    // the one of the include directory.
    EXPECT_EQ(answers("pna.p4"), "Mine- PNA_Direction_t+ ");
    EXPECT_EQ(answers("/home/user/prog/pna.p4"), "Mine- PNA_Direction_t+ ");
    EXPECT_EQ(answers((std::string(p4includePath) + "/pna.p4").c_str()),
              "Mine- PNA_Direction_t+ ");
    // Unless it is the program's own file, the one of its main instance.
    EXPECT_EQ(answers("pna.p4", true), "Mine+ PNA_Direction_t+ ");
    EXPECT_EQ(answers("prog.p4", true), "Mine+ PNA_Direction_t+ ");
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
    EXPECT_FALSE(restored("/usr/share/p4include/pna.p4"));
    EXPECT_TRUE(restored("prog.p4"));
    EXPECT_TRUE(restored(""));
    // A reloaded program saved as pna.p4 names that file at its main
    // instance too.
    IR::Vector<IR::Node> objects;
    objects.push_back(new IR::Declaration_Instance(
        Util::SourceInfo("/home/user/pna.p4"_cs, 9, 1, ""_cs), IR::ID(IR::P4Program::main),
        new IR::Type_Name("Top"), new IR::Vector<IR::Argument>()));
    policy.readProgramFile(new IR::P4Program(Util::SourceInfo(), objects));
    EXPECT_TRUE(restored("/home/user/pna.p4"));
    EXPECT_FALSE(restored("/usr/share/p4include/pna.p4"));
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
