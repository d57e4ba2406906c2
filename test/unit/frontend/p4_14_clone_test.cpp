// The P4_14 primitives that copy a packet (clones, resubmit, recirculate),
// send a digest or compute a hash, as P4_16 calls of v1model functions.

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frontends/p4-14/fromv1.0/primitiveConverter.h"
#include "lib/exceptions.h"
#include "test/unit/frontend/p4_14_parsed.h"
#include "test/unit/frontend/program_builder.h"

namespace P4::Test {
namespace {

using P4V1::PrimitiveConverter;

// Every primitive of every action, converted inside the ingress control.
class Converted : public ParsedP4_14 {
 public:
    // Keyed by the P4_14 action name, with one entry for each primitive in the order of the body.
    std::map<std::string, std::vector<std::string>> statements;

    // Parses the source, then prepares the structure by hand before converting: the enum name is
    // what appears in the expected "FieldLists.keep", and controlType is called for its effect,
    // its result being dropped. Both must come before the loop, which converts at once and keeps
    // only text.
    explicit Converted(const char *source) : ParsedP4_14(source) {
        structure.fieldListsEnum = "FieldLists"_cs;
        structure.controlType(IR::ID("ingress"));
        structure.actions.forEach([&](const IR::ActionFunction *action, cstring) {
            // Indexing creates the entry, so an action with an empty body is present with an empty
            // list.
            auto &list = statements[action->name.name.string()];
            for (const auto *primitive : action->action) {
                const auto *statement = PrimitiveConverter::cvtPrimitive(&structure, primitive);
                // A null result gets a placeholder, which keeps the positions in the list equal to
                // those of the primitives.
                list.push_back(statement ? trimmed(print(statement)) : "(none)");
            }
        });
    }
    // Strips only the end, so the line breaks inside a printed struct survive for the tests that
    // compare them.
    static std::string trimmed(std::string text) {
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        return text;
    }
};

// The long and the short names lead to the same function. What picks the function is the list
// operand: with one, the call preserves fields and carries the list's index as bit<8>; without
// one, it is the plain clone. The session is cast to bit<32> in either case.
TEST(P4_14ClonePrimitives, ConvertToTheV1modelFunctions) {
    Converted converted(R"(
header_type h_t { fields { a : 32; b : 16; } }
header_type m_t { fields { session : 16; mark : 8; } }
header h_t h;
metadata m_t m;
parser start { extract(h); return ingress; }
field_list keep { m.mark; }
field_list again { m.mark; h.b; }
action mirror(session) { clone_ingress_pkt_to_egress(session, keep); }
action short_names() { clone_i2e(5); clone_ingress_pkt_to_egress(5); clone_e2e(m.session); }
action mirror_egress() { clone_egress_pkt_to_egress(7, again); }
action resubmits() { resubmit(); resubmit(again); recirculate(keep); }
table t { actions { mirror; short_names; mirror_egress; resubmits; } }
control ingress { apply(t); }
)");
    EXPECT_EQ(converted.errors(), 0u);
    using Lines = std::vector<std::string>;
    EXPECT_EQ(converted.statements["mirror"],
              Lines{"clone_preserving_field_list(CloneType.I2E, (bit<32>)session, "
                    "(bit<8>)FieldLists.keep);"});
    // The outer parentheses are needed because the preprocessor does not see braces as grouping:
    // the commas between the elements would split the macro's arguments. A list with a single
    // element has no such comma.
    EXPECT_EQ(converted.statements["short_names"],
              (Lines{"clone(CloneType.I2E, (bit<32>)32w5);", "clone(CloneType.I2E, (bit<32>)32w5);",
                     // The type check has made the widening explicit already.
                     "clone(CloneType.E2E, (bit<32>)(bit<32>)meta.m.session);"}));
    EXPECT_EQ(converted.statements["mirror_egress"],
              Lines{"clone_preserving_field_list(CloneType.E2E, (bit<32>)32w7, "
                    "(bit<8>)FieldLists.again);"});
    // Unlike a clone, a resubmit without a list keeps the same function and passes index 0. So the
    // first line has 8w0 where the second has the cast enum member.
    EXPECT_EQ(converted.statements["resubmits"],
              (Lines{"resubmit_preserving_field_list(8w0);",
                     "resubmit_preserving_field_list((bit<8>)FieldLists.again);",
                     "recirculate_preserving_field_list((bit<8>)FieldLists.keep);"}));
}

TEST(P4_14ClonePrimitives, CallsKeepPositionsAndTheP4_14Name) {
    Converted converted(R"(
header_type m_t { fields { session : 16; } }
metadata m_t m;
parser start { return ingress; }
action a() { clone_i2e(m.session); }
table t { actions { a; } }
control ingress { apply(t); }
)");
    const auto *primitive = converted.structure.actions.get("a"_cs)->action.at(0);
    // The constructor has converted this primitive once already but kept only the text. A second
    // conversion gives the nodes, whose positions and names can be examined.
    const auto *statement = PrimitiveConverter::cvtPrimitive(&converted.structure, primitive)
                                ->to<IR::MethodCallStatement>();
    ASSERT_NE(statement, nullptr);
    EXPECT_EQ(statement->srcInfo.toString(), primitive->srcInfo.toString());
    const auto *method = statement->methodCall->method->to<IR::PathExpression>();
    ASSERT_NE(method, nullptr);
    EXPECT_EQ(method->path->name.name, "clone");
    // The path uses the v1model name, while originalName keeps the spelling of the P4_14 source.
    EXPECT_EQ(method->path->name.originalName, "clone_i2e");
    // Argument 0 is the clone type, so the session is argument 1. The cast placed around it must
    // carry the position of the operand it wraps.
    const auto *session = statement->methodCall->arguments->at(1)->expression;
    EXPECT_EQ(session->srcInfo.toString(), primitive->operands.at(0)->srcInfo.toString());
}

TEST(P4_14ClonePrimitives, AListOperandThatIsNoNameIsAnError) {
    Converted converted(R"(
parser start { return ingress; }
control ingress { }
)");
    // The primitives are built by hand, with a constant where the name of a field list belongs.
    auto *clone = new IR::Primitive(at(3), "clone_ingress_pkt_to_egress"_cs, new IR::Constant(1),
                                    new IR::Constant(at(3, 20), 2));
    const auto *statement = PrimitiveConverter::cvtPrimitive(&converted.structure, clone);
    ASSERT_NE(statement, nullptr);
    // The call without the index it could not make.
    EXPECT_EQ(Converted::trimmed(Converted::print(statement)),
              "clone_preserving_field_list(CloneType.I2E, (bit<32>)1);");
    // Here the argument list ends up empty, which differs from the 8w0 of a resubmit written
    // without operands: there the index is known to be 0, here none could be made.
    auto *resubmit = new IR::Primitive(at(4), "resubmit"_cs, new IR::Constant(at(4, 20), 2));
    statement = PrimitiveConverter::cvtPrimitive(&converted.structure, resubmit);
    ASSERT_NE(statement, nullptr);
    EXPECT_EQ(Converted::trimmed(Converted::print(statement)), "resubmit_preserving_field_list();");
    // One error for each primitive; the calls that are still returned add no more.
    EXPECT_EQ(converted.errors(), 2u);
}

TEST(P4_14ClonePrimitives, OperandCountsTheTypeCheckRefusesAreInternalErrors) {
    Converted converted(R"(
parser start { return ingress; }
control ingress { }
)");
    auto *none = new IR::Vector<IR::Expression>();
    auto *three = new IR::Vector<IR::Expression>(
        {new IR::Constant(1), new IR::Constant(2), new IR::Constant(3)});
    auto *two = new IR::Vector<IR::Expression>({new IR::Constant(1), new IR::Constant(2)});
    // Each count lies just outside what the primitive takes elsewhere in these tests: a clone has
    // one or two operands, a resubmit or recirculate at most one, a digest two and a hash four.
    const std::pair<const char *, const IR::Vector<IR::Expression> *> cases[] = {
        {"clone_i2e", none},        {"clone_egress_pkt_to_egress", three},
        {"resubmit", two},          {"recirculate", two},
        {"generate_digest", three}, {"modify_field_with_hash_based_offset", three},
    };
    for (const auto &[name, operands] : cases) {
        auto *primitive = new IR::Primitive(cstring(name), operands);
        // A wrong count is raised as an exception and not reported as an error in the user's
        // program, since the type check should have stopped it earlier.
        EXPECT_THROW(PrimitiveConverter::cvtPrimitive(&converted.structure, primitive),
                     Util::CompilerBug)
            << name;
    }
}

// Both actions name the same field list, yet each conversion makes a struct under a fresh name:
// "learn" for the first and "learn_0" for the second. The struct is the type argument of the
// digest call, and the fields follow the order of the list.
TEST(P4_14DigestPrimitive, EachConversionDeclaresItsOwnStruct) {
    Converted converted(R"(
header_type h_t { fields { a : 32; b : 16; } }
header_type m_t { fields { port : 9; a : 8; } }
header h_t h;
metadata m_t m;
parser start { extract(h); return ingress; }
field_list learn { h.a; m.port; h.b; m.a; }
action one() { generate_digest(1, learn); }
action two() { generate_digest(m.port, learn); }
table t { actions { one; two; } }
control ingress { apply(t); }
)");
    EXPECT_EQ(converted.errors(), 0u);
    using Lines = std::vector<std::string>;
    EXPECT_EQ(converted.statements["one"],
              Lines{"digest<learn>((bit<32>)1, { hdr.h.a, meta.m.port, hdr.h.b, meta.m.a });"});
    EXPECT_EQ(converted.statements["two"],
              Lines{"digest<learn_0>((bit<32>)meta.m.port, { hdr.h.a, meta.m.port, hdr.h.b, "
                    "meta.m.a });"});
    // Read after the constructor has converted everything; the structs are all that the
    // conversions add here, in the order the actions were converted.
    const auto &declarations = *converted.structure.declarations;
    ASSERT_EQ(declarations.size(), 2u);
    // The list holds h.a and m.a. Dropping the header part would give two fields named "a", so the
    // later one becomes "a_0". Each field keeps its own width, and the annotation keeps the name
    // of the P4_14 list.
    EXPECT_EQ(Converted::print(declarations.at(0)),
              "@name(\"learn\") struct learn {\n"
              "    bit<32> a;\n"
              "    bit<9>  port;\n"
              "    bit<16> b;\n"
              "    bit<8>  a_0;\n"
              "}\n");
    EXPECT_EQ(declarations.at(1)->to<IR::Type_Struct>()->name.name, "learn_0");
}

TEST(P4_14DigestPrimitive, NoFieldListNoDigest) {
    Converted converted(R"(
parser start { return ingress; }
control ingress { }
)");
    // The first operand is a name that no field list has, the second is no name at all.
    const IR::Expression *lists[] = {ref("nothere", 5), new IR::Constant(at(6), 3)};
    for (const auto *list : lists) {
        auto *digest = new IR::Primitive("generate_digest"_cs, new IR::Constant(1), list);
        // A statement that does nothing: with none, the primitive would be
        // reported unknown as well.
        const auto *result = PrimitiveConverter::cvtPrimitive(&converted.structure, digest);
        ASSERT_NE(result, nullptr);
        EXPECT_TRUE(result->is<IR::EmptyStatement>());
    }
    // The refusal comes before a struct is declared, so no unused type is left in the output.
    EXPECT_TRUE(converted.structure.declarations->empty());
    // One message for each operand, though two lookups refuse it.
    EXPECT_EQ(converted.errors(), 2u);
}

// Calculations and actions may share a name, as "no_width" and "no_algorithm" do here; the tests
// look results up by the action's name. The last action passes a field list where a calculation
// belongs.
const char *hashProgram = R"(
header_type h_t { fields { a : 32; b : 16; } }
header_type m_t { fields { idx : 16; wide : 32; } }
header h_t h;
metadata m_t m;
parser start { extract(h); return ingress; }
field_list fl { h.a; h.b; }
field_list second { m.wide; }
field_list_calculation c16 { input { fl; } algorithm : crc16; output_width : 16; }
field_list_calculation merged { input { fl; second; } algorithm : csum16_udp; output_width : 32; }
field_list_calculation several { input { fl; } algorithm { crc32; crc16; } output_width : 16; }
field_list_calculation no_width { input { fl; } algorithm : crc16; }
field_list_calculation no_algorithm { input { fl; } output_width : 16; }
action hash16() { modify_field_with_hash_based_offset(m.idx, 16, c16, 1024); }
action hash32() { modify_field_with_hash_based_offset(m.wide, 0, merged, 65536); }
action first() { modify_field_with_hash_based_offset(m.idx, 0, several, 16); }
action no_width() { modify_field_with_hash_based_offset(m.idx, 0, no_width, 16); }
action no_algorithm() { modify_field_with_hash_based_offset(m.idx, 0, no_algorithm, 16); }
action no_calculation() { modify_field_with_hash_based_offset(m.idx, 0, fl, 16); }
table t { actions { hash16; hash32; first; no_width; no_algorithm; no_calculation; } }
control ingress { apply(t); }
)";

TEST(P4_14HashPrimitive, BaseAndSizeTakeTheOutputWidth) {
    Converted converted(hashProgram);
    using Lines = std::vector<std::string>;
    // The base is cast to the output width and the size to twice that: a width of 16 gives
    // (bit<16>)16 and (bit<32>)1024.
    EXPECT_EQ(converted.statements["hash16"],
              Lines{"hash(meta.m.idx, HashAlgorithm.crc16, (bit<16>)16, { hdr.h.a, hdr.h.b }, "
                    "(bit<32>)1024);"});
    // With a width of 32 the casts are bit<32> and bit<64>. The fields of both input lists are
    // joined into one flat list, in the order of the input, and csum16_udp is written as csum16.
    EXPECT_EQ(converted.statements["hash32"],
              Lines{"hash(meta.m.wide, HashAlgorithm.csum16, (bit<32>)0, { hdr.h.a, hdr.h.b, "
                    "meta.m.wide }, (bit<64>)65536);"});
    // Of the two algorithms the first one listed is used, with a warning.
    EXPECT_EQ(converted.statements["first"],
              Lines{"hash(meta.m.idx, HashAlgorithm.crc32, (bit<16>)0, { hdr.h.a, hdr.h.b }, "
                    "(bit<32>)16);"});
    // No bit<0> casts and no call without its algorithm: errors, no statement.
    EXPECT_EQ(converted.statements["no_width"], Lines{"(none)"});
    EXPECT_EQ(converted.statements["no_algorithm"], Lines{"(none)"});
    EXPECT_EQ(converted.statements["no_calculation"], Lines{"(none)"});
    // One error for each of the three actions that yield no statement.
    EXPECT_EQ(converted.errors(), 3u);
    EXPECT_EQ(converted.warnings(), 1u);  // "first" is converted before the errors
}

TEST(P4_14HashPrimitive, SeveralAlgorithmsWarn) {
    Converted converted(R"(
header_type m_t { fields { idx : 16; } }
metadata m_t m;
parser start { return ingress; }
field_list fl { m.idx; }
field_list_calculation several { input { fl; } algorithm { crc32; crc16; } output_width : 16; }
field_list_calculation odd { input { fl; } algorithm : my_hash; output_width : 16; }
action first() { modify_field_with_hash_based_offset(m.idx, 0, several, 16); }
action unknown() { modify_field_with_hash_based_offset(m.idx, 0, odd, 16); }
table t { actions { first; unknown; } }
control ingress { apply(t); }
)");
    EXPECT_EQ(converted.errors(), 0u);
    // One warning is for the calculation with two algorithms, the other for the algorithm name
    // that is not known.
    EXPECT_EQ(converted.warnings(), 2u);
    // An unknown algorithm is no reason to give up: its name is passed on as a member of
    // HashAlgorithm.
    EXPECT_EQ(converted.statements["unknown"],
              std::vector<std::string>{"hash(meta.m.idx, HashAlgorithm.my_hash, (bit<16>)0, "
                                       "{ meta.m.idx }, (bit<32>)16);"});
}

TEST(P4_14ClonePrimitives, AllAreRegistered) {
    for (const char *name : {"clone_ingress_pkt_to_egress", "clone_i2e",
                             "clone_egress_pkt_to_egress", "clone_e2e", "resubmit", "recirculate",
                             "generate_digest", "modify_field_with_hash_based_offset"}) {
        // The lookup uses find, which leaves the registry as it is when a name is absent.
        auto it = PrimitiveConverter::registry().find(cstring(name));
        ASSERT_NE(it, PrimitiveConverter::registry().end()) << name;
        // Exactly one converter for each name, so the result cannot depend on which of several is
        // tried first.
        EXPECT_EQ(it->second.size(), 1u) << name;
    }
}

}  // namespace
}  // namespace P4::Test
