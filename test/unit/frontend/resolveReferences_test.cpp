/*
 * Builds small P4 programs node by node, with hand-set line and column numbers, and checks which
 * declaration a name is bound to by comparing node pointers. The tests run ResolveReferences into
 * a fresh ReferenceMap and then look up the exact Path or This node that was put into the program,
 * so the builders hand back those nodes along with the root. Some ask the same question through a
 * small inspector that does the lookup during its own visit. Where messages or error counts are
 * part of the expected result, the Diagnostics object is created before the pass runs.
 */
#include "frontends/common/resolveReferences/resolveReferences.h"

#include <functional>

#include <gtest/gtest.h>

#include "frontends/common/compiler_options.h"
#include "frontends/common/qzm_context.h"
#include "lib/log.h"
#include "test/unit/frontend/program_builder.h"
#include "test/unit/ir/diagnostics_capture.h"

namespace P4::Test {
namespace {

/// One lookup: the program, the name looked at, the declaration it must
/// denote (null: none) and a text the diagnostics must hold.
struct Built {
    const IR::P4Program* program;
    // Must be the very node placed in the program: bindings are looked up by Path object, so an
    // equal path elsewhere in the program does not count.
    const IR::Path* use;
    const IR::INode* expected;
    // Null means that the program must resolve without an error; otherwise the text must turn up
    // and the error count is left open.
    const char* message = nullptr;
    // Handed to ReferenceMap::setIsV1 before the pass runs; it lifts the rule that a declaration
    // must precede its use.
    bool p4_14 = false;
};

struct LookupCase {
    const char* name;
    // A function rather than a finished Built, so the nodes are made while the test runs and not
    // during static initialisation of the table.
    std::function<Built()> build;
};


// control c(in bit<8> x) { apply { bit<8> x = x; } }
Built initializerReadsParameter(bool withParameter) {
    const auto* use = ref("x", 3, 20);
    const auto* px = param("x", 1, bits(8));
    const auto* c = control("c", 1, withParameter ? params({px}) : params({}), {},
                            block(2, {var("x", 3, use)}));
    if (withParameter) return {program({c}), use->path, px};
    return {program({c}), use->path, nullptr, "x: declaration not found"};
}

const LookupCase lookupCases[] = {
    {"initialiser of x reads the parameter x, not itself",
     [] { return initializerReadsParameter(true); }},
    {"initialiser of x without an outer x",
     [] { return initializerReadsParameter(false); }},
    {"an action calling itself does not find itself",
     [] {
         const auto* use = ref("a", 3);
         return Built{program({action("a", 2, params({}), block(2, {call(use, {})}))}),
                      use->path, nullptr,
                      "a: an action cannot refer to itself; recursion is not allowed"};
     }},
    {"use on a line before the block's declaration finds the outer one",
     [] {
         const auto* py = param("y", 1, bits(8));
         const auto* use = ref("y", 3, 10);
         const auto* c = control("c", 1, params({py}), {},
                                 block(2, {assign(ref("y", 3), use), var("y", 4)}));
         return Built{program({c}), use->path, py};
     }},
    {"use before the declaration with no outer one",
     [] {
         const auto* use = ref("y", 3, 10);
         const auto* c =
             control("c", 1, params({}), {}, block(2, {assign(ref("y", 3), use), var("y", 4)}));
         return Built{program({c}), use->path, nullptr, "y: declaration not found"};
     }},
    {"same line: a use at the declaration's column counts as after it",
     [] {
         const auto* py = param("y", 1, bits(8));
         const auto* local = var("y", 3, nullptr);
         // Column 1 is where var puts its declaration, so both positions are equal. The order test
         // must accept equality, or this use would fall through to the parameter.
         const auto* use = ref("y", 3, 1);
         const auto* c = control("c", 1, params({py}), {},
                                 block(2, {local, assign(use, new IR::Constant(1))}));
         return Built{program({c}), use->path, local};
     }},
    {"same line: a use left of the declaration is before it",
     [] {
         const auto* py = param("y", 1, bits(8));
         // Written out because var takes a line but no column. The declaration is at column 9 and
         // the use at column 5 of the same line, so the column decides and py is found.
         const auto* local = new IR::Declaration_Variable(at(3, 9), id("y", 3, 9), bits(8));
         const auto* use = ref("y", 3, 5);
         const auto* c = control("c", 1, params({py}), {},
                                 block(2, {assign(use, new IR::Constant(1)), local}));
         return Built{program({c}), use->path, py};
     }},
    {"with P4_14 order every use before its declaration resolves",
     [] {
         const auto* local = var("y", 4);
         const auto* use = ref("y", 3, 10);
         const auto* c =
             control("c", 1, params({}), {}, block(2, {assign(ref("y", 3), use), local}));
         Built b{program({c}), use->path, local};
         b.p4_14 = true;
         return b;
     }},
    {"a name without position is never position-tested",
     [] {
         const auto* local = var("y", 4);
         const auto* use = ref("y", 0);
         const auto* c = control("c", 1, params({}), {},
                                 block(2, {assign(ref("y", 5), use), local}));
         return Built{program({c}), use->path, local};
     }},
    {"an inner block's declaration shadows the outer one inside it",
     [] {
         const auto* outer = var("x", 3);
         const auto* inner = var("x", 5);
         const auto* use = ref("x", 6);
         const auto* c =
             control("c", 1, params({}), {},
                     block(2, {outer, block(4, {inner, assign(use, new IR::Constant(1))})}));
         return Built{program({c}), use->path, inner};
     }},
    {"after the inner block the outer declaration is seen again",
     [] {
         const auto* outer = var("x", 3);
         const auto* use = ref("x", 8);
         const auto* c = control("c", 1, params({}), {},
                                 block(2, {outer, block(4, {var("x", 5)}),
                                           assign(use, new IR::Constant(1))}));
         return Built{program({c}), use->path, outer};
     }},
    {"a type used after its declaration",
     [] {
         const auto* h = new IR::Type_Header(at(1), id("H", 1), IR::Vector<IR::Annotation>(),
                                             IR::IndexedVector<IR::StructField>());
         const auto* use = tname("H", 3);
         const auto* c = control("c", 2, params({}), {}, block(2, {var("v", 3, nullptr, use)}));
         return Built{program({h, c}), use->path, h};
     }},
    {"a type used before its declaration",
     [] {
         const auto* h = new IR::Type_Header(at(5), id("H", 5), IR::Vector<IR::Annotation>(),
                                             IR::IndexedVector<IR::StructField>());
         const auto* use = tname("H", 3);
         const auto* c = control("c", 2, params({}), {}, block(2, {var("v", 3, nullptr, use)}));
         return Built{program({c, h}), use->path, nullptr, "H: declaration not found"};
     }},
    {"a transition to a state declared further down",
     [] {
         const auto* next = new IR::ParserState(at(5), id("next", 5),
                                                IR::Vector<IR::Annotation>(), ref("accept", 6));
         const auto* use = ref("next", 3);
         const auto* start =
             new IR::ParserState(at(2), id("start", 2), IR::Vector<IR::Annotation>(), use);
         // Declared as an ordinary state so that the transition of next resolves too; the case
         // demands zero errors.
         const auto* accept = new IR::ParserState(at(8), id("accept", 8),
                                                  IR::Vector<IR::Annotation>());
         IR::IndexedVector<IR::ParserState> states;
         states.push_back(start);
         states.push_back(next);
         states.push_back(accept);
         auto* type = new IR::Type_Parser(at(1), id("p", 1), params({}));
         const auto* p =
             new IR::P4Parser(at(1), id("p", 1), type, new IR::ParameterList(), states);
         return Built{program({p}), use->path, next};
     }},
    {"a type variable used before its declaration",
     [] {
         const auto* tv = new IR::Type_Var(at(1, 30), id("T", 1, 30));
         IR::IndexedVector<IR::Type_Var> vars;
         vars.push_back(tv);
         // Column 10 is left of the declaration at column 30 on the same line, yet the use binds:
         // type variables are exempt from the order rule as well.
         const auto* use = tname("T", 1, 10);
         const auto* f = new IR::Function(
             at(1), id("f", 1),
             methodType(params({param("v", 1, use)}), "f", nullptr, new IR::TypeParameters(vars)),
             block(2, {}));
         return Built{program({f}), use->path, tv};
     }},
    {"a local of a parser wins over a constructor parameter",
     [] {
         const auto* local = var("n", 2);
         const auto* use = ref("n", 4);
         const auto* start = new IR::ParserState(
             at(3), id("start", 3), IR::Vector<IR::Annotation>(),
             IR::IndexedVector<IR::StatOrDecl>(assign(use, new IR::Constant(1))));
         auto* type = new IR::Type_Parser(at(1), id("p", 1), params({param("n", 1, bits(8))}));
         IR::IndexedVector<IR::Declaration> locals;
         locals.push_back(local);
         IR::IndexedVector<IR::ParserState> states;
         states.push_back(start);
         const auto* p = new IR::P4Parser(at(1), id("p", 1), type,
                                          params({param("n", 1, bits(8))}), locals, states);
         return Built{program({p}), use->path, local};
     }},
    {"a constructor parameter wins over an apply parameter",
     [] {
         const auto* ctor = param("n", 1, bits(8));
         const auto* use = ref("n", 4);
         const auto* start = new IR::ParserState(
             at(3), id("start", 3), IR::Vector<IR::Annotation>(),
             IR::IndexedVector<IR::StatOrDecl>(assign(use, new IR::Constant(1))));
         auto* type = new IR::Type_Parser(at(1), id("p", 1), params({param("n", 1, bits(8))}));
         IR::IndexedVector<IR::ParserState> states;
         states.push_back(start);
         const auto* p = new IR::P4Parser(at(1), id("p", 1), type, params({ctor}), states);
         return Built{program({p}), use->path, ctor};
     }},
    {"overloads: the call's arguments pick the extern function",
     [] {
         const auto* f1 = externFunction("f", 1, params({param("a", 1, bits(8))}));
         const auto* f2 = externFunction(
             "f", 2, params({param("a", 2, bits(8)), param("b", 2, bits(8))}));
         const auto* use = ref("f", 4);
         const auto* c = control("c", 3, params({}), {},
                                 block(3, {call(use, {new IR::Constant(1), new IR::Constant(2)})}));
         return Built{program({f1, f2, c}), use->path, f2};
     }},
    {"overloads: no fitting parameter list",
     [] {
         const auto* f1 = externFunction("f", 1, params({param("a", 1, bits(8))}));
         const auto* f2 = externFunction(
             "f", 2, params({param("a", 2, bits(8)), param("b", 2, bits(8))}));
         const auto* use = ref("f", 4);
         // With no argument neither the one-parameter nor the two-parameter f fits, so the message
         // is the same as for a name that does not exist.
         const auto* c = control("c", 3, params({}), {}, block(3, {call(use, {})}));
         return Built{program({f1, f2, c}), use->path, nullptr, "f: declaration not found"};
     }},
    {"overloads: several fitting parameter lists",
     [] {
         const auto* f1 = externFunction("f", 1, params({param("a", 1, bits(8))}));
         // Differs from f1 in its position and the parameter's name, which a positional argument
         // cannot tell apart, so the lookup binds neither.
         const auto* f2 = externFunction("f", 2, params({param("b", 2, bits(8))}));
         const auto* use = ref("f", 4);
         const auto* c =
             control("c", 3, params({}), {}, block(3, {call(use, {new IR::Constant(1)})}));
         return Built{program({f1, f2, c}), use->path, nullptr,
                      "f: multiple matching declarations"};
     }},
    {"a match_kind member used as a value",
     [] {
         const auto* kinds = matchKinds(1, {"exact", "lpm"});
         const auto* use = ref("exact", 3);
         const auto* c = control("c", 2, params({}), {}, block(2, {var("v", 3, use)}));
         return Built{program({kinds, c}), use->path, kinds->members.getDeclaration("exact"_cs)};
     }},
    {"a match_kind member is no type",
     [] {
         const auto* kinds = matchKinds(1, {"exact"});
         const auto* use = tname("exact", 3);
         const auto* c = control("c", 2, params({}), {}, block(2, {var("v", 3, nullptr, use)}));
         return Built{program({kinds, c}), use->path, nullptr, "exact: declaration not found"};
     }},
    {"a struct referring to itself",
     [] {
         const auto* use = tname("S", 2);
         const auto* s = new IR::Type_Struct(
             at(1), id("S", 1), IR::Vector<IR::Annotation>(),
             IR::IndexedVector<IR::StructField>(new IR::StructField(at(2), id("f", 2), use)));
         // Both a binding and an error are expected: the field's type still points to s, and the
         // message names the type and where it was used.
         return Built{program({s}), use->path, s,
                      "Self-referencing types not supported: 'S' within 'struct S'"};
     }},
    {"an absolute path searches only the top level",
     [] {
         const auto* global = new IR::Declaration_Constant(at(1), id("x", 1), bits(8),
                                                           new IR::Constant(1));
         const auto* use = ref("x", 4, 10, true);
         const auto* c = control("c", 2, params({param("x", 2, bits(8))}), {},
                                 block(3, {var("x2", 4, use)}));
         return Built{program({global, c}), use->path, global};
     }},
    {"an absolute path to a local only",
     [] {
         // With no x at the top level the lookup fails; it must not fall back to the parameter.
         const auto* use = ref("x", 4, 10, true);
         const auto* c = control("c", 2, params({param("x", 2, bits(8))}), {},
                                 block(3, {var("x2", 4, use)}));
         return Built{program({c}), use->path, nullptr, "x: declaration not found"};
     }},
};

void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }

class Lookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(Lookup, ResolvesAsExpected) {
    Diagnostics diag;
    Built b = GetParam().build();
    ReferenceMap refMap;
    refMap.setIsV1(b.p4_14);
    b.program->apply(*new ResolveReferences(&refMap));
    const IR::IDeclaration* found = refMap.getDeclaration(b.use);
    // Pointers of type IDeclaration and INode to one object can differ in address under multiple
    // inheritance, so both sides go through getNode() before they are compared. Null on both sides
    // means unbound as expected.
    EXPECT_EQ(found ? found->getNode() : nullptr, b.expected ? b.expected->getNode() : nullptr)
        << diag.text();
    if (b.message != nullptr)
        EXPECT_TRUE(diag.says(b.message)) << diag.text();
    else
        EXPECT_EQ(diag.errors(), 0u) << diag.text();
}

INSTANTIATE_TEST_SUITE_P(Cases, Lookup, ::testing::ValuesIn(lookupCases),
                         [](const auto& info) { return caseName(info.param.name); });

/// Asks the lookup itself, as a pass mixing it in would.
class Probe : public Inspector, public ResolutionContext {
 public:
    // The null key holds the answer for 'this', which has no path. A program with several uses of
    // it would keep the last answer.
    std::map<const IR::Path*, const IR::IDeclaration*> found;
    bool preorder(const IR::PathExpression* pe) override {
        // The lookup starts from the node being visited and searches the scopes around it, so it
        // has to be asked during the visit and not afterwards.
        found[pe->path] = getDeclaration(pe->path);
        return true;
    }
    bool preorder(const IR::This* th) override {
        found[nullptr] = getDeclaration(th);
        return true;
    }
};

class TestOptions : public CompilerOptions {
 public:
    TestOptions() : CompilerOptions("test") {}
};

TEST(Lookup, AP4_14CompilationSkipsTheOrderTest) {
    // A use before the declaration in the same block.
    auto build = [](const IR::Declaration_Variable*& local, const IR::PathExpression*& use) {
        local = var("y", 4);
        use = ref("y", 3, 10);
        return program({control("c", 1, params({}), {},
                                block(2, {assign(ref("y", 3), use), local}))});
    };
    for (bool p4_14 : {false, true}) {
        // Here the language version comes from the compiler options, not from a ReferenceMap flag
        // as in the table above. A new context per round keeps one version from reaching the
        // other.
        QZMContextWithOptions<TestOptions> context;
        AutoCompileContext guard(&context);
        context.options().languageVersion = p4_14 ? ParserOptions::FrontendVersion::P4_14
                                                  : ParserOptions::FrontendVersion::P4_16;
        std::ostringstream captured;
        // What the lookup prints in the P4_16 round is kept for the failure message. The old
        // buffer goes back before captured is destroyed, since cerr would otherwise write to a
        // dead stream buffer.
        std::streambuf* saved = std::cerr.rdbuf(captured.rdbuf());
        const IR::Declaration_Variable* local = nullptr;
        const IR::PathExpression* use = nullptr;
        const auto* p = build(local, use);
        Probe probe;
        p->apply(probe);
        std::cerr.rdbuf(saved);
        EXPECT_EQ(probe.found[use->path], p4_14 ? local : nullptr) << captured.str();
    }
}

TEST(Lookup, AmbiguityListsEveryCandidate) {
    Diagnostics diag;
    const auto* f1 = externFunction("f", 1, params({param("a", 1, bits(8))}));
    const auto* f2 = externFunction("f", 2, params({param("b", 2, bits(8))}));
    const auto* c =
        control("c", 3, params({}), {}, block(3, {call(ref("f", 4), {new IR::Constant(1)})}));
    ReferenceMap refMap;
    program({f1, f2, c})->apply(*new ResolveReferences(&refMap));
    // One error for the ambiguity and one for each of the two candidates.
    EXPECT_EQ(diag.errors(), 3u) << diag.text();
    const std::string text = diag.text();
    size_t first = text.find("Candidate: f");
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_NE(text.find("Candidate: f", first + 1), std::string::npos) << text;
}

TEST(Lookup, SelfReferenceIsReportedOnce) {
    Diagnostics diag;
    const auto* s = new IR::Type_Struct(
        at(1), id("S", 1), IR::Vector<IR::Annotation>(),
        IR::IndexedVector<IR::StructField>(new IR::StructField(at(2), id("f", 2), tname("S", 2))));
    ReferenceMap refMap;
    program({s})->apply(*new ResolveReferences(&refMap));
    EXPECT_EQ(diag.errors(), 1u) << diag.text();
}

// ---------------------------------------------------------------------------
// Table keys: the match kind names a match_kind member, whatever else of
// that name is in scope.

struct TableProgram {
    const IR::P4Program* program;
    const IR::PathExpression* matchType;
    const IR::PathExpression* keyExpression;
    const IR::Declaration_MatchKind* kinds;
    const IR::Declaration* local;
};

TableProgram tableProgram(const char* kind) {
    TableProgram t;
    t.kinds = matchKinds(1, {"exact", "lpm"});
    t.local = var("exact", 3);
    t.matchType = ref(kind, 5, 10);
    t.keyExpression = ref("exact", 5, 1);
    const auto* key = new IR::Key(at(5), IR::Vector<IR::KeyElement>(new IR::KeyElement(
                                             at(5), t.keyExpression, t.matchType)));
    const auto* table = new IR::P4Table(
        at(4), id("t", 4),
        new IR::TableProperties(IR::IndexedVector<IR::Property>(
            new IR::Property(at(5), id("key", 5), key, false))));
    const auto* c = control("c", 2, params({}), {t.local, table}, block(6, {}));
    t.program = program({t.kinds, c});
    return t;
}

TEST(TableKey, MatchKindIsFoundAmongMatchKindsOnly) {
    Diagnostics diag;
    TableProgram t = tableProgram("exact");
    ReferenceMap refMap;
    t.program->apply(*new ResolveReferences(&refMap));
    EXPECT_EQ(diag.errors(), 0u) << diag.text();
    // Same name, same line, different answers: the match kind skips the nearer local, while the
    // key expression takes it.
    EXPECT_EQ(refMap.getDeclaration(t.matchType->path), t.kinds->members.getDeclaration("exact"_cs));
    EXPECT_EQ(refMap.getDeclaration(t.keyExpression->path), t.local);

    // The same through the lookup a pass asks while visiting the key.
    Probe probe;
    t.program->apply(probe);
    EXPECT_EQ(probe.found[t.matchType->path], t.kinds->members.getDeclaration("exact"_cs));
    EXPECT_EQ(probe.found[t.keyExpression->path], t.local);
}

TEST(TableKey, UnknownMatchKindIsReportedAndLeftUnbound) {
    Diagnostics diag;
    TableProgram t = tableProgram("fuzzy");
    ReferenceMap refMap;
    t.program->apply(*new ResolveReferences(&refMap));
    EXPECT_TRUE(diag.says("fuzzy: declaration not found")) << diag.text();
    EXPECT_EQ(refMap.getDeclaration(t.matchType->path), nullptr);
    // An unresolved name still counts as taken, so newName must not hand it out.
    EXPECT_NE(refMap.newName("fuzzy"), "fuzzy"_cs);
}

// ---------------------------------------------------------------------------
// `this` in the abstract methods of an instance.

struct ThisProgram {
    const IR::P4Program* program;
    const IR::This* self;
    const IR::Declaration_Instance* instance;
};

// Places 'this' in the initializer of e, either inside a function that defines the abstract method
// m or, when insideFunction is false, directly in a variable's initial value. The rest of the
// program is the same in both shapes.
ThisProgram thisInInstance(bool insideFunction) {
    ThisProgram t;
    t.self = new IR::This(at(5));
    const auto* ctor = new IR::Method(at(2), id("E", 2), methodType(params({}), "E"), false);
    const auto* abstractMethod =
        new IR::Method(at(3), id("m", 3), methodType(params({}), "m"), true);
    const auto* e = externType("E", 1, {ctor, abstractMethod});
    const auto* body = block(5, {var("v", 5, t.self)});
    const IR::StatOrDecl* inInitializer =
        insideFunction
            ? static_cast<const IR::StatOrDecl*>(
                  new IR::Function(at(4), id("m", 4), methodType(params({}), "m"), body))
            : var("w", 5, t.self);
    t.instance = new IR::Declaration_Instance(at(4), id("e", 4), IR::Vector<IR::Annotation>(),
                                              tname("E", 4), new IR::Vector<IR::Argument>(),
                                              block(4, {inInitializer}));
    t.program = program({e, t.instance});
    return t;
}

TEST(This, DenotesTheInstanceInItsAbstractMethods) {
    Diagnostics diag;
    ThisProgram t = thisInInstance(true);
    ReferenceMap refMap;
    t.program->apply(*new ResolveReferences(&refMap));
    EXPECT_EQ(diag.errors(), 0u) << diag.text();
    EXPECT_EQ(refMap.getDeclaration(t.self), t.instance);
    Probe probe;
    t.program->apply(probe);
    EXPECT_EQ(probe.found[nullptr], t.instance);
}

TEST(This, ElsewhereIsAnError) {
    {
        Diagnostics diag;
        ThisProgram t = thisInInstance(false);
        ReferenceMap refMap;
        t.program->apply(*new ResolveReferences(&refMap));
        EXPECT_TRUE(diag.says("'this' can only be used in the definition of an abstract method"))
            << diag.text();
        EXPECT_EQ(refMap.getDeclaration(t.self), nullptr);
    }
    {
        // Asked directly, the lookup words its message without the quotes that the pass puts
        // around 'this', so the two texts are not interchangeable.
        Diagnostics diag;
        ThisProgram t = thisInInstance(false);
        Probe probe;
        t.program->apply(probe);
        EXPECT_TRUE(diag.says("this can only be used in the definition of an abstract method"))
            << diag.text();
        // The instance is still the answer.
        EXPECT_EQ(probe.found[nullptr], t.instance);
    }
}

// ---------------------------------------------------------------------------
// The pass itself.

TEST(ResolveReferencesPass, UpToDateMapIsNotRebuilt) {
    Diagnostics diag;
    const auto* use = ref("x", 3, 20);
    const auto* px = param("x", 1, bits(8));
    const auto* p = program({control("c", 1, params({px}), {}, block(2, {var("y", 3, use)}))});
    ReferenceMap refMap;
    ResolveReferences pass(&refMap);
    p->apply(pass);
    EXPECT_TRUE(refMap.checkMap(p));
    EXPECT_EQ(refMap.getDeclaration(use->path), px);
    cstring fresh = refMap.newName("y");
    // The program declares y, so the first free variant is y_0. Handing it out marks it as used,
    // which the next check relies on.
    EXPECT_EQ(fresh, "y_0"_cs);
    // Not walked again: the name handed out stays used.
    p->apply(pass);
    EXPECT_EQ(refMap.newName("y"), "y_1"_cs);
    // A new root clears and rebuilds the map.
    const auto* p2 = program({control("c", 1, params({px}), {}, block(2, {var("y", 3, use)}))});
    // The nodes px and use are shared with the first program, but the root is new, and that is
    // enough to make the map stale.
    p2->apply(pass);
    EXPECT_TRUE(refMap.checkMap(p2));
    // y_0 is free again, which shows that the names handed out earlier were cleared along with the
    // map.
    EXPECT_EQ(refMap.newName("y"), "y_0"_cs);
    EXPECT_EQ(refMap.getDeclaration(use->path), px);
}

TEST(ResolveReferencesPass, UnresolvedNamesAreUsedNames) {
    Diagnostics diag;
    const auto* p =
        program({control("c", 1, params({}), {}, block(2, {var("y", 3, ref("ghost", 3, 10))}))});
    ReferenceMap refMap;
    p->apply(*new ResolveReferences(&refMap));
    EXPECT_TRUE(diag.says("ghost: declaration not found"));
    // If a missing name were not recorded, a generated variable could be called ghost and capture
    // the dangling use.
    EXPECT_EQ(refMap.newName("ghost"), "ghost_0"_cs);
    EXPECT_EQ(refMap.newName("c"), "c_0"_cs);
}

TEST(ResolveReferencesPass, LogsUnderItsUnitsNames) {
    Diagnostics diag;
    std::ostringstream logged;
    // Log output goes to clog. It is caught here, and the old buffer is put back before logged is
    // destroyed.
    std::streambuf* saved = std::clog.rdbuf(logged.rdbuf());
    // Each entry pairs a unit's name with a verbosity level. A message filed under another unit
    // would stay silent and its text would be missing below.
    Log::addDebugSpec("resolveReferences:4,referenceMap:3,programMap:2");
    const auto* px = param("x", 1, bits(8));
    const auto* p = program({control("c", 1, params({px}), {}, block(2, {var("y", 3, ref("x", 3, 20))}))});
    ReferenceMap refMap;
    p->apply(*new ResolveReferences(&refMap));
    Log::Detail::debugSpecs.clear();
    // Log statements may have cached their level, so clearing the specs alone could leave logging
    // on for later tests.
    Log::Detail::invalidateCaches(0);
    std::clog.rdbuf(saved);
    for (const char* line : {"Resolving path ", "Trying to resolve in ", "Lookup result: ",
                             "Resolved ", "Clearing reference map", "ReferenceMap updated to ",
                             "Program has changed from "})
        EXPECT_NE(logged.str().find(line), std::string::npos) << line << "\n" << logged.str();
}

TEST(ResolveReferencesPass, NullMapIsAnInternalFailure) {
    EXPECT_THROW(ResolveReferences(nullptr), Util::CompilerBug);
}

TEST(ResolveReferencesPass, SharedNodeIsResolvedAtEachPlace) {
    Diagnostics diag;
    // One expression node used in two controls: each use binds the same path,
    // which must not be taken for a rebinding when both places agree.
    const auto* global = new IR::Declaration_Constant(at(1), id("k", 1), bits(8),
                                                      new IR::Constant(1));
    const auto* shared = ref("k", 4);
    const auto* p = program({global, control("c", 2, params({}), {}, block(3, {var("a", 4, shared)})),
                             control("d", 5, params({}), {}, block(6, {var("b", 7, shared)}))});
    ReferenceMap refMap;
    p->apply(*new ResolveReferences(&refMap));
    EXPECT_EQ(diag.errors(), 0u) << diag.text();
    EXPECT_EQ(refMap.getDeclaration(shared->path), global);
}

// ---------------------------------------------------------------------------
// The shadowing check.

struct ShadowCase {
    const char* name;
    std::function<const IR::P4Program*()> build;
    // Exact counts, so an extra report fails the case as well as a missing one.
    unsigned errors;
    unsigned warnings;
    const char* message;
};

const ShadowCase shadowCases[] = {
    {"control local named like an apply parameter",
     [] {
         return program({control("c", 1, params({param("x", 1, bits(8))}), {var("x", 2)},
                                 block(3, {}))});
     },
     0, 1, "'x' shadows 'x'"},
    {"variable in the apply block named like a control parameter",
     [] {
         // The same pair of names as in the case above, but with the variable inside the apply
         // block: now an error and no warning.
         return program({control("c", 1, params({param("x", 1, bits(8))}), {},
                                 block(3, {var("x", 4)}))});
     },
     1, 0, "declaration of 'x' shadows a parameter 'x'"},
    {"action parameter named like an earlier global constant",
     [] {
         return program({new IR::Declaration_Constant(at(1), id("k", 1), bits(8),
                                                      new IR::Constant(1)),
                         action("a", 2, params({param("k", 2, bits(8))}), block(2, {}))});
     },
     0, 1, "'k' shadows 'k'"},
    {"local named like a match_kind member",
     [] {
         return program({matchKinds(1, {"exact"}),
                         control("c", 2, params({}), {}, block(3, {var("exact", 4)}))});
     },
     0, 1, "'exact' shadows 'exact'"},
    {"extern constructor and overloaded methods",
     [] {
         // The constructor shares the extern's name, and the two m differ in their parameters, so
         // neither repetition counts as shadowing.
         const auto* ctor = new IR::Method(at(2), id("E", 2), methodType(params({}), "E"), false);
         const auto* m1 = new IR::Method(at(3), id("m", 3),
                                         methodType(params({param("a", 3, bits(8))}), "m"), false);
         const auto* m2 = new IR::Method(
             at(4), id("m", 4),
             methodType(params({param("a", 4, bits(8)), param("b", 4, bits(8))}), "m"), false);
         return program({externType("E", 1, {ctor, m1, m2})});
     },
     0, 0, nullptr},
    {"extern method parameters and struct fields",
     [] {
         const auto* m = new IR::Method(at(3), id("m", 3),
                                        methodType(params({param("f", 3, bits(8))}), "m"), false);
         const auto* s = new IR::Type_Struct(
             at(5), id("S", 5), IR::Vector<IR::Annotation>(),
             IR::IndexedVector<IR::StructField>(new IR::StructField(at(6), id("f", 6), bits(8))));
         return program({new IR::Declaration_Constant(at(1), id("f", 1), bits(8),
                                                      new IR::Constant(1)),
                         externType("E", 2, {m}), s});
     },
     0, 0, nullptr},
    {"a declaration preceding the outer one of its name",
     [] {
         return program({action("a", 1, params({param("k", 1, bits(8))}), block(1, {})),
                         new IR::Declaration_Constant(at(3), id("k", 3), bits(8),
                                                      new IR::Constant(1))});
     },
     0, 0, nullptr},
};

void PrintTo(const ShadowCase& c, std::ostream* os) { *os << c.name; }

class Shadowing : public ::testing::TestWithParam<ShadowCase> {};

TEST_P(Shadowing, Reports) {
    const ShadowCase& c = GetParam();
    Diagnostics diag;
    ReferenceMap refMap;
    c.build()->apply(*new ResolveReferences(&refMap, true));
    EXPECT_EQ(diag.errors(), c.errors) << diag.text();
    EXPECT_EQ(diag.warnings(), c.warnings) << diag.text();
    if (c.message) {
        EXPECT_TRUE(diag.says(c.message)) << diag.text();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Shadowing, ::testing::ValuesIn(shadowCases),
                         [](const auto& info) { return caseName(info.param.name); });

TEST(Shadowing, OffByDefault) {
    Diagnostics diag;
    ReferenceMap refMap;
    // The program of the first shadowing case, which gives one warning there; here the second
    // constructor argument is left out.
    program({control("c", 1, params({param("x", 1, bits(8))}), {var("x", 2)}, block(3, {}))})
        ->apply(*new ResolveReferences(&refMap));
    EXPECT_EQ(diag.warnings(), 0u) << diag.text();
}

}  // namespace
}  // namespace P4::Test
