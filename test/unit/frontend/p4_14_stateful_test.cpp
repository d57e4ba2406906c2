// Counters, meters, registers and action profiles of a P4_14 program become
// v1model extern instances; the primitives that use them become method calls.

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "frontends/common/constantFolding.h"
#include "frontends/p4-14/fromv1.0/converters.h"
#include "frontends/p4-14/fromv1.0/expressionConverter.h"
#include "frontends/p4-14/fromv1.0/primitiveConverter.h"
#include "frontends/p4-14/fromv1.0/programStructure.h"
#include "frontends/p4-14/typecheck.h"
#include "frontends/p4/toP4/toP4.h"
#include "frontends/parsers/p4-14/parserDriver.h"
#include "lib/compile_context.h"
#include "lib/error.h"
#include "squeezed_text.h"
#include "test/unit/frontend/p4_14_converted.h"
#include "test/unit/ir/diagnostics_capture.h"

namespace P4::Test {
namespace {

using P4V1::ProgramStructure;

// Prints a null node as "null", so a conversion that yields nothing can be compared like any other
// result.
std::string printed(const IR::Node *node) {
    return node == nullptr ? std::string("null") : squeezed(toP4(node->to<IR::INode>()));
}

/// A P4_14 program checked, typed and entered into a structure, with the
/// conversion context pointed at the parameters of a control.
template <typename Structure = ProgramStructure>
struct Discovered {
    // First member, so it is in place before the structure is built and still there when the
    // structure is destroyed.
    Diagnostics diagnostics;
    // Declared before `structure`, which holds a pointer to it, so it is destroyed after the
    // structure.
    P4V1::ConversionContext conversionContext;
    Structure structure;
    unsigned errors() { return diagnostics.errors(); }
    unsigned warnings() { return diagnostics.warnings(); }
    bool says(const std::string &part) const { return diagnostics.says(part); }

    // Reserves the fixed output names first, then parses, and lets the passes enter the program's
    // objects. A null program ends the constructor early, leaving an empty structure in which
    // lookups find nothing.
    explicit Discovered(const std::string &source) {
        structure.conversionContext = &conversionContext;
        structure.populateOutputNames();
        std::istringstream in(source);
        const auto *program = V1::V1ParserDriver::parse(in, "t.p4", 1);
        EXPECT_NE(program, nullptr);
        if (program == nullptr) return;
        program->apply(*structureFillingPasses(&structure));
        EXPECT_EQ(errors(), 0u) << source;
        // Called for its effect on the conversion context, not for its result. After it,
        // references to fields convert to hdr.h.idx or meta.md.color, as the expected strings have
        // them.
        structure.controlType(IR::ID("ingress"));
    }
};

// The widths matter below: md.color has 2 bits and gives the bit<2> of direct meters, h.idx has 16
// and h.v has 8, which decides the casts of indexes and written values. The line count matters
// too, since one expected message contains a line number.
const char *header = R"(
header_type h_t { fields { idx : 16; v : 8; s : 16; } }
header h_t h;
header_type m_t { fields { color : 2; wide : 32; } }
metadata m_t md;
parser start { extract(h); return ingress; }
)";

// The index type is as wide as the largest index needs: 1024 instances reach index 1023 and take
// 10 bits, 5 take 3 and 512 take 9. A single instance would need no bits at all and gets bit<32>
// instead. min_width comes before max_width whatever the source order, and a min_width of 0 is
// still written out.
TEST(P4_14Stateful, CountersAndMetersBecomeInstances) {
    struct Case {
        const char *declaration;
        const char *text;
    };
    const Case cases[] = {
        {"counter c { type : packets; instance_count : 1024; }",
         "@name(\".c\") counter<bit<10>>(32w1024, CounterType.packets) c;"},
        {"counter c { type : bytes; instance_count : 1; }",
         "@name(\".c\") counter<bit<32>>(32w1, CounterType.bytes) c;"},
        {"counter c { type : packets; instance_count : 2; min_width : 0; }",
         "@name(\".c\") @min_width(0) counter<bit<1>>(32w2, CounterType.packets) c;"},
        {"counter c { type : packets_and_bytes; instance_count : 5; max_width : 32; "
         "min_width : 8; }",
         "@name(\".c\") @min_width(8) @max_width(32) "
         "counter<bit<3>>(32w5, CounterType.packets_and_bytes) c;"},
        {"meter c { type : bytes; instance_count : 512; }",
         "@name(\".c\") meter<bit<9>>(32w512, MeterType.bytes) c;"},
        {"meter c { type : packets; instance_count : 3; }",
         "@name(\".c\") meter<bit<2>>(32w3, MeterType.packets) c;"},
    };
    for (const auto &c : cases) {
        Discovered<> program(std::string(header) + c.declaration);
        // A case declares either a counter or a meter, both called c, so the meters are searched
        // when no counter is found.
        const IR::CounterOrMeter *object = program.structure.counters.get("c"_cs);
        if (object == nullptr) object = program.structure.meters.get("c"_cs);
        ASSERT_NE(object, nullptr) << c.declaration;
        EXPECT_EQ(printed(program.structure.convert(object, "c"_cs)), c.text);
        EXPECT_EQ(program.errors(), 0u);
    }
}

TEST(P4_14Stateful, TheOutputNameIsTheCallersAndTheControlPlaneNameStays) {
    Discovered<> program(std::string(header) +
                         "@pragma min_width 4\ncounter c { type : packets; instance_count : 4; }");
    const auto *counter = program.structure.counters.get("c"_cs);
    EXPECT_EQ(printed(program.structure.convert(counter, "c_0"_cs)),
              "@min_width(4) @name(\".c\") counter<bit<2>>(32w4, CounterType.packets) c_0;");
}

TEST(P4_14Stateful, KindsMeterCannotHaveAreRefused) {
    {
        // The inner block ends this program and its diagnostics before the next one is set up. A
        // meter that counts both kinds gives one error, yet an instance is still returned.
        Discovered<> program(std::string(header) +
                             "meter m { type : packets_and_bytes; instance_count : 4; }");
        const auto *meter = program.structure.meters.get("m"_cs);
        const auto *instance = program.structure.convert(meter, "m"_cs);
        EXPECT_NE(instance, nullptr);
        EXPECT_EQ(program.errors(), 1u);
        EXPECT_TRUE(program.says("[--Werror=unsupported] error: m: unsupported"));
    }
    // A kind never set cannot come from a program.
    Discovered<> program(header);
    // Built by hand because the grammar gives each declared object a type; here the kind keeps its
    // initial value, which is treated as an internal error.
    auto *counter = new IR::Counter(IR::Vector<IR::Annotation>());
    counter->name = IR::ID("c");
    EXPECT_THROW(program.structure.counterType(counter), Util::CompilerBug);
    auto *meter = new IR::Meter(IR::Vector<IR::Annotation>());
    meter->name = IR::ID("m");
    EXPECT_THROW(program.structure.counterType(meter), Util::CompilerBug);
}

// The element type of a direct meter is that of its result field, so md.color gives bit<2>, and
// the colour is read into that same field. The pre-colour field ends up as an annotation on the
// instance.
TEST(P4_14Stateful, DirectCountersAndMeters) {
    const std::string source = std::string(header) + R"(
action a() { no_op(); }
table t { actions { a; } }
counter dc { type : bytes; direct : t; min_width : 16; }
meter dm { type : packets; direct : t; result : md.color; pre_color : md.wide; }
meter nr { type : bytes; direct : t; }
control ingress { apply(t); }
)";
    Discovered<> program(source);
    auto &structure = program.structure;
    const auto *counter = structure.convertDirectCounter(structure.counters.get("dc"_cs), "dc"_cs);
    EXPECT_EQ(printed(counter),
              "@name(\".dc\") @min_width(16) direct_counter(CounterType.bytes) dc;");
    const auto *meter = structure.meters.get("dm"_cs);
    const auto *direct = structure.convertDirectMeter(meter, "dm"_cs);
    EXPECT_EQ(printed(direct), "@name(\".dm\") @pre_color(meta.md.wide) "
                               "direct_meter<bit<2>>(MeterType.packets) dm;");
    // The calls need the instances recorded first.
    EXPECT_THROW(structure.convertCounterCall("dc"_cs), Util::CompilerBug);
    EXPECT_THROW(structure.convertMeterCall(meter), Util::CompilerBug);
    // Counters are recorded by name, meters by their P4_14 node. The same two calls that threw
    // above succeed once the entries exist.
    structure.counterMap.emplace("dc"_cs, counter);
    structure.meterMap.emplace(meter, direct);
    EXPECT_EQ(printed(structure.convertCounterCall("dc"_cs)), "dc.count();");
    EXPECT_EQ(printed(structure.convertMeterCall(meter)), "dm.read(meta.md.color);");
    EXPECT_EQ(program.errors(), 0u);
    // Without a result there is nothing to read into.
    EXPECT_EQ(structure.convertDirectMeter(structure.meters.get("nr"_cs), "nr"_cs), nullptr);
    EXPECT_EQ(program.errors(), 1u);
    EXPECT_TRUE(program.says("error: nr: direct meter with no result"));
}

// Index types follow the rule for counters: 8 cells take 3 bits and 1024 take 10. The direct
// register keeps the index type of its instance_count but gets the size 0. A width of 0 is read as
// unspecified and replaced by 32.
TEST(P4_14Stateful, RegistersTakeTheirElementType) {
    struct Case {
        const char *declaration;
        const char *text;
        /// The one warning expected, if any.
        const char *warning;
    };
    const Case cases[] = {
        {"register r { width : 16; instance_count : 8; attributes : signed; }",
         "@name(\".r\") register<int<16>, bit<3>>(32w8) r;", nullptr},
        {"register r { width : 32; instance_count : 1024; }",
         "@name(\".r\") register<bit<32>, bit<10>>(32w1024) r;", nullptr},
        // A direct register has no cells, which is said.
        {"register r { width : 8; direct : t; instance_count : 8; }",
         "@name(\".r\") register<bit<8>, bit<3>>(32w0) r;",
         "[--Wwarn=unsupported] warning: r: a direct register has no cells in the converted "
         "program: its reads and writes do nothing"},
        {"register r { layout : pair_t; instance_count : 4; }",
         "@name(\".r\") register<pair_t, bit<2>>(32w4) r;", nullptr},
        {"register r { width : 0; instance_count : 4; }",
         "@name(\".r\") register<bit<32>, bit<2>>(32w4) r;",
         "[--Wwarn=missing] warning: r: Register width unspecified; using 32"},
    };
    // Declares what some cases refer to: the layout pair_t and the table t of the direct register.
    const std::string base = std::string(header) +
                             "header_type pair_t { fields { a : 8; b : 8; } }\n"
                             "action a() { no_op(); }\ntable t { actions { a; } }\n";
    for (const auto &c : cases) {
        Discovered<> program(base + c.declaration);
        const auto *reg = program.structure.registers.get("r"_cs);
        ASSERT_NE(reg, nullptr) << c.declaration;
        // The null element type leaves the choice to the register's own width, sign or layout.
        EXPECT_EQ(printed(program.structure.convert(reg, "r"_cs, nullptr)), c.text);
        EXPECT_EQ(program.warnings(), c.warning == nullptr ? 0u : 1u) << c.declaration;
        if (c.warning != nullptr) EXPECT_TRUE(program.says(c.warning)) << c.declaration;
    }
    // A layout made into a struct of another name is named by that struct.
    Discovered<> program(base + "register r { layout : pair_t; instance_count : 4; }");
    auto &structure = program.structure;
    // Entered by hand, as if the layout had become a struct with another output name. The register
    // must use the new name, or it would refer to a type that is not declared.
    structure.registerLayoutType["pair_t"_cs] = "pair_t_0"_cs;
    const auto *reg = structure.registers.get("r"_cs);
    EXPECT_EQ(printed(structure.convert(reg, "r"_cs, nullptr)),
              "@name(\".r\") register<pair_t_0, bit<2>>(32w4) r;");
    // An element type given wins; a struct is named.
    auto *pair = new IR::Type_Struct(IR::ID("pair_s"), IR::IndexedVector<IR::StructField>());
    EXPECT_EQ(printed(structure.convert(reg, "r"_cs, pair)),
              "@name(\".r\") register<pair_s, bit<2>>(32w4) r;");
    // The same register again: its layout, and the renaming entered above, are both overridden by
    // the type passed in.
    EXPECT_EQ(printed(structure.convert(reg, "r"_cs, IR::Type_Bits::get(4))),
              "@name(\".r\") register<bit<4>, bit<2>>(32w4) r;");
}

/// Hash algorithms and field lists as a structure that knows them gives them.
class SelectingStructure : public ProgramStructure {
 public:
    // These two switches are turned on in the middle of a test, so one program can be converted
    // first with and then without a successful lookup.
    bool noAlgorithm = false;
    bool noFieldList = false;
    // Builds HashAlgorithm.crc16 from a list whose first name is crc16; further names are ignored.
    // Null is the answer for a missing or empty list.
    const IR::Expression *convertHashAlgorithms(const IR::NameList *algorithms) override {
        if (noAlgorithm || algorithms == nullptr || algorithms->names.empty()) return nullptr;
        return new IR::Member(new IR::TypeNameExpression(IR::ID("HashAlgorithm")),
                              algorithms->names.at(0));
    }
    // Looks up each input name among the discovered field lists and passes over those that are not
    // found, so the result may be shorter than the input or empty.
    std::vector<const IR::FieldList *> getFieldLists(
        const IR::FieldListCalculation *calculation) override {
        std::vector<const IR::FieldList *> result;
        if (noFieldList) return result;
        for (const auto &input : calculation->input->names)
            if (const auto *list = fieldLists.get(input.name)) result.push_back(list);
        return result;
    }
};

TEST(P4_14Stateful, ActionProfilesAndSelectors) {
    const std::string source = std::string(header) + R"(
@pragma annotated
field_list fl { h.idx; h.v; }
field_list_calculation hash16 { input { fl; } algorithm : crc16; output_width : 16; }
action_selector sel { selection_key : hash16; selection_mode : fair; selection_type : resilient; }
action_selector typed { selection_key : hash16; selection_type : resilient; }
action a() { no_op(); }
action_profile plain { actions { a; } size : 64; }
action_profile selected { actions { a; } size : 128; dynamic_action_selection : sel; }
action_profile onlytype { actions { a; } size : 128; dynamic_action_selection : typed; }
action_profile misspelt { actions { a; } size : 32; dynamic_action_selection : sle; }
)";
    Discovered<SelectingStructure> program(source);
    auto &structure = program.structure;
    // Captures the structure by reference, so the switches set further down affect later calls.
    // The source name serves as output name too.
    auto convert = [&](const char *name) {
        return printed(structure.convertActionProfile(structure.actionProfiles.get(name), name));
    };
    EXPECT_EQ(convert("plain"), "@name(\".plain\") action_profile(32w64) plain;");
    EXPECT_EQ(convert("selected"),
              "@name(\".selected\") @mode(\"fair\") @type(\"resilient\") @annotated "
              "action_selector(HashAlgorithm.crc16, 32w128, 32w16) selected;");
    EXPECT_EQ(convert("onlytype"), "@name(\".onlytype\") @type(\"resilient\") @annotated "
                                   "action_selector(HashAlgorithm.crc16, 32w128, 32w16) onlytype;");
    EXPECT_EQ(program.errors(), 0u);
    EXPECT_EQ(convert("misspelt"), "@name(\".misspelt\") action_profile(32w32) misspelt;");
    EXPECT_EQ(program.errors(), 1u);
    EXPECT_TRUE(program.says("t.p4(17): [--Werror=not-found] error: Cannot locate action selector sle"));
    // Without a field list (its error is the lookup's) the instance goes
    // without the list's annotations.
    structure.noFieldList = true;
    EXPECT_EQ(convert("selected"), "@name(\".selected\") @mode(\"fair\") @type(\"resilient\") "
                                   "action_selector(HashAlgorithm.crc16, 32w128, 32w16) selected;");
    // No algorithm: no instance at all.
    structure.noAlgorithm = true;
    EXPECT_EQ(convert("selected"), "null");
}

// Extern types whose converter drops them, or hands back a type that is
// declared already.
class DroppingConverter : public P4V1::ExternConverter {
 public:
    // Null means that the type is neither declared nor remapped, which the test below confirms for
    // dropped_t.
    const IR::Type_Extern *convertExternType(ProgramStructure *, const IR::Type_Extern *,
                                             cstring) override {
        return nullptr;
    }
};

class DeclaredConverter : public P4V1::ExternConverter {
 public:
    // Remembers the type between calls, so it is declared on the first call and merely handed back
    // afterwards.
    const IR::Type_Extern *declared = nullptr;
    const IR::Type_Extern *convertExternType(ProgramStructure *structure,
                                             const IR::Type_Extern *type, cstring) override {
        if (declared == nullptr) {
            declared = new IR::Type_Extern(type->name);
            structure->declarations->push_back(declared);
        }
        return declared;
    }
};

TEST(P4_14Stateful, ExternTypesAreDeclaredOnceInNameOrder) {
    // Static because the converters are registered by address and the registration is not undone
    // at the end of the test.
    static DroppingConverter dropping;
    static DeclaredConverter declared;
    P4V1::ExternConverter::addConverter("dropped_t"_cs, &dropping);
    P4V1::ExternConverter::addConverter("known_t"_cs, &declared);
    Discovered<> program(std::string(header) + R"(
blackbox_type zeta_t { method run(); }
blackbox_type alpha_t { method go(in bit<8> x); }
blackbox_type dropped_t { method m(); }
blackbox_type known_t { method m(); }
)");
    auto &structure = program.structure;
    // A declaration of the name from elsewhere does not keep the type out.
    const auto *other = new IR::Type_Extern(IR::ID("zeta_t"));
    structure.declarations->push_back(other);
    structure.createExterns();
    std::vector<std::string> names;
    for (const auto *node : *structure.declarations)
        names.push_back(node->to<IR::Type_Extern>()->name.name.string());
    // The source declares zeta_t first, yet the new types come out in alphabetical order: alpha_t,
    // known_t, zeta_t. dropped_t would have stood between the first two.
    EXPECT_EQ(names, (std::vector<std::string>{"zeta_t", "alpha_t", "known_t", "zeta_t"}));
    EXPECT_NE(structure.declarations->at(3), other);
    // What the default converter made stands in for the P4_14 type.
    const auto *alpha = structure.externTypes.get("alpha_t"_cs);
    // The map leads from the P4_14 type to the declared one. It has to be the very node in the
    // declarations, at index 1 after the hand-made zeta_t, not an equal copy.
    ASSERT_EQ(structure.externRemap.count(alpha), 1u);
    EXPECT_EQ(structure.externRemap[alpha], structure.declarations->at(1));
    EXPECT_EQ(structure.externRemap.count(structure.externTypes.get("dropped_t"_cs)), 0u);
    EXPECT_EQ(program.errors(), 0u);
}

// All three tables use `tally`, but a call on a direct counter or meter belongs to one table. t1
// therefore gets tally_0 and t2 tally_1, each keeping the control-plane name .tally.
TEST(P4_14Stateful, TablesWithDirectObjectsGetCopiesOfTheirActions) {
    Discovered<> program(std::string(header) + R"(
counter hits { type : packets; instance_count : 16; }
action tally() { count(hits, 1); }
table t1 { reads { h.idx : exact; } actions { tally; } default_action : tally; }
table t2 { actions { tally; } }
table t3 { actions { tally; } }
counter c1 { type : packets; direct : t1; }
counter c2 { type : bytes; direct : t2; }
meter m2 { type : bytes; direct : t2; result : md.color; }
control ingress { apply(t1); apply(t2); apply(t3); }
)");
    auto &structure = program.structure;
    structure.createControls();
    ASSERT_EQ(program.errors(), 0u);
    std::string text;
    // One declaration per line, so an expected part with a newline in it also proves that two
    // declarations follow each other directly.
    for (const auto *declaration : *structure.declarations)
        text += printed(declaration) + "\n";
    // Searches for a part of the text and goes on after a failure, so one run shows each part that
    // is absent. Several parts stop at `hits.count(` because the index is of no interest here.
    auto has = [&](const char *part) {
        EXPECT_NE(text.find(part), std::string::npos) << part << "\nin\n" << text;
    };
    // The indexed counter at the top, ahead of the control.
    has("@name(\".hits\") counter<bit<4>>(32w16, CounterType.packets) hits;\ncontrol ingress(");
    has("@name(\".c1\") direct_counter(CounterType.packets) c1; "
        "@name(\".c2\") direct_counter(CounterType.bytes) c2; "
        "@name(\".m2\") direct_meter<bit<2>>(MeterType.bytes) m2;");
    // Each table with a direct object its own copy: the meter read first.
    has("@name(\".tally\") action tally_0() { c1.count(); hits.count(");
    has("@name(\".tally\") action tally_1() { m2.read(meta.md.color); c2.count(); hits.count(");
    has("actions = { tally_0; } key = { hdr.h.idx: exact; } default_action = tally_0(); "
        "counters = c1; }");
    has("actions = { tally_1; } counters = c2; meters = m2; }");
    // A table without one uses the action as it is.
    has("table t3 { actions = { tally; } }");
}

// Index widths to expect: 10 bits for c and ru, 4 for m and mi, 3 for rs. The actions are used by
// no table; discovery enters them all the same, and the tests fetch them by name.
const char *statefulUses = R"(
header_type pair_t { fields { a : 8; b : 8; } }
counter c { type : packets; instance_count : 1024; }
meter m { type : bytes; instance_count : 16; }
meter mi { type : bytes; instance_count : 16; implementation : something; }
register rs { width : 16; instance_count : 8; attributes : signed; }
register ru { width : 32; instance_count : 1024; }
register rl { layout : pair_t; instance_count : 4; }
action a_count() { count(c, h.idx); }
action a_meter() { execute_meter(m, 3, md.color); }
action a_implemented() { execute_meter(mi, h.v, md.color); execute_meter(mi, 1, md.color); }
action a_precolor() { execute_meter(m, 3, md.color, md.color); }
action a_read() { register_read(md.wide, ru, 7); }
action a_write_signed() { register_write(rs, h.idx, h.v); }
action a_write() { register_write(ru, h.idx, h.s); }
)";

/// The statements the primitives of action `name` become, one line.
std::string convertedBody(ProgramStructure &structure, const char *name) {
    std::string text;
    for (const auto *primitive : structure.actions.get(cstring(name))->action) {
        if (!text.empty()) text += " ";
        text += printed(structure.convertPrimitive(primitive));
    }
    return text;
}

// The destination of register_read comes first among its operands, and it is also the first
// argument of read. In a_write_signed the 8-bit h.v is widened to bit<16> first and only then
// turned into int<16>.
TEST(P4_14StatefulPrimitives, CallsOnTheInstancesWithTheIndexCast) {
    struct Case {
        const char *action;
        const char *text;
    };
    // The type check has cast the index already; the cast of the index
    // type itself is left for later passes to drop.
    const Case cases[] = {
        {"a_count", "c.count((bit<10>)(bit<10>)hdr.h.idx);"},
        {"a_meter", "m.execute_meter((bit<4>)4w3, meta.md.color);"},
        {"a_read", "ru.read(meta.md.wide, (bit<10>)10w7);"},
        {"a_write", "ru.write((bit<10>)(bit<10>)hdr.h.idx, (bit<32>)hdr.h.s);"},
        // The signed register's element type; a change of width and sign
        // at once is two casts.
        {"a_write_signed", "rs.write((bit<3>)(bit<3>)hdr.h.idx, (int<16>)(bit<16>)hdr.h.v);"},
    };
    Discovered<> program(std::string(header) + statefulUses);
    for (const auto &c : cases)
        EXPECT_EQ(convertedBody(program.structure, c.action), c.text) << c.action;
    EXPECT_EQ(program.errors(), 0u);
    EXPECT_EQ(program.warnings(), 0u);
}

// The call, the statement and the method name all carry the source position of the primitive, so
// messages about the generated call point at the line the user wrote.
TEST(P4_14StatefulPrimitives, MethodNamesRememberThePrimitive) {
    Discovered<> program(std::string(header) + statefulUses);
    const auto *primitive = program.structure.actions.get("a_meter"_cs)->action.at(0);
    const auto *statement = program.structure.convertPrimitive(primitive);
    ASSERT_NE(statement, nullptr);
    const auto *call = statement->to<IR::MethodCallStatement>()->methodCall;
    auto at = [](const IR::Node *node) { return node->srcInfo.toPositionString(); };
    // Without this check two missing positions would compare as equal and the lines below would
    // prove nothing.
    ASSERT_TRUE(primitive->srcInfo.isValid());
    EXPECT_EQ(at(call), at(primitive));
    EXPECT_EQ(at(statement), at(primitive));
    const auto *member = call->method->to<IR::Member>();
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->member.name, "execute_meter");
    EXPECT_EQ(member->member.originalName, "execute_meter");
    EXPECT_EQ(member->member.srcInfo.toPositionString(), at(primitive));
}

// Both calls in a_implemented are converted as if the property were absent, the first with a field
// as index and the second with a constant.
TEST(P4_14StatefulPrimitives, AMeterImplementationIsIgnoredWithAWarning) {
    Discovered<> program(std::string(header) + statefulUses);
    EXPECT_EQ(convertedBody(program.structure, "a_implemented"),
              "mi.execute_meter((bit<4>)(bit<4>)hdr.h.v, meta.md.color); "
              "mi.execute_meter((bit<4>)4w1, meta.md.color);");
    // Once for the meter, however often it is executed.
    EXPECT_EQ(program.warnings(), 1u);
    EXPECT_TRUE(program.says("[--Wwarn=ignore-prop] warning: Ignoring `implementation' field of "
                             "meter mi"));
}

// A fourth operand is a legal form that cannot be expressed here, so it ends in a user error and a
// null statement, not in the internal error for a wrong operand count.
TEST(P4_14StatefulPrimitives, APreColourOperandIsUnsupported) {
    Discovered<> program(std::string(header) + statefulUses);
    EXPECT_EQ(convertedBody(program.structure, "a_precolor"), "null");
    EXPECT_EQ(program.errors(), 1u);
    EXPECT_TRUE(program.says("[--Werror=unsupported] error: Unsupported primitive"));
    EXPECT_FALSE(program.says("Expected 3 operands"));
}

// The primitives are built by hand and each names an object of the wrong kind, or no object at
// all.
TEST(P4_14StatefulPrimitives, ReferencesToOtherObjectsAreErrors) {
    struct Case {
        const char *primitive;
        const char *object;  // what operand 0 (1 for register_read) names
        const char *message;
    };
    const Case cases[] = {
        {"count", "m", "Expected a counter reference"},
        {"execute_meter", "c", "Expected a meter reference"},
        {"register_write", "c", "Expected a register reference"},
        {"register_read", "m", "Expected a register reference"},
        {"count", "nothing", "Expected a counter reference"},
    };
    for (const auto &c : cases) {
        Discovered<> program(std::string(header) + statefulUses);
        auto &structure = program.structure;
        const IR::Expression *object;
        // A known name becomes a GlobalRef to its meter or counter, as the type check would
        // produce it. Any other name stays a bare path, which refers to no object.
        if (const auto *meter = structure.meters.get(cstring(c.object)))
            object = new IR::GlobalRef(meter);
        else if (const auto *counter = structure.counters.get(cstring(c.object)))
            object = new IR::GlobalRef(counter);
        else
            object = new IR::PathExpression(IR::ID(c.object));
        auto *operands = new IR::Vector<IR::Expression>();
        const auto *index = new IR::Constant(IR::Type_Bits::get(32), 1);
        // The operand counts must be right, or the count check would throw before the reference is
        // examined. count gets object and index; execute_meter and register_write get one more;
        // register_read has its destination ahead of the object.
        bool read = std::string(c.primitive) == "register_read";
        if (read) operands->push_back(index);
        operands->push_back(object);
        operands->push_back(index);
        if (!read && std::string(c.primitive) != "count") operands->push_back(index);
        const auto *primitive = new IR::Primitive(cstring(c.primitive), operands);
        EXPECT_EQ(structure.convertPrimitive(primitive), nullptr) << c.primitive;
        // And the call is unsupported as well.
        EXPECT_EQ(program.errors(), 2u) << c.primitive;
        EXPECT_TRUE(program.says(c.message)) << c.primitive;
    }
}

// A wrong count throws, whereas a wrong reference is reported and gives null. The register_write
// here has both, as it names a counter and lacks a value, and the count decides.
TEST(P4_14StatefulPrimitives, OperandCountsTheCheckRejectsAreInternalErrors) {
    Discovered<> program(std::string(header) + statefulUses);
    const auto *counter = new IR::GlobalRef(program.structure.counters.get("c"_cs));
    const auto *one = new IR::Constant(IR::Type_Bits::get(32), 1);
    EXPECT_THROW(program.structure.convertPrimitive(
                     new IR::Primitive("count"_cs, new IR::Vector<IR::Expression>({counter}))),
                 Util::CompilerBug);
    EXPECT_THROW(program.structure.convertPrimitive(new IR::Primitive(
                     "register_write"_cs, new IR::Vector<IR::Expression>({counter, one}))),
                 Util::CompilerBug);
}

}  // namespace
}  // namespace P4::Test
