// The evaluator over a small PNA program whose types are filled in by hand:
// the toplevel block, the package's blocks and their constructor values.

#include "frontends/p4/evaluator/evaluator.h"

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "frontends/common/constantFolding.h"
#include "frontends/common/resolveReferences/resolveReferences.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "frontends/parsers/parserDriver.h"
#include "test/unit/frontend/final_states.h"
#include "test/unit/frontend/p4_text.h"
#include "test/unit/ir/diagnostics_capture.h"

namespace P4::Test {
namespace {

/// Records the types the evaluator reads: instances get their declared
/// type's declaration, type names their type, everything else unknown.
class HandTyper : public Inspector {
    // Names are looked up through this map, so ResolveReferences must already have filled it for
    // the same program whose nodes are visited.
    const ReferenceMap* refMap;
    TypeMap* typeMap;

    // Reduces a written type to its declaration in two steps whose order matters: a specialized
    // type is first cut down to its base, which is itself a name, and then the name is resolved.
    // `Counter<bit<32>, bit<8>>` becomes the name `Counter` and then the extern's declaration, so
    // the type arguments are dropped. A type that is neither, such as `bit<8>`, comes back
    // unchanged.
    const IR::Type* declared(const IR::Type* type) const {
        if (const auto* s = type->to<IR::Type_Specialized>()) type = s->baseType;
        if (const auto* n = type->to<IR::Type_Name>())
            return refMap->getDeclaration(n->path, true)->getNode()->to<IR::Type>();
        return type;
    }

 public:
    HandTyper(const ReferenceMap* refMap, TypeMap* typeMap) : refMap(refMap), typeMap(typeMap) {}
    void postorder(const IR::Declaration_Instance* d) override {
        typeMap->setType(d, declared(d->type));
    }
    void postorder(const IR::ConstructorCallExpression* c) override {
        typeMap->setType(c, declared(c->constructedType));
    }
    void postorder(const IR::TypeNameExpression* t) override {
        // A type name used as an expression, like the `E` in `E.B`, is wrapped in Type_Type, which
        // sets it apart from a value of that type.
        typeMap->setType(t, new IR::Type_Type(declared(t->typeName)));
    }
    void postorder(const IR::Expression* e) override {
        // Fallback for expressions without an overload of their own. The check keeps an entry that
        // is already there, so a recorded type is not replaced by the unknown one.
        if (typeMap->getType(e) == nullptr) typeMap->setType(e, IR::Type_Unknown::get());
    }
};

// Two routes lead to 1024 here: the constant SIZE goes to the counter, and 1000 + 24 goes to
// `Inner` as `n` and from there into the ActionProfile of its table. The table's own size is 16,
// so a 1024 found on the profile cannot be the table's size. The folding test also relies on `c`
// and `inner` being the first and second locals of MyControl.
const char* pnaProgram = R"(#include <core.p4>
#include <pna.p4>
header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_t eth; }
struct meta_t { bit<8> x; }
const bit<32> SIZE = 1024;
parser MyParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.eth); transition accept; }
}
control Inner(inout meta_t m)(bit<32> n) {
    action a() {}
    table t { actions = { a; } implementation = ActionProfile(n); size = 16; }
    apply { t.apply(); }
}
control MyControl(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
                  inout pna_main_output_metadata_t ostd) {
    Counter<bit<32>, bit<8>>(SIZE, PNA_CounterType_t.PACKETS) c;
    Inner(32w1000 + 32w24) inner;
    apply { inner.apply(meta); }
}
control MyDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                   in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}
PNA_NIC(MyParser(), MyControl(), MyDeparser()) main;
)";

// One loaded program with the maps that describe its nodes. Evaluators are built with pointers to
// the two maps, so the Typed is declared before them and outlives them.
struct Typed {
    const IR::P4Program* program = nullptr;
    ReferenceMap refMap;
    TypeMap typeMap;
};

// Takes the text through preprocessing, parsing, final states, optional folding, name resolution
// and typing, in that order. It returns void because gtest's ASSERT macros leave a function with a
// plain `return`. Such an exit ends only this helper, so each caller tests HasFatalFailure before
// it uses `t`.
void load(Typed& t, const std::string& text, bool fold = false, bool handTypes = true) {
    auto run = preprocessProgram(text);
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream in(run.out);
    t.program = P4ParserDriver::parse(in, "test.p4");
    ASSERT_NE(t.program, nullptr);
    // The states go in before names are resolved, otherwise `transition accept` would name a state
    // that the parser does not declare.
    AddFinalStates builtins;
    t.program = t.program->apply(builtins);
    // Folding replaces nodes, and the maps are keyed by node, so it has to run before either map
    // is filled.
    if (fold) {
        // As the front end does before types are known.
        ConstantFolding folding(nullptr, true, nullptr, nullptr);
        t.program = t.program->apply(folding);
        ASSERT_NE(t.program, nullptr);
    }
    ResolveReferences resolve(&t.refMap);
    t.program = t.program->apply(resolve);
    if (!handTypes) {
        // Real types: the front end has inferred them before evaluation.
        TypeInference infer(&t.typeMap, false);
        // Inference may rewrite the program, so its result replaces the old one. The hand typer
        // below only inspects, so its result can be dropped.
        t.program = t.program->apply(infer);
        return;
    }
    HandTyper typer(&t.refMap, &t.typeMap);
    t.program->apply(typer);
}

// Gives null both for a missing value and for a value that is not a constant, so a single
// ASSERT_NE at the caller covers an unbound parameter and a wrong kind of value.
const IR::Constant* constantValue(const IR::CompileTimeValue* value) {
    return value ? value->to<IR::Constant>() : nullptr;
}

TEST(Evaluator, PnaMainAndItsBlocks) {
    Diagnostics diagnostics;
    Typed t;
    load(t, pnaProgram);
    ASSERT_FALSE(HasFatalFailure());
    // Checked before the evaluator runs, so that a complaint from loading is not put down to the
    // evaluator.
    ASSERT_EQ(diagnostics.errors(), 0u) << diagnostics.text();

    Evaluator evaluator(&t.refMap, &t.typeMap);
    t.program->apply(evaluator);
    ASSERT_EQ(diagnostics.errors(), 0u) << diagnostics.text();
    const auto* top = evaluator.getToplevelBlock();
    ASSERT_NE(top, nullptr);
    const auto* main = top->getMain();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->type->name.name, "PNA_NIC");

    // These are the package's parameter names, which come from pna.p4, not the names of the
    // arguments passed for them.
    const auto* parser = main->getParameterValue("main_parser"_cs);
    const auto* control = main->getParameterValue("main_control"_cs);
    const auto* deparser = main->getParameterValue("main_deparser"_cs);
    ASSERT_TRUE(parser && parser->is<IR::ParserBlock>());
    ASSERT_TRUE(control && control->is<IR::ControlBlock>());
    ASSERT_TRUE(deparser && deparser->is<IR::ControlBlock>());
    EXPECT_EQ(parser->to<IR::ParserBlock>()->container->name.name, "MyParser");
    EXPECT_EQ(control->to<IR::ControlBlock>()->container->name.name, "MyControl");
    EXPECT_EQ(deparser->to<IR::ControlBlock>()->container->name.name, "MyDeparser");

    // The control's locals: the counter with its arguments, and the inner
    // control with its folded argument.
    const auto* mine = control->to<IR::ControlBlock>();
    const IR::ExternBlock* counter = nullptr;
    const IR::ControlBlock* inner = nullptr;
    // The map is keyed by IR node, so a local is found by scanning for its declaration and
    // comparing names. A pointer stays null if the declaration was not bound or was bound to
    // another kind of block, and the assertions below catch both.
    for (const auto& [node, value] : mine->constantValue) {
        if (const auto* d = node->to<IR::Declaration_Instance>()) {
            if (d->name.name == "c") counter = value->to<IR::ExternBlock>();
            if (d->name.name == "inner") inner = value->to<IR::ControlBlock>();
        }
    }
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->type->name.name, "Counter");
    ASSERT_NE(constantValue(counter->getParameterValue("n_counters"_cs)), nullptr);
    // Nothing was folded at load time, so the evaluator itself has followed `SIZE` to its
    // constant.
    EXPECT_EQ(constantValue(counter->getParameterValue("n_counters"_cs))->value, 1024);
    const auto* kind = counter->getParameterValue("type"_cs);
    // An enum member evaluates to its own declaration, a Declaration_ID, and not to a number.
    ASSERT_TRUE(kind && kind->is<IR::Declaration_ID>());
    EXPECT_EQ(kind->to<IR::Declaration_ID>()->name.name, "PACKETS");

    ASSERT_NE(inner, nullptr);
    const auto* n = constantValue(inner->getParameterValue("n"_cs));
    ASSERT_NE(n, nullptr);
    // The text form checks the width along with the value: 32w1000 + 32w24 must stay 32 bits wide,
    // which a comparison with 1024 alone would not show.
    EXPECT_EQ(n->toString(), "32w1024");

    // The table's action profile sees the inner control's parameter.
    const IR::TableBlock* table = nullptr;
    for (const auto& [node, value] : inner->constantValue)
        if (node->is<IR::P4Table>()) table = value->to<IR::TableBlock>();
    ASSERT_NE(table, nullptr);
    const IR::ExternBlock* profile = nullptr;
    // The profile is created inside a table property and has no declared name, so its key is the
    // constructor call expression instead of a Declaration_Instance.
    for (const auto& [node, value] : table->constantValue)
        if (node->is<IR::ConstructorCallExpression>()) profile = value->to<IR::ExternBlock>();
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->type->name.name, "ActionProfile");
    const auto* size = constantValue(profile->getParameterValue("size"_cs));
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->value, 1024);

    // The tree prints the blocks bound to declarations.
    std::ostringstream tree;
    top->dbprint_recursive(tree);
    EXPECT_NE(tree.str().find("MyParser"), std::string::npos) << tree.str();
    EXPECT_NE(tree.str().find("Inner"), std::string::npos) << tree.str();
}

TEST(Evaluator, FoldedPnaProgramGivesFoldedArguments) {
    Diagnostics diagnostics;
    Typed t;
    load(t, pnaProgram, true);
    ASSERT_FALSE(HasFatalFailure());
    // Folding the whole program with the include files says nothing.
    ASSERT_EQ(diagnostics.text(), "");
    const IR::P4Control* control = nullptr;
    for (const auto* o : t.program->objects)
        if (const auto* c = o->to<IR::P4Control>())
            if (c->name.name == "MyControl") control = c;
    ASSERT_NE(control, nullptr);
    // Locals are taken by position, 0 for `c` and 1 for `inner`. The name SIZE has become a
    // literal that carries the width of its declared type, bit<32>.
    const auto* counter = control->controlLocals.at(0)->to<IR::Declaration_Instance>();
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->arguments->at(0)->expression->toString(), "32w1024");
    const auto* inner = control->controlLocals.at(1)->to<IR::Declaration_Instance>();
    EXPECT_EQ(inner->arguments->at(0)->expression->toString(), "32w1024");

    Evaluator evaluator(&t.refMap, &t.typeMap);
    t.program->apply(evaluator);
    EXPECT_EQ(diagnostics.errors(), 0u) << diagnostics.text();
    EXPECT_NE(evaluator.getToplevelBlock()->getMain(), nullptr);
}

// Both instances share the one `Box(k) b` node in the body of `P`, so its value has to be kept per
// parser block. A single value per declaration would give `a` and `b` the same box.
TEST(Evaluator, TwoInstancesOfOneParserHaveTheirOwnValues) {
    Diagnostics diagnostics;
    Typed t;
    load(t, R"(#include <core.p4>
extern Box { Box(bit<8> v); }
parser P(packet_in pkt)(bit<8> k) {
    Box(k) b;
    state start { transition accept; }
}
package Two(P a, P b);
Two(P(1), P(2)) main;
)");
    ASSERT_FALSE(HasFatalFailure());
    Evaluator evaluator(&t.refMap, &t.typeMap);
    t.program->apply(evaluator);
    ASSERT_EQ(diagnostics.errors(), 0u) << diagnostics.text();
    const auto* main = evaluator.getToplevelBlock()->getMain();
    ASSERT_NE(main, nullptr);
    int expected = 1;
    for (const char* name : {"a", "b"}) {
        const auto* p = main->getParameterValue(cstring(name))->to<IR::ParserBlock>();
        ASSERT_NE(p, nullptr);
        const IR::ExternBlock* box = nullptr;
        for (const auto& [node, value] : p->constantValue)
            if (node->is<IR::Declaration_Instance>()) box = value->to<IR::ExternBlock>();
        ASSERT_NE(box, nullptr);
        // The counter follows the order of the names: `a` was built by P(1) and must show 1, `b`
        // by P(2) and must show 2.
        EXPECT_EQ(constantValue(box->getParameterValue("v"_cs))->value, expected++);
    }
}

TEST(Evaluator, ListArgumentsAndOptionalParameters) {
    Diagnostics diagnostics;
    Typed t;
    load(t, R"(#include <core.p4>
enum E { A, B }
extern Box { Box(tuple<bit<8>, E> t, @optional bit<8> o); }
control C()(bit<8> k) {
    Box({ k, E.B }) b;
    apply {}
}
package Pkg(C c);
Pkg(C(7)) main;
)");
    ASSERT_FALSE(HasFatalFailure());
    Evaluator evaluator(&t.refMap, &t.typeMap);
    t.program->apply(evaluator);
    ASSERT_EQ(diagnostics.errors(), 0u) << diagnostics.text();
    const auto* c = evaluator.getToplevelBlock()->getMain()->getParameterValue("c"_cs);
    ASSERT_TRUE(c && c->is<IR::ControlBlock>());
    const IR::ExternBlock* box = nullptr;
    for (const auto& [node, value] : c->to<IR::ControlBlock>()->constantValue)
        if (node->is<IR::Declaration_Instance>()) box = value->to<IR::ExternBlock>();
    ASSERT_NE(box, nullptr);
    const auto* list = box->getParameterValue("t"_cs);
    ASSERT_TRUE(list && list->is<IR::ListCompileTimeValue>());
    // The list is evaluated element by element, each keeping its own kind: `k` is 7 through C(7),
    // and `E.B` is the enum member's declaration.
    const auto& components = list->to<IR::ListCompileTimeValue>()->components;
    ASSERT_EQ(components.size(), 2u);
    EXPECT_EQ(components.at(0)->to<IR::Constant>()->value, 7);
    EXPECT_EQ(components.at(1)->to<IR::Declaration_ID>()->name.name, "B");
    // An optional parameter left out of the call has no value, and asking for it gives null
    // without an error.
    EXPECT_EQ(box->getParameterValue("o"_cs), nullptr);
}

// `y` is a variable, so even with the initializer 3 it does not count as a compile-time value for
// the constructor of `Box`.
const char* runtimeArgument = R"(#include <core.p4>
extern Box { Box(bit<8> v); }
control CT(inout bit<8> x);
control C(inout bit<8> x) {
    bit<8> y = 3;
    Box(y) b;
    apply {}
}
package Pkg(CT c);
Pkg(C()) main;
)";

TEST(Evaluator, RunTimeArgumentsAreReported) {
    Diagnostics diagnostics;
    Typed t;
    load(t, runtimeArgument);
    ASSERT_FALSE(HasFatalFailure());
    // A bare Evaluator still hands out its toplevel block after an error; EvaluatorPass, tested
    // further down, gives null instead.
    Evaluator evaluator(&t.refMap, &t.typeMap);
    t.program->apply(evaluator);
    EXPECT_TRUE(diagnostics.says("y: Cannot evaluate to a compile-time constant"))
        << diagnostics.text();
    // The block exists, without parameter bindings.
    EXPECT_NE(evaluator.getToplevelBlock(), nullptr);
}

TEST(Evaluator, RejectsAnythingButAProgram) {
    ReferenceMap refMap;
    TypeMap typeMap;
    Evaluator evaluator(&refMap, &typeMap);
    const auto* constant = new IR::Constant(1);
    // The evaluator has to start at a P4Program. Any other root, here a lone constant, is a misuse
    // by the caller and throws instead of being reported as a user error.
    EXPECT_THROW(constant->apply(evaluator), Util::CompilerBug);
    EXPECT_THROW(Evaluator(nullptr, &typeMap), Util::CompilerBug);
}

TEST(EvaluatorPass, AFailedRunHandsOutNoTree) {
    Diagnostics diagnostics;
    Typed good;
    // Typed by the type checker itself.
    load(good, R"(#include <core.p4>
extern Box { Box(bit<8> v); }
control CT(inout bit<8> x);
control C(inout bit<8> x)(bit<8> k) { Box(k) b; apply {} }
package Pkg(CT c);
Pkg(C(8w3)) main;
)", false, false);
    ASSERT_FALSE(HasFatalFailure());
    EvaluatorPass pass(&good.refMap, &good.typeMap);
    EXPECT_STREQ(pass.name(), "EvaluatorPass");
    // Before the first run there is no tree, and the getter says so with null.
    EXPECT_EQ(pass.getToplevelBlock(), nullptr);
    good.program->apply(pass);
    ASSERT_EQ(diagnostics.errors(), 0u) << diagnostics.text();
    const auto* first = pass.getToplevelBlock();
    ASSERT_NE(first, nullptr);
    good.program->apply(pass);
    const auto* second = pass.getToplevelBlock();
    ASSERT_NE(second, nullptr);
    // Each run builds a new tree, so a pointer taken from an earlier run does not follow the pass
    // to its next result.
    EXPECT_NE(first, second);

    // The same pass over a program with a type error: the earlier tree is
    // not handed out again, nor a tree of the failed program.
    load(good, R"(#include <core.p4>
extern Box { Box(bit<8> v); }
control CT(inout bit<8> x);
control C(inout bit<8> x) { Box(true) b; apply {} }
package Pkg(CT c);
Pkg(C()) main;
)", false, false);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_GT(diagnostics.errors(), 0u);
    good.program->apply(pass);
    EXPECT_EQ(pass.getToplevelBlock(), nullptr);
}

}  // namespace
}  // namespace P4::Test
