// Predication keeps the meaning of every action: each body below gives, run
// before and after the pass, the same results under every assignment of
// its conditions.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "frontends/p4/typeChecking/typeChecker.h"
#include "midend/predication.h"
#include "test/unit/midend/midend_program.h"

namespace P4::Test {

namespace {

using Env = std::map<std::string, long>;

// Booleans and numbers share one long, true being 1, so an equality of two bools such as a == b
// needs no case of its own. Names are looked up with at(), which throws for one that has no entry
// in env yet.
long eval(const IR::Expression* e, const Env& env) {
    if (const auto* c = e->to<IR::Constant>()) return static_cast<long>(c->value);
    if (const auto* b = e->to<IR::BoolLiteral>()) return b->value;
    if (const auto* p = e->to<IR::PathExpression>()) return env.at(p->path->name.name.string());
    // Only the branch the condition picks is evaluated: b ? 8w3 : 8w4 with b at 0 gives 4.
    if (const auto* m = e->to<IR::Mux>()) return eval(m->e0, env) ? eval(m->e1, env) : eval(m->e2, env);
    if (const auto* o = e->to<IR::Equ>()) return eval(o->left, env) == eval(o->right, env);
    // Sums wrap as bit<8> does, the width of x and y: 250 + 10 gives 4.
    if (const auto* o = e->to<IR::Add>()) return (eval(o->left, env) + eval(o->right, env)) % 256;
    if (const auto* o = e->to<IR::LAnd>()) return eval(o->left, env) && eval(o->right, env);
    if (const auto* o = e->to<IR::LOr>()) return eval(o->left, env) || eval(o->right, env);
    if (const auto* o = e->to<IR::LNot>()) return !eval(o->expr, env);
    // An expression kind without a case above fails the test but still yields 0, so a body that
    // brings in a new operator needs a case here first.
    ADD_FAILURE() << "cannot evaluate " << e;
    return 0;
}

// Statements change env in place, so each one reads what the earlier ones left. From x = 10, the
// sequence x = 1; y = x; x = 2; ends with y = 1 and x = 2.
void run(const IR::StatOrDecl* s, Env& env) {
    if (const auto* block = s->to<IR::BlockStatement>()) {
        for (const auto* c : block->components) run(c, env);
    } else if (const auto* assign = s->to<IR::AssignmentStatement>()) {
        const auto* target = assign->left->to<IR::PathExpression>();
        // A failed assertion leaves just this call of run; the calling block still goes on to its
        // next statement.
        ASSERT_NE(target, nullptr) << assign;
        env[target->path->name.name.string()] = eval(assign->right, env);
    } else if (const auto* ifs = s->to<IR::IfStatement>()) {
        if (eval(ifs->condition, env))
            run(ifs->ifTrue, env);
        else if (ifs->ifFalse != nullptr)
            run(ifs->ifFalse, env);
    } else if (const auto* decl = s->to<IR::Declaration_Variable>()) {
        // The entry lets a read that comes before the first assignment find the name.
        env[decl->name.name.string()] = 0;
    } else if (!s->is<IR::EmptyStatement>()) {
        ADD_FAILURE() << "cannot run " << s;
    }
}

const IR::P4Action* findAction(const IR::P4Program* program) {
    const IR::P4Action* found = nullptr;
    // The prefix also matches a renamed act, such as one with a suffix. If several actions match,
    // the last one visited wins; with none the result is null.
    forAllMatching<IR::P4Action>(program, [&](const IR::P4Action* action) {
        if (action->name.name.startsWith("act")) found = action;
    });
    return found;
}

bool hasIf(const IR::Node* node) {
    bool found = false;
    forAllMatching<IR::IfStatement>(node, [&](const IR::IfStatement*) { found = true; });
    return found;
}

}  // namespace

TEST(Predication, KeepsTheMeaningOfEveryAction) {
    // The bodies mix nested conditions with reads of values written earlier in the same branch.
    // Two also overwrite a condition: in { a = b; x = 1; } else { a = p; x = 2; }, starting from a
    // = 1 and b = 0, a ends at 0 but x must still be 1, so the choice has to rest on the old a.
    const char* bodies[] = {
        "if (a) { x = 1; } else { x = 2; y = 3; }",
        "if (a) { if (b) { x = 1; } else { x = 2; } }",
        "if (a) { x = 1; y = x; x = 2; }",
        "if (a) { x = 5; if (b) { x = 7; } }",
        "if (a) { x = b ? 8w3 : 8w4; if (b) { y = 1; } }",
        "if (a) { x = y + 1; if (b) { y = x; } else { x = 4; } }",
        "if (a && b) { x = 1; } else { if (p) { y = x + 2; x = 3; } }",
        "x = 1; if (a) { y = x; if (b) { x = y + 1; y = 2; } }",
        "if (a) { if (b) { if (p) { x = 1; } else { y = 2; } } x = x + 1; }",
        "if (a) { y = p ? x : 8w6; } else { y = b ? 8w1 : y; }",
        "if (a) { x = 1; if (b) { y = x; x = 2; } else { x = y; } }",
        "if (a) { if (b) { x = 3; } y = x; if (p) { x = y + 1; } }",
        "if (a) { y = x; if (b) { x = 1; } else { y = x; x = 2; } }",
        "if (a) { x = 1; } else { y = x; x = y + 1; if (b) { y = x + 1; } else { x = 7; } }",
        "if (a) { if (b) { y = x; x = y + 1; } else { x = y; y = x + 2; } y = y + x; }",
        "if (a) { x = 1; x = x + 1; if (b) { x = x + 1; } else { y = x; } }",
        "if (a) { y = 1; } if (b) { x = y; if (p) { y = x + 1; } }",
        "if (a) { if (b) { if (p) { x = 1; y = x; } else { x = y; } } else { y = 5; } }",
        "if (a == b) { x = 1; } else if (p) { x = 2; } else { x = 3; }",
        "if (a) { x = 1; } else { x = 2; } y = x; if (b) { y = y + 1; } else { x = y; }",
        "if (a) { if (b) { x = 1; } else { if (p) { x = 2; } y = x; } x = x + y; }",
        "if (a) { x = y; y = x + 1; x = y + 1; } else { y = y + x; if (b) { x = 0; y = 0; } }",
        "if (a) { if (b) { y = x; } else { y = 3; } if (p) { x = y; } else { y = x; } }",
        "if (a || p) { x = p ? y : x; if (b) { y = a ? x : 8w9; } }",
        "if (a) { a = b; x = 1; } else { a = p; x = 2; }",
        "if (a) { if (b) { a = p; b = p; } x = 1; if (b) { y = 3; } }",
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        std::string text = std::string(R"(
control C(inout bit<8> x, inout bit<8> y, inout bool a, inout bool b, inout bool p);
package Top(C c);
control Pipe(inout bit<8> x, inout bit<8> y, inout bool a, inout bool b, inout bool p) {
    action act() { )") + body + R"( }
    table t { key = { x : exact; } actions = { act; } }
    apply { t.apply(); }
}
Top(Pipe()) main;
)";
        MidendProgram prog(text, false);
        ASSERT_NE(prog.program, nullptr) << prog.diag.text();
        // Taken before the pass is applied, because prog.program is what the second lookup
        // searches for the rewritten action.
        const auto* before = findAction(prog.program);
        ASSERT_NE(before, nullptr);
        Predication pass;
        ASSERT_NE(prog.apply(pass), nullptr);
        const auto* after = findAction(prog.program);
        ASSERT_NE(after, nullptr);
        EXPECT_FALSE(hasIf(after)) << prog.print();
        // Bit 0 is a, bit 1 is b and bit 2 is p, so bits = 6 runs with a = 0, b = 1, p = 1. The
        // eight rounds cover every combination.
        for (int bits = 0; bits < 8; ++bits) {
            Env start{{"x", 10}, {"y", 20}, {"a", bits & 1}, {"b", (bits >> 1) & 1},
                      {"p", (bits >> 2) & 1}};
            // Each run gets its own copy of the same start, since run writes into its environment.
            Env original = start, predicated = start;
            run(before->body, original);
            run(after->body, predicated);
            // No body assigns p, so it is left out. Locals that exist on one side only are not
            // compared either.
            for (const char* name : {"x", "y", "a", "b"})
                EXPECT_EQ(original.at(name), predicated.at(name))
                    << name << " with a b p = " << (bits & 1) << ((bits >> 1) & 1)
                    << ((bits >> 2) & 1) << "\n"
                    << prog.print();
        }
    }
}

}  // namespace P4::Test
