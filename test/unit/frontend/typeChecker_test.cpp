// The type-inference engine on parsed programs and on hand-built nodes:
// the walk protocol of its two faces, TypeChecking, learning, the
// serializable enum member rule and the binding of type arguments.

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/common/resolveReferences/resolveReferences.h"
#include "frontends/p4/typeChecking/bindVariables.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "frontends/parsers/parserDriver.h"
#include "lib/exceptions.h"
#include "lib/log.h"
#include "test/unit/ir/diagnostics_capture.h"

namespace P4::Test {
namespace {

// The text is read from the string stream, so no file is opened and "test.p4" is merely the name
// the parser is given for it.
const IR::P4Program* parse(const char* text) {
    std::istringstream in(text);
    return P4ParserDriver::parse(in, "test.p4");
}

// The untyped 5 in `k` and the untyped 32 given to `Reg` need conversion, and the missing type
// argument of `Reg` has to be found from 8w0. The tests that use this text depend on the parsed
// tree being incomplete in this way.
const char* program = R"(
extern Reg<T> { Reg(bit<32> size, T init); }
const bit<8> k = 5;
typedef bit<8> Byte;
struct S { Byte a; bool b; }
control C(inout S s) {
    Reg(32, 8w0) r;
    apply { }
}
)";

/// The top-level declaration of that name.
template <class T>
const T* find(const IR::P4Program* p, const char* name) {
    // Both the node class and the name must match, so a declaration of the same name but another
    // class is passed over. A miss is recorded with ADD_FAILURE, which does not end the test, and
    // the caller gets null.
    for (const auto* node : p->objects)
        if (const auto* d = node->to<T>())
            if (d->name.name == name) return d;
    ADD_FAILURE() << "no declaration " << name;
    return nullptr;
}

/// The program after name resolution and the rewriting inference.
const IR::P4Program* typed(const char* text, TypeMap* typeMap) {
    const IR::P4Program* p = parse(text);
    EXPECT_NE(p, nullptr);
    ReferenceMap refMap;
    // The passes run in the order listed: names are resolved before types are inferred.
    PassManager passes({new ResolveReferences(&refMap), new TypeInference(typeMap, false)});
    // The result may be a new root, because the inference inserts casts. The type map describes
    // that returned tree, so callers go on with it and not with the parsed one.
    return p->apply(passes);
}

TEST(TypeInference, RewrittenProgramPassesTheReadOnlyCheckAndIsSkippedWhenUpToDate) {
    Diagnostics diag;
    TypeMap typeMap;
    const IR::P4Program* p = typed(program, &typeMap);
    ASSERT_EQ(diag.errors(), 0u) << diag.text();
    // The constant's initializer became an implicit cast: the tree changed.
    const auto* k = find<IR::Declaration_Constant>(p, "k");
    const auto* cast = k->initializer->to<IR::Cast>();
    ASSERT_NE(cast, nullptr);
    EXPECT_TRUE(cast->implicit);
    // The question is put to the cast, a node the inference made itself. Rewriting has to enter
    // such new nodes in the map as well, or later passes would find a constant initializer that
    // does not count as constant.
    EXPECT_TRUE(typeMap.isCompileTimeConstant(cast));
    EXPECT_TRUE(typeMap.getType(k)->is<IR::Type_Bits>());

    // The count is taken before the second pass because the unchanged root alone proves little: a
    // read-only walk that typed everything anew would also return the same pointer.
    size_t before = typeMap.size();
    ReferenceMap refMap;
    TypeChecking check(&refMap, &typeMap);
    const IR::Node* again = p->apply(check);
    EXPECT_EQ(again, p);
    EXPECT_EQ(diag.errors(), 0u) << diag.text();
    // The map described this program already: nothing new was typed.
    EXPECT_EQ(typeMap.size(), before);
    EXPECT_TRUE(typeMap.checkMap(p));
}

TEST(TypeInference, ReadOnlyFaceStopsWhereARewriteIsNeeded) {
    Diagnostics diag;
    // This tree comes straight from the parser, so conversions such as the one of the 5 in `k` are
    // still to be made. The read-only inference cannot insert them, and it answers with a compiler
    // bug instead of a diagnostic for the user.
    const IR::P4Program* p = parse(program);
    ASSERT_NE(p, nullptr);
    TypeMap typeMap;
    ReadOnlyTypeInference readOnly(&typeMap);
    try {
        p->apply(readOnly);
        // Reached when nothing was thrown. FAIL does not raise a CompilerBug, so the handler below
        // cannot mistake it for the expected failure.
        FAIL() << "no compiler bug";
    } catch (const Util::CompilerBug& bug) {
        // A fragment of the message is enough to tell this bug from another one, and leaves open
        // what the exception text puts around it.
        EXPECT_NE(std::string(bug.what()).find("should not infer new types anymore"),
                  std::string::npos)
            << bug.what();
    }
}

TEST(TypeInference, ClearedMapIsTypedAgain) {
    Diagnostics diag;
    TypeMap typeMap;
    const IR::P4Program* p = typed(program, &typeMap);
    size_t full = typeMap.size();
    // With `true` the map is emptied even though it describes this very program. The tests that
    // leave the argument out hand over a new program node to get the same effect.
    ClearTypeMap clear(&typeMap, true);
    p->apply(clear);
    EXPECT_EQ(typeMap.size(), 0u);
    // The read-only inference is sufficient now, since the first run already put the needed casts
    // into the tree.
    ReadOnlyTypeInference readOnly(&typeMap);
    p->apply(readOnly);
    EXPECT_EQ(diag.errors(), 0u) << diag.text();
    EXPECT_GT(typeMap.size(), 0u);
    // Equality is not demanded: the rewriting run can also have entered nodes that are not in the
    // final tree. Typing the final tree must just not need more entries than that.
    EXPECT_LE(typeMap.size(), full);
}

// The order of declarations matters to the tests: the struct is object 0, which gets replaced, and
// the action is the first local of the control, with the assignment as its first statement. The
// literal already has the width of the field, so no cast has to be inserted.
const char* reused = R"(
struct S { bit<8> f; }
control C(inout S s) {
    action a() { s.f = 8w1; }
    apply { a(); }
}
)";

/// `p` with its first top-level declaration replaced by `replacement`'s.
const IR::P4Program* withFirstObjectOf(const IR::P4Program* p, const IR::P4Program* replacement) {
    // Cloning a node is shallow, so the object vector needs a clone of its own; writing to element
    // 0 then leaves `p` as it was. The other declarations stay the same nodes in both programs,
    // which is what lets a map recognize them.
    auto* copy = p->clone();
    auto* objects = copy->objects.clone();
    (*objects)[0] = replacement->objects.at(0);
    copy->objects = *objects;
    return copy;
}

TEST(TypeInference, ClearedMapTakesOverTheTypesOfUnchangedSubtrees) {
    Diagnostics diag;
    TypeMap typeMap;
    const IR::P4Program* p = typed(reused, &typeMap);
    ASSERT_EQ(diag.errors(), 0u) << diag.text();
    const auto* control = find<IR::P4Control>(p, "C");
    const auto* assign = control->controlLocals.at(0)
                             ->to<IR::P4Action>()
                             ->body->components.at(0)
                             ->to<IR::AssignmentStatement>();
    // Entries are looked up by node. The clone below still holds this very assignment, so the same
    // pointer can be asked about before the clearing, after it and after the new walk.
    const IR::Type* before = typeMap.getType(assign->left);
    // A new program node around the same declarations: the map is cleared.
    auto* renewed = p->clone();
    ClearTypeMap clear(&typeMap);
    renewed->apply(clear);
    // Cleared entries are no longer visible to lookups, although the map keeps them aside for
    // reuse until a walk meets the same subtree.
    EXPECT_EQ(typeMap.getType(assign->left), nullptr);
    ReadOnlyTypeInference readOnly(&typeMap);
    renewed->apply(readOnly);
    EXPECT_EQ(diag.errors(), 0u) << diag.text();
    // Taken over as it was, not derived anew.
    EXPECT_EQ(typeMap.getType(assign->left), before);
    // The left-value mark has to come back together with the type; otherwise `s.f` would have a
    // type but no longer count as something that can be assigned to.
    EXPECT_TRUE(typeMap.isLeftValue(assign->left));
}

TEST(TypeInference, ReadOnlyCheckSeesATypeChangedUnderAnUnchangedSubtree) {
    Diagnostics diag;
    TypeMap typeMap;
    const IR::P4Program* p = typed(reused, &typeMap);
    ASSERT_EQ(diag.errors(), 0u) << diag.text();
    // The field widens; the control, which assigns an 8-bit value to it, is
    // the same node.
    const IR::P4Program* wider = parse("struct S { bit<16> f; }");
    ASSERT_NE(wider, nullptr);
    // The control refers to S by name, so its node is identical in both programs while the meaning
    // of `s.f` differs. Comparing nodes alone would therefore not be enough to decide on reuse.
    const IR::P4Program* changed = withFirstObjectOf(p, wider);
    ClearTypeMap clear(&typeMap);
    changed->apply(clear);
    ReadOnlyTypeInference readOnly(&typeMap);
    changed->apply(readOnly);
    // The new width can turn up in a message only if `s.f` was typed from the new struct. With the
    // old entry the assignment would still read as 8 bits to 8 bits and pass silently.
    EXPECT_NE(diag.text().find("bit<16>"), std::string::npos) << diag.text();
}

/// The action of `reused`, and the assignment in its body.
const IR::P4Action* actionOf(const IR::P4Program* p) {
    return find<IR::P4Control>(p, "C")->controlLocals.at(0)->to<IR::P4Action>();
}
const IR::AssignmentStatement* assignmentOf(const IR::P4Program* p) {
    return actionOf(p)->body->components.at(0)->to<IR::AssignmentStatement>();
}

TEST(TypeInference, MapTakingOverAnotherReusesItsTypesAndStillChecks) {
    for (bool widened : {false, true}) {
        SCOPED_TRACE(widened ? "a field widened since" : "the same program");
        Diagnostics diag;
        TypeMap from;
        const IR::P4Program* program = typed(reused, &from);
        ASSERT_EQ(diag.errors(), 0u) << diag.text();
        // The address of an action type serves as the witness here. Unlike the shared bit types,
        // such a type is a new object each time it is derived, as the last comparison in this loop
        // confirms.
        const IR::Type* actionType = from.getType(actionOf(program));
        ASSERT_NE(actionType, nullptr);
        TypeMap next;
        // The source gives up its entries, and the receiver does not count them as its own yet:
        // both sizes are zero until a walk over a program shows which of them still apply.
        next.takeOver(from);
        EXPECT_EQ(from.size(), 0u);
        EXPECT_EQ(next.size(), 0u);
        EXPECT_EQ(from.getType(actionOf(program)), nullptr);
        if (widened) {
            const IR::P4Program* wider = parse("struct S { bit<16> f; }");
            ASSERT_NE(wider, nullptr);
            program = withFirstObjectOf(program, wider);
        }
        ReadOnlyTypeInference readOnly(&next);
        program->apply(readOnly);
        if (widened) {
            // The control is the same node, but what it reads changed: it is
            // typed anew, and the 8-bit value no longer fits.
            EXPECT_NE(diag.text().find("bit<16>"), std::string::npos) << diag.text();
            continue;
        }
        EXPECT_EQ(diag.errors(), 0u) << diag.text();
        // The very types the first map found, not ones derived anew.
        EXPECT_EQ(next.getType(actionOf(program)), actionType);
        EXPECT_TRUE(next.isLeftValue(assignmentOf(program)->left));
        // The cross-check: a map with nothing to take over gives the same action node a different
        // type object. Without this, the equality above could hold for any map.
        TypeMap fresh;
        ReadOnlyTypeInference again(&fresh);
        program->apply(again);
        EXPECT_NE(fresh.getType(actionOf(program)), actionType);
    }
}

TEST(ApplyTypesToExpressions, ActionTypeBuiltAnewOverTheSameParametersChangesNothing) {
    Diagnostics diag;
    TypeMap typeMap;
    const IR::P4Program* p = typed(R"(
control C(inout bit<8> x) {
    action a() { x = 1; }
    table t { actions = { a; } default_action = a(); }
    apply { }
}
)",
                                   &typeMap);
    ASSERT_EQ(diag.errors(), 0u) << diag.text();
    // The first application stores the types from the map in the expressions themselves, so from
    // here on a type is held in two places that can drift apart.
    ApplyTypesToExpressions apply(&typeMap);
    p = p->apply(apply);
    // Typed again from nothing: every action type is a new object, over the
    // same parameters, and the expressions that hold one keep theirs.
    ClearTypeMap clear(&typeMap, true);
    p->apply(clear);
    // Without this step the walk would take the old types over, the map and the expressions would
    // hold the same objects, and the situation under test would not arise.
    typeMap.forgetPrevious();
    ReadOnlyTypeInference readOnly(&typeMap);
    p->apply(readOnly);
    ASSERT_EQ(diag.errors(), 0u) << diag.text();
    const auto* table = find<IR::P4Control>(p, "C")->controlLocals.at(1)->to<IR::P4Table>();
    ASSERT_NE(table, nullptr);
    const IR::Expression* action = table->getActionList()->actionList.at(0)->expression;
    // An entry of the action list may be a call or a bare name. For a call, the expression that
    // has the action type is the method, not the call, whose own type is its result.
    if (const auto* call = action->to<IR::MethodCallExpression>()) action = call->method;
    ASSERT_NE(typeMap.getType(action), nullptr);
    // This secures the setup: the map and the expression must hold different objects, or the
    // unchanged root below would prove nothing.
    EXPECT_NE(typeMap.getType(action), action->type);
    // Getting the same root back means no expression was replaced. If a merely different object
    // counted as a change, each new typing would produce a new program, and the map would no
    // longer match it.
    EXPECT_EQ(p->apply(apply), p);
    // The map now records the type the expression holds.
    EXPECT_EQ(typeMap.getType(action), action->type);
}

// The null map is refused at construction, so the test needs no program and no walk.
TEST(TypeInference, NullTypeMapIsABug) {
    EXPECT_THROW(TypeInference(nullptr), Util::CompilerBug);
    EXPECT_THROW(ReadOnlyTypeInference(nullptr), Util::CompilerBug);
    EXPECT_THROW(BindTypeVariables(nullptr), Util::CompilerBug);
}

TEST(TypeInference, ConstructorArgumentsAreConvertedByParameterName) {
    Diagnostics diag;
    TypeMap typeMap;
    const IR::P4Program* p = typed(R"(
extern Pair { Pair(bit<8> a, bool b); }
Pair(b = true, a = 3) swapped;
)",
                                   &typeMap);
    ASSERT_EQ(diag.errors(), 0u) << diag.text();
    const auto* inst =
        find<IR::Declaration_Instance>(p, "swapped");
    // The untyped 3 went to `a` and was converted to bit<8>; `b` was left alone.
    ASSERT_EQ(inst->arguments->size(), 2u);
    // The arguments stay in written order, so `b` is at index 0 and the converted 3 at index 1.
    // Pairing by position would have tried to turn `true` into bit<8> and passed 3 as the bool.
    EXPECT_EQ(inst->arguments->at(0)->name.name, "b");
    EXPECT_TRUE(inst->arguments->at(0)->expression->is<IR::BoolLiteral>());
    const auto* cast = inst->arguments->at(1)->expression->to<IR::Cast>();
    ASSERT_NE(cast, nullptr);
    EXPECT_EQ(cast->destType->toString(), "bit<8>");
}

/// A serializable enum built by hand, since the parser refuses some types.
const IR::Type_SerEnum* serEnum(const IR::Type* underlying, const IR::Expression* value) {
    IR::IndexedVector<IR::SerEnumMember> members;
    members.push_back(new IR::SerEnumMember(IR::ID("A"_cs), value));
    return new IR::Type_SerEnum(IR::ID("E"_cs), underlying, members);
}

TEST(TypeInference, SerializableEnumMembers) {
    struct Case {
        const IR::Type* underlying;
        const IR::Expression* value;
        const char* message;  // null: accepted
    };
    // The values sit at or just beyond the limits. bit<8> ends at 255, so 256 needs a ninth bit;
    // int<8> starts at -128, so -128 is accepted and -129 is not. A negative value for an unsigned
    // type gets a message about its sign, not its width.
    const Case cases[] = {
        {IR::Type_Bits::get(4), new IR::Constant(5), nullptr},
        {IR::Type_Bits::get(8), new IR::Constant(256),
         "the value 256 requires 9 bits but the underlying unsigned type bit<8> only contains 8 "
         "bits"},
        {IR::Type_Bits::get(8), new IR::Constant(-1),
         "the value -1 is negative, but the underlying type bit<8> is unsigned"},
        {IR::Type_Bits::get(8, true), new IR::Constant(-129),
         "the value -129 requires 9 bits but the underlying signed type int<8> only contains 8 "
         "bits"},
        {IR::Type_Bits::get(8, true), new IR::Constant(-128), nullptr},
    };
    for (const auto& c : cases) {
        Diagnostics diag;
        TypeMap typeMap;
        const auto* e = serEnum(c.underlying, c.value);
        TypeInference ti(&typeMap, false);
        const IR::Node* result = e->apply(ti);
        if (c.message == nullptr) {
            EXPECT_EQ(diag.errors(), 0u) << diag.text();
            // The member is taken from the result, not from `e`, because converting the untyped
            // literal can replace its value. A bits type on it shows that the conversion took
            // place.
            const auto* member = result->checkedTo<IR::Type_SerEnum>()->members.at(0);
            EXPECT_TRUE(typeMap.getType(member->value)->is<IR::Type_Bits>());
        } else {
            EXPECT_TRUE(diag.says(c.message)) << diag.text();
        }
    }
}

TEST(TypeInference, SignedSerializableEnumOfWidthZeroIsReported) {
    Diagnostics diag;
    TypeMap typeMap;
    // The type constructor refuses int<0>: build the node field by field.
    auto* zero = IR::Type_Bits::get(8, true)->clone();
    // The change is made on a clone because `get` hands out a shared node; altering that one would
    // change int<8> everywhere it is used.
    zero->size = 0;
    const auto* e = serEnum(zero, new IR::Constant(0));
    TypeInference ti(&typeMap, false);
    // The usual signed range, from -2^(n-1) to 2^(n-1)-1, has no meaning for n = 0, so even the
    // value 0 must be reported, and without an exception.
    EXPECT_NO_THROW(e->apply(ti));
    EXPECT_TRUE(diag.says("is out of bounds of the underlying type")) << diag.text();
}

TEST(BindTypeVariables, InferredArgumentsAreWrittenAndLiteralsWithoutWidthReported) {
    Diagnostics diag;
    const IR::P4Program* p = parse(R"(
extern Reg<T> { Reg(bit<32> size, T init); }
Reg(32, 8w0) one;
Reg<bool>(1, true) explicitArgs;
Reg(4, 7) noWidth;
)");
    ASSERT_NE(p, nullptr);
    TypeMap typeMap;
    ReferenceMap refMap;
    PassManager passes({new ResolveReferences(&refMap), new TypeInference(&typeMap, false),
                        new BindTypeVariables(&typeMap)});
    p = p->apply(passes);
    // For `noWidth`, T would have to come from the bare 7, which has no width of its own. For
    // `one`, the same parameter gets 8w0, so T becomes bit<8>.
    EXPECT_TRUE(diag.says("could not infer a width")) << diag.text();
    const auto* one = find<IR::Declaration_Instance>(p, "one");
    EXPECT_EQ(one->type->toString(), "Reg<bit<8>>");
    const auto* noWidth =
        find<IR::Declaration_Instance>(p, "noWidth");
    // After the failed inference the type is left as it was written, with no partial or invented
    // argument.
    EXPECT_EQ(noWidth->type->toString(), "Reg");
}

TEST(BindTypeVariables, ArrayOfGenericInstancesKeepsItsLayers) {
    Diagnostics diag;
    // Arrays of instances have no syntax: the program is built by hand.
    const IR::P4Program* p = parse(R"(
extern Reg<T> { Reg(bit<32> size, T init); }
)");
    ASSERT_NE(p, nullptr);
    auto* objects = p->objects.clone();
    auto* arrayType = new IR::Type_Array(new IR::Type_Name(IR::ID("Reg"_cs)), new IR::Constant(4));
    auto* args = new IR::Vector<IR::Argument>();
    // Both constants carry their width, so no conversion is needed, and T follows from the second
    // one as bit<8>.
    args->push_back(new IR::Argument(new IR::Constant(IR::Type_Bits::get(32), 32)));
    args->push_back(new IR::Argument(new IR::Constant(IR::Type_Bits::get(8), 0)));
    objects->push_back(new IR::Declaration_Instance(IR::ID("regs"_cs), arrayType, args));
    p = new IR::P4Program(*objects);
    TypeMap typeMap;
    ReferenceMap refMap;
    PassManager passes({new ResolveReferences(&refMap), new BindTypeVariables(&typeMap)});
    EXPECT_NO_THROW(p = p->apply(passes));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(diag.errors(), 0u) << diag.text();
    const auto* regs = find<IR::Declaration_Instance>(p, "regs");
    // The inferred argument belongs to the element type. Replacing the whole declared type with
    // Reg<bit<8>> would lose the array and its size, which is why the array layer is checked
    // first.
    const auto* array = regs->type->to<IR::Type_Array>();
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->elementType->toString(), "Reg<bit<8>>");
}

TEST(TypeInference, ExplicitCasts) {
    Diagnostics diag;
    TypeMap typeMap;
    ReadOnlyTypeInference engine(&typeMap);
    const IR::Type* b8 = IR::Type_Bits::get(8);
    const IR::Type* i8 = IR::Type_Bits::get(8, true);
    const IR::Type* b16 = IR::Type_Bits::get(16);
    const IR::Type* i16 = IR::Type_Bits::get(16, true);
    const IR::Type* b1 = IR::Type_Bits::get(1);
    const IR::Type* i1 = IR::Type_Bits::get(1, true);
    const IR::Type* b2 = IR::Type_Bits::get(2);
    const IR::Type* boolean = IR::Type_Boolean::get();
    const IR::Type* infint = IR::Type_InfInt::get();
    const IR::Type* action = new IR::Type_Action(new IR::TypeParameters(), nullptr,
                                                 new IR::ParameterList());
    // One cast may change the width or the sign, not both: bit<8> goes to bit<16> or int<8>, but
    // not to int<16>. A bool pairs with bit<1>, not with int<1> or bit<2>. An action type cannot
    // be cast even to itself.
    struct Case {
        const IR::Type* dest;
        const IR::Type* src;
        bool allowed;
    } cases[] = {
        {i8, b8, true},        {b16, b8, true},      {i16, b8, false},
        {boolean, b1, true},   {b1, boolean, true},  {boolean, i1, false},
        {b2, boolean, false},  {boolean, infint, true}, {b8, infint, true},
        {action, action, false}, {infint, b8, true},
    };
    // The destination is the first argument of the query, while the failure text reads from source
    // to destination.
    for (const auto& c : cases)
        EXPECT_EQ(engine.canCastBetween(c.dest, c.src), c.allowed)
            << c.src->toString() << " to " << c.dest->toString();
}

TEST(TypeInference, CanonicalTypes) {
    Diagnostics diag;
    TypeMap typeMap;
    ReadOnlyTypeInference engine(&typeMap);
    EXPECT_EQ(engine.canonicalize(nullptr), nullptr);
    // Every bit<8> becomes the shared node, which is typed afterwards.
    const IR::Type* written = new IR::Type_Bits(8, false);
    const IR::Type* shared = engine.canonicalize(written);
    EXPECT_EQ(shared, IR::Type_Bits::get(8));
    // Returning the shared node is not enough: it must have its own entry in the map, since
    // callers look up the canonical type and not the written one.
    EXPECT_NE(typeMap.getType(shared), nullptr);
    // Other base types stay as they are.
    const IR::Type* varbit = new IR::Type_Varbits(8);
    EXPECT_EQ(engine.canonicalize(varbit), varbit);
    // Two tuples of the same components share one canonical node.
    auto tuple = [] {
        IR::Vector<IR::Type> components;
        components.push_back(IR::Type_Bits::get(8));
        components.push_back(IR::Type_Boolean::get());
        return new IR::Type_Tuple(components);
    };
    // Each call of `tuple` builds a new object, so equal pointers can only come from the engine
    // finding the earlier canonical node by structure.
    const IR::Type* first = engine.canonicalize(tuple());
    EXPECT_EQ(engine.canonicalize(tuple()), first);
    EXPECT_EQ(engine.canonicalize(first), first);
    EXPECT_EQ(diag.errors(), 0u) << diag.text();
}

}  // namespace
}  // namespace P4::Test
