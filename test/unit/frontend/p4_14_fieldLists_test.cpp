// P4_14 hash algorithms, field lists, field-list calculations and the
// checksum controls made from calculated fields.

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "frontends/p4-14/fromv1.0/converters.h"
#include "frontends/p4-14/fromv1.0/expressionConverter.h"
#include "frontends/p4-14/fromv1.0/programStructure.h"
#include "lib/compile_context.h"
#include "lib/error.h"
#include "lib/log.h"
#include "test/unit/frontend/p4_14_parsed.h"
#include "test/unit/frontend/program_builder.h"

namespace P4::Test {
namespace {

using P4V1::ProgramStructure;

// Checks how a program structure turns hash algorithm names, field lists and calculated fields
// into P4_16 enum members, struct types and checksum calls. Most tests fill the structure by hand
// through Program, which registers headers, lists and calculations, and then call one conversion
// or build both checksum controls. The last tests parse P4_14 text instead and compare the printed
// controls or the log. This class makes a compile context current for as long as it lives, so the
// tests declare it ahead of the structure and read their counts from it.
class Diagnostics {
    BaseCompileContext context;
    AutoCompileContext guard{&context};

 public:
    unsigned errors() { return context.errorReporter().getErrorCount(); }
    unsigned warnings() { return context.errorReporter().getWarningCount(); }
};

// Each name gets its own column, 11, 21 and so on, because the column is raised before it is used.
// Names in one list thus never share a source position.
const IR::NameList *names(std::initializer_list<const char *> list, unsigned line = 1) {
    auto *result = new IR::NameList();
    unsigned column = 1;
    for (const char *name : list) result->names.push_back(id(name, line, column += 10));
    return result;
}

// header_type t { a: 16; b: 8; csum: 16 }, instances of it, field lists and
// calculations over them, as the P4_14 type check leaves them.
struct Program {
    // The structure under test and the one header type that all instances share. The methods add
    // to the structure's maps, so the order of calls decides the order of what is converted.
    ProgramStructure structure;
    const IR::Type_Header *type;

    Program() {
        IR::IndexedVector<IR::StructField> fields;
        fields.push_back(new IR::StructField(IR::ID("a"), bits(16)));
        fields.push_back(new IR::StructField(IR::ID("b"), bits(8)));
        fields.push_back(new IR::StructField(IR::ID("csum"), bits(16)));
        type = new IR::Type_Header(IR::ID("t"), fields);
        // The checksum builders keep their current header and metadata references in this context,
        // so it must exist before controls() runs.
        structure.conversionContext = new P4V1::ConversionContext();
    }
    // Finds the instance or creates it on first use, so that repeated mentions of "h" refer to one
    // registered header. The reference itself is new each time.
    const IR::ConcreteHeaderRef *header(const char *name) {
        const auto *instance = structure.headers.get(cstring(name));
        if (instance == nullptr) {
            instance = new IR::Header(IR::ID(name), type);
            structure.headers.emplace(instance);
        }
        return new IR::ConcreteHeaderRef(at(20), instance);
    }
    const IR::Member *field(const char *instance, const char *name, unsigned line = 21) {
        // Naming a field also registers its header, so tests need no separate declarations.
        const auto *ref = header(instance);
        auto *member = new IR::Member(at(line), ref, IR::ID(name));
        // The type is looked up and set by hand, as no type check follows: "a" gets bit<16> and
        // "b" gets bit<8>.
        member->type = P4V1::ExpressionConverter::getFieldType(type, cstring(name));
        return member;
    }
    // Accepts any expression as an entry, so tests can add whole headers, nested lists or stack
    // elements. The structure keeps the returned object, so changes made to it afterwards, such as
    // setting payload, take effect in the conversion.
    IR::FieldList *list(const char *name, std::initializer_list<const IR::Expression *> fields) {
        auto *result = new IR::FieldList();
        result->name = id(name, 10);
        for (const auto *f : fields) result->fields.push_back(f);
        structure.fieldLists.emplace(result);
        return result;
    }
    // Nothing is checked here: the input may name a list that does not exist and the algorithm may
    // be null. Such faults are meant to surface in the conversion.
    IR::FieldListCalculation *calculation(const char *name, const IR::NameList *input,
                                          const IR::NameList *algorithm, int width = 16) {
        auto *result = new IR::FieldListCalculation(IR::Vector<IR::Annotation>());
        result->name = id(name, 11);
        result->input = input;
        result->algorithm = algorithm;
        result->output_width = width;
        structure.fieldListCalculations.emplace(result);
        return result;
    }
    // calculated_field h.csum { verify c; update c if (valid(h)); } and the
    // like: each spec is (update, calculation, guarded).
    IR::CalculatedField *calculated(const char *instance,
                                    std::vector<std::tuple<bool, const char *, bool>> specs) {
        auto *result = new IR::CalculatedField(IR::Vector<IR::Annotation>());
        // The checksum is always stored in the instance's csum field.
        result->field = field(instance, "csum");
        for (const auto &[update, name, guarded] : specs) {
            IR::CalculatedField::update_or_verify spec;
            spec.update = update;
            spec.name = id(name, 30);
            // The guard is P4_14's valid(header) primitive, typed as boolean by hand. Without one
            // the condition stays unset, and the call is made with true.
            if (guarded) {
                auto *valid = new IR::Primitive(at(31), "valid"_cs, header(instance));
                valid->type = IR::Type_Boolean::get();
                spec.cond = valid;
            }
            result->specs.push_back(spec);
        }
        // Calculated fields are kept in a sequence, not by name, so their calls come out in the
        // order in which they were added.
        structure.calculatedFields.push_back(result);
        return result;
    }
    // The two controls, verification first.
    std::pair<const IR::P4Control *, const IR::P4Control *> controls() {
        // Expects a structure without declarations: each builder adds one, and the checks below
        // rely on verification being at 0 and the update at 1.
        structure.createChecksumVerifications();
        structure.createChecksumUpdates();
        EXPECT_EQ(structure.declarations->size(), 2u);
        EXPECT_EQ(structure.declarations->at(0), structure.verifyChecksums);
        EXPECT_EQ(structure.declarations->at(1), structure.updateChecksums);
        // The references to the control's parameters hold just while a body is being built. Left
        // set, they would let later conversions use parameters that are out of scope.
        EXPECT_EQ(structure.conversionContext->headersRef, nullptr);
        EXPECT_EQ(structure.conversionContext->metadataRef, nullptr);
        return {structure.verifyChecksums, structure.updateChecksums};
    }
};

// Gives the text of each call in body order, so that tests can compare arguments at once. It
// relies on every component being a method call statement, since the cast gives null for anything
// else.
std::vector<std::string> calls(const IR::P4Control *control) {
    std::vector<std::string> result;
    for (const auto *component : control->body->components)
        result.push_back(component->to<IR::MethodCallStatement>()->methodCall->toString().string());
    return result;
}

// Reads the annotations of the control's body, not those of the control, and keeps repeats and
// order.
std::vector<std::string> annotationNames(const IR::P4Control *control) {
    std::vector<std::string> result;
    for (const auto *annotation : control->body->annotations)
        result.push_back(annotation->name.name.string());
    return result;
}

// Known names map to themselves except csum16_udp, which shares csum16. An unknown name is passed
// on unchanged with a warning, as a target may define it, and the match is case sensitive, so
// CRC32 counts as unknown.
TEST(P4_14HashAlgorithms, NamesBecomeHashAlgorithmMembers) {
    struct Case {
        const char *name;
        const char *member;
        bool known;
    };
    const Case cases[] = {
        {"crc32", "crc32", true},   {"crc32_custom", "crc32_custom", true},
        {"crc16", "crc16", true},   {"crc16_custom", "crc16_custom", true},
        {"random", "random", true}, {"identity", "identity", true},
        {"csum16", "csum16", true}, {"csum16_udp", "csum16", true},
        {"xor16", "xor16", true},   {"CRC32", "CRC32", false},
        {"crc64", "crc64", false},
    };
    for (const auto &[name, member, known] : cases) {
        Diagnostics diagnostics;
        ProgramStructure structure;
        const auto *result = structure.convertHashAlgorithm(at(5), id(name, 6));
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->toString(), "HashAlgorithm." + std::string(member)) << name;
        EXPECT_EQ(result->srcInfo.toString(), at(5).toString());
        EXPECT_EQ(diagnostics.warnings(), known ? 0u : 1u) << name;
        EXPECT_EQ(diagnostics.errors(), 0u);
    }
}

TEST(P4_14HashAlgorithms, OnlyTheFirstOfSeveralIsUsed) {
    Diagnostics diagnostics;
    ProgramStructure structure;
    // A null list and an empty one both give null without a message, so it is up to the caller to
    // report a missing algorithm.
    EXPECT_EQ(structure.convertHashAlgorithms(nullptr), nullptr);
    EXPECT_EQ(structure.convertHashAlgorithms(new IR::NameList()), nullptr);
    EXPECT_EQ(diagnostics.warnings(), 0u);
    // With two names the first one wins, and a single warning tells the user that the other is
    // ignored.
    const auto *result = structure.convertHashAlgorithms(names({"crc16", "crc32"}));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->toString(), "HashAlgorithm.crc16");
    EXPECT_EQ(diagnostics.warnings(), 1u);
}

// A lookup that finds nothing is silent, both for an unknown name and for an expression that is no
// name at all. Callers can therefore try it and decide for themselves whether null is an error.
TEST(P4_14FieldListCalculations, FoundByNameOrReference) {
    Diagnostics diagnostics;
    Program program;
    const auto *c = program.calculation("c", names({"fl"}), names({"crc16"}));
    EXPECT_EQ(program.structure.getFieldListCalculation(ref("c", 3)), c);
    EXPECT_EQ(program.structure.getFieldListCalculation(ref("d", 3)), nullptr);
    EXPECT_EQ(program.structure.getFieldListCalculation(new IR::Constant(3)), nullptr);
    EXPECT_EQ(diagnostics.errors(), 0u);
}

// A single input needs no copy, so the very list declared is returned. Several inputs are joined
// into a new list, because adding to a declared one would change every other calculation that uses
// it.
TEST(P4_14FieldListCalculations, OneInputIsTheListItselfSeveralAreMerged) {
    Diagnostics diagnostics;
    Program program;
    auto *a = program.list("a", {program.field("h", "a")});
    auto *b = program.list("b", {program.field("h", "b"), program.field("g", "a")});
    b->payload = true;
    b->annotations.push_back(new IR::Annotation(IR::ID("note"), {}, false));
    // The algorithm is null here, which does no harm, as collecting the inputs never looks at it.
    auto lists = program.structure.getFieldLists(program.calculation("c1", names({"a"}), nullptr));
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists.front(), a);
    lists = program.structure.getFieldLists(program.calculation("c2", names({"a", "b"}), nullptr));
    ASSERT_EQ(lists.size(), 1u);
    const auto *merged = lists.front();
    EXPECT_NE(merged, a);
    EXPECT_NE(merged, b);
    // One field from a and two from b make three, in input order, so the merged entry 2 is entry 1
    // of b.
    ASSERT_EQ(merged->fields.size(), 3u);
    EXPECT_EQ(merged->fields.at(0), a->fields.at(0));
    EXPECT_EQ(merged->fields.at(2), b->fields.at(1));
    // Payload on any one input marks the merged list, and annotations are carried over as well.
    EXPECT_TRUE(merged->payload);
    EXPECT_EQ(merged->annotations.size(), 1u);
    // The first input must be untouched by the merge: no payload flag and still one field.
    EXPECT_FALSE(a->payload);
    EXPECT_EQ(a->fields.size(), 1u);
    EXPECT_EQ(diagnostics.errors(), 0u);
}

// No input at all, an unknown list, and a known list followed by an unknown one. In the last case
// the result is empty too, so a checksum is never computed over part of its input.
TEST(P4_14FieldListCalculations, MissingInputsAreErrors) {
    const std::vector<const char *> cases[] = {{}, {"nothere"}, {"a", "nothere"}};
    for (const auto &inputs : cases) {
        Diagnostics diagnostics;
        Program program;
        program.list("a", {program.field("h", "a")});
        // The list is built in a loop because names() takes a braced list, while these inputs come
        // from a vector. The columns are spaced in the same way.
        auto *input = new IR::NameList();
        unsigned column = 1;
        for (const char *name : inputs) input->names.push_back(id(name, 2, column += 10));
        auto lists = program.structure.getFieldLists(program.calculation("c", input, nullptr));
        EXPECT_TRUE(lists.empty()) << inputs.size();
        EXPECT_EQ(diagnostics.errors(), 1u) << inputs.size();
    }
}

std::vector<std::string> fieldNames(const IR::Type_Struct *type) {
    std::vector<std::string> result;
    for (const auto *field : type->fields) result.push_back(field->name.name.string());
    return result;
}

// Fields of different headers may share a name in a P4_14 list, but not in a struct. The entries
// h.a, g.a, h.b and k.a become a, a_0, b and a_1: the first use keeps the plain name and later
// ones get the next number.
TEST(P4_14FieldListTypes, FieldNamesAreMadeUniqueInTheStruct) {
    Diagnostics diagnostics;
    Program program;
    program.list("fl", {program.field("h", "a"), program.field("g", "a"), program.field("h", "b"),
                        program.field("k", "a")});
    // The first entry is a whole header called "b". It takes the plain name, so the fields k.b and
    // g.b after it become b_0 and b_1.
    program.list("hl", {program.header("b"), program.field("k", "b"), program.field("g", "b")});
    const auto *type = program.structure.createFieldListType(ref("fl", 4));
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(fieldNames(type), (std::vector<std::string>{"a", "a_0", "b", "a_1"}));
    EXPECT_EQ(type->fields.at(0)->type, bits(16));
    EXPECT_EQ(type->fields.at(2)->type, bits(8));
    EXPECT_EQ(type->fields.at(1)->srcInfo.toString(), at(21).toString());
    EXPECT_EQ(type->name.name, "fl");
    EXPECT_EQ(type->srcInfo.toString(), at(4).toString());
    // The counter is the struct's: it starts again for each struct.
    type = program.structure.createFieldListType(ref("hl", 4));
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(fieldNames(type), (std::vector<std::string>{"b", "b_0", "b_1"}));
    // A header entry is typed by the name of its header type instead of having its fields spelled
    // out.
    EXPECT_TRUE(type->fields.at(0)->type->is<IR::Type_Name>());
    EXPECT_EQ(diagnostics.errors(), 0u);
}

// Each request makes a new struct, so asking for "fl" twice gives fl and fl_0. "meta" is asked for
// once and still becomes meta_0, because populateOutputNames has already reserved that name.
TEST(P4_14FieldListTypes, EachStructHasItsOwnNameAndKeepsTheListName) {
    Diagnostics diagnostics;
    Program program;
    program.list("fl", {program.field("h", "a")});
    program.structure.populateOutputNames();
    program.list("meta", {program.field("h", "a")});
    std::vector<std::string> made;
    for (const char *name : {"fl", "fl", "meta"}) {
        const auto *type = program.structure.createFieldListType(ref(name, 4));
        ASSERT_NE(type, nullptr);
        made.push_back(type->name.name.string());
        EXPECT_EQ(type->annotations.size(), 1u);
        // The annotation holds the name of the P4_14 list, which stays the same whatever suffix
        // the struct receives.
        EXPECT_EQ(type->annotations.at(0)->getName(), name);
    }
    EXPECT_EQ(made, (std::vector<std::string>{"fl", "fl_0", "meta_0"}));
    EXPECT_EQ(diagnostics.errors(), 0u);
}

// Four requests fail in turn: a constant, an unknown name, a list within a list, and a stack
// element. Each gives null and one error, and the counts add up to the four checked at the end.
TEST(P4_14FieldListTypes, OnlyADeclaredFlatListHasAStruct) {
    Diagnostics diagnostics;
    Program program;
    program.list("fl", {program.field("h", "a")});
    program.list("outer", {program.field("h", "b"), ref("fl", 7)});
    EXPECT_EQ(program.structure.createFieldListType(new IR::Constant(at(5), 3)), nullptr);
    EXPECT_EQ(program.structure.createFieldListType(ref("nothere", 6)), nullptr);
    // Nested lists and stack elements, valid in P4_14, have no struct type
    // here; the user hears of it.
    EXPECT_EQ(program.structure.createFieldListType(ref("outer", 8)), nullptr);
    auto *stack = new IR::HeaderStackItemRef(at(9), program.header("s"), new IR::Constant(0));
    // The element's type is set by hand to the header type, so the refusal is due to the kind of
    // entry and not to a missing type.
    stack->type = program.type;
    program.list("stacked", {stack});
    EXPECT_EQ(program.structure.createFieldListType(ref("stacked", 9)), nullptr);
    EXPECT_EQ(diagnostics.errors(), 4u);
}

// Both controls are made even when there is nothing to compute, since the package needs an
// argument for each of them.
TEST(P4_14Checksums, NoCalculatedFieldsGiveEmptyControls) {
    Diagnostics diagnostics;
    Program program;
    auto [verify, update] = program.controls();
    EXPECT_EQ(verify->name, "verifyChecksum");
    EXPECT_EQ(update->name, "computeChecksum");
    EXPECT_TRUE(verify->body->components.empty());
    EXPECT_TRUE(update->body->components.empty());
    // The parameters' names matter as well as their types: the generated calls refer to hdr.
    const auto *params = verify->type->getApplyParameters();
    ASSERT_EQ(params->parameters.size(), 2u);
    EXPECT_EQ(params->parameters.at(0)->name, "hdr");
    EXPECT_EQ(params->parameters.at(0)->direction, IR::Direction::InOut);
    EXPECT_EQ(params->parameters.at(0)->type->toString(), "headers");
    EXPECT_EQ(params->parameters.at(1)->name, "meta");
    EXPECT_EQ(params->parameters.at(1)->type->toString(), "metadata");
    EXPECT_EQ(update->type->name, "computeChecksum");
    EXPECT_EQ(diagnostics.errors(), 0u);
}

// A guard becomes hdr.h.isValid() as the first argument, and its absence becomes true. A list with
// payload selects the variant of the call with that suffix.
TEST(P4_14Checksums, VerifyAndUpdateSpecsBecomeCalls) {
    Diagnostics diagnostics;
    Program program;
    program.list("fl", {program.field("h", "a"), program.field("h", "b")});
    auto *payload = program.list("pl", {program.field("g", "a")});
    payload->payload = true;
    program.calculation("c", names({"fl"}), names({"csum16"}));
    program.calculation("p", names({"pl"}), names({"crc32"}));
    // Joins a list without payload and one with it. The flag of "pl" alone is enough to make the
    // whole call a payload one, over all three fields.
    program.calculation("two", names({"fl", "pl"}), names({"crc16"}));
    // The first value of each spec is true for an update and false for a verification, so h has
    // one of each and g has two updates and one verification.
    program.calculated("h", {{false, "c", false}, {true, "c", true}});
    program.calculated("g", {{true, "p", false}, {false, "p", true}, {true, "two", false}});
    auto [verify, update] = program.controls();
    EXPECT_EQ(calls(verify),
              (std::vector<std::string>{
                  "verify_checksum(true, { hdr.h.a, hdr.h.b }, hdr.h.csum, HashAlgorithm.csum16)",
                  "verify_checksum_with_payload(hdr.g.isValid(), { hdr.g.a }, hdr.g.csum, "
                  "HashAlgorithm.crc32)"}));
    // Calls follow the order of the calculated fields and, within one, the order of its specs: h
    // first, then "p" and "two" for g.
    EXPECT_EQ(calls(update),
              (std::vector<std::string>{
                  "update_checksum(hdr.h.isValid(), { hdr.h.a, hdr.h.b }, hdr.h.csum, "
                  "HashAlgorithm.csum16)",
                  "update_checksum_with_payload(true, { hdr.g.a }, hdr.g.csum, "
                  "HashAlgorithm.crc32)",
                  "update_checksum_with_payload(true, { hdr.h.a, hdr.h.b, hdr.g.a }, hdr.g.csum, "
                  "HashAlgorithm.crc16)"}));
    EXPECT_TRUE(verify->body->annotations.empty());
    EXPECT_TRUE(update->body->annotations.empty());
    EXPECT_EQ(diagnostics.errors(), 0u);
    EXPECT_EQ(diagnostics.warnings(), 0u);
}

// The field has two updates and one verification, and each spec brings the field's annotations
// followed by the calculation's. For the verification that makes two; for the updates it is two
// groups of three, each led by the mark.
TEST(P4_14Checksums, AnnotationsOfTheBodies) {
    Diagnostics diagnostics;
    Program program;
    program.list("fl", {program.field("h", "a")});
    auto *c = program.calculation("c", names({"fl"}), names({"csum16_udp"}));
    c->annotations.push_back(new IR::Annotation(IR::ID("calc"), {new IR::Constant(1)}, false));
    auto *field =
        program.calculated("h", {{true, "c", false}, {true, "c", true}, {false, "c", false}});
    field->annotations.push_back(new IR::Annotation(IR::ID("field"), {}, false));
    auto [verify, update] = program.controls();
    // Verification: the annotations as they are, once per spec.
    EXPECT_EQ(annotationNames(verify), (std::vector<std::string>{"field", "calc"}));
    // Verification takes over the same annotation node, whereas an update needs a copy because the
    // call's text is added to it.
    EXPECT_EQ(verify->body->annotations.at(0), field->annotations.at(0));
    // Update: the mark for csum16_udp, then rewritten copies naming the call.
    EXPECT_EQ(annotationNames(update),
              (std::vector<std::string>{"zeros_as_ones", "field", "calc", "zeros_as_ones", "field",
                                        "calc"}));
    const auto &updates = update->body->components;
    ASSERT_EQ(updates.size(), 2u);
    const auto *mark = update->body->annotations.at(0);
    const auto &marked = std::get<IR::Vector<IR::Expression>>(mark->body);
    // The mark names its call by text: a generic call in an annotation would
    // never have its type variables bound.
    ASSERT_EQ(marked.size(), 1u);
    ASSERT_TRUE(marked.at(0)->is<IR::StringLiteral>());
    EXPECT_EQ(marked.at(0)->to<IR::StringLiteral>()->value,
              updates.at(0)->to<IR::MethodCallStatement>()->methodCall->toString());
    // Entry 5 is the "calc" annotation of the second update. Its own argument, 1, stays first and
    // the text of the guarded call is appended, which tells the two updates apart.
    const auto &calc = std::get<IR::Vector<IR::Expression>>(update->body->annotations.at(5)->body);
    ASSERT_EQ(calc.size(), 2u);
    EXPECT_TRUE(calc.at(0)->is<IR::Constant>());
    ASSERT_TRUE(calc.at(1)->is<IR::StringLiteral>());
    EXPECT_EQ(calc.at(1)->to<IR::StringLiteral>()->value.string(),
              "update_checksum(hdr.h.isValid(), { hdr.h.a }, hdr.h.csum, HashAlgorithm.csum16)");
    EXPECT_EQ(diagnostics.errors(), 0u);
}

// A checksum that cannot be fully converted must leave no trace in either control. The calculation
// "c" is registered each time, so the first case fails purely because the calculated field names
// another one.
TEST(P4_14Checksums, SpecsThatCannotBeConvertedAreErrorsWithoutStatements) {
    struct Case {
        const char *what;
        const char *calculation;  // the calculation the checksum names
        const IR::NameList *input;
        const IR::NameList *algorithm;
    };
    const Case cases[] = {
        {"no calculation of that name", "nothere", names({"fl"}), names({"csum16"})},
        {"no field list", "c", names({"missing"}), names({"csum16"})},
        {"no algorithm", "c", names({"fl"}), nullptr},
        {"an empty algorithm list", "c", names({"fl"}), new IR::NameList()},
    };
    // The program and the diagnostics are new for each case, since the structure remembers what it
    // has already reported.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Diagnostics diagnostics;
        Program program;
        program.list("fl", {program.field("h", "a")});
        auto *calculation = program.calculation("c", c.input, c.algorithm);
        // This annotation would appear on a body if a spec were given up only after its
        // annotations had been copied.
        calculation->annotations.push_back(new IR::Annotation(IR::ID("calc"), {}, false));
        // One verification and one update use the same calculation, so both builders meet the same
        // fault.
        program.calculated("h", {{false, c.calculation, false}, {true, c.calculation, false}});
        auto [verify, update] = program.controls();
        EXPECT_TRUE(verify->body->components.empty());
        EXPECT_TRUE(update->body->components.empty());
        EXPECT_TRUE(verify->body->annotations.empty());
        EXPECT_TRUE(update->body->annotations.empty());
        // One message for the calculation, though two specs name it.
        EXPECT_EQ(diagnostics.errors(), 1u);
    }
}

}  // namespace
}  // namespace P4::Test

namespace P4::Test {
namespace {

// The checksum controls of a program parsed from P4_14 text.
using Parsed = ParsedP4_14;

const char *checksumProgram = R"(
header_type ipv4_t { fields { ihl : 8; ttl : 8; csum : 16; src : 32; } }
header_type udp_t { fields { port : 16; csum : 16; } }
header ipv4_t ipv4;
header udp_t udp;
parser start { extract(ipv4); extract(udp); return ingress; }
field_list ipv4_fields { ipv4.ihl; ipv4.ttl; ipv4.src; }
field_list udp_fields { udp.port; payload; }
field_list_calculation ipv4_csum { input { ipv4_fields; } algorithm : csum16; output_width : 16; }
@pragma calculated_field_update_location egress
field_list_calculation udp_csum {
    input { ipv4_fields; udp_fields; }
    algorithm : csum16_udp;
    output_width : 16;
}
calculated_field ipv4.csum { verify ipv4_csum if (valid(ipv4)); update ipv4_csum if (valid(ipv4)); }
calculated_field udp.csum { update udp_csum; }
control ingress { }
)";

// Runs the builders on a structure filled from source, so the types and references come from the
// real passes and not from hand-made nodes. The printed text must match exactly, including the
// order of annotations.
TEST(P4_14ChecksumControls, FromCalculatedFields) {
    Parsed parsed(checksumProgram);
    parsed.structure.createChecksumVerifications();
    parsed.structure.createChecksumUpdates();
    EXPECT_EQ(parsed.errors(), 0u);
    EXPECT_EQ(parsed.warnings(), 0u);
    ASSERT_EQ(parsed.structure.declarations->size(), 2u);
    // The udp field has no verify clause, so the ipv4 call stands alone.
    EXPECT_EQ(Parsed::print(parsed.structure.verifyChecksums),
              "control verifyChecksum(inout headers hdr, inout metadata meta) {\n"
              "    apply {\n"
              "        verify_checksum(hdr.ipv4.isValid(), { hdr.ipv4.ihl, hdr.ipv4.ttl, "
              "hdr.ipv4.src }, hdr.ipv4.csum, HashAlgorithm.csum16);\n"
              "    }\n"
              "}\n");
    // Both annotations belong to the udp update, and each quotes that call because the body they
    // sit on holds the ipv4 update as well. The payload entry adds no field to the tuple; it shows
    // just in the name of the call.
    EXPECT_EQ(Parsed::print(parsed.structure.updateChecksums),
              "control computeChecksum(inout headers hdr, inout metadata meta) {\n"
              "    apply @zeros_as_ones(\"update_checksum_with_payload(true, { hdr.ipv4.ihl, "
              "hdr.ipv4.ttl, hdr.ipv4.src, hdr.udp.port }, hdr.udp.csum, HashAlgorithm.csum16)\") "
              "@calculated_field_update_location(\"egress\", \"update_checksum_with_payload(true, "
              "{ hdr.ipv4.ihl, hdr.ipv4.ttl, hdr.ipv4.src, hdr.udp.port }, hdr.udp.csum, "
              "HashAlgorithm.csum16)\") {\n"
              "        update_checksum(hdr.ipv4.isValid(), { hdr.ipv4.ihl, hdr.ipv4.ttl, "
              "hdr.ipv4.src }, hdr.ipv4.csum, HashAlgorithm.csum16);\n"
              "        update_checksum_with_payload(true, { hdr.ipv4.ihl, hdr.ipv4.ttl, "
              "hdr.ipv4.src, hdr.udp.port }, hdr.udp.csum, HashAlgorithm.csum16);\n"
              "    }\n"
              "}\n");
}

// Parsing is finished before logging is turned on, so the captured text comes from the checksum
// builder alone.
TEST(P4_14ChecksumControls, LogUnderTheProgramStructure) {
    Parsed parsed(checksumProgram);
    // Logging is state shared by the whole process, so the flag is saved here and put back below.
    // Otherwise later tests would log too.
    bool saved = Log::Detail::enableLoggingGlobally;
    Log::Detail::enableLoggingGlobally = true;
    Log::addDebugSpec("programStructure:3");
    std::ostringstream captured;
    // Log output goes to std::clog, whose buffer is swapped for the duration of one call. No fatal
    // assertion may stand between the swap and its reversal, as returning early would leave clog
    // pointing to a destroyed stream.
    auto *old = std::clog.rdbuf(captured.rdbuf());
    parsed.structure.createChecksumVerifications();
    std::clog.rdbuf(old);
    // Setting the level back to 0 silences this file's messages again, which the global flag alone
    // would not do if it had been on before.
    Log::addDebugSpec("programStructure:0");
    Log::Detail::enableLoggingGlobally = saved;
    // These checks come after the restoring steps, so that a failure cannot leave the redirection
    // or the log level in place.
    EXPECT_NE(captured.str().find("Converting calculated_field"), std::string::npos)
        << captured.str();
    EXPECT_NE(captured.str().find("Converted field_list_calculation ipv4_csum"),
              std::string::npos)
        << captured.str();
}

}  // namespace
}  // namespace P4::Test
