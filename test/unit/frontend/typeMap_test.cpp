/*
 * Exercises a type map on hand-built IR nodes, with no parser and no inference pass: what it
 * records for a node, which types it takes as equivalent or convertible, and the widths, emptiness
 * and canonical instances it works out. Small builders turn lists of types into headers, structs
 * and tuples, and each test feeds these to a map of its own. Comparing two types with EXPECT_EQ
 * compares pointers, so such a check asks for the very node and not for an equal one. Within a
 * test the order of calls matters, because a reported error, a clear or a changed flag alters what
 * later calls on the map answer.
 */
#include "frontends/p4/typeChecking/typeMap.h"

#include <gtest/gtest.h>

#include "lib/exceptions.h"
#include "test/unit/frontend/program_builder.h"
#include "test/unit/ir/diagnostics_capture.h"

namespace P4::Test {
namespace {

const IR::Type_Bits* sbits(int width) { return IR::Type_Bits::get(width, true); }

// Fields are named by position, f0, f1 and so on, so a list of two types gives f0 and f1. Names
// stay distinct within one struct, and two lists of the same length get the same names, which
// leaves the types as the only difference between their fields.
IR::IndexedVector<IR::StructField> fields(std::initializer_list<const IR::Type*> types) {
    IR::IndexedVector<IR::StructField> result;
    int i = 0;
    for (const auto* t : types)
        result.push_back(new IR::StructField(IR::ID(cstring("f" + std::to_string(i++))), t));
    return result;
}

const IR::Type_Header* header(const char* name, std::initializer_list<const IR::Type*> types) {
    return new IR::Type_Header(Util::SourceInfo(), IR::ID(cstring(name)),
                               IR::Vector<IR::Annotation>(), fields(types));
}

const IR::Type_Struct* structType(const char* name, std::initializer_list<const IR::Type*> types) {
    return new IR::Type_Struct(Util::SourceInfo(), IR::ID(cstring(name)),
                               IR::Vector<IR::Annotation>(), fields(types));
}

const IR::Type_Tuple* tuple(std::initializer_list<const IR::Type*> components) {
    IR::Vector<IR::Type> vector;
    for (const auto* c : components) vector.push_back(c);
    return new IR::Type_Tuple(vector);
}

// The method name and the bit<8> parameter type are fixed, so two signatures can differ only in
// the direction and the parameter name.
const IR::Type_Method* signature(IR::Direction direction, const char* paramName) {
    return methodType(params({param(paramName, 1, bits(8), direction)}), "m");
}

TEST(TypeMap, SetTypeKeepsTheFirstOfEquivalentTypes) {
    Diagnostics diag;
    TypeMap map;
    const auto* e = ref("x", 1);
    const auto* first = new IR::Type_Bits(8, false);
    map.setType(e, first);
    // This bit<8> is a separate node, so the pointer check below can tell which of the two
    // equivalent types was kept.
    map.setType(e, new IR::Type_Bits(8, false));
    EXPECT_EQ(map.getType(e), first);

    // A node recorded as an integer literal type cannot be narrowed to bit<8> later. The other way
    // round the call is accepted, but the entry stays bit<8>.
    const auto* literal = ref("y", 1);
    map.setType(literal, IR::Type_InfInt::get());
    EXPECT_THROW(map.setType(literal, bits(8)), Util::CompilerBug);
    const auto* typed = ref("z", 1);
    map.setType(typed, bits(8));
    map.setType(typed, IR::Type_InfInt::get());
    EXPECT_EQ(map.getType(typed), bits(8));

    // The node already holds bit<8>; a type name given for it throws, and so does a null node.
    EXPECT_THROW(map.setType(e, tname("T", 1)), Util::CompilerBug);
    EXPECT_THROW(map.setType(nullptr, bits(8)), Util::CompilerBug);
}

TEST(TypeMap, MissingTypesFailOnlyBeforeErrors) {
    Diagnostics diag;
    TypeMap map;
    const auto* e = ref("x", 1);
    EXPECT_EQ(map.getType(e), nullptr);
    // The throwing lookup has to come before the error below, since once an error has been
    // reported the same call returns null.
    EXPECT_THROW(map.getType(e, true), Util::CompilerBug);
    error(ErrorType::ERR_INVALID, "an earlier error");
    EXPECT_EQ(map.getType(e, true), nullptr);
}

TEST(TypeMap, TypeTypesAndMarks) {
    Diagnostics diag;
    TypeMap map;
    const auto* name = tname("H", 1);
    const auto* h = header("H", {bits(8)});
    // getTypeType unwraps one Type_Type: the name is recorded with the wrapped header and the
    // header itself comes back. A node recorded with plain bit<8> has nothing to unwrap, so asking
    // for it throws.
    map.setType(name, new IR::Type_Type(h));
    EXPECT_EQ(map.getTypeType(name), h);
    const auto* e = ref("x", 1);
    map.setType(e, bits(8));
    EXPECT_THROW(map.getTypeType(e), Util::CompilerBug);

    map.setLeftValue(e);
    map.setCompileTimeConstant(e);
    // The copy shares the name x but is another node, so it has neither a type nor marks until
    // cloneExpressionProperties hands over all three.
    const auto* copy = ref("x", 2);
    map.cloneExpressionProperties(copy, e);
    EXPECT_EQ(map.getType(copy), bits(8));
    EXPECT_TRUE(map.isLeftValue(copy));
    EXPECT_TRUE(map.isCompileTimeConstant(copy));

    const auto* p = program({});
    // Tying the map to p first gives the checkMap call below its meaning: clear must drop the
    // program along with the types and marks.
    map.updateMap(p);
    map.clear();
    EXPECT_FALSE(map.checkMap(p));
    EXPECT_EQ(map.getType(e), nullptr);
    EXPECT_FALSE(map.isLeftValue(e));
}

TEST(TypeMap, Equivalence) {
    Diagnostics diag;
    TypeMap map;
    struct Case {
        const char* what;
        const IR::Type* left;
        const IR::Type* right;
        bool strict;
        bool expected;
    };
    // The two enums share a name but list different members, a and b. They are expected to be
    // equivalent even in strict mode, so the members take no part in the comparison.
    const auto* e1 = new IR::Type_Enum(Util::SourceInfo(), IR::ID("E"),
                                       IR::IndexedVector<IR::Declaration_ID>(
                                           new IR::Declaration_ID(IR::ID("a"))));
    const auto* e2 = new IR::Type_Enum(Util::SourceInfo(), IR::ID("E"),
                                       IR::IndexedVector<IR::Declaration_ID>(
                                           new IR::Declaration_ID(IR::ID("b"))));
    const Case cases[] = {
        {"bit<8> and int<8>", bits(8), sbits(8), false, false},
        {"two bit<8> nodes", new IR::Type_Bits(8, false), bits(8), false, true},
        {"headers of other names", header("A", {bits(8)}), header("B", {bits(8)}), false, true},
        {"headers of other names, strict", header("A", {bits(8)}), header("B", {bits(8)}), true,
         false},
        {"a header and a struct", header("A", {bits(8)}), structType("A", {bits(8)}), false,
         false},
        {"enums of one name", e1, e2, true, true},
        {"tuples", tuple({bits(8), IR::Type_Boolean::get()}),
         tuple({bits(8), IR::Type_Boolean::get()}), true, true},
        {"tuples of other lengths", tuple({bits(8)}), tuple({bits(8), bits(8)}), false, false},
        {"method types differing in a parameter name", signature(IR::Direction::In, "a"),
         signature(IR::Direction::In, "b"), false, true},
        {"method types differing in a direction", signature(IR::Direction::In, "a"),
         signature(IR::Direction::Out, "a"), false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(map.equivalent(c.left, c.right, c.strict), c.expected) << c.what;

    // A stack size that is a name and not a constant cannot be compared. The answer is false, even
    // against a stack written the same way, and an error is reported.
    const auto* unknownSize = new IR::Type_Array(bits(8), ref("n", 1));
    EXPECT_FALSE(map.equivalent(unknownSize, new IR::Type_Array(bits(8), ref("n", 2))));
    EXPECT_TRUE(diag.says("Size of header stack type should be a constant")) << diag.text();

    // The flag makes the default comparison as strict about names as the third argument did above.
    // It is set last because it stays in force for later calls on this map.
    map.strictStruct = true;
    EXPECT_FALSE(map.equivalent(header("A", {bits(8)}), header("B", {bits(8)})));
}

TEST(TypeMap, ImplicitConversions) {
    TypeMap map;
    const auto* s = structType("S", {bits(8), IR::Type_Boolean::get()});
    const auto* t = tuple({bits(8), IR::Type_Boolean::get()});
    EXPECT_TRUE(map.implicitlyConvertibleTo(IR::Type_InfInt::get(), bits(8)));
    EXPECT_FALSE(map.implicitlyConvertibleTo(bits(8), IR::Type_InfInt::get()));
    // Conversion runs one way, from struct to tuple, although both hold bit<8> and bool.
    EXPECT_TRUE(map.implicitlyConvertibleTo(s, t));
    EXPECT_FALSE(map.implicitlyConvertibleTo(t, s));
    // Tuples convert component by component: int goes to bit<8>, and bool matches bool.
    EXPECT_TRUE(map.implicitlyConvertibleTo(tuple({IR::Type_InfInt::get(), IR::Type_Boolean::get()}), t));
}

TEST(TypeMap, Widths) {
    Diagnostics diag;
    TypeMap map;
    auto typeType = [](const IR::Type* t) { return new IR::Type_Type(t); };
    const auto* where = ref("x", 1);
    const auto* u = new IR::Type_HeaderUnion(Util::SourceInfo(), IR::ID("U"),
                                             IR::Vector<IR::Annotation>(),
                                             fields({bits(8), bits(16)}));
    // Field types are read through the map, as type inference leaves them.
    for (const IR::Type* t : {bits(8), bits(16)}) map.setType(t, typeType(t));
    map.setType(IR::Type_Boolean::get(), typeType(IR::Type_Boolean::get()));
    // A union is as wide as its widest member, max(8, 16) = 16, while a struct adds its fields up,
    // 8 + 16 = 24.
    EXPECT_EQ(map.widthBits(typeType(u), where, false), 16);
    EXPECT_EQ(map.widthBits(typeType(structType("S", {bits(8), bits(16)})), where, false), 24);
    EXPECT_EQ(map.widthBits(typeType(IR::Type_Boolean::get()), where, false), 1);
    const auto* varbit = new IR::Type_Varbits(32);
    // The last argument asks for the maximum width: a varbit of up to 32 bits counts as 32 with it
    // and as 0 without it.
    EXPECT_EQ(map.widthBits(typeType(varbit), where, true), 32);
    EXPECT_EQ(map.widthBits(typeType(varbit), where, false), 0);
    // Four elements of 8 bits make 32.
    EXPECT_EQ(map.widthBits(typeType(new IR::Type_Array(bits(8), new IR::Constant(4))), where,
                            false),
              32);
    // This enum has no underlying type, so it gets the width -1 and an error.
    const auto* e = new IR::Type_Enum(Util::SourceInfo(), IR::ID("E"),
                                      IR::IndexedVector<IR::Declaration_ID>());
    EXPECT_EQ(map.widthBits(typeType(e), where, false), -1);
    EXPECT_TRUE(diag.says("width not well-defined for values of type")) << diag.text();
    // After that error a field type missing from the map has no width either.
    EXPECT_EQ(map.widthBits(typeType(structType("S2", {bits(32)})), where, false), -1);
    // An unknown width is not a width of zero, so this struct does not count as empty.
    EXPECT_FALSE(map.typeIsEmpty(structType("S3", {bits(32)})));
}

TEST(TypeMap, Emptiness) {
    TypeMap map;
    // The struct below reads its field's type through the map, so bit<0> must be recorded first.
    map.setType(IR::Type_Bits::get(0), new IR::Type_Type(IR::Type_Bits::get(0)));
    EXPECT_TRUE(map.typeIsEmpty(IR::Type_Bits::get(0)));
    EXPECT_TRUE(map.typeIsEmpty(tuple({})));
    EXPECT_TRUE(map.typeIsEmpty(structType("S", {IR::Type_Bits::get(0)})));
    // A header without fields is not empty, unlike the tuple without components above.
    EXPECT_FALSE(map.typeIsEmpty(header("H", {})));
    EXPECT_FALSE(map.typeIsEmpty(bits(8)));
}

TEST(TypeMap, CanonicalInstances) {
    TypeMap map;
    const auto* first = tuple({bits(8)});
    EXPECT_EQ(map.getCanonical(first), first);
    EXPECT_EQ(map.getCanonical(tuple({bits(8)})), first);
    // These tuples differ only in the name of the struct inside. Each keeps its own canonical
    // instance, so names count here even though default equivalence ignores them.
    const auto* withA = tuple({structType("A", {bits(8)})});
    const auto* withB = tuple({structType("B", {bits(8)})});
    EXPECT_EQ(map.getCanonical(withA), withA);
    EXPECT_EQ(map.getCanonical(withB), withB);
    map.clear();
    // Canonical instances outlive a clear: a newly built tuple still leads to the first one.
    EXPECT_EQ(map.getCanonical(tuple({bits(8)})), first);
    EXPECT_THROW(map.getCanonical(bits(8)), Util::CompilerBug);
}

TEST(ClearTypeMap, LeavesAnUpToDateMapUnlessForced) {
    Diagnostics diag;
    TypeMap map;
    const auto* p = program({});
    const auto* e = ref("x", 1);
    map.setType(e, bits(8));
    // This makes the map current for p, so the plain pass leaves it alone and only the forced one
    // empties it.
    map.updateMap(p);
    p->apply(*new ClearTypeMap(&map));
    EXPECT_EQ(map.getType(e), bits(8));
    p->apply(*new ClearTypeMap(&map, true));
    EXPECT_EQ(map.getType(e), nullptr);
    EXPECT_THROW(ClearTypeMap(nullptr), Util::CompilerBug);
}

// A struct-like type's copy with canonical field types outlives a clear of
// the map, but answers only for the same declared node and the same field
// types, and goes once a run between two clears did not ask for it.
TEST(TypeMap, FieldsCopyAnswersOnlyWhileItsFieldTypesHold) {
    TypeMap map;
    const auto* declared = header("h", {new IR::Type_Bits(8, false)});
    const auto* copy = header("h", {bits(8)});
    // Built exactly like the declared header, yet a different node, so it must get no answer.
    const auto* lookalike = header("h", {new IR::Type_Bits(8, false)});
    map.setFieldsCopy(declared, copy);
    map.clear();
    EXPECT_EQ(map.fieldsCopy(declared, {bits(8)}), copy);
    EXPECT_EQ(map.fieldsCopy(declared, {bits(16)}), nullptr);
    EXPECT_EQ(map.fieldsCopy(lookalike, {bits(8)}), nullptr);
    // The lookups above count as asking, so the copy survives this clear. Nothing asks before the
    // next one, which drops it.
    map.clear();
    map.clear();
    EXPECT_EQ(map.fieldsCopy(declared, {bits(8)}), nullptr);
}

}  // namespace
}  // namespace P4::Test
