/*
 * Matches calls against function types, and function types against each other, by type
 * unification. The fixture builds both sides by hand, so no program is parsed and each argument
 * can carry whatever marks a case needs. Some tests call unify directly and inspect the
 * constraints it leaves pending; the others go through helpers of the base fixture that solve them
 * and yield bindings or a report. In the constraints the callee or destination stands on the left
 * and the call or source on the right.
 */
#include <gtest/gtest.h>

#include "frontends/p4/typeChecking/typeUnification.h"
#include "lib/exceptions.h"
#include "test/unit/frontend/unification_fixture.h"

namespace P4::Test {
namespace {

/// Calls and function types built by hand: arguments carry their type and
/// their left-value and constant marks, as type inference records them.
class CallUnification : public Unification {
 protected:
    // Return type of every call built by call(). Solving binds it to what the callee returns.
    const IR::Type_Var* result = var("R");
    // An extern without methods, enough for the rules on passing extern values.
    const IR::Type_Extern* externType =
        new IR::Type_Extern(IR::ID("X"), new IR::TypeParameters(), IR::Vector<IR::Method>());

    // The cases fill this by position, so the field order matters: {bits(8), false, false, "b"} is
    // a bit<8> value that is neither a left-value nor a constant, passed by the name b.
    struct Arg {
        const IR::Type* type;
        bool leftValue = false;
        bool constant = false;
        // Null makes the argument positional.
        const char* name = nullptr;
        // Name of the path used as the argument expression; it is what messages print for the
        // argument.
        const char* text = "e";
    };
    // The expression is a bare path, so the left-value and constant marks come from Arg alone and
    // need not agree with it.
    static const IR::ArgumentInfo* argument(const Arg& a) {
        const auto* expression = new IR::PathExpression(IR::ID(a.text));
        const auto* argument =
            a.name ? new IR::Argument(IR::ID(a.name), expression) : new IR::Argument(expression);
        return new IR::ArgumentInfo(a.leftValue, a.constant, a.type, argument);
    }
    // The outer braces list the arguments and the inner ones fill an Arg: call({{x}}) passes one
    // argument of type x. Leaving out typeArgs stands for a call without explicit type arguments.
    const IR::Type_MethodCall* call(std::initializer_list<Arg> args,
                                    std::initializer_list<const IR::Type*> typeArgs = {}) {
        auto* infos = new IR::Vector<IR::ArgumentInfo>();
        for (const auto& a : args) infos->push_back(argument(a));
        return new IR::Type_MethodCall(new IR::Vector<IR::Type>(typeArgs), result, infos);
    }
    // A null returnType is treated as void when a call is unified. The name appears in messages,
    // so cases with two functions call the source "g" to tell it from "f".
    static const IR::Type_Method* function(std::initializer_list<const IR::Parameter*> ps,
                                           const IR::Type* returnType = nullptr,
                                           std::initializer_list<const IR::Type_Var*> tps = {},
                                           const char* name = "f") {
        return new IR::Type_Method(typeParams(tps), returnType, params(ps), cstring(name));
    }
    // With opt set, a call may leave the parameter out.
    static const IR::Parameter* in(const char* name, const IR::Type* type, bool opt = false) {
        return param(name, IR::Direction::In, type, opt);
    }
};

// unify only breaks the call down into smaller constraints; nothing is bound before solve runs.
// One constraint covers the result, and one covers the single argument.
TEST_F(CallUnification, ACallPushesItsResultAndArgumentConstraints) {
    const auto* x = bits(8);
    auto* c = new EqualityConstraint(function({in("a", bits(8))}), call({{x}}), origin);
    TypeUnification unification(constraints, &typeMap);
    ASSERT_TRUE(unification.unify(c));
    const auto& pending = constraints->pending();
    // The entries are indexed below, so a wrong count has to stop the test.
    ASSERT_EQ(pending.size(), 2u);
    const auto* ret = pending[0]->to<EqualityConstraint>();
    ASSERT_NE(ret, nullptr);
    EXPECT_TRUE(ret->left->is<IR::Type_Void>());
    EXPECT_EQ(ret->right, result);
    EXPECT_EQ(ret->messageFormat, "Return type is '%1%' instead of 'void'");
    const auto* a = pending[1]->to<CanBeImplicitlyCastConstraint>();
    ASSERT_NE(a, nullptr);
    // Compares pointers: the constraint must hold the argument's own type object on the right.
    EXPECT_EQ(a->right, x);
    EXPECT_EQ(a->messageFormat,
              "Type of argument '%1%' (%2%) does not match type of parameter '%3%' (%4%)");
    // The link to the parent lets a report lead from the failing types back to the call.
    EXPECT_EQ(a->parentConstraint, c);
    auto* s = constraints->solve();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->getBinding(result)->is<IR::Type_Void>());
}

TEST_F(CallUnification, ResultAndTypeArguments) {
    const auto* t = var("T");
    // T f<T>(in T a) called as f<bit<8>>(e): both T and the result are bit<8>.
    auto* s = solveEquality(function({in("a", t)}, t, {t}), call({{bits(8)}}, {bits(8)}));
    ASSERT_NE(s, nullptr) << report();
    EXPECT_EQ(s->getBinding(t)->toString(), "bit<8>");
    EXPECT_EQ(s->getBinding(result)->toString(), "bit<8>");
    // An untyped literal argument takes the type argument's width.
    const auto* literal = IR::Type_InfInt::get();
    const auto* u = var("U");
    s = solveEquality(function({in("a", u)}, nullptr, {u}),
                      call({{literal, false, true}}, {bits(4)}));
    // The binding is recorded for the literal's own type, which acts like a type variable here. U
    // is bit<4> from the type argument, so the literal becomes bit<4> as well.
    ASSERT_NE(s, nullptr) << report();
    EXPECT_EQ(s->getBinding(literal)->toString(), "bit<4>");
}

// Runs one call for each rule. An omitted parameter must be optional, an out or inout parameter
// needs a left-value, and a directionless one needs a constant. An extern value is accepted
// without a direction but refused for in and out, even when it is a left-value. An out parameter
// of bit<16> does not accept a bit<8> argument, since no implicit cast applies there. If type
// arguments are given, their number must equal the number of type parameters.
TEST_F(CallUnification, ArgumentPassingRules) {
    const auto* t = var("T");
    const auto* dontcare = IR::Type_Dontcare::get();
    struct Case {
        const IR::Type_Method* callee;
        const IR::Type_MethodCall* site;
        const char* failure;  // null: the call is accepted
    } cases[] = {
        {function({in("a", bits(8))}), call({{bits(8)}, {bits(8)}}),
         "f: 2 arguments supplied while 1 are expected"},
        {function({in("a", bits(8), true), in("b", bits(8))}), call({{bits(8), false, false, "b"}}),
         nullptr},
        {function({in("a", bits(8)), in("b", bits(8))}), call({{bits(8), false, false, "b"}}),
         "a: No argument supplied for parameter"},
        {function({in("a", bits(8))}), call({{bits(8), false, false, "c"}}),
         "No parameter named 'c'"},
        {function({in("a", bits(8))}), call({{dontcare, true}}),
         ": don't care argument is only allowed for out parameters"},
        {function({param("a", IR::Direction::Out, bits(8))}), call({{dontcare, true}}), nullptr},
        {function({param("a", IR::Direction::Out, bits(8))}), call({{bits(8), false, true}}),
         ": Read-only value used for out/inout parameter 'a'"},
        {function({param("a", IR::Direction::InOut, bits(8))}), call({{bits(8), true}}), nullptr},
        {function({param("a", IR::Direction::None, bits(8))}), call({{bits(8)}}),
         "e: argument used for directionless parameter 'a' must be a compile-time constant"},
        {function({param("a", IR::Direction::None, externType)}), call({{externType, false, true}}),
         nullptr},
        {function({in("a", externType)}), call({{externType}}),
         "a: extern values cannot be passed in/out/inout"},
        {function({param("a", IR::Direction::Out, externType)}), call({{externType, true}}),
         "a: extern values cannot be passed in/out/inout"},
        {function({param("a", IR::Direction::Out, bits(16))}), call({{bits(8), true}}),
         "Cannot unify type 'bit<8>' with type 'bit<16>'"},
        {function({in("a", bits(8))}, nullptr, {t, var("U")}), call({{bits(8)}}, {bits(8)}),
         "f: 2 type parameters expected, but 1 type arguments supplied"},
        {function({}, bits(8)), call({}), nullptr},
        {function({}), call({}, {bits(8)}),
         "f: 0 type parameters expected, but 1 type arguments supplied"},
    };
    for (const auto& c : cases) expectOutcome(c.callee, c.site, c.failure);
}

// Checks the whole report to fix its order: the innermost failure first, then the constraint it
// came from. That outer message supplies the names 'flag' and 'a', which the bare type mismatch
// does not know.
TEST_F(CallUnification, MismatchedArgumentNamesTheArgumentAndTheParameter) {
    EXPECT_EQ(solveEquality(function({in("a", bits(8))}),
                            call({{bool_(), false, false, nullptr, "flag"}})),
              nullptr);
    EXPECT_EQ(report(),
              "[--Werror=type-error] error: 'x'\n"
              "  ---- Actual error:\n"
              "  Cannot cast implicitly type 'bool' to type 'bit<8>'\n"
              "  ---- Originating from:\n"
              "  Type of argument 'flag' (bool) does not match type of parameter 'a' (bit<8>)\n");
}

TEST_F(CallUnification, ArgumentPositionsGoWithTheMessage) {
    // Built by hand because argument() attaches no source position.
    auto* expression = new IR::PathExpression(new IR::Path(IR::ID(position(2), "e")));
    // Marked as a left-value, so the don't care type alone causes the error.
    auto* info = new IR::ArgumentInfo(true, false, IR::Type_Dontcare::get(),
                                      new IR::Argument(position(2), expression));
    auto* site = new IR::Type_MethodCall(new IR::Vector<IR::Type>(), result,
                                         new IR::Vector<IR::ArgumentInfo>({info}));
    EXPECT_EQ(solveEquality(function({in("a", bits(8))}), site), nullptr);
    // The position adds the "(2): " prefix as well as the source line with its markers.
    EXPECT_EQ(report(),
              "[--Werror=type-error] error: 'x'\n"
              "  ---- Actual error:\n"
              "  (2): : don't care argument is only allowed for out parameters\n"
              "  x = y + z;\n"
              "  ^^^^^^^^^\n");
}

TEST_F(CallUnification, InAndOutArgumentsUnderAnEqualityConstraint) {
    // Out arguments follow the constraint's own kind; in arguments may be
    // converted implicitly.
    auto* c = new EqualityConstraint(
        function({param("a", IR::Direction::Out, bits(16)), in("b", bits(16))}),
        call({{bits(8), true}, {bits(8)}}), origin);
    TypeUnification unification(constraints, &typeMap);
    ASSERT_TRUE(unification.unify(c));
    const auto& pending = constraints->pending();
    // The result constraint comes first, followed by a and b in parameter order.
    ASSERT_EQ(pending.size(), 3u);
    EXPECT_TRUE(pending[1]->is<EqualityConstraint>());
    EXPECT_TRUE(pending[2]->is<CanBeImplicitlyCastConstraint>());
}

// Both z and m lack an argument. The report must name z, which is declared first, although m would
// come first alphabetically.
TEST_F(CallUnification, MissingParametersAreNamedInDeclarationOrder) {
    std::string text = solveAlone(function({in("z", bits(8)), in("a", bits(8)), in("m", bits(8))}),
                                  call({{bits(8), false, false, "a"}}));
    EXPECT_NE(text.find("z: No argument supplied for parameter"), std::string::npos) << text;
}

TEST_F(CallUnification, ParameterBoundTwiceIsAUserError) {
    // b is optional, so two arguments are not too many and a missing b is no error. What remains
    // to be reported is the way the arguments bind a.
    const auto* callee = function({in("a", bits(8)), in("b", bits(8), true)});
    struct Case {
        const IR::Type_MethodCall* site;
        const char* failure;
    } cases[] = {
        {call({{bits(8), false, false, "a", "one"}, {bits(8), false, false, "a", "two"}}),
         "a = one and a = two: same argument name"},
        {call({{bits(8), false, false, nullptr, "one"}, {bits(8), false, false, "a", "two"}}),
         "a = two: either all or none of the arguments of a call must be named"},
        {call({{bits(8), false, false, "a", "one"}, {bits(8), false, false, nullptr, "two"}}),
         "two: either all or none of the arguments of a call must be named"},
    };
    for (const auto& c : cases) {
        // The mistake must surface as a diagnostic; an exception here would mean it was treated as
        // a CompilerBug.
        EXPECT_NO_THROW(expectOutcome(callee, c.site, c.failure));
    }
    // Mixed forms that bind each parameter once are left to the program
    // checks.
    EXPECT_EQ(solveAlone(callee, call({{bits(8)}, {bits(8), false, false, "b"}})), "");
}

// Parameter names may differ, but directions must agree. The source may have more parameters than
// the destination if the extra ones are optional, but not fewer. In the generic cases T is shared
// by the parameter and the result: bit<8> from the parameter followed by a bool result is a
// conflict.
TEST_F(CallUnification, FunctionTypes) {
    const auto* t = var("T");
    struct Case {
        const IR::Type_Method* dest;
        const IR::Type_Method* src;
        const char* failure;
    } cases[] = {
        {function({in("a", bits(8))}), function({in("renamed", bits(8))}, nullptr, {}, "g"),
         nullptr},
        {function({in("a", bits(8))}),
         function({param("a", IR::Direction::Out, bits(8))}, nullptr, {}, "g"),
         "Cannot unify 'out' parameter 'a' with 'in' parameter 'a' because they have different "
         "directions"},
        {function({in("a", bits(8))}),
         function({in("a", bits(8)), in("b", bool_())}, nullptr, {}, "g"),
         "Cannot unify functions with different number of arguments: g to f"},
        {function({in("a", bits(8)), in("b", bool_())}),
         function({in("a", bits(8))}, nullptr, {}, "g"),
         "Cannot unify functions with different number of arguments: g to f"},
        {function({in("a", bits(8))}),
         function({in("a", bits(8)), in("b", bool_(), true)}, nullptr, {}, "g"), nullptr},
        {function({in("a", bits(8))}, bits(8)), function({in("a", bits(8))}, nullptr, {}, "g"),
         "Cannot unify functions with different return types 'f' and 'g'"},
        {function({in("a", bits(8))}, bits(8)), function({in("a", bits(8))}, bool_(), {}, "g"),
         "Cannot unify type 'bool' with type 'bit<8>'"},
        {function({in("a", t)}, t, {t}), function({in("a", bits(8))}, bits(8), {}, "g"), nullptr},
        {function({in("a", t)}, t, {t}), function({in("a", bits(8))}, bool_(), {}, "g"),
         "Cannot unify type 'bool' with type 'bit<8>'"},
    };
    for (const auto& c : cases) expectOutcome(c.dest, c.src, c.failure);
    // A source that is not a function is a user error, unlike the wrong left side in the next
    // test.
    EXPECT_EQ(solveEquality(function({}), bits(8)), nullptr);
    EXPECT_TRUE(diagnostics.says("Cannot unify non-function type 'bit<8>' to function type 'f'"))
        << report();
}

// Calls the unify steps directly, past the dispatch in unify. With bit<8> on the left, each finds
// a kind of type it does not handle and must throw instead of reporting to the user.
TEST_F(CallUnification, WrongSidesAreBugs) {
    TypeUnification unification(constraints, &typeMap);
    auto* c = new EqualityConstraint(bits(8), call({}), origin);
    EXPECT_THROW(unification.unifyCall(c), Util::CompilerBug);
    EXPECT_THROW(unification.unifyFunctions(c, false), Util::CompilerBug);
    EXPECT_THROW(unification.unifyBlocks(c), Util::CompilerBug);
}

}  // namespace
}  // namespace P4::Test
