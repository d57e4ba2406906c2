/*
 * Builds small P4 programs straight from IR nodes and checks how calls, constructor calls,
 * instantiations and table results are classified. The shared fixture holds one declaration of
 * each callable kind. Its helpers queue call statements and the types that belong to them, then
 * finish() assembles the program, resolves names into the reference map and writes the queued
 * types into the type map. Resolution therefore has to come after finish(), and calls have to be
 * added before it. Tests that need no whole program skip finish() and put the few declarations or
 * types they need into the maps by hand.
 */
#include "frontends/p4/methodInstance.h"

#include <gtest/gtest.h>

#include "frontends/common/resolveReferences/resolveReferences.h"
#include "frontends/p4/tableApply.h"
#include "frontends/p4/ternaryBool.h"
#include "lib/exceptions.h"
#include "test/unit/frontend/program_builder.h"
#include "test/unit/ir/diagnostics_capture.h"

namespace P4::Test {
namespace {

// Gives no return type and so takes the default of methodType; fn below passes bits(8) as a third
// argument instead.
const IR::Type_Method* voidMethod(const IR::ParameterList* ps, const char* name) {
    return methodType(ps, name);
}

/// A program with one declaration of each callable kind and a control that
/// calls them; the type map is filled by hand where type inference would.
struct World {
    // Both maps stay empty until finish() runs. They are keyed by node, so a test has to look up
    // the very nodes it built, not equal copies of them.
    TypeMap typeMap;
    ReferenceMap refMap;

    // Member initializers run in declaration order, and later ones use earlier pointers (stack
    // needs h, e needs its methods, pe2Type needs e), so moving a member up can read a pointer
    // that is not yet set. The numbers given to at() and id() also rise through the program, and
    // calls in the tests use higher ones, so a use is positioned after what it names.
    const IR::Type_Header* h = new IR::Type_Header(
        at(1), id("H", 1), IR::Vector<IR::Annotation>(),
        IR::IndexedVector<IR::StructField>(new IR::StructField(at(1), id("f", 1), bits(8))));
    const IR::Type_HeaderUnion* u = new IR::Type_HeaderUnion(
        at(2), id("U", 2), IR::Vector<IR::Annotation>(),
        IR::IndexedVector<IR::StructField>(new IR::StructField(at(2), id("h", 2), tname("H", 2))));
    // This is the type finish() records for st. The parameter ps spells the same type through the
    // name H, so the size 4 here and the one there have to stay alike.
    const IR::Type_Array* stack = new IR::Type_Array(h, new IR::Constant(4));

    // A method named like its extern is a constructor in P4. This one takes no parameters, which
    // matches the empty argument list of ei and arr.
    const IR::Method* ctor = new IR::Method(at(4), id("E", 4), voidMethod(params({}), "E"), false);
    // The two read overloads differ in their number of parameters, so the argument count alone
    // decides: read(a) is read1, read(a, b) is read2, and read() fits neither.
    const IR::Method* read1 = new IR::Method(
        at(5), id("read", 5),
        voidMethod(params({param("x", 5, bits(8), IR::Direction::Out)}), "read"), false);
    const IR::Method* read2 = new IR::Method(
        at(6), id("read", 6),
        voidMethod(params({param("x", 6, bits(8), IR::Direction::Out),
                           param("y", 6, bits(8))}),
                   "read"),
        false);
    const IR::Type_Extern* e = externType("E", 3, {ctor, read1, read2});

    const IR::Method* ef = externFunction("ef", 7, params({param("a", 7, bits(8))}));
    // The body uses each parameter once, in order, so that specializing the action is visible:
    // a(1, 2) has to turn ef(x); ef(y) into ef(1); ef(2).
    const IR::P4Action* a = action(
        "a", 8, params({param("x", 8, bits(8)), param("y", 8, bits(8))}),
        block(8, {call(ref("ef", 8, 20), {ref("x", 8, 30)}), call(ref("ef", 8, 40), {ref("y", 8, 50)})}));
    const IR::Function* fn =
        new IR::Function(at(9), id("fn", 9), methodType(params({param("v", 9, bits(8))}), "fn", bits(8)),
                         block(9, {}));

    const IR::P4Table* t = new IR::P4Table(
        at(11), id("t", 11),
        new IR::TableProperties(IR::IndexedVector<IR::Property>(new IR::Property(
            at(11), id("actions", 11),
            new IR::ActionList(at(11), IR::IndexedVector<IR::ActionListElement>(
                                           new IR::ActionListElement(at(11), ref("a", 11, 20)))),
            false))));
    const IR::Declaration_Instance* ei =
        new IR::Declaration_Instance(at(12), id("ei", 12), IR::Vector<IR::Annotation>(),
                                     tname("E", 12), new IR::Vector<IR::Argument>());
    // An array of extern instances, so that a call can go through arr[1] and not just through a
    // plain name.
    const IR::Declaration_Instance* arr = new IR::Declaration_Instance(
        at(13), id("arr", 13), IR::Vector<IR::Annotation>(),
        new IR::Type_Array(tname("E", 13), new IR::Constant(2)), new IR::Vector<IR::Argument>());
    // The parameters name their types by path. finish() records the type nodes h, u, stack and e
    // for them, and the tests compare against those pointers.
    const IR::Parameter* ph = param("hdr", 10, tname("H", 10), IR::Direction::InOut);
    const IR::Parameter* pu = param("un", 10, tname("U", 10), IR::Direction::InOut);
    const IR::Parameter* ps = param("st", 10, new IR::Type_Array(tname("H", 10), new IR::Constant(4)),
                                    IR::Direction::InOut);
    const IR::Parameter* pe = param("ep", 10, tname("E", 10));
    /// A second extern parameter, of the type a test chooses.
    const IR::Parameter* pe2 = param("ep2", 10, tname("E", 10));
    // Has to be changed before finish(), which copies it into the type map. Only the map entry
    // follows it; the parameter in the IR keeps the declared type E.
    const IR::Type* pe2Type = e;

    // Becomes the control's body when finish() runs; a call added later is neither in the program
    // nor name-resolved.
    IR::IndexedVector<IR::StatOrDecl> calls;
    // Null until finish() has built them.
    const IR::P4Control* c = nullptr;
    const IR::P4Program* p = nullptr;

    /// A call `receiver.name(args)` placed in the control's body; the receiver
    /// and the method expression get the given types.
    const IR::MethodCallExpression* memberCall(const IR::Expression* receiver,
                                               const IR::Type* receiverType, const char* name,
                                               const IR::Type* methodType,
                                               std::initializer_list<const IR::Expression*> list) {
        // The member shares the receiver node itself, so the type queued for the receiver is found
        // again when resolution walks from the call to its method and on to the receiver.
        const auto* member = new IR::Member(receiver->srcInfo, receiver, IR::ID(cstring(name)));
        const auto* mce = new IR::MethodCallExpression(receiver->srcInfo, IR::Type_Void::get(),
                                                       member, new IR::Vector<IR::Type>(),
                                                       args(list));
        // Two entries are needed: the receiver's type tells what kind of object is called, the
        // member's type is that of the method.
        pending.push_back({receiver, receiverType});
        pending.push_back({member, methodType});
        calls.push_back(new IR::MethodCallStatement(mce->srcInfo, mce));
        return mce;
    }
    // The counterpart for callees that are plain names (extern functions, actions, functions).
    // There is no receiver, so one type is queued. A null typeArgs stands for an empty list, never
    // for a null list in the IR.
    const IR::MethodCallExpression* pathCall(const IR::PathExpression* callee,
                                             const IR::Type* methodType,
                                             std::initializer_list<const IR::Expression*> list,
                                             const IR::Vector<IR::Type>* typeArgs = nullptr) {
        const auto* mce = new IR::MethodCallExpression(
            callee->srcInfo, IR::Type_Void::get(), callee,
            typeArgs ? typeArgs : new IR::Vector<IR::Type>(), args(list));
        pending.push_back({callee, methodType});
        calls.push_back(new IR::MethodCallStatement(mce->srcInfo, mce));
        return mce;
    }
    // Node and type pairs waiting for finish() to write them into typeMap.
    std::vector<std::pair<const IR::Node*, const IR::Type*>> pending;

    /// Builds the program, resolves its names and records the types.
    void finish() {
        // The table and the instances are locals of the control, so t, ei and arr resolve from its
        // body.
        IR::IndexedVector<IR::Declaration> locals;
        locals.push_back(t);
        locals.push_back(ei);
        locals.push_back(arr);
        auto* type = new IR::Type_Control(at(10), id("c", 10), params({ph, pu, ps, pe, pe2}));
        c = new IR::P4Control(at(10), id("c", 10), type, new IR::ParameterList(), locals,
                              new IR::BlockStatement(at(14), IR::Vector<IR::Annotation>(), calls));
        p = program({h, u, e, ef, a, fn, c});
        // The pass is run for what it writes into refMap; its result is dropped, and the tests go
        // on with the nodes they created.
        p->apply(*new ResolveReferences(&refMap));
        // Inside this loop t is the queued type and hides the table member t; the last line of the
        // function means the table again.
        for (const auto& [node, t] : pending) typeMap.setType(node, t);
        typeMap.setType(ph, h);
        typeMap.setType(pu, u);
        typeMap.setType(ps, stack);
        typeMap.setType(pe, e);
        typeMap.setType(pe2, pe2Type);
        typeMap.setType(ei, e);
        // Built from the extern node e, unlike the declared type of arr, which holds the name E.
        typeMap.setType(arr, new IR::Type_Array(e, new IR::Constant(2)));
        typeMap.setType(t, new IR::Type_Table(t));
    }
};

TEST(MethodInstance, EveryKindOfCall) {
    Diagnostics diag;
    World w;
    const auto* isValid =
        w.memberCall(ref("hdr", 15), w.h, "isValid", voidMethod(params({}), "isValid"), {});
    const auto* setValid =
        w.memberCall(ref("hdr", 16), w.h, "setValid", voidMethod(params({}), "setValid"), {});
    const auto* unionValid =
        w.memberCall(ref("un", 17), w.u, "isValid", voidMethod(params({}), "isValid"), {});
    // The method type carries a count parameter, so the constant 2 has something to bind to; the
    // substitution check below looks it up by that name.
    const auto* pushFront = w.memberCall(ref("st", 18), w.stack, "push_front",
                                         voidMethod(params({param("count", 18, IR::Type_InfInt::get())}), "push_front"),
                                         {new IR::Constant(2)});
    const auto* tableApply =
        w.memberCall(ref("t", 19), new IR::Type_Table(w.t), "apply", voidMethod(params({}), "apply"), {});
    // One argument, so the lookup has to land on read1. No type checker runs here, so hdr merely
    // fills the place of the out parameter.
    const auto* externMethod = w.memberCall(ref("ei", 20), w.e, "read", w.read1->type,
                                            {ref("hdr", 20, 20)});
    // Two arguments select read2, and the receiver is a control parameter instead of an instance
    // declared in the program.
    const auto* onParameter = w.memberCall(ref("ep", 21), w.e, "read", w.read2->type,
                                           {ref("hdr", 21, 20), new IR::Constant(1)});
    // The receiver is an index expression, so resolution has to look through it to find the
    // declaration behind it.
    const auto* element = new IR::ArrayIndex(at(22), ref("arr", 22), new IR::Constant(1));
    const auto* onElement =
        w.memberCall(element, w.e, "read", w.read1->type, {ref("hdr", 22, 20)});
    const auto* externFunction =
        w.pathCall(ref("ef", 23), w.ef->type, {new IR::Constant(1)});
    // An action's callee has a Type_Action where the other path calls have a method type; the
    // parameters must be those of w.a, because the substitution is looked up by parameter node.
    const auto* actionCall = w.pathCall(
        ref("a", 24), new IR::Type_Action(Util::SourceInfo(), new IR::TypeParameters(), w.a->parameters),
        {new IR::Constant(1), new IR::Constant(2)});
    const auto* functionCall = w.pathCall(ref("fn", 25), w.fn->type, {new IR::Constant(1)});
    w.finish();
    // Guards the rest of the test: an unresolved name would be reported here instead of surfacing
    // as a confusing failure later.
    ASSERT_EQ(diag.errors(), 0u) << diag.text();

    auto resolve = [&](const IR::MethodCallExpression* mce) {
        return MethodInstance::resolve(mce, &w.refMap, &w.typeMap);
    };
    // Built-in methods have no declaration, so object is null and the receiver is found in
    // appliedTo, as the same expression node that the call holds. The casts also check the class
    // hierarchy: a built-in is a MethodInstance and an InstanceBase but not an ExternCall.
    for (const auto* mce : {isValid, setValid, unionValid, pushFront}) {
        const auto* mi = resolve(mce);
        ASSERT_NE(mi, nullptr);
        const auto* builtIn = mi->to<BuiltInMethod>();
        ASSERT_NE(builtIn, nullptr) << mce;
        EXPECT_EQ(builtIn->appliedTo, mce->method->to<IR::Member>()->expr);
        EXPECT_EQ(builtIn->name.name, mce->method->to<IR::Member>()->member.name);
        EXPECT_EQ(mi->object, nullptr);
        EXPECT_FALSE(mi->isApply());
        EXPECT_TRUE(mi->is<MethodInstance>());
        EXPECT_TRUE(mi->is<InstanceBase>());
        EXPECT_FALSE(mi->is<ExternCall>());
    }
    EXPECT_EQ(resolve(pushFront)->substitution.lookupByName("count"_cs)->expression,
              pushFront->arguments->at(0)->expression);

    // In contrast to the built-ins, apply on a table has a declaration behind it, and object is
    // that table.
    const auto* apply = resolve(tableApply);
    ASSERT_TRUE(apply->is<ApplyMethod>());
    EXPECT_TRUE(apply->isApply());
    EXPECT_EQ(apply->object, w.t);
    EXPECT_TRUE(apply->to<ApplyMethod>()->isTableApply());

    const auto* em = resolve(externMethod)->to<ExternMethod>();
    ASSERT_NE(em, nullptr);
    EXPECT_TRUE(em->is<ExternCall>());
    EXPECT_EQ(em->object, w.ei);
    EXPECT_EQ(em->method, w.read1);
    // E has no type parameters, so nothing is substituted and the original and actual types are
    // the same node.
    EXPECT_EQ(em->originalExternType, w.e);
    EXPECT_EQ(em->actualExternType, w.e);
    // For a method that is not abstract and has no implementation in the instance, the one
    // possible callee is the method itself.
    EXPECT_EQ(em->mayCall(), std::vector<const IR::IDeclaration*>{w.read1});

    const auto* overload = resolve(onParameter)->to<ExternMethod>();
    ASSERT_NE(overload, nullptr);
    // A parameter can be the object too; the concrete instance behind it is not known here, and
    // mayCall() still answers with the declared method.
    EXPECT_EQ(overload->object, w.pe);
    EXPECT_EQ(overload->method, w.read2);
    EXPECT_EQ(overload->mayCall(), std::vector<const IR::IDeclaration*>{w.read2});

    const auto* viaElement = resolve(onElement)->to<ExternMethod>();
    ASSERT_NE(viaElement, nullptr);
    // The object is the whole array declaration; the index 1 is not kept in it.
    EXPECT_EQ(viaElement->object, w.arr);

    const auto* xf = resolve(externFunction)->to<ExternFunction>();
    ASSERT_NE(xf, nullptr);
    EXPECT_EQ(xf->method, w.ef);
    EXPECT_EQ(xf->object, nullptr);

    const auto* ac = resolve(actionCall)->to<P4::ActionCall>();
    ASSERT_NE(ac, nullptr);
    EXPECT_EQ(ac->action, w.a);
    EXPECT_EQ(ac->object, nullptr);
    // Parameter 1 is y, so this lookup yields the constant 2 of the call a(1, 2).
    EXPECT_EQ(ac->substitution.lookup(w.a->parameters->parameters.at(1))->expression,
              actionCall->arguments->at(1)->expression);
    // The action with its parameters replaced by the arguments.
    const IR::P4Action* specialized = ac->specialize(&w.refMap);
    ASSERT_NE(specialized, nullptr);
    // Component 0 was ef(x) and should now be ef(1); component 1 was ef(y) and should now be
    // ef(2).
    const auto& body = specialized->body->components;
    const auto* first = body.at(0)->to<IR::MethodCallStatement>()->methodCall;
    const auto* second = body.at(1)->to<IR::MethodCallStatement>()->methodCall;
    // Each use is a copy of the argument, placed where the use was.
    EXPECT_TRUE(first->arguments->at(0)->expression->equiv(*actionCall->arguments->at(0)->expression));
    EXPECT_TRUE(
        second->arguments->at(0)->expression->equiv(*actionCall->arguments->at(1)->expression));
    // Only parameters are replaced; the callee ef inside the body keeps its name.
    EXPECT_EQ(first->method->to<IR::PathExpression>()->path->name.name, "ef"_cs);

    const auto* fc = resolve(functionCall)->to<FunctionCall>();
    ASSERT_NE(fc, nullptr);
    EXPECT_EQ(fc->function, w.fn);
    EXPECT_TRUE(fc->typeBindings.isEmpty());

    // The type ids of the descriptions follow the support library's scheme.
    for (RTTI::TypeId id :
         {InstanceBase::static_typeId(), MethodInstance::static_typeId(),
          ApplyMethod::static_typeId(), ExternCall::static_typeId(), ExternMethod::static_typeId(),
          ExternFunction::static_typeId(), ActionCall::static_typeId(),
          FunctionCall::static_typeId(), BuiltInMethod::static_typeId(),
          ConstructorCall::static_typeId(), Instantiation::static_typeId()})
        EXPECT_EQ(id >> 56, 0xffu);
    // Casts to a sibling class and to an unrelated hierarchy have to give null instead of a
    // wrongly typed pointer.
    EXPECT_EQ(ac->to<P4::FunctionCall>(), nullptr);
    EXPECT_EQ(ac->to<IR::Node>(), nullptr);
}

TEST(MethodInstance, UnknownBuiltInsAndMissingTypes) {
    Diagnostics diag;
    World w;
    // A method type is recorded for both calls, so what makes resolution fail is the name:
    // setValid is not a built-in of a header union, and emit is not one of a header.
    const auto* unionSetValid =
        w.memberCall(ref("un", 15), w.u, "setValid", voidMethod(params({}), "setValid"), {});
    const auto* headerOther =
        w.memberCall(ref("hdr", 16), w.h, "emit", voidMethod(params({}), "emit"), {});
    // Added to the body directly, without an entry in pending, so no type is known for its callee.
    const auto* untyped = new IR::MethodCallExpression(ref("ef", 17), {new IR::Constant(1)});
    w.calls.push_back(new IR::MethodCallStatement(untyped));
    w.finish();
    for (const auto* mce : {unionSetValid, headerOther}) {
        // Caught by hand instead of with EXPECT_THROW, because the text of the exception is
        // checked too.
        try {
            MethodInstance::resolve(mce, &w.refMap, &w.typeMap);
            FAIL() << "accepted " << mce;
        } catch (const Util::CompilerBug& bug) {
            EXPECT_NE(std::string(bug.what()).find("Unexpected method call"), std::string::npos);
        }
    }
    try {
        // With a null type map and no permission to use the type on the expression, there is
        // nowhere to take the callee's type from.
        MethodInstance::resolve(untyped, &w.refMap, nullptr);
        FAIL();
    } catch (const Util::CompilerBug& bug) {
        EXPECT_NE(std::string(bug.what()).find("unknown type"), std::string::npos);
    }
}

TEST(MethodInstance, ExternMethodsThatMatchNoSingleMethod) {
    Diagnostics diag;
    World w;
    // read() has no arguments, while the overloads take one and two, so no candidate is left.
    const auto* none = w.memberCall(ref("ei", 15), w.e, "read", w.read1->type, {});
    // The two write methods differ only in the parameter name, x against z. A positional argument
    // fits both, so write(1) cannot be decided.
    const auto* twoFit = new IR::Method(
        at(7), id("write", 7), voidMethod(params({param("x", 7, bits(8))}), "write"), false);
    const auto* twoFitToo = new IR::Method(
        at(7), id("write", 7), voidMethod(params({param("z", 7, bits(8))}), "write"), false);
    const auto* e2 = externType("E2", 3, {twoFit, twoFitToo});
    // ep2 is declared as E in the program, but the type map will say E2. The extern E2 is not part
    // of the program and is reached through its recorded type alone.
    const auto* ambiguous =
        w.memberCall(ref("ep2", 16), e2, "write", twoFit->type, {new IR::Constant(1)});
    w.pe2Type = e2;
    w.finish();
    EXPECT_EQ(MethodInstance::resolve(none, &w.refMap, &w.typeMap), nullptr);
    // No match gives null silently, while an ambiguous match gives null and an error. This count
    // has to be checked before the ambiguous call is resolved, since that call adds to the
    // diagnostics.
    EXPECT_EQ(diag.errors(), 0u);
    EXPECT_EQ(MethodInstance::resolve(ambiguous, &w.refMap, &w.typeMap), nullptr);
    EXPECT_TRUE(diag.says("Ambiguous method write")) << diag.text();
    EXPECT_TRUE(diag.says("Candidate is")) << diag.text();
}

TEST(MethodInstance, TypesStoredOnExpressionsStandInForTheMap) {
    Diagnostics diag;
    World w;
    // The method type is stored in the expression itself and is not queued for the type map.
    const auto* callee = new IR::PathExpression(at(15), w.ef->type,
                                                new IR::Path(at(15), id("ef", 15)));
    const auto* mce = new IR::MethodCallExpression(callee, {new IR::Constant(1)});
    w.calls.push_back(new IR::MethodCallStatement(mce));
    w.finish();
    // The stored type is not picked up by default; the fourth argument of resolve() has to be
    // true, as in the next call.
    EXPECT_THROW(MethodInstance::resolve(mce, &w.refMap, nullptr), Util::CompilerBug);
    const auto* mi = MethodInstance::resolve(mce, &w.refMap, nullptr, true);
    ASSERT_NE(mi, nullptr);
    EXPECT_TRUE(mi->is<ExternFunction>());
}

TEST(MethodInstance, ExplicitTypeArgumentsBindTheTypeParameters) {
    Diagnostics diag;
    World w;
    IR::IndexedVector<IR::Type_Var> vars;
    const auto* tv = new IR::Type_Var(at(26), id("T", 26));
    vars.push_back(tv);
    // The parameter's type is the name T, left unresolved; the binding depends on the type
    // parameter tv and the explicit type argument.
    const auto* generic = externFunction("g", 26, params({param("x", 26, tname("T", 26))}),
                                         new IR::TypeParameters(vars));
    auto* typeArgs = new IR::Vector<IR::Type>();
    typeArgs->push_back(bits(8));
    const auto* callee = new IR::PathExpression(at(27), generic->type,
                                                new IR::Path(at(27), id("g", 27)));
    const auto* mce = new IR::MethodCallExpression(at(27), IR::Type_Void::get(), callee, typeArgs,
                                                   args({new IR::Constant(1)}));
    // finish() is not called in this test, so the callee's path is tied to its declaration by
    // hand.
    w.refMap.setDeclaration(callee->path, generic);
    const auto* bound = MethodInstance::resolve(mce, &w.refMap, nullptr, true);
    ASSERT_TRUE(bound->is<ExternFunction>());
    // T is bound to the explicit argument. The comparison is by pointer, so it relies on bits(8)
    // returning the same node each time.
    EXPECT_EQ(bound->typeBindings.lookup(tv), bits(8));
    // The last argument marks the call as incomplete, and then the type arguments are not bound
    // even though they are present.
    const auto* incomplete = MethodInstance::resolve(mce, &w.refMap, nullptr, true, nullptr, true);
    EXPECT_TRUE(incomplete->typeBindings.isEmpty());
}

TEST(MethodInstance, AbstractMethodImplementations) {
    Diagnostics diag;
    // Builds a synchronous annotation naming the method during which the annotated abstract method
    // may be called.
    auto synchronous = [](const char* called) {
        return IR::Vector<IR::Annotation>(new IR::Annotation(
            Util::SourceInfo(), IR::ID(IR::Annotation::synchronousAnnotation),
            {ref(called, 0)}, true));
    };
    const auto* run = new IR::Method(at(2), id("run", 2), voidMethod(params({}), "run"), false);
    // The flag true makes the method abstract. Both callbacks are tied to run, but the instance
    // below implements only cb1.
    const auto* cb1 = new IR::Method(at(3), id("cb1", 3), voidMethod(params({}), "cb1"), true,
                                     synchronous("run"));
    const auto* cb2 = new IR::Method(at(4), id("cb2", 4), voidMethod(params({}), "cb2"), true,
                                     synchronous("run"));
    const auto* x = externType("X", 1, {run, cb1, cb2});
    const auto* impl1 = new IR::Function(at(6), id("cb1", 6), voidMethod(params({}), "cb1"),
                                         block(6, {}));
    // The block is the instance's initializer, and the functions in it implement abstract methods,
    // matched by name.
    const auto* instance = new IR::Declaration_Instance(
        at(5), id("x", 5), IR::Vector<IR::Annotation>(), tname("X", 5),
        new IR::Vector<IR::Argument>(), block(5, {impl1}));
    const auto* mce = new IR::MethodCallExpression(
        at(8), IR::Type_Void::get(), new IR::Member(at(8), ref("x", 8), IR::ID("run")),
        new IR::Vector<IR::Type>(), new IR::Vector<IR::Argument>());
    // Constructed directly, so no maps are needed; extern and method types are given twice, as
    // original and as actual, because nothing is generic.
    ExternMethod em(mce, instance, run, x, run->type, x, run->type, false);
    // Calling run on this instance may call back into it: cb1 leads to impl1, while cb2 has no
    // implementation and yields an error instead of an entry, leaving a result of size 1.
    auto result = em.mayCall();
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result.front(), impl1);
    EXPECT_TRUE(diag.says("No implementation for abstract")) << diag.text();

    // An initializer that implements the called method itself.
    const auto* own = new IR::Function(at(9), id("run", 9), voidMethod(params({}), "run"),
                                       block(9, {}));
    const auto* instance2 = new IR::Declaration_Instance(
        at(9), id("y", 9), IR::Vector<IR::Annotation>(), tname("X", 9),
        new IR::Vector<IR::Argument>(), block(9, {own}));
    // The call expression still names x, but the declaration passed in is instance2, and that is
    // the one whose initializer counts.
    ExternMethod direct(mce, instance2, run, x, run->type, x, run->type, false);
    // The instance's own run replaces the declared one and is the sole result; the callbacks tied
    // to run add nothing to it.
    EXPECT_EQ(direct.mayCall(), std::vector<const IR::IDeclaration*>{own});
}

// ---------------------------------------------------------------------------
// Constructor calls and instantiations.

TEST(ConstructorCall, ExternAndContainer) {
    Diagnostics diag;
    ReferenceMap refMap;
    IR::IndexedVector<IR::Type_Var> vars;
    vars.push_back(new IR::Type_Var(at(1), id("T", 1)));
    const auto* gctor = new IR::Method(at(2), id("G", 2),
                                       voidMethod(params({param("size", 2, bits(32))}), "G"), false);
    const auto* g = externType("G", 1, {gctor}, new IR::TypeParameters(vars));
    auto* typeArgs = new IR::Vector<IR::Type>();
    typeArgs->push_back(bits(8));
    // Kept in a variable because the reference map is keyed by this path node; the specialized
    // type wraps the same node.
    const auto* base = tname("G", 5);
    const auto* cce = new IR::ConstructorCallExpression(
        new IR::Type_Specialized(at(5), base, typeArgs), args({new IR::Constant(16)}));
    refMap.setDeclaration(base->path, g);
    const auto* ecc = ConstructorCall::resolve(cce, &refMap, nullptr)->to<ExternConstructorCall>();
    ASSERT_NE(ecc, nullptr);
    EXPECT_EQ(ecc->type, g);
    EXPECT_EQ(ecc->constructor, gctor);
    EXPECT_EQ(ecc->typeArguments, typeArgs);
    // The type argument is kept in typeArguments but not bound to T. Instantiation, tested below,
    // does bind it.
    EXPECT_TRUE(ecc->typeBindings.isEmpty());
    EXPECT_EQ(ecc->substitution.lookupByName("size"_cs)->expression, cce->arguments->at(0)->expression);

    // The constructor parameter n is separate from the apply parameters, which are empty here.
    const auto* ctl = control("ingress", 3, params({}), {}, block(3, {}),
                              params({param("n", 3, bits(8))}));
    const auto* name = tname("ingress", 6);
    refMap.setDeclaration(name->path, ctl);
    const auto* container = ConstructorCall::resolve(
        new IR::ConstructorCallExpression(name, args({new IR::Constant(1)})), &refMap, nullptr);
    const auto* ccc = container->to<ContainerConstructorCall>();
    ASSERT_NE(ccc, nullptr);
    EXPECT_EQ(ccc->container, ctl);
    EXPECT_EQ(ccc->constructorParameters, ctl->constructorParams);
    // Without type arguments the list is empty, not null, so callers can read it directly.
    EXPECT_TRUE(ccc->typeArguments->empty());

    // A control without constructor parameters has to resolve as well, with nothing to substitute.
    const auto* bare = control("bare", 4, params({}), {}, block(4, {}));
    const auto* bareName = tname("bare", 7);
    refMap.setDeclaration(bareName->path, bare);
    const auto* empty = ConstructorCall::resolve(
        new IR::ConstructorCallExpression(bareName, new IR::Vector<IR::Argument>()), &refMap,
        nullptr);
    EXPECT_TRUE(empty->substitution.empty());

    // The single constructor of G wants one argument, so a call with none finds no constructor and
    // throws.
    const auto* noCtor = tname("G", 8);
    refMap.setDeclaration(noCtor->path, g);
    EXPECT_THROW(ConstructorCall::resolve(new IR::ConstructorCallExpression(
                                              noCtor, new IR::Vector<IR::Argument>()),
                                          &refMap, nullptr),
                 Util::CompilerBug);
}

TEST(Instantiation, EveryKind) {
    Diagnostics diag;
    TypeMap typeMap;
    const auto* ctor0 = new IR::Method(at(2), id("E", 2), voidMethod(params({}), "E"), false);
    const auto* ctor1 = new IR::Method(at(3), id("E", 3),
                                       voidMethod(params({param("size", 3, bits(32))}), "E"), false);
    const auto* e = externType("E", 1, {ctor0, ctor1});
    // Resolves an instance whose type is whatever the map records. A fresh type name is made on
    // each call, so entries do not collide, and the spelling E has no effect on the outcome: the
    // package and control cases below use it too.
    auto instanceOf = [&](const IR::Type* recorded, const IR::Vector<IR::Argument>* arguments) {
        const auto* type = tname("E", 5);
        const auto* decl = new IR::Declaration_Instance(at(5), id("i", 5),
                                                        IR::Vector<IR::Annotation>(), type,
                                                        arguments);
        // The type of a type expression is recorded wrapped in Type_Type. With a null reference
        // map this entry is the only source of the instance's type.
        typeMap.setType(type, new IR::Type_Type(recorded));
        return Instantiation::resolve(decl, nullptr, &typeMap);
    };
    // One argument selects ctor1 and, below, none selects ctor0, by count as for methods.
    const auto* one = instanceOf(e, args({new IR::Constant(8)}))->to<ExternInstantiation>();
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->constructorParameters, ctor1->type->parameters);
    const auto* none = instanceOf(e, new IR::Vector<IR::Argument>())->to<ExternInstantiation>();
    EXPECT_EQ(none->constructorParameters, ctor0->type->parameters);
    // An array of instances is described by its element type.
    const auto* array = instanceOf(new IR::Type_Array(e, new IR::Constant(4)),
                                   new IR::Vector<IR::Argument>());
    EXPECT_TRUE(array->is<ExternInstantiation>());

    // A generic extern instance recorded as a canonical specialized type.
    IR::IndexedVector<IR::Type_Var> vars;
    const auto* tv = new IR::Type_Var(at(6), id("T", 6));
    vars.push_back(tv);
    const auto* g = externType("G", 6, {new IR::Method(at(6), id("G", 6), voidMethod(params({}), "G"), false)},
                               new IR::TypeParameters(vars));
    auto* typeArgs = new IR::Vector<IR::Type>();
    typeArgs->push_back(bits(16));
    // The canonical type carries both the extern g and its arguments, which is enough to bind T to
    // bits(16).
    const auto* generic =
        instanceOf(new IR::Type_SpecializedCanonical(g, typeArgs, g), new IR::Vector<IR::Argument>());
    EXPECT_EQ(generic->typeArguments, typeArgs);
    EXPECT_EQ(generic->typeBindings.lookup(tv), bits(16));

    const auto* pkg = new IR::Type_Package(at(7), id("P", 7), params({param("c", 7, bits(8))}));
    EXPECT_TRUE(instanceOf(pkg, args({new IR::Constant(1)}))->is<PackageInstantiation>());
    const auto* ctl = control("C", 8, params({}), {}, block(8, {}));
    EXPECT_TRUE(instanceOf(ctl, new IR::Vector<IR::Argument>())->is<ControlInstantiation>());
    // A type that cannot be instantiated throws instead of giving null.
    EXPECT_THROW(instanceOf(bits(8), new IR::Vector<IR::Argument>()), Util::CompilerBug);
}

// ---------------------------------------------------------------------------
// Table-apply tests.

TEST(TableApply, HitMissAndActionRun) {
    Diagnostics diag;
    World w;
    auto applied = [&](const char* receiver, const IR::Type* type) {
        const auto* mce =
            w.memberCall(ref(receiver, 30), type, "apply", voidMethod(params({}), "apply"), {});
        return mce;
    };
    const auto* tApply = applied("t", new IR::Type_Table(w.t));
    const auto* fnCall = w.pathCall(ref("fn", 31), w.fn->type, {new IR::Constant(1)});
    w.finish();
    // These member expressions are made after finish() and are in neither map; the solver needs
    // entries just for the apply call beneath them, which were recorded.
    auto member = [](const IR::Expression* e, const IR::ID& name) {
        return new IR::Member(e->srcInfo, e, name);
    };
    const auto* hit = member(tApply, IR::Type_Table::hit);
    const auto* miss = member(tApply, IR::Type_Table::miss);
    const auto* run = member(tApply, IR::Type_Table::action_run);
    auto* map = &w.typeMap;
    const auto* refs = &w.refMap;
    // Each query answers with the table when the member name is its own and with null otherwise,
    // so one expression satisfies at most one of them.
    EXPECT_EQ(TableApplySolver::isHit(hit, refs, map), w.t);
    EXPECT_EQ(TableApplySolver::isMiss(hit, refs, map), nullptr);
    EXPECT_EQ(TableApplySolver::isActionRun(hit, refs, map), nullptr);
    EXPECT_EQ(TableApplySolver::isMiss(miss, refs, map), w.t);
    EXPECT_EQ(TableApplySolver::isHit(miss, refs, map), nullptr);
    EXPECT_EQ(TableApplySolver::isActionRun(run, refs, map), w.t);
    EXPECT_EQ(TableApplySolver::isHit(run, refs, map), nullptr);
    // No call, a field, a function call, no member at all.
    EXPECT_EQ(TableApplySolver::isHit(member(ref("t", 32), IR::Type_Table::hit), refs, map),
              nullptr);
    // The member name is hit and its base is a call, but to a function, so being a call is not
    // enough.
    EXPECT_EQ(TableApplySolver::isHit(member(fnCall, IR::Type_Table::hit), refs, map), nullptr);
    // The bare apply call has no member selected from it, so it is not a hit test.
    EXPECT_EQ(TableApplySolver::isHit(tApply, refs, map), nullptr);
}

TEST(TernaryBool, Texts) {
    EXPECT_EQ(toString(TernaryBool::Yes), "Yes"_cs);
    EXPECT_EQ(toString(TernaryBool::No), "No"_cs);
    EXPECT_EQ(toString(TernaryBool::Maybe), "Maybe"_cs);
    // A value outside the three enumerators gives the empty string instead of failing.
    EXPECT_EQ(toString(static_cast<TernaryBool>(7)), cstring::empty);
}

}  // namespace
}  // namespace P4::Test
