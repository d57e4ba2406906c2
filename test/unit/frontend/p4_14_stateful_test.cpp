// Counters, meters, registers and action profiles of a P4_14 program become
// v1model extern instances; the primitives that use them become method calls.

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "frontends/common/constantFolding.h"
#include "frontends/p4-14/fromv1.0/converters.h"
#include "frontends/p4-14/fromv1.0/expressionConverter.h"
#include "frontends/p4-14/fromv1.0/programStructure.h"
#include "frontends/p4-14/typecheck.h"
#include "frontends/p4/toP4/toP4.h"
#include "frontends/parsers/p4-14/parserDriver.h"
#include "lib/compile_context.h"
#include "lib/error.h"
#include "test/unit/frontend/squeezed.h"
#include "test/unit/ir/diagnostics_capture.h"

namespace P4::Test {
namespace {

using P4V1::ProgramStructure;

std::string printed(const IR::Node *node) {
    return node == nullptr ? std::string("null") : squeezed(toP4(node->to<IR::INode>()));
}

/// A P4_14 program checked, typed and entered into a structure, with the
/// conversion context pointed at the parameters of a control.
template <typename Structure = ProgramStructure>
struct Discovered {
    Diagnostics diagnostics;
    P4V1::ConversionContext conversionContext;
    Structure structure;
    unsigned errors() { return diagnostics.errors(); }
    unsigned warnings() { return diagnostics.warnings(); }
    bool says(const std::string &part) const { return diagnostics.says(part); }

    explicit Discovered(const std::string &source) {
        structure.conversionContext = &conversionContext;
        structure.populateOutputNames();
        std::istringstream in(source);
        const auto *program = V1::V1ParserDriver::parse(in, "t.p4", 1);
        EXPECT_NE(program, nullptr);
        if (program == nullptr) return;
        PassManager passes({
            new P4V1::DetectDuplicates(),
            new DoConstantFolding(nullptr, nullptr, true, nullptr),
            new CheckHeaderTypes(),
            new P4V1::AdjustLengths(),
            new TypeCheck(),
            new P4V1::DiscoverStructure(&structure),
            new P4V1::FindRecirculated(&structure),
            new P4V1::ComputeCallGraph(&structure),
            new P4V1::ComputeTableCallGraph(&structure),
        });
        program->apply(passes);
        EXPECT_EQ(errors(), 0u) << source;
        structure.controlType(IR::ID("ingress"));
    }
};

const char *header = R"(
header_type h_t { fields { idx : 16; v : 8; s : 16; } }
header h_t h;
header_type m_t { fields { color : 2; wide : 32; } }
metadata m_t md;
parser start { extract(h); return ingress; }
)";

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
        Discovered<> program(std::string(header) +
                             "meter m { type : packets_and_bytes; instance_count : 4; }");
        const auto *meter = program.structure.meters.get("m"_cs);
        const auto *instance = program.structure.convert(meter, "m"_cs);
        EXPECT_NE(instance, nullptr);
        EXPECT_EQ(program.errors(), 1u);
        EXPECT_TRUE(program.says("[--Werror=unsupported] error: Meter m: unsupported"));
    }
    // A kind never set cannot come from a program.
    Discovered<> program(header);
    auto *counter = new IR::Counter(IR::Vector<IR::Annotation>());
    counter->name = IR::ID("c");
    EXPECT_THROW(program.structure.counterType(counter), Util::CompilerBug);
    auto *meter = new IR::Meter(IR::Vector<IR::Annotation>());
    meter->name = IR::ID("m");
    EXPECT_THROW(program.structure.counterType(meter), Util::CompilerBug);
}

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
    structure.counterMap.emplace("dc"_cs, counter);
    structure.meterMap.emplace(meter, direct);
    EXPECT_EQ(printed(structure.convertCounterCall("dc"_cs)), "dc.count();");
    EXPECT_EQ(printed(structure.convertMeterCall(meter)), "dm.read(meta.md.color);");
    EXPECT_EQ(program.errors(), 0u);
    // Without a result there is nothing to read into.
    EXPECT_EQ(structure.convertDirectMeter(structure.meters.get("nr"_cs), "nr"_cs), nullptr);
    EXPECT_EQ(program.errors(), 1u);
    EXPECT_TRUE(program.says("error: Meter nr: direct meter with no result"));
}

TEST(P4_14Stateful, RegistersTakeTheirElementType) {
    struct Case {
        const char *declaration;
        const char *text;
        unsigned warnings;
    };
    const Case cases[] = {
        {"register r { width : 16; instance_count : 8; attributes : signed; }",
         "@name(\".r\") register<int<16>, bit<3>>(32w8) r;", 0},
        {"register r { width : 32; instance_count : 1024; }",
         "@name(\".r\") register<bit<32>, bit<10>>(32w1024) r;", 0},
        {"register r { width : 8; direct : t; instance_count : 8; }",
         "@name(\".r\") register<bit<8>, bit<3>>(32w0) r;", 0},
        {"register r { layout : pair_t; instance_count : 4; }",
         "@name(\".r\") register<pair_t, bit<2>>(32w4) r;", 0},
        {"register r { width : 0; instance_count : 4; }",
         "@name(\".r\") register<bit<32>, bit<2>>(32w4) r;", 1},
    };
    const std::string base = std::string(header) +
                             "header_type pair_t { fields { a : 8; b : 8; } }\n"
                             "action a() { no_op(); }\ntable t { actions { a; } }\n";
    for (const auto &c : cases) {
        Discovered<> program(base + c.declaration);
        const auto *reg = program.structure.registers.get("r"_cs);
        ASSERT_NE(reg, nullptr) << c.declaration;
        EXPECT_EQ(printed(program.structure.convert(reg, "r"_cs, nullptr)), c.text);
        EXPECT_EQ(program.warnings(), c.warnings) << c.declaration;
        if (c.warnings != 0) {
            EXPECT_TRUE(program.says("[--Wwarn=missing] warning: Register r: Register width "
                                     "unspecified; using 32"));
        }
    }
    // A layout made into a struct of another name is named by that struct.
    Discovered<> program(base + "register r { layout : pair_t; instance_count : 4; }");
    auto &structure = program.structure;
    structure.registerLayoutType["pair_t"_cs] = "pair_t_0"_cs;
    const auto *reg = structure.registers.get("r"_cs);
    EXPECT_EQ(printed(structure.convert(reg, "r"_cs, nullptr)),
              "@name(\".r\") register<pair_t_0, bit<2>>(32w4) r;");
    // An element type given wins; a struct is named.
    auto *pair = new IR::Type_Struct(IR::ID("pair_s"), IR::IndexedVector<IR::StructField>());
    EXPECT_EQ(printed(structure.convert(reg, "r"_cs, pair)),
              "@name(\".r\") register<pair_s, bit<2>>(32w4) r;");
    EXPECT_EQ(printed(structure.convert(reg, "r"_cs, IR::Type_Bits::get(4))),
              "@name(\".r\") register<bit<4>, bit<2>>(32w4) r;");
}

/// Hash algorithms and field lists as a structure that knows them gives them.
class SelectingStructure : public ProgramStructure {
 public:
    bool noAlgorithm = false;
    const IR::Expression *convertHashAlgorithms(const IR::NameList *algorithms) override {
        if (noAlgorithm || algorithms == nullptr || algorithms->names.empty()) return nullptr;
        return new IR::Member(new IR::TypeNameExpression(IR::ID("HashAlgorithm")),
                              algorithms->names.at(0));
    }
    std::vector<const IR::FieldList *> getFieldLists(
        const IR::FieldListCalculation *calculation) override {
        std::vector<const IR::FieldList *> result;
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
    // No algorithm: no instance at all.
    structure.noAlgorithm = true;
    EXPECT_EQ(convert("selected"), "null");
}

}  // namespace
}  // namespace P4::Test
