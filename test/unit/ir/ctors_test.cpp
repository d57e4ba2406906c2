// The node constructors: which overloads exist and what they fill in, the
// derivations of each level (source ranges, types, declaration ids, node
// ids) and the checks that reject a node while it is built.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ir/ir.h"
#include "lib/compile_context.h"
#include "lib/error_reporter.h"
#include "lib/exceptions.h"

namespace P4 {
namespace {

using namespace IR;  // NOLINT(build/namespaces)

// The single InputSources behind every range that at() makes. It is created on the first call and
// never deleted, so a SourceInfo pointing at it stays usable until the process ends.
Util::InputSources* sources() {
    static auto* s = new Util::InputSources;
    return s;
}
/// A range on one line of the input.
Util::SourceInfo at(unsigned line, unsigned from, unsigned to) {
    return Util::SourceInfo(sources(), Util::SourcePosition(line, from),
                            Util::SourcePosition(line, to));
}
// Repeated calls with the same size and sign yield the same node. The tests depend on this,
// because an expectation such as type equal to bits(8) compares pointers and not structure.
const Type_Bits* bits(int size, bool isSigned = false) { return Type_Bits::get(size, isSigned); }
// Builds an operand whose type and range the test chooses freely. The path is named x each time,
// since the derivations checked here depend only on the type and the position. Without a second
// argument the range is invalid, which lets a test show what is filled in from elsewhere.
const Expression* typed(const Type* type, Util::SourceInfo si = {}) {
    return new PathExpression(si, type, new Path(ID("x")));
}
// An operand with no type given, so its type is the shared Type_Unknown. Use typed() where a known
// type is needed.
const PathExpression* name(const char* text) { return new PathExpression(ID(text)); }
// Each call gives the constant its own Type_InfInt node, so two results of num() do not share a
// type even when their values match.
const Constant* num(int v) { return new Constant(v); }
const BlockStatement* emptyBlock() { return new BlockStatement(); }
// The name passed here matters: P4Parser is refused when its name differs from that of its type,
// and the controls built successfully below likewise use the same name in both places.
const Type_Control* controlType(const char* text) {
    return new Type_Control(ID(text), new ParameterList());
}

// ---------------------------------------------------------------------------
// Every check that rejects a node under construction, with its message.
// ---------------------------------------------------------------------------

struct Rejected {
    // Label that SCOPED_TRACE adds to a failure, because all the cases share one loop and one line
    // number.
    const char* what;
    // Holds the construction back until the loop runs it inside its try block. Building the node
    // directly in the table would throw while the table itself was being initialised.
    std::function<void()> build;
    // Part of the expected text, looked up anywhere inside what(). The leading colon and space in
    // many entries match the end of a longer message.
    const char* message;
};

// Builds a table of faulty constructions and runs them one by one. Where a case passes several bad
// arguments, the expected message also fixes which check runs first, so reordering the checks in a
// constructor can fail a case here even though the node is still rejected.
TEST(Constructors, ChecksRejectWithTheirMessage) {
    // The guard makes this context the current one for as long as it lives. It is declared after
    // the context so that it is destroyed first, while the context still exists.
    BaseCompileContext context;
    AutoCompileContext guard(&context);
    // Valid parts shared by the cases, so that each case is bad only in the argument it is about.
    // The lambdas capture them by reference, which works because the loop runs before these locals
    // go out of scope.
    auto* e = name("e");
    // A statement that is deliberately not a block: the switch case entry needs it to reach the
    // complaint about a block statement.
    auto* s = new AssignmentStatement(e, e);
    auto* tp = new TypeParameters();
    auto* params = new ParameterList();
    // A complete method type, so that the function body case gets past the type check and fails on
    // the null body.
    auto* mt = new Type_Method(params, "m"_cs);
    // Nothing is built here, only the closures are stored. The first entry passes null for both
    // operands and expects the left one to be named; the second supplies a good left operand to
    // reach the check on the right.
    const std::vector<Rejected> cases = {
        {"binary, null left first", [&] { new Add(Util::SourceInfo(), nullptr, nullptr); },
         ": Null left"},
        {"binary, null right", [&] { new Add(Util::SourceInfo(), e, nullptr); }, ": Null right"},
        {"relation, null left", [&] { new Equ(Util::SourceInfo(), nullptr, e); }, ": Null left"},
        {"unary", [&] { new Neg(Util::SourceInfo(), nullptr); }, ": Null expr"},
        {"mux e0", [&] { new Mux(nullptr, e, e); }, ": Null e0"},
        {"mux e1", [&] { new Mux(e, nullptr, e); }, ": Null e1"},
        {"compound assignment", [&] { new AddAssign(Util::SourceInfo(), nullptr, e); },
         ": Null left"},
        {"null type before the operands",
         [&] { new Add(Util::SourceInfo(), static_cast<const Type*>(nullptr), e, e); },
         ": Null type"},
        {"typed constant", [&] { new Constant(static_cast<const Type*>(nullptr), 1); },
         ": Null type"},
        {"bool literal", [&] { new BoolLiteral(Util::SourceInfo(), nullptr, true); },
         ": Null type"},
        {"string literal", [&] { new StringLiteral(Util::SourceInfo(), cstring()); },
         "null StringLiteral"},
        {"path", [&] { new Path(ID()); }, "Empty path"},
        {"path expression", [&] { new PathExpression(static_cast<const Path*>(nullptr)); },
         ": Null path"},
        {"type name expression", [&] { new TypeNameExpression(bits(8)); },
         "unexpected type in TypeNameExpression"},
        {"member", [&] { new Member(nullptr, ID("f")); }, ": Null expr"},
        {"cast to unknown", [&] { new Cast(Util::SourceInfo(), Type_Unknown::get(), e); },
         "Cannot cast to unknown type"},
        {"cast to null", [&] { new Cast(Util::SourceInfo(), nullptr, e); }, ": Null type"},
        {"slice", [&] { new Slice(Util::SourceInfo(), e, nullptr, num(0)); }, ": Null e1"},
        {"range", [&] { new Range(Util::SourceInfo(), e, nullptr); }, ": Null right"},
        {"named dots", [&] { new NamedDots(Util::SourceInfo(), nullptr); },
         ": Null expression"},
        {"call method",
         [&] {
             // The cast selects the overload: a bare nullptr converts to a pointer of any type, so
             // it does not say which constructor is meant. The other casts of nullptr in this
             // table serve the same purpose.
             new MethodCallExpression(Util::SourceInfo(), static_cast<const Expression*>(nullptr));
         },
         ": Null method"},
        {"call arguments",
         [&] { new MethodCallExpression(e, static_cast<const Vector<Argument>*>(nullptr)); },
         ": Null arguments"},
        {"call argument entry",
         [&] { new MethodCallExpression(e, new Vector<Argument>({nullptr})); }, ": Null e"},
        {"constructor call type", [&] { new ConstructorCallExpression(nullptr, nullptr); },
         ": Null type"},
        {"constructor call kind",
         [&] { new ConstructorCallExpression(bits(8), new Vector<Argument>()); },
         "unexpected type"},
        {"argument", [&] { new Argument(static_cast<const Expression*>(nullptr)); },
         ": Null expression"},
        {"argument, list of a call",
         [&] { new MethodCallExpression(e, std::initializer_list<const Expression*>{nullptr}); },
         ": Null expression"},
        {"named expression", [&] { new NamedExpression(ID("n"), nullptr); },
         ": Null expression"},
        {"list component", [&] { new ListExpression(Vector<Expression>({nullptr})); },
         ": Null e"},
        {"P4 list element type",
         [&] { new P4ListExpression(Util::SourceInfo(), Vector<Expression>(), nullptr); },
         ": Null elementType"},
        {"struct expression type",
         [&] {
             // None of the arguments is null. The refusal concerns the kind of type node that was
             // passed, so the message differs from the null checks around it.
             new StructExpression(Util::SourceInfo(), Type_Unknown::get(),
                                  new Type_Struct(ID("s")), IndexedVector<NamedExpression>());
         },
         "unexpected struct type"},
        {"select case", [&] { new SelectCase(nullptr, name("st")); }, ": Null keyset"},
        {"type name", [&] { new Type_Name(static_cast<const Path*>(nullptr)); }, ": Null path"},
        {"specialized, vector entry",
         [&] { new Type_Specialized(new Type_Name(ID("T")), new Vector<Type>({nullptr})); },
         ": Null e"},
        {"specialized, empty name", [&] { new Type_Specialized(cstring(""), {}); },
         "Identifier with no name"},
        {"array, element type first", [&] { new Type_Array(nullptr, nullptr); },
         ": Null elementType"},
        {"nested Type_Type", [&] { new Type_Type(new Type_Type(bits(1))); },
         "nested Type_Type"},
        {"set", [&] { new Type_Set(nullptr); }, ": Null elementType"},
        {"fragment", [&] { new Type_Fragment(nullptr); }, ": Null type"},
        {"tuple entry", [&] { new Type_Tuple(Vector<Type>({nullptr})); }, ": Null e"},
        {"typedef", [&] { new Type_Typedef(Util::SourceInfo(), ID("t"), nullptr); },
         ": Null type"},
        {"struct type parameters",
         [&] {
             // A null passed explicitly for the type parameters is refused and not replaced by a
             // default. The short form that takes only a name creates an empty TypeParameters by
             // itself, as DefaultsOfTypesAndDeclarations shows.
             new Type_Struct(Util::SourceInfo(), ID("s"), Vector<Annotation>(), nullptr,
                             IndexedVector<StructField>());
         },
         ": Null typeParameters"},
        {"struct field", [&] { new StructField(ID("f"), nullptr); }, ": Null type"},
        {"ser-enum member", [&] { new SerEnumMember(ID("A"), nullptr); }, ": Null value"},
        {"ser-enum type",
         [&] { new Type_SerEnum(ID("E"), nullptr, IndexedVector<SerEnumMember>()); },
         ": Null type"},
        {"parameter", [&] { new Parameter(ID("p"), Direction::In, nullptr); }, ": Null type"},
        {"method type, type parameters first",
         [&] {
             // Three null pointers in a row. The report must name typeParameters, which shows that
             // it is checked ahead of the others.
             new Type_Method(static_cast<const TypeParameters*>(nullptr), nullptr, nullptr,
                             "m"_cs);
         },
         ": Null typeParameters"},
        {"method", [&] { new Method(Util::SourceInfo(), ID("m"), nullptr); }, ": Null type"},
        {"function, type first",
         [&] { new Function(Util::SourceInfo(), ID("f"), nullptr, nullptr); }, ": Null type"},
        {"function body", [&] { new Function(Util::SourceInfo(), ID("f"), mt, nullptr); },
         ": Null body"},
        {"package",
         [&] {
             // Two nulls again, with the type parameters expected to be reported first.
             new Type_Package(Util::SourceInfo(), ID("p"), Vector<Annotation>(), nullptr,
                              nullptr);
         },
         ": Null typeParameters"},
        {"control type", [&] { new Type_Control(ID("c"), tp, nullptr); }, ": Null applyParams"},
        {"extern method entry",
         [&] {
             // The vector itself is fine and only its entry is null, so this passes only if the
             // constructor looks at the elements too.
             new Type_Extern(Util::SourceInfo(), ID("X"), tp, Vector<Method>({nullptr}));
         },
         ": Null e"},
        {"variable", [&] { new Declaration_Variable(ID("v"), nullptr); }, ": Null type"},
        {"constant initializer",
         [&] {
             // A constant must have an initializer, while a Declaration_Variable can be built from
             // a name and a type alone, as the other tests do.
             new Declaration_Constant(Util::SourceInfo(), ID("c"), Vector<Annotation>(),
                                      bits(8), nullptr);
         },
         ": Null initializer"},
        {"instance arguments",
         [&] { new Declaration_Instance(Util::SourceInfo(), ID("i"), bits(8), nullptr); },
         ": Null arguments"},
        {"value set size",
         [&] {
             // The size is mandatory. The element type is valid here, so the null size is the only
             // thing to reject.
             new P4ValueSet(Util::SourceInfo(), ID("vs"), Vector<Annotation>(), bits(8),
                            nullptr);
         },
         ": Null size"},
        {"if", [&] { new IfStatement(Util::SourceInfo(), nullptr, s, nullptr); },
         ": Null condition"},
        {"call statement",
         [&] { new MethodCallStatement(static_cast<const MethodCallExpression*>(nullptr)); },
         ": Null methodCall"},
        {"switch case", [&] { new SwitchCase(Util::SourceInfo(), e, s); },
         "Expected a block statement"},
        {"for-in collection",
         [&] {
             // The loop variable and the body are valid, which leaves the missing collection as
             // the only reason to refuse.
             new ForInStatement(Util::SourceInfo(), Vector<Annotation>(),
                                new Declaration_Variable(ID("i"), bits(8)), nullptr, s);
         },
         ": Null collection"},
        {"for condition",
         [&] {
             // The lists before and after the condition are empty but not null, and the message
             // must still be about the condition.
             new ForStatement(Util::SourceInfo(), Vector<Annotation>(),
                              IndexedVector<StatOrDecl>(), nullptr, IndexedVector<StatOrDecl>(),
                              s);
         },
         ": Null condition"},
        {"action parameters first",
         [&] {
             // The last two arguments are both null, and the parameters must be the ones reported.
             new P4Action(Util::SourceInfo(), ID("a"), Vector<Annotation>(), nullptr, nullptr);
         },
         ": Null parameters"},
        {"table",
         [&] { new P4Table(Util::SourceInfo(), ID("t"), Vector<Annotation>(), nullptr); },
         ": Null properties"},
        {"property", [&] { new Property(ID("p"), nullptr, false); }, ": Null value"},
        {"key element",
         [&] { new KeyElement(Util::SourceInfo(), e, nullptr, Vector<Annotation>()); },
         ": Null matchType"},
        {"action list element", [&] { new ActionListElement(Vector<Annotation>(), num(1)); },
         "unexpected expression"},
        {"entry keys",
         [&] {
             // Of the two adjacent nulls, the keys are the ones that must be named.
             new Entry(Util::SourceInfo(), Vector<Annotation>(), false, nullptr, nullptr, e,
                       false);
         },
         ": Null keys"},
        {"parser name mismatch",
         [&] {
             // Name p against a type named q. The type parameters and parameters are valid, so the
             // name comparison is what fails.
             new P4Parser(ID("p"), new Type_Parser(ID("q"), tp, params),
                          IndexedVector<Declaration>(), IndexedVector<ParserState>());
         },
         "Name mismatch for"},
        {"parser state in locals",
         [&] {
             // Here both names are p, so the name check passes and the check on the locals is
             // reached. The state has a null select expression, which ParserState accepts, so
             // building the state does not throw first.
             new P4Parser(ID("p"), new Type_Parser(ID("p"), tp, params),
                          IndexedVector<Declaration>(new ParserState(ID("st"), nullptr)),
                          IndexedVector<ParserState>());
         },
         "state in locals"},
        {"state select", [&] { new ParserState(ID("st"), num(1)); },
         "unexpected select expression"},
        {"control body before name",
         [&] { new P4Control(ID("c"), controlType("d"), nullptr); }, ": Null body"},
        {"program entry", [&] { new P4Program(Util::SourceInfo(), Vector<Node>({nullptr})); },
         ": Null e"},
        {"header type", [&] { new v1HeaderType(nullptr, nullptr); }, ": Null as_metadata"},
        {"header ref", [&] { new ConcreteHeaderRef(Util::SourceInfo(), nullptr); },
         ": Null ref"},
        {"stack item base", [&] { new HeaderStackItemRef(Util::SourceInfo(), nullptr, e); },
         ": Null base_"},
        {"P4_14 if", [&] { new If(Util::SourceInfo(), static_cast<const Expression*>(nullptr), nullptr, nullptr); },
         ": Null pred"},
        {"global ref null", [&] { new GlobalRef(Util::SourceInfo(), nullptr); }, ": Null obj"},
        {"global ref non-instance", [&] { new GlobalRef(Util::SourceInfo(), e); },
         "Invalid object"},
        {"expression value", [&] { new ExpressionValue(nullptr); }, ": Null expression"},
        {"name list", [&] { new NameList(Util::SourceInfo(), cstring("")); },
         "Identifier with no name"},
    };
    // All cases run even after one fails, because the macros used in the loop record a failure
    // without leaving the test.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.build();
            // Reached only if the constructor did not throw.
            ADD_FAILURE() << "built";
        } catch (const Util::CompilerBug& bug) {
            // Only CompilerBug is caught, so an exception of another type leaves the loop and the
            // remaining cases do not run. The full text is printed on a mismatch, since the table
            // holds just a fragment of it.
            EXPECT_NE(std::string(bug.what()).find(c.message), std::string::npos) << bug.what();
        }
    }
}

// ---------------------------------------------------------------------------
// The protocol: node ids, copies, declaration ids.
// ---------------------------------------------------------------------------

TEST(Constructors, NodeIdsAndCopies) {
    // Ids come from one running counter, so nothing may be constructed between these two lines: if
    // the first statement gets 10, the second must get 11.
    auto* a = new EmptyStatement(Util::SourceInfo());
    auto* b = new EmptyStatement(Util::SourceInfo());
    EXPECT_EQ(b->id, a->id + 1);
    // A node that is not a copy has its own id as clone_id.
    EXPECT_EQ(a->clone_id, a->id);

    auto* v = new Declaration_Variable(ID("v"), bits(8));
    // Read after v has taken its declaration id and before the copies are made, so any id consumed
    // by cloning would show as a difference.
    long next = Declaration::nextId;
    auto* copy = v->clone();
    auto* copy2 = copy->clone();
    // A copy of a copy still refers to the first node: clone_id is handed on unchanged and not
    // reset to the id of the intermediate copy. The declaration id is handed on too, so all three
    // count as the same declaration.
    EXPECT_EQ(copy2->clone_id, v->id);
    EXPECT_EQ(copy2->declid, v->declid);
    EXPECT_EQ(Declaration::nextId, next);
    // The annotations vector is a member, yet it is a node with an id of its own. Cloning the
    // declaration gives that member a fresh id, taken after its owner's, while its clone_id still
    // leads back to the original vector.
    EXPECT_GT(copy->annotations.id, copy->id);
    EXPECT_EQ(copy->annotations.clone_id, v->annotations.clone_id);
}

// Creates parameters and types alternately. If parameter p has declaration id 5, q must have 6
// although a Type_Var was declared in between; with one shared counter it would be 7.
TEST(Constructors, DeclarationCountersAreSeparate) {
    auto* p = new Parameter(ID("p"), Direction::In, bits(1));
    auto* t = new Type_Var(ID("T"));
    auto* q = new Parameter(ID("q"), Direction::In, bits(1));
    auto* u = new Type_Struct(ID("S"));
    EXPECT_EQ(q->declid, p->declid + 1);
    EXPECT_EQ(u->declid, t->declid + 1);
    // Building num(2) also creates a Type_InfInt, which has a declaration id too, yet the two
    // named expressions remain consecutive.
    auto* n1 = new NamedExpression(ID("a"), num(1));
    auto* n2 = new NamedExpression(ID("b"), num(2));
    EXPECT_EQ(n2->declid, n1->declid + 1);
}

// ---------------------------------------------------------------------------
// Operators: source ranges and types derived by the levels.
// ---------------------------------------------------------------------------

TEST(Constructors, BinarySourceRangeAndType) {
    // The left operand is placed after the right one on purpose. The result must run from column 0
    // to column 6, the smallest start and the largest end, which simply taking the left start and
    // the right end would not give.
    auto* l = typed(bits(8), at(1, 4, 6));
    auto* r = typed(bits(8), at(1, 0, 2));
    auto* add = new Add(Util::SourceInfo(), l, r);
    EXPECT_EQ(add->srcInfo.getStart(), Util::SourcePosition(1, 0));
    EXPECT_EQ(add->srcInfo.getEnd(), Util::SourcePosition(1, 6));
    // Both operands hold the same Type_Bits node, and the sum takes it over.
    EXPECT_EQ(add->type, bits(8));
    // A valid range passed by the caller wins over the range of the operands.
    EXPECT_EQ((new Add(at(3, 0, 1), l, r))->srcInfo.getStart(), Util::SourcePosition(3, 0));
    // An operand without a position is ignored, so the start comes from the right operand alone.
    EXPECT_EQ((new Add(Util::SourceInfo(), typed(bits(8)), r))->srcInfo.getStart(),
              Util::SourcePosition(1, 0));

    // Distinct type nodes, even equal ones, leave the type unknown.
    auto* other = typed(new Type_Bits(8, nullptr, false));
    EXPECT_TRUE((new Add(Util::SourceInfo(), l, other))->type->is<Type_Unknown>());
    // A type given explicitly is kept, even though both operands agree on 8 bits.
    EXPECT_EQ((new Add(Util::SourceInfo(), bits(4), l, r))->type, bits(4));
}

// Tabulates the result type per operator. An entry with a null type expects Type_Unknown, which is
// why the loop has two branches.
TEST(Constructors, OperatorTypes) {
    auto* b8 = typed(bits(8));
    auto* i4 = typed(bits(4, true));
    auto* unk = name("u");
    // Unlike the rejection table, this one holds finished nodes, because none of these
    // constructions is expected to throw.
    struct Case {
        const char* what;
        const Expression* node;
        const Type* type;  // null: unknown
    };
    // Concat adds the widths and takes the sign of its left operand: 8 + 4 gives 12 unsigned, and
    // with the operands swapped 12 signed. Concat, the logical operators and relations replace a
    // type that is passed in, whereas Add keeps it. Mux looks only at its two alternatives, so the
    // signed condition in the first mux entry has no influence.
    const Case cases[] = {
        {"shift takes the left type", new Shl(Util::SourceInfo(), b8, i4), bits(8)},
        {"shift of unknown", new Shr(Util::SourceInfo(), unk, b8), nullptr},
        {"concat", new Concat(Util::SourceInfo(), b8, i4), bits(12)},
        {"concat, signed left", new Concat(Util::SourceInfo(), i4, b8), bits(12, true)},
        {"concat replaces a given type", new Concat(Util::SourceInfo(), bits(1), b8, i4),
         bits(12)},
        {"land", new LAnd(Util::SourceInfo(), b8, b8), Type_Boolean::get()},
        {"lnot", new LNot(Util::SourceInfo(), bits(1), b8), Type_Boolean::get()},
        {"relation, a type given", new Equ(Util::SourceInfo(), bits(8), b8, b8),
         Type_Boolean::get()},
        {"neg", new Neg(Util::SourceInfo(), i4), bits(4, true)},
        {"mux", new Mux(Util::SourceInfo(), i4, b8, b8), bits(8)},
        {"mux, distinct alternatives", new Mux(Util::SourceInfo(), b8, b8, i4), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Known types are compared by pointer, the unknown one by kind. The expectation macros are
        // written to be usable in an if and else without braces.
        if (c.type)
            EXPECT_EQ(c.node->type, c.type);
        else
            EXPECT_TRUE(c.node->type->is<Type_Unknown>());
    }
}

// With a single operand, the invalid range and the absent type are both filled from that operand.
TEST(Constructors, UnaryTakesOperandPositionAndType) {
    auto* e = typed(bits(8), at(2, 1, 3));
    auto* neg = new Neg(Util::SourceInfo(), e);
    EXPECT_EQ(neg->srcInfo.getStart(), Util::SourcePosition(2, 1));
    EXPECT_EQ(neg->type, bits(8));
    // A Member starts out with the type of the expression it selects from, unless the caller
    // passes a type, as the next line does.
    EXPECT_EQ((new Member(e, ID("f")))->type, bits(8));
    EXPECT_EQ((new Member(bits(1), e, ID("f")))->type, bits(1));
}

// ---------------------------------------------------------------------------
// Literals, names and access expressions.
// ---------------------------------------------------------------------------

TEST(Constructors, Literals) {
    auto* c = new Constant(-5);
    EXPECT_EQ(c->value, -5);
    EXPECT_EQ(c->base, 10u);
    // The type is created before the constant that uses it, hence the smaller id.
    EXPECT_LT(c->type->id, c->id);
    auto* d = new Constant(-5);
    // Two equal literals still get separate type nodes, the later one with the larger declaration
    // id.
    EXPECT_GT(d->type->checkedTo<Type_InfInt>()->declid,
              c->type->checkedTo<Type_InfInt>()->declid);

    // Installed here because the error count checked below is read from this context.
    BaseCompileContext context;
    AutoCompileContext guard(&context);
    // Values are wrapped to the width of the type. For 8 bits, 256 modulo 256 is 0; in the signed
    // case 200 exceeds 127 and becomes 200 - 256 = -56.
    EXPECT_EQ((new Constant(bits(8), 256, 10, true))->value, 0);
    EXPECT_EQ((new Constant(bits(8, true), 200, 10, true))->value, -56);
    EXPECT_EQ(context.errorReporter().getErrorCount(), 0u);

    // A literal built from the value alone has no boolean type yet.
    EXPECT_TRUE((new BoolLiteral(true))->type->is<Type_Unknown>());
    // The ID carries a current and an original name, and the literal takes the current one along
    // with the position.
    auto* s = new StringLiteral(ID(at(1, 0, 2), "name"_cs, "orig"_cs));
    EXPECT_EQ(s->value, "name"_cs);
    EXPECT_EQ(s->srcInfo.getStart(), Util::SourcePosition(1, 0));
    EXPECT_EQ((new StringLiteral(""_cs))->value, ""_cs);
}

TEST(Constructors, PathsAndNames) {
    ID x(at(4, 2, 3), "x"_cs);
    // The shared unknown type is made on first use; make it now so that it
    // takes no node id between the expression and its path.
    Type_Unknown::get();
    auto* pe = new PathExpression(x);
    // The expression takes its id before it creates the path, so an expression with id 20 has a
    // path with id 21.
    EXPECT_EQ(pe->path->id, pe->id + 1);
    EXPECT_EQ(pe->path->srcInfo.getStart(), Util::SourcePosition(4, 2));
    EXPECT_EQ(pe->srcInfo.getStart(), Util::SourcePosition(4, 2));
    EXPECT_TRUE(pe->type->is<Type_Unknown>());

    // Given a ready-made Path, the expression copies its position.
    EXPECT_EQ((new PathExpression(new Path(x)))->srcInfo.getStart(), Util::SourcePosition(4, 2));
    // An invalid range passed explicitly stays invalid here. This differs from the operators,
    // which treat it as a request to derive the range.
    EXPECT_FALSE((new PathExpression(Util::SourceInfo(), new Path(x)))->srcInfo.isValid());
    EXPECT_FALSE((new Path(Util::SourceInfo(), x))->srcInfo.isValid());
    EXPECT_TRUE((new Path(x, true))->absolute);
    EXPECT_FALSE((new Path(x))->absolute);

    auto* tn = new Type_Name(x);
    EXPECT_EQ(tn->path->id, tn->id + 1);
    EXPECT_EQ(tn->srcInfo.getStart(), Util::SourcePosition(4, 2));
    // Unlike PathExpression, a Type_Name built from a Path does not pick up the position; only the
    // form taking an ID does.
    EXPECT_FALSE((new Type_Name(new Path(x)))->srcInfo.isValid());
    auto* tne = new TypeNameExpression(x);
    EXPECT_TRUE(tne->typeName->is<Type_Name>());
    EXPECT_EQ(tne->srcInfo.getStart(), Util::SourcePosition(4, 2));
}

TEST(Constructors, AccessExpressionTypes) {
    auto* e = typed(bits(16));
    // The integer form wraps both bounds in Constant nodes. The width is high minus low plus one,
    // here 7 - 0 + 1 = 8, and 15 - 8 + 1 = 8 for the slice after it.
    auto* slice = new Slice(Util::SourceInfo(), e, 7, 0);
    EXPECT_EQ(slice->type, bits(8));
    EXPECT_EQ(slice->e1->checkedTo<Constant>()->value, 7);
    EXPECT_EQ((new Slice(Util::SourceInfo(), e, num(15), num(8)))->type, bits(8));
    // With a high bound that is not a constant the width cannot be computed, so the type stays
    // unknown.
    EXPECT_TRUE((new Slice(Util::SourceInfo(), e, e, num(0)))->type->is<Type_Unknown>());
    // The last operand is the width itself and not a bound, so a constant 4 is enough to give 4
    // bits even though the start is not constant.
    EXPECT_EQ((new PlusSlice(Util::SourceInfo(), e, e, num(4)))->type, bits(4));

    // Indexing yields the element type of the array. The operand e is a plain 16-bit value, so
    // indexing it leaves the type unknown.
    auto* arr = typed(new Type_Array(bits(3), num(4)));
    EXPECT_EQ((new ArrayIndex(Util::SourceInfo(), arr, num(0)))->type, bits(3));
    EXPECT_TRUE((new ArrayIndex(Util::SourceInfo(), e, num(0)))->type->is<Type_Unknown>());

    auto* range = new Range(Util::SourceInfo(), e, typed(bits(16)));
    // A fatal check, because the next line relies on the type being a set.
    ASSERT_TRUE(range->type->is<Type_Set>());
    EXPECT_EQ(range->type->checkedTo<Type_Set>()->elementType, bits(16));
    // The two constants have separate type nodes, unlike the operands of the range above, and no
    // set type is derived.
    EXPECT_TRUE((new Mask(Util::SourceInfo(), num(1), num(2)))->type->is<Type_Unknown>());

    auto* cast = new Cast(Util::SourceInfo(), bits(8), e);
    EXPECT_EQ(cast->destType, bits(8));
    EXPECT_FALSE(cast->implicit);

    auto* t0 = new This(Util::SourceInfo());
    // The second node gets the very next id, so building a This creates no further node.
    EXPECT_EQ((new This(Util::SourceInfo()))->id, t0->id + 1);

    auto* dots = new NamedDots(at(1, 0, 3));
    EXPECT_EQ(dots->name.name, "..."_cs);
    // The default expression is created before its owner and gets no position, although the owner
    // was given one.
    EXPECT_LT(dots->expression->id, dots->id);
    EXPECT_FALSE(dots->expression->srcInfo.isValid());
}

// ---------------------------------------------------------------------------
// Calls, arguments and lists.
// ---------------------------------------------------------------------------

TEST(Constructors, CallsAndArguments) {
    auto* m = name("f");
    auto* call = new MethodCallExpression(m);
    // The two vectors are created one right after the other, type arguments first.
    EXPECT_EQ(call->typeArguments->id + 1, call->arguments->id);
    EXPECT_TRUE(call->arguments->empty());

    auto* a = typed(bits(8), at(5, 0, 1));
    // Each expression in the list is wrapped in an Argument that takes over its position. The same
    // expression may appear twice and still makes two arguments.
    auto* listed = new MethodCallExpression(m, {a, a});
    ASSERT_EQ(listed->arguments->size(), 2u);
    EXPECT_EQ(listed->arguments->at(1)->srcInfo.getStart(), Util::SourcePosition(5, 0));
    EXPECT_FALSE(listed->srcInfo.isValid());
    // The list type is spelled out because empty braces could also initialise a pointer parameter.
    EXPECT_TRUE((new MethodCallExpression(m, std::initializer_list<const Expression*>{}))
                    ->arguments->empty());

    EXPECT_EQ((new Argument(ID(at(9, 0, 1), "n"_cs), a))->srcInfo.getStart(),
              Util::SourcePosition(5, 0));
    EXPECT_FALSE((new Argument(Util::SourceInfo(), a))->srcInfo.isValid());
    // An unnamed argument has a null name.
    EXPECT_TRUE((new Argument(a))->name.name.isNull());

    auto* ctor = new ConstructorCallExpression(new Type_Name(ID("X")), new Vector<Argument>());
    EXPECT_EQ(ctor->type, ctor->constructedType);

    auto* list = new ListExpression(Vector<Expression>({a, name("u")}));
    // The list derives its type from its elements in order, with an unknown entry for an element
    // whose type is not known. This type is made after the list, so its id is larger, the reverse
    // of what happens for Constant.
    const auto* types = list->type->checkedTo<Type_List>();
    ASSERT_EQ(types->components.size(), 2u);
    EXPECT_EQ(types->components.at(0), bits(8));
    EXPECT_TRUE(types->components.at(1)->is<Type_Unknown>());
    EXPECT_GT(types->id, list->id);
    EXPECT_TRUE((new P4ListExpression(Util::SourceInfo(), Vector<Expression>(), bits(2)))
                    ->type->is<Type_P4List>());
    // Neither the position of the name nor that of the expression is taken over.
    EXPECT_FALSE((new NamedExpression(ID(at(1, 0, 1), "n"_cs), a))->srcInfo.isValid());
}

// ---------------------------------------------------------------------------
// Types and declarations: defaults filled in.
// ---------------------------------------------------------------------------

TEST(Constructors, DefaultsOfTypesAndDeclarations) {
    auto* spec = new Type_Specialized("T"_cs, {bits(1), nullptr});
    EXPECT_EQ(spec->baseType->id, spec->id + 1);
    // The gap of three is the base type and its path: with spec at 30, the Type_Name is 31, its
    // Path 32 and the argument vector 33. The null entry is tolerated in this form and still
    // counts towards the size.
    EXPECT_EQ(spec->arguments->id, spec->id + 3);
    EXPECT_EQ(spec->arguments->size(), 2u);

    auto* mt = new Type_Method(new ParameterList(), "m"_cs);
    // The ids show the nesting order: the method type, then its default type parameters, then the
    // vector inside those. The ParameterList is made by the caller beforehand and does not
    // interfere.
    EXPECT_EQ(mt->typeParameters->id, mt->id + 1);
    EXPECT_EQ(mt->typeParameters->parameters.id, mt->id + 2);
    EXPECT_EQ(mt->returnType, nullptr);

    auto* s1 = new Type_Struct(ID("s"));
    auto* s2 = new Type_Struct(ID("s"));
    // Each type gets its own default TypeParameters, so the two structs do not share one object.
    EXPECT_NE(s1->typeParameters, s2->typeParameters);
    EXPECT_TRUE(s1->fields.empty());

    auto* ct = new Type_Control(ID("c"), new ParameterList());
    // The annotations member takes its id right after the owner, and the default type parameters
    // follow.
    EXPECT_EQ(ct->annotations.id, ct->id + 1);
    EXPECT_EQ(ct->typeParameters->id, ct->id + 2);

    auto* c1 = new P4Control(ID("c"), controlType("c"), emptyBlock());
    auto* c2 = new P4Control(ID("c"), controlType("c"), emptyBlock());
    // Default constructor parameters are separate for each control, like the type parameters
    // above.
    EXPECT_NE(c1->constructorParams, c2->constructorParams);
    EXPECT_TRUE(c1->controlLocals.empty());

    auto* p = new Parameter(ID(at(1, 0, 1), "p"_cs), Direction::In, bits(1));
    // The position of the ID is not copied to the parameter.
    EXPECT_FALSE(p->srcInfo.isValid());
    EXPECT_EQ(p->defaultValue, nullptr);
    EXPECT_FALSE((new Method(Util::SourceInfo(), ID("m"), mt))->isAbstract);

    // This overload takes no type parameters and has to supply them itself.
    auto* ext = new Type_Extern(Util::SourceInfo(), ID("X"), Vector<Method>(),
                                NameMap<Attribute, ordered_map>(), Vector<Annotation>());
    EXPECT_NE(ext->typeParameters, nullptr);

    auto* inst = new Declaration_Instance(ID("i"), Vector<Annotation>(), bits(1),
                                          new Vector<Argument>(), nullptr);
    EXPECT_TRUE(inst->properties.empty());
    // Members are given ids in the order they are set up, annotations before properties.
    EXPECT_GT(inst->properties.id, inst->annotations.id);

    EXPECT_TRUE((new ParserState(ID("st"), nullptr))->components.empty());
    EXPECT_TRUE((new P4Program())->objects.empty());
}

// ---------------------------------------------------------------------------
// Statements written by hand.
// ---------------------------------------------------------------------------

TEST(Constructors, Statements) {
    BaseCompileContext context;
    AutoCompileContext guard(&context);
    auto* e = name("e");
    auto* first = new AssignmentStatement(at(1, 0, 5), e, e);
    auto* second = new AssignmentStatement(at(2, 0, 5), e, e);
    auto* block = new BlockStatement({first, second});
    // A block without a range of its own spans from the start of its first statement to the end of
    // its last.
    EXPECT_EQ(block->srcInfo.getStart(), Util::SourcePosition(1, 0));
    EXPECT_EQ(block->srcInfo.getEnd(), Util::SourcePosition(2, 5));

    auto* nested = new BlockStatement({first});
    EXPECT_EQ((new BlockStatement({nested, second}))->components.size(), 2u);

    auto* v1 = new Declaration_Variable(ID("v"), bits(8));
    auto* v2 = new Declaration_Variable(ID("v"), bits(8));
    // A duplicate name is reported through the error reporter and does not throw. Both
    // declarations remain in the block, while lookup by name keeps returning the first.
    auto* dup = new BlockStatement({v1, v2});
    EXPECT_EQ(context.errorReporter().getErrorCount(), 1u);
    EXPECT_EQ(dup->components.size(), 2u);
    EXPECT_EQ(dup->getDeclByName("v"_cs), v1);

    auto* call = new MethodCallExpression(at(3, 0, 4), e);
    EXPECT_EQ((new MethodCallStatement(call))->srcInfo.getStart(), Util::SourcePosition(3, 0));
    // Given just a name, the statement builds the path expression and the call itself, and the
    // call carries the range passed in.
    auto* byName = new MethodCallStatement(at(6, 0, 1), ID("f"), {new Argument(e)});
    EXPECT_TRUE(byName->methodCall->method->is<PathExpression>());
    EXPECT_EQ(byName->methodCall->arguments->size(), 1u);
    EXPECT_EQ(byName->methodCall->srcInfo.getStart(), Util::SourcePosition(6, 0));

    auto* decl = new Declaration_Variable(ID(at(7, 1, 2), "i"_cs), bits(8));
    // The loop creates a reference to the declared variable, copying the name and position from
    // the declaration.
    auto* loop = new ForInStatement(Util::SourceInfo(), Vector<Annotation>(), decl, e, block);
    EXPECT_EQ(loop->decl, decl);
    EXPECT_EQ(loop->ref->path->name.name, "i"_cs);
    EXPECT_EQ(loop->ref->srcInfo.getStart(), Util::SourcePosition(7, 1));
    // The form without a declaration: decl stays null, and the two null arguments are accepted.
    auto* byRef =
        new ForInStatement(Util::SourceInfo(), new Vector<Annotation>(), e, nullptr, nullptr);
    EXPECT_EQ(byRef->decl, nullptr);
}

// ---------------------------------------------------------------------------
// Annotations and the P4_14 nodes.
// ---------------------------------------------------------------------------

TEST(Constructors, Annotations) {
    Vector<AnnotationToken> tokens({new AnnotationToken(Util::SourceInfo(), 1, "t"_cs)});
    auto* fromTokens = new Annotation(Util::SourceInfo(), ID("a"), tokens);
    EXPECT_EQ(fromTokens->annotationKind(), 0);
    // The annotation keeps a copy of the token vector, recognisable by its different node id.
    EXPECT_NE(fromTokens->getUnparsed().id, tokens.id);

    auto* text = new Annotation(ID("a"), "hi"_cs, true);
    EXPECT_EQ(text->annotationKind(), 3);
    EXPECT_EQ(text->getExpr(0)->checkedTo<StringLiteral>()->value, "hi"_cs);

    // The cast selects the integer overload. The value becomes a Constant, again with a type node
    // of its own for each annotation.
    auto* n1 = new Annotation(ID("a"), int64_t(-5), false);
    auto* n2 = new Annotation(ID("a"), int64_t(-5), false);
    EXPECT_EQ(n1->getExpr(0)->checkedTo<Constant>()->value, -5);
    EXPECT_NE(n1->getExpr(0)->type, n2->getExpr(0)->type);
    EXPECT_EQ((new Annotation(ID("a"), {}, false))->annotationKind(), 1);
    EXPECT_NE(new Annotation(ID(), {}, false), nullptr);  // the name is not checked
}

TEST(Constructors, P4_14Nodes) {
    auto* one = name("a");
    auto* list = new Vector<Expression>({one, one, one});
    // A null operand list counts as an empty one. The cast tells it apart from the single operand
    // that Primitive also accepts.
    EXPECT_TRUE((new Primitive("drop"_cs, static_cast<const Vector<Expression>*>(nullptr)))
                    ->operands.empty());
    EXPECT_EQ((new Primitive("p"_cs, one, static_cast<const Vector<Expression>*>(nullptr)))
                  ->operands.size(),
              1u);
    auto* prim = new Primitive("p"_cs, list);
    EXPECT_EQ(prim->operands.size(), 3u);
    // The operands are copied into the node, so the caller's vector stays a separate node.
    EXPECT_NE(prim->operands.id, list->id);

    // Null branches are allowed in an If; only the missing predicate is refused in the table at
    // the top.
    auto* cond = new If(at(1, 0, 2), one, nullptr, nullptr);
    // Built as a copy of the If, hence the inherited clone_id, but with a newly generated name
    // each time. The rfind call with position 0 tests for a prefix.
    auto* n1 = new NamedCond(*cond);
    auto* n2 = new NamedCond(*cond);
    EXPECT_EQ(n1->clone_id, cond->id);
    EXPECT_NE(n1->name, n2->name);
    EXPECT_EQ(n1->name.string().rfind("cond-", 0), 0u);

    auto* names = new NameList(at(1, 0, 1), "n"_cs);
    // The range goes to the entry in the list and not to the list itself.
    EXPECT_FALSE(names->srcInfo.isValid());
    EXPECT_TRUE(names->names.at(0).srcInfo.isValid());

    auto* control = new V1Control(ID("c"));
    ASSERT_NE(control->code, nullptr);
    // The control creates its code block immediately after taking its own id.
    EXPECT_EQ(control->code->id, control->id + 1);

    auto* program = new V1Program();
    // A new program is not empty: its scope starts with two entries. The check is fatal because
    // the next line dereferences begin().
    ASSERT_EQ(program->scope.size(), 2u);
    EXPECT_EQ(program->scope.begin()->first, "standard_metadata"_cs);

    // One struct feeds three derivations: the metadata takes its type and type name from it, the
    // reference takes its type through the metadata, and the header type takes its name.
    auto* st = new Type_Struct(ID("m_t"));
    auto* meta = new Metadata(ID("m"), st);
    EXPECT_EQ(meta->type, st);
    EXPECT_EQ(meta->type_name.name, "m_t"_cs);
    EXPECT_EQ((new ConcreteHeaderRef(Util::SourceInfo(), meta))->type, st);
    EXPECT_EQ((new v1HeaderType(st, nullptr))->name.name, "m_t"_cs);

    auto* counter = new Counter(Vector<Annotation>());
    // The numeric defaults differ by node: -1 for both counter fields, but 0 for the size of a
    // table.
    EXPECT_EQ(counter->instance_count, -1);
    EXPECT_EQ(counter->max_width, -1);
    EXPECT_FALSE(counter->direct);
    auto* table = new V1Table(Vector<Annotation>());
    EXPECT_TRUE(table->properties.properties.empty());
    EXPECT_EQ(table->size, 0);
    auto* a1 = new Attribute(ID("x"));
    // Nothing between the two attributes draws on their declaration counter, so the ids are
    // consecutive.
    EXPECT_EQ((new Attribute(ID("y")))->declid, a1->declid + 1);
}

}  // namespace
}  // namespace P4
