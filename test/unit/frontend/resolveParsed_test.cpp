// Name resolution and call classification on programs read by the parser.

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frontends/common/resolveReferences/resolveReferences.h"
#include "frontends/p4/methodInstance.h"
#include "frontends/p4/tableApply.h"
#include "frontends/parsers/parserDriver.h"
#include "test/unit/frontend/p4_text.h"
#include "test/unit/frontend/program_builder.h"
#include "test/unit/ir/diagnostics_capture.h"

namespace P4::Test {
namespace {

const IR::P4Program* parse(const char* text) {
    std::istringstream in(text);
    return P4ParserDriver::parse(in, "test.p4");
}

// Maps a null declaration to 0, the value a Use holds for a name that must stay unresolved, so
// found and missing names go through the same comparison.
unsigned lineOf(const IR::INode* node) {
    return node ? node->getNode()->srcInfo.getStart().getLineNumber() : 0;
}

/// The name uses of a program in visiting order, by name.
class Uses : public Inspector {
 public:
    // Each vector lists the places a name is used, in visiting order, which is what
    // Use::occurrence indexes. A declaration's own name is not a Path and is not counted.
    std::map<std::string, std::vector<const IR::Path*>> paths;
    std::vector<const IR::This*> selves;
    std::vector<const IR::MethodCallExpression*> calls;
    std::vector<const IR::Member*> members;
    // A node can be reached from more than one place. With the once-only visit left on, later
    // places would be missing from the lists and the occurrence numbers would shift.
    Uses() { visitSharedOnce = false; }
    void postorder(const IR::Path* path) override { paths[path->name.name.string()].push_back(path); }
    void postorder(const IR::This* self) override { selves.push_back(self); }
    void postorder(const IR::MethodCallExpression* call) override { calls.push_back(call); }
    void postorder(const IR::Member* member) override { members.push_back(member); }
};

struct Use {
    const char* name;
    size_t occurrence;
    unsigned declaredAt;  // the line of the declaration; 0: none
};

struct ParsedCase {
    const char* what;
    const char* program;
    std::vector<Use> uses;
    // Texts the diagnostics must hold after resolving. An empty list also demands that no error
    // was reported.
    std::vector<const char*> messages;
};

const ParsedCase parsedCases[] = {
    {"shadowing, scopes and absolute paths",
     R"(const bit<8> x = 1;
control c(in bit<8> x) {
    apply {
        bit<8> y = x;
        { bit<8> x = 2; y = x; }
        y = .x;
    }
}
)",
     {{"x", 0, 2}, {"x", 1, 5}, {"x", 2, 1}},
     {}},
    {"parser states, declared before and after",
     R"(parser p(in bit<8> v) {
    state start { transition next; }
    state next { transition select(v) { 1: start; default: next; } }
}
)",
     {{"next", 0, 3}, {"start", 0, 2}, {"next", 1, 3}, {"v", 0, 1}},
     {}},
    {"the match kind of a key, beside a local of its name",
     R"(match_kind { exact, lpm }
control c(in bit<8> k) {
    bit<8> exact = 0;
    table t { key = { k : exact; } actions = { } }
    apply { }
}
)",
     {{"k", 0, 2}, {"exact", 0, 1}},
     {}},
    {"overloads, ambiguity and names not found",
     R"(extern void f(in bit<8> a);
extern void f(in bit<8> b);
extern void h(in bit<8> a);
extern void h(in bit<8> a, in bit<8> b);
control c() { apply { f(1); g(2); h(1, 2); } }
)",
     {{"f", 0, 0}, {"g", 0, 0}, {"h", 0, 4}},
     {"f: multiple matching declarations", "Candidate: f", "g: declaration not found"}},
    {"a local initialised from the parameter it hides",
     R"(control c(in bit<8> x) {
    apply { bit<8> x = x; }
}
)",
     {{"x", 0, 1}},
     {}},
};

void PrintTo(const ParsedCase& c, std::ostream* os) { *os << c.what; }

class Parsed : public ::testing::TestWithParam<ParsedCase> {};

TEST_P(Parsed, ResolvesAsExpected) {
    const ParsedCase& c = GetParam();
    Diagnostics diag;
    const auto* program = parse(c.program);
    ASSERT_NE(program, nullptr) << diag.text();
    ReferenceMap refMap;
    program->apply(*new ResolveReferences(&refMap));
    Uses uses;
    program->apply(uses);
    for (const Use& u : c.uses) {
        // operator[] adds an empty list for a name that was never visited, so the size assertion
        // below fails with the name rather than an index running past the end.
        const auto& found = uses.paths[u.name];
        ASSERT_LT(u.occurrence, found.size()) << u.name;
        EXPECT_EQ(lineOf(refMap.getDeclaration(found[u.occurrence])), u.declaredAt)
            << u.name << " #" << u.occurrence << "\n"
            << diag.text();
    }
    for (const char* m : c.messages) EXPECT_TRUE(diag.says(m)) << m << "\n" << diag.text();
    // Cases that expect messages do not fix the number of errors, because one bad name can report
    // several, such as an ambiguity followed by its candidates.
    if (c.messages.empty()) {
        EXPECT_EQ(diag.errors(), 0u) << diag.text();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Parsed, ::testing::ValuesIn(parsedCases),
                         [](const auto& info) { return caseName(info.param.what); });

TEST(ParsedThis, DenotesTheInstanceWhoseInitializerDefinesTheMethod) {
    Diagnostics diag;
    const auto* program = parse(R"(extern E {
    E();
    abstract void cb();
    void run();
}
control c() {
    E() e = { void cb() { this.run(); } };
    apply { }
}
)");
    ASSERT_NE(program, nullptr) << diag.text();
    ReferenceMap refMap;
    program->apply(*new ResolveReferences(&refMap));
    EXPECT_EQ(diag.errors(), 0u) << diag.text();
    Uses uses;
    program->apply(uses);
    ASSERT_EQ(uses.selves.size(), 1u);
    const auto* decl = refMap.getDeclaration(uses.selves.front());
    ASSERT_NE(decl, nullptr);
    EXPECT_TRUE(decl->is<IR::Declaration_Instance>());
    EXPECT_EQ(lineOf(decl), 7u);
}

TEST(ParsedShadowing, AVariableHidingAParameter) {
    Diagnostics diag;
    const auto* program = parse(R"(control c(in bit<8> x) {
    apply { bit<8> x = 1; }
}
)");
    ASSERT_NE(program, nullptr) << diag.text();
    ReferenceMap refMap;
    // The second argument turns the shadowing check on. Without it, as in the cases above, hiding
    // the parameter is not reported.
    program->apply(*new ResolveReferences(&refMap, true));
    EXPECT_TRUE(diag.says("declaration of 'x' shadows a parameter 'x'")) << diag.text();
    EXPECT_EQ(diag.errors(), 1u) << diag.text();
}

// ---------------------------------------------------------------------------
// Calls. Type inference is not part of the compiler yet, so the types it
// would record for callees and receivers are recorded here from the
// declarations.

class RecordCallTypes {
    // Must already be filled by ResolveReferences: the lookups below use their result without a
    // null test. Both maps are held by reference and have to outlive this object.
    const ReferenceMap& refMap;
    TypeMap& typeMap;

    // Replaces a type name by the type it was resolved to, going into arrays: for H[2] the result
    // is a new array of size 2 whose element is the header declaration H itself. Other types come
    // back unchanged.
    const IR::Type* declared(const IR::Type* type) {
        if (const auto* name = type->to<IR::Type_Name>())
            return refMap.getDeclaration(name->path, true)->to<IR::Type>();
        if (const auto* array = type->to<IR::Type_Array>())
            return new IR::Type_Array(declared(array->elementType), array->size);
        return type;
    }
    // Gives the type of the object a method is called on. A table gets a new Type_Table around it;
    // the rest take the written type with names replaced, so rs in 'R() rs[2]' becomes an array of
    // the extern R.
    const IR::Type* typeOfDeclaration(const IR::IDeclaration* decl) {
        if (const auto* table = decl->to<IR::P4Table>()) return new IR::Type_Table(table);
        if (const auto* p = decl->to<IR::Parameter>()) return declared(p->type);
        if (const auto* i = decl->to<IR::Declaration_Instance>()) return declared(i->type);
        if (const auto* v = decl->to<IR::Declaration_Variable>()) return declared(v->type);
        return nullptr;
    }
    static const IR::Type_Method* noArguments(cstring name) {
        return new IR::Type_Method(Util::SourceInfo(), new IR::TypeParameters(),
                                   IR::Type_Void::get(), new IR::ParameterList(), name);
    }

 public:
    RecordCallTypes(const ReferenceMap& refMap, TypeMap& typeMap)
        : refMap(refMap), typeMap(typeMap) {}

    // A callee that is a plain path names an action, a function or an extern function. Otherwise
    // it must be a member access whose receiver, stripped of indexes, is a path.
    void record(const IR::MethodCallExpression* call) {
        if (const auto* pe = call->method->to<IR::PathExpression>()) {
            const auto* decl = refMap.getDeclaration(pe->path, true);
            if (const auto* m = decl->to<IR::Method>()) typeMap.setType(pe, m->type);
            if (const auto* f = decl->to<IR::Function>()) typeMap.setType(pe, f->type);
            if (const auto* a = decl->to<IR::P4Action>())
                typeMap.setType(pe, new IR::Type_Action(Util::SourceInfo(), new IR::TypeParameters(),
                                                        a->parameters));
            return;
        }
        const auto* member = call->method->to<IR::Member>();
        // For rs[1].read(tmp) the loop walks from rs[1] to rs, since the declaration is found
        // through a path.
        const auto* receiver = member->expr;
        while (const auto* index = receiver->to<IR::ArrayIndex>()) receiver = index->left;
        const auto* decl = refMap.getDeclaration(receiver->to<IR::PathExpression>()->path, true);
        const IR::Type* type = typeOfDeclaration(decl);
        typeMap.setType(decl->getNode(), type);
        // base is the type of the receiver as written. For s.push_front(1) it is the array H[2];
        // for rs[1].read(tmp) it is the element type R, although rs itself is declared as an
        // array.
        const IR::Type* base = type;
        if (member->expr->is<IR::ArrayIndex>()) base = type->to<IR::Type_Array>()->elementType;
        typeMap.setType(member->expr, base);
        while (const auto* array = type->to<IR::Type_Array>()) type = array->elementType;
        // The loop has removed the array layers, so type is now the innermost element. For a stack
        // used as a whole it differs from base, which is how the push_front branch below tells a
        // stack from a header.
        if (const auto* et = type->to<IR::Type_Extern>()) {
            if (const auto* m = et->lookupMethod(member->member, call->arguments))
                typeMap.setType(member, m->type);
        } else if (const auto* apply = type->to<IR::IApply>()) {
            typeMap.setType(member, apply->getApplyMethodType());
        } else if (type != base && call->arguments->size() == 1) {
            // push_front and pop_front of a stack take a count.
            typeMap.setType(member, new IR::Type_Method(
                                        Util::SourceInfo(), new IR::TypeParameters(),
                                        IR::Type_Void::get(),
                                        new IR::ParameterList(IR::IndexedVector<IR::Parameter>(
                                            new IR::Parameter(IR::ID("count"), IR::Direction::None,
                                                              IR::Type_InfInt::get()))),
                                        member->member.name));
        } else {
            // What remains takes no arguments here, such as h.isValid() or h.setValid(), where
            // type and base are the same pointer.
            typeMap.setType(member, noArguments(member->member.name));
        }
    }
};

/// A parsed program with its names resolved, its uses collected and the
/// types of its calls recorded.
struct Calls {
    // Null after a failed parse; the members below are then left empty, so the tests assert on
    // this one first.
    const IR::P4Program* program;
    ReferenceMap refMap;
    Uses uses;
    TypeMap typeMap;
    // The steps depend on each other: recording types needs the resolved names in refMap and the
    // collected calls in uses.
    explicit Calls(const char* text) : program(parse(text)) {
        if (program == nullptr) return;
        program->apply(*new ResolveReferences(&refMap));
        program->apply(uses);
        RecordCallTypes types(refMap, typeMap);
        for (const auto* call : uses.calls) types.record(call);
    }
};

TEST(ParsedCalls, EveryKindIsRecognised) {
    Diagnostics diag;
    Calls w(R"(header H { bit<8> f; }
header_union U { H a; }
extern R { R(); void read(out bit<8> v); }
extern void log_it(in bit<8> v);
bit<8> twice(in bit<8> v) { return v; }
control inner(inout H h) { apply { } }
control c(inout H h, inout U u, inout H[2] s) {
    R() r;
    R() rs[2];
    bit<8> tmp;
    inner() sub;
    action a(in bit<8> v) { tmp = v; }
    table t { actions = { } }
    apply {
        h.isValid();
        h.setValid();
        u.isValid();
        s.push_front(1);
        t.apply();
        sub.apply(h);
        r.read(tmp);
        rs[1].read(tmp);
        log_it(tmp);
        a(tmp);
        twice(tmp);
    }
}
)");
    ASSERT_NE(w.program, nullptr) << diag.text();
    ASSERT_EQ(diag.errors(), 0u) << diag.text();
    std::vector<std::string> kinds;
    for (const auto* call : w.uses.calls) {
        const auto* mi = MethodInstance::resolve(call, &w.refMap, &w.typeMap);
        ASSERT_NE(mi, nullptr) << call;
        std::string kind = mi->is<BuiltInMethod>()     ? "builtin"
                           : mi->is<ApplyMethod>()     ? "apply"
                           : mi->is<ExternMethod>()    ? "extern method"
                           : mi->is<ExternFunction>()  ? "extern function"
                           : mi->is<P4::ActionCall>()   ? "action"
                           : mi->is<P4::FunctionCall>() ? "function"
                                                       : "?";
        kinds.push_back(kind);
    }
    // In statement order: three validity calls and push_front; the applies of t and sub; read on r
    // and on rs[1]; then log_it, a and twice. The bodies of inner, a and twice hold no calls.
    const std::vector<std::string> expected = {
        "builtin", "builtin",         "builtin",         "builtin", "apply",  "apply",
        "extern method", "extern method", "extern function", "action", "function"};
    EXPECT_EQ(kinds, expected);
}

TEST(ParsedCalls, TableApplyTests) {
    Diagnostics diag;
    Calls w(R"(control c() {
    table t { actions = { } }
    apply {
        if (t.apply().hit) { }
        if (t.apply().miss) { }
        switch (t.apply().action_run) { default: { } }
    }
}
)");
    ASSERT_NE(w.program, nullptr) << diag.text();
    ASSERT_EQ(diag.errors(), 0u) << diag.text();
    std::vector<std::string> found;
    for (const auto* m : w.uses.members) {
        // 't.apply().hit' holds two member accesses, 't.apply' and the outer '.hit'. Only the
        // outer one has a call as its expression, so the list gets three entries and not six.
        if (!m->expr->is<IR::MethodCallExpression>()) continue;
        std::string what = TableApplySolver::isHit(m, &w.refMap, &w.typeMap)         ? "hit"
                           : TableApplySolver::isMiss(m, &w.refMap, &w.typeMap)      ? "miss"
                           : TableApplySolver::isActionRun(m, &w.refMap, &w.typeMap) ? "action_run"
                                                                                 : "none";
        found.push_back(what);
    }
    EXPECT_EQ(found, (std::vector<std::string>{"hit", "miss", "action_run"}));
}

// The include files we ship resolve without a message, shadowing check on.
TEST(ParsedIncludeFiles, ResolveCleanly) {
    for (const char* file : {"core.p4", "pna.p4", "v1model.p4"}) {
        // The parser gets the preprocessor's output, so preprocessor directives are dealt with
        // before it runs.
        CppRun run = preprocess(includeDir() + "/" + file);
        ASSERT_EQ(run.status, 0) << run.err;
        Diagnostics diag;
        const auto* program = parse(run.out.c_str());
        ASSERT_NE(program, nullptr) << file << "\n" << diag.text();
        ReferenceMap refMap;
        program->apply(*new ResolveReferences(&refMap, true));
        EXPECT_EQ(diag.errors(), 0u) << file << "\n" << diag.text();
        // Some shadowing is reported as a warning, so a zero error count alone would miss it.
        EXPECT_EQ(diag.warnings(), 0u) << file << "\n" << diag.text();
    }
}

}  // namespace
}  // namespace P4::Test
