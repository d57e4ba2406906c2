// Type specifications of a small typed program: named types entered once
// into P4TypeInfo, flattened headers, stacks, tuples and new types, and the
// faults a program's own types can draw.

#include <google/protobuf/text_format.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "control-plane/flattenHeader.h"
#include "control-plane/p4RuntimeAnalyzer.h"
#include "control-plane/typeSpecConverter.h"
#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "frontends/parsers/parserDriver.h"
#include "test/unit/ir/diagnostics_capture.h"

namespace P4::ControlPlaneAPI {
namespace {

namespace p4configv1 = ::p4::config::v1;

// `T` reaches the other declarations through its fields, so converting it alone exercises them.
// Two of them draw errors: `G` has a `bool` field, and the translation annotation on `Bad` has one
// argument where two are expected. Both errors occur whenever `T` is converted.
const char *program = R"(
typedef bit<16> B16;
struct S { bit<8> x; B16 y; }
header H { bit<8> a; S s; bit<4> z; bit<4> pad; }
header G { bit<8> a; bool b; bit<8> c; }
header_union U { H h; G g; }
type bit<8> N1;
type N1 N2;
@name("ctl.Renamed") type bit<8> N3;
@p4runtime_translation["u"] type bit<8> Bad;
struct T { H[4] stack; U u; tuple<bit<8>, S> tp; N2 n2; N3 n3; Bad bad; }
)";

// Parses and type-checks a program and keeps the maps that the converter needs next to it. Members
// are initialised in declaration order, so `diagnostics` exists before parsing starts and is
// destroyed after the rest.
struct Typed {
    P4::Test::Diagnostics diagnostics;
    ReferenceMap refMap;
    TypeMap typeMap;
    const IR::P4Program *program = nullptr;

    // Inside the struct, `program` means the member, not the source text of the same name above.
    // It stays null if parsing fails, which is why each test asserts it before using `find`.
    explicit Typed(const char *text) {
        std::istringstream in(text);
        program = P4ParserDriver::parse(in, "test.p4");
        if (program == nullptr) return;
        // Annotation bodies are parsed before the types are checked, and the conversion later
        // reads the P4Runtime annotations in parsed form.
        PassManager passes({new ParseAnnotations(), new ParseP4RuntimeAnnotations(),
                            new TypeChecking(&refMap, &typeMap, true)});
        // Passes do not change IR nodes in place but return a new root. That root has to be kept,
        // because `typeMap` is keyed by nodes and the lookups must use those of the checked
        // program.
        program = program->apply(passes);
    }
    template <class Decl>
    const Decl *find(const char *name) const {
        // Searches top-level declarations for both the IR class and the source name. `N3` is
        // therefore found as "N3", although `@name` gives it another control-plane name. If
        // nothing matches, the failure is recorded and null returned, so the caller goes on.
        for (const auto *node : program->objects)
            if (const auto *d = node->to<Decl>())
                if (d->name.name == name) return d;
        ADD_FAILURE() << "no declaration " << name;
        return nullptr;
    }
};

// Single-line output puts a space after each element, the last one included, which is why the
// expected strings end in a space.
std::string text(const google::protobuf::Message &message) {
    std::string out;
    google::protobuf::TextFormat::Printer printer;
    printer.SetSingleLineMode(true);
    printer.PrintToString(message, &out);
    return out;
}

TEST(TypeSpecConverter, NamedTypesAreEnteredUnderTheirControlPlaneNames) {
    Typed typed(program);
    ASSERT_NE(typed.program, nullptr);
    p4configv1::P4TypeInfo typeInfo;
    const auto *t = typed.find<IR::Type_Struct>("T");
    // A declaration itself has no inline spec; its description is entered.
    EXPECT_EQ(TypeSpecConverter::convert(&typed.refMap, &typed.typeMap, t, &typeInfo), nullptr);

    // Entries are keyed by control-plane name. Fields refer to named types by that key, so the
    // description of a header or struct is not repeated at each use.
    ASSERT_EQ(typeInfo.structs().count("T"), 1u);
    const auto &members = typeInfo.structs().at("T").members();
    ASSERT_EQ(members.size(), 6);
    EXPECT_EQ(text(members[0]),
              "name: \"stack\" type_spec { header_stack { header { name: \"H\" } size: 4 } } ");
    EXPECT_EQ(text(members[1]), "name: \"u\" type_spec { header_union { name: \"U\" } } ");
    // A tuple has no name to refer to, so its members are written inline; the struct inside it is
    // again just a reference.
    EXPECT_EQ(text(members[2]),
              "name: \"tp\" type_spec { tuple { members { bitstring { bit { bitwidth: 8 } } } "
              "members { struct { name: \"S\" } } } } ");
    // The two names have different origins: "n3" is the field's name in `T`, "ctl.Renamed" comes
    // from the `@name` annotation on its type.
    EXPECT_EQ(text(members[4]), "name: \"n3\" type_spec { new_type { name: \"ctl.Renamed\" } } ");

    // A typedef stands for its target; a nested struct is flattened.
    EXPECT_EQ(text(typeInfo.structs().at("S")),
              "members { name: \"x\" type_spec { bitstring { bit { bitwidth: 8 } } } } "
              "members { name: \"y\" type_spec { bitstring { bit { bitwidth: 16 } } } } ");
    std::string h = text(typeInfo.headers().at("H"));
    // The four fields of `H` give five members, as `s` is replaced by `s.x` and `s.y`. A header
    // member's spec is a `P4BitstringLikeTypeSpec`, so `bit` appears without the `bitstring`
    // wrapper seen in struct `S`.
    EXPECT_EQ(h,
              "members { name: \"a\" type_spec { bit { bitwidth: 8 } } } "
              "members { name: \"s.x\" type_spec { bit { bitwidth: 8 } } } "
              "members { name: \"s.y\" type_spec { bit { bitwidth: 16 } } } "
              "members { name: \"z\" type_spec { bit { bitwidth: 4 } } } "
              "members { name: \"pad\" type_spec { bit { bitwidth: 4 } } } ");
    EXPECT_EQ(text(typeInfo.header_unions().at("U")),
              "members { name: \"h\" header { name: \"H\" } } "
              "members { name: \"g\" header { name: \"G\" } } ");
    // A chain of new types ends at the first type that is none.
    EXPECT_EQ(text(typeInfo.new_types().at("N2")),
              "original_type { bitstring { bit { bitwidth: 8 } } } ");
    EXPECT_EQ(typeInfo.new_types().count("ctl.Renamed"), 1u);
    EXPECT_EQ(typeInfo.new_types().count("N3"), 0u);
}

TEST(TypeSpecConverter, FaultsOfTheProgramAreReportedNotFatal) {
    Typed typed(program);
    ASSERT_NE(typed.program, nullptr);
    p4configv1::P4TypeInfo typeInfo;
    // The returned spec is ignored; what counts here is that conversion carries on past both
    // errors and fills `typeInfo`.
    TypeSpecConverter::convert(&typed.refMap, &typed.typeMap, typed.find<IR::Type_Struct>("T"),
                               &typeInfo);
    // A bool in a header is left out of its description.
    EXPECT_TRUE(typed.diagnostics.says("Only bitstring fields expected in flattened header type"))
        << typed.diagnostics.text();
    EXPECT_EQ(text(typeInfo.headers().at("G")),
              "members { name: \"a\" type_spec { bit { bitwidth: 8 } } } "
              "members { name: \"c\" type_spec { bit { bitwidth: 8 } } } ");
    // A malformed structured translation leaves the type untranslated.
    EXPECT_TRUE(typed.diagnostics.says(
        "expected @p4runtime_translation annotation with 2 arguments, but found 1 arguments"))
        << typed.diagnostics.text();
    // The entry has `original_type` and no `translated_type`. The annotation that could not be
    // used is still copied to the structured annotations.
    EXPECT_EQ(text(typeInfo.new_types().at("Bad")),
              "original_type { bitstring { bit { bitwidth: 8 } } } "
              "structured_annotations { name: \"p4runtime_translation\" expression_list { "
              "expressions { string_value: \"u\" } } } ");
    // One error for the `bool` in `G` and one for the annotation on `Bad`; more would mean that a
    // fault is reported repeatedly.
    EXPECT_EQ(typed.diagnostics.errors(), 2u) << typed.diagnostics.text();
}

TEST(TypeSpecConverter, TypeNameOfANewTypeIsItsControlPlaneName) {
    Typed typed(program);
    ASSERT_NE(typed.program, nullptr);
    const auto *n3 = typed.find<IR::Type_Newtype>("N3");
    EXPECT_EQ(getTypeName(n3, &typed.typeMap), "ctl.Renamed"_cs);
    // A base type such as `bit<8>` has no name, which is shown by a null `cstring` and not by an
    // empty one.
    EXPECT_TRUE(getTypeName(IR::Type_Bits::get(8), &typed.typeMap).isNull());
}

TEST(FlattenHeader, NestedStructFieldsBecomeLeavesWithDottedNames) {
    Typed typed(program);
    ASSERT_NE(typed.program, nullptr);
    const auto *g = typed.find<IR::Type_Header>("G");
    // `G` has no nested struct, so the same node comes back. Pointer equality is how a caller can
    // tell that nothing was flattened.
    EXPECT_EQ(FlattenHeader::flatten(&typed.typeMap, g), g);
    const auto *h = typed.find<IR::Type_Header>("H");
    const auto *flat = FlattenHeader::flatten(&typed.typeMap, h);
    ASSERT_NE(flat, h);
    std::string names;
    for (const auto *field : flat->fields)
        names += field->name.name.string() + "=" + field->controlPlaneName().string() + " ";
    // Each leaf has two names: an IR name built from the path with underscores, `_s_x`, and a
    // control-plane name with dots, `s.x`, which is the one that appears in `P4TypeInfo`.
    EXPECT_EQ(names, "_a=a _s_x=s.x _s_y=s.y _z=z _pad=pad ");
    // Field 2 is `_s_y`, declared as the typedef `B16`. Flattened fields are new nodes, so their
    // types must be entered in the type map, here already resolved to the underlying bit type.
    EXPECT_TRUE(typed.typeMap.getType(flat->fields.at(2))->is<IR::Type_Bits>());
}

}  // namespace
}  // namespace P4::ControlPlaneAPI
