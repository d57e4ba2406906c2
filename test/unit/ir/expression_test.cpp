// The texts users read in messages: constants in P4 literal form, quoted
// string literals, operator expressions with minimal parentheses; plus the
// operator tables, slice bounds and comparisons of the expression classes.

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "ir/dbprint.h"
#include "ir/ir.h"
#include "ir/visitor.h"
#include "lib/compile_context.h"
#include "lib/error_reporter.h"
#include "lib/exceptions.h"

namespace P4 {
namespace {

using namespace IR;  // NOLINT(build/namespaces)

/// A leaf expression whose text and debug print are a fixed name, so that
/// the tests see only the operator's own printing.
class Leaf : public Dots {
    cstring text;

 public:
    // Both printing paths are overridden and ignore the stream's flag word, so a leaf adds neither
    // brackets nor `;`. Any such sign in an expected text comes from the operator around it.
    explicit Leaf(const char* text) : Dots(new Type_Unknown()), text(text) {}
    cstring toString() const override { return text; }
    void dbprint(std::ostream& out) const override { out << text; }
};

const Expression* leaf(const char* text) { return new Leaf(text); }
const Type* unknown() { return new Type_Unknown(); }
// A constant's type must be `int` or a fixed width.
const Type* infint() { return new Type_InfInt(); }
// Each call makes a new type object, so two results for the same width are different pointers with
// equal contents. The comparison tests of Constant rely on that difference.
const Type* bits(int size, bool isSigned = false) {
    return new Type_Bits(size, nullptr, isSigned);
}

// str() takes the text used in messages, print() the debug form. print() writes to a fresh stream,
// whose flag word is zero, so the node is printed at statement level and an operator expression
// ends in `;`.
std::string str(const Node* n) { return n->toString().string(); }
std::string print(const Node* n) {
    std::ostringstream out;
    n->dbprint(out);
    return out.str();
}

// Builders keep the cases short: the operand order is the constructor's.
using Bin = std::function<const Expression*(const Expression*, const Expression*)>;
// Returns a builder rather than a node, so that table rows can nest calls: `sub(a, sub(b, c))`
// makes the inner difference the right operand. T needs a constructor taking a type and two
// operands, which is why Slice, Mux and Cast are built by hand in the tables.
template <class T>
Bin bin() {
    return [](const Expression* l, const Expression* r) { return new T(unknown(), l, r); };
}
template <class T>
const Expression* un(const Expression* e) {
    return new T(unknown(), e);
}

Vector<Expression> components(std::initializer_list<const Expression*> elements) {
    Vector<Expression> v;
    for (auto* e : elements) v.push_back(e);
    return v;
}

// Message texts of nodes that are not operators. A constructor call shows its type name alone,
// `E`, and leaves out the arguments. An empty list closes up to `{}`, while a filled one has
// spaces inside the braces.
TEST(Expressions, SimpleTexts) {
    auto* a = leaf("a");
    auto* b = leaf("b");
    auto* f = leaf("f");
    auto* args = new Vector<Argument>();
    args->push_back(new Argument(ID(), a));
    args->push_back(new Argument(ID(), b));
    // The argument `_` holds the node of the keyset `default`.
    auto* dontCares = new Vector<Argument>();
    dontCares->push_back(new Argument(ID(), new DefaultExpression(unknown())));
    // With a parameter name the argument prints as `b = _`; the empty ID of the one before leaves
    // out both the name and the equals sign.
    dontCares->push_back(new Argument(ID("b"), new DefaultExpression(unknown())));
    struct Case {
        const Node* n;
        const char* text;
    };
    // The last two rows differ only in the label: a null cstring puts nothing before the
    // parenthesis, giving `|(bit<8>)|`, and must not fail.
    const Case cases[] = {
        {new MethodCallExpression(unknown(), f, new Vector<Type>(), args), "f(a, b)"},
        {new MethodCallExpression(unknown(), f, new Vector<Type>(), new Vector<Argument>()),
         "f()"},
        {new ConstructorCallExpression(new Type_Name(new Path(ID("E"), false)), args), "E"},
        {new ListExpression(unknown(), components({})), "{}"},
        {new ListExpression(unknown(), components({a, b})), "{ a, b }"},
        {new P4ListExpression(unknown(), components({a}), bits(8)), "{ a }"},
        {new DefaultExpression(unknown()), "default"},
        {new MethodCallExpression(unknown(), f, new Vector<Type>(), dontCares), "f(_, b = _)"},
        {new This(unknown()), "this"},
        {new Dots(unknown()), "..."},
        {new Invalid(unknown()), "Invalid"},
        {new InvalidHeader(unknown(), bits(8)), "InvalidHeader"},
        {new SelectCase(a, new PathExpression(unknown(), new Path(ID("s"), false))),
         "SelectCase"},
        {new ListCompileTimeValue(Vector<Node>()), "ListCompileTimeValue"},
        {new SymbolicVariable(bits(8), cstring("v")), "|v(bit<8>)|"},
        {new SymbolicVariable(bits(8), cstring()), "|(bit<8>)|"},
    };
    for (const auto& c : cases) EXPECT_EQ(str(c.n), c.text) << c.text;
}

// Only a `...` in the last place counts: `{ ..., 1 }` gives false and `{ 1, ... }` true. The empty
// list must give false without looking for a last element.
TEST(Expressions, ContainsDots) {
    const Expression* k = new Constant(infint(), 1, 10);
    const Expression* dots = new Dots(unknown());
    EXPECT_FALSE((new ListExpression(unknown(), components({})))->containsDots());
    EXPECT_FALSE((new ListExpression(unknown(), components({k})))->containsDots());
    EXPECT_FALSE((new ListExpression(unknown(), components({dots, k})))->containsDots());
    EXPECT_TRUE((new ListExpression(unknown(), components({k, dots})))->containsDots());
}

/// Records the child names it is given and optionally replaces one child.
class Recorder : public Visitor {
 public:
    std::vector<std::string> names;
    // Works together with `replacement`: a child whose shown name equals this one is answered with
    // `replacement`, any other child with itself. Set both, since a match while `replacement` is
    // still null hands null back to the node being visited.
    std::string replaceName;
    const Node* replacement = nullptr;

    // Does not descend into n, so `names` holds just the direct children, in visiting order. A
    // null name is recorded as `-`, because a std::string cannot be built from a null pointer.
    const Node* apply_visitor(const Node* n, const char* name) override {
        std::string shown = name ? name : "-";
        names.push_back(shown);
        return shown == replaceName ? replacement : n;
    }
};

TEST(Visiting, ChildNamesInOrder) {
    auto* a = leaf("a");
    auto* b = leaf("b");
    struct Case {
        const Node* n;
        std::vector<std::string> names;
    };
    // The order is part of the expectation and need not follow the constructor: a cast takes its
    // target type before the operand but visits `expr` before `destType`. Literals without
    // children must make no call at all, hence the empty list.
    const Case cases[] = {
        // Only a constant hands its type to the visitor.
        {new Constant(bits(8), 1, 10), {"type"}},
        {new BoolLiteral(unknown(), true), {}},
        {new Neg(unknown(), a), {"expr"}},
        {new Add(unknown(), a, b), {"left", "right"}},
        {new Cast(Util::SourceInfo(), bits(8), a, false), {"expr", "destType"}},
        {new Slice(unknown(), a, b, b), {"e0", "e1", "e2"}},
        // The branches of a conditional go without a child name.
        {new Mux(unknown(), a, b, b), {"e0", "-", "-"}},
        {new AddAssign(a, b), {"left", "right"}},
        {new MethodCallExpression(unknown(), a, new Vector<Type>(), new Vector<Argument>()),
         {"method", "typeArguments", "arguments"}},
        {new SelectCase(a, new PathExpression(unknown(), new Path(ID("s"), false))),
         {"keyset", "state"}},
    };
    for (const auto& c : cases) {
        // `names` grows with each visited child and is not reset, so each row needs its own
        // recorder. The node is const here, which selects the const overload of visit_children;
        // ConstantTypeIsWrittenBack covers the other one.
        Recorder r;
        c.n->visit_children(r, nullptr);
        EXPECT_EQ(r.names, c.names) << c.n->node_type_name();
    }
}

/// One case per keyset, each going to the state s.
Vector<SelectCase> selectCases(std::initializer_list<const Expression*> keysets) {
    // The cases keep the order of the list, so keysets {a, b} show up in DebugPrints as the line
    // `a: s` followed by `b: s`.
    Vector<SelectCase> v;
    for (auto* k : keysets)
        v.push_back(new SelectCase(k, new PathExpression(unknown(), new Path(ID("s"), false))));
    return v;
}

TEST(Constant, PrintsInP4LiteralForm) {
    struct Case {
        big_int value;
        const Type* type;
        unsigned base;
        const char* text;
    };
    // A fixed-width constant is written as width, `w` or `s` for unsigned or signed, base prefix
    // and magnitude. The minus sign goes in front of the width, so -3 in 8 signed bits is `-8s3`.
    // Type `int` has no width part. The large values go beyond 64 bits: 1 << 100 is a 1 with 100 /
    // 4 = 25 hex zeros behind it.
    const Case cases[] = {
        {255, bits(8), 16, "8w0xff"},
        {255, bits(8), 2, "8w0b11111111"},
        {255, bits(8), 8, "8w0o377"},
        {255, bits(8), 10, "8w255"},
        {0, bits(1), 10, "1w0"},
        {10, bits(32), 10, "32w10"},
        {-3, bits(8, true), 10, "-8s3"},
        {-128, bits(8, true), 16, "-8s0x80"},
        {10, infint(), 10, "10"},
        {5, infint(), 2, "0b101"},
        {0, infint(), 16, "0x0"},
        {big_int(1) << 100, infint(), 16, "0x10000000000000000000000000"},
        {-(big_int(1) << 70), infint(), 10, "-1180591620717411303424"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(str(new Constant(c.type, c.value, c.base)), c.text) << c.text;
    }
}

TEST(Constant, UnknownBaseIsAnInternalFailure) {
    // The rows above cover the bases 2, 8, 10 and 16. Base 7 has no literal prefix, so it must end
    // in a CompilerBug and not in a text that reads as another number.
    EXPECT_THROW(str(new Constant(bits(8), 5, 7)), Util::CompilerBug);
}

TEST(Constant, BaseTakesPartInBothComparisons) {
    const Type* t = bits(8);
    auto* dec = new Constant(t, 16, 10);
    auto* hex = new Constant(t, 16, 16);
    // Both constants share the type pointer `t` and the value 16, so the base is the only thing
    // that can make them differ.
    EXPECT_FALSE(*dec == *hex);
    EXPECT_FALSE(dec->equiv(*hex));
    // Equal but distinct types: not the same pointer, but equivalent.
    auto* other = new Constant(bits(8), 16, 10);
    EXPECT_FALSE(*dec == *other);
    EXPECT_TRUE(dec->equiv(*other));
    // A clone keeps the type pointer of its original, so even the stricter == holds, unlike for
    // `other` with its own type object.
    EXPECT_TRUE(*dec == *dec->clone());
}

TEST(Constant, DumpsValueAndBase) {
    std::ostringstream out;
    (new Constant(bits(8, true), -3, 16))->dump_fields(out);
    // The dump writes the value in decimal whatever the base, and adds the base as a field. The
    // literal form of the same constant would be `-8s0x3`.
    EXPECT_EQ(out.str(), " value=-3 base=16");
}

// The constructor gives each This a running id, which depends on how many were made before.
// Overwriting it makes the dumped text predictable.
const This* numbered(long id) {
    auto* t = new This(unknown());
    t->id = id;
    return t;
}

TEST(Expressions, FieldDumps) {
    auto* x = leaf("x");
    // An ID with two names: the message text uses just the first, `x.f`, while the dump shows both
    // as `f/g`. With a single name the dump has no slash.
    auto* renamed = new Member(unknown(), x, ID(cstring("f"), cstring("g")));
    EXPECT_EQ(str(renamed), "x.f");
    struct Case {
        const Node* n;
        const char* dump;
    };
    // dump_fields writes a node's own plain fields, each with a leading space, and leaves child
    // nodes out. Add and SelectCase consist of children, so their dump is empty. A null label must
    // come out as `<null>`, distinct from a label that is merely short.
    const Case cases[] = {
        {renamed, " member=f/g"},
        {new Member(unknown(), x, ID("f")), " member=f"},
        {numbered(42), " id=42"},
        {new Cast(Util::SourceInfo(), bits(8), x, true), " implicit=1"},
        {new SymbolicVariable(unknown(), cstring("v")), " label=v"},
        {new SymbolicVariable(unknown(), cstring()), " label=<null>"},
        {new Add(unknown(), x, x), ""},
        {new SelectCase(x, new PathExpression(unknown(), new Path(ID("s"), false))), ""},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        c.n->dump_fields(out);
        EXPECT_EQ(out.str(), c.dump) << c.n->node_type_name();
    }
}

TEST(StringLiteral, PrintsQuotedAndEscaped) {
    struct Case {
        const char* value;
        const char* text;
    };
    const Case cases[] = {
        {"abc", "\"abc\""},
        {"", "\"\""},
        {"a\"b", "\"a\\\"b\""},
        {"a\\b", "\"a\\\\b\""},
        {"\t\n", "\"\\t\\n\""},
        {"\x01", "\"\\u0001\""},
    };
    for (const auto& c : cases) {
        auto* s = new StringLiteral(unknown(), cstring(c.value));
        EXPECT_EQ(str(s), c.text) << c.text;
        // The dump shows the raw text.
        std::ostringstream dump;
        // Escaping belongs to toString alone: for the tab and newline row the dump contains the
        // two characters themselves.
        s->dump_fields(dump);
        EXPECT_EQ(dump.str(), std::string(" value=") + c.value);
    }
}

TEST(BoolLiteral, Texts) {
    EXPECT_EQ(str(new BoolLiteral(unknown(), true)), "true");
    EXPECT_EQ(str(new BoolLiteral(unknown(), false)), "false");
    std::ostringstream dump;
    (new BoolLiteral(unknown(), true))->dump_fields(dump);
    // The dump writes the flag as a number, the message text as a word.
    EXPECT_EQ(dump.str(), " value=1");
}

TEST(Operators, StringsAndPrecedences) {
    auto* a = leaf("a");
    auto* b = leaf("b");
    struct Case {
        const Operation* op;
        const char* text;
        int precedence;
    };
    // A higher number binds tighter: 15 for the postfix forms, 14 for unary operators and casts,
    // down to 1 for `?:`, `..` and `&&&`. The brackets expected in the printing tests follow from
    // these numbers, so a changed precedence shows up there as well. For operators that are not a
    // single sign, such as `(cast)` or `[:]`, the string is a label and not the printed
    // expression.
    const Case cases[] = {
        {new Neg(unknown(), a), "-", 14},
        {new UPlus(unknown(), a), "+", 14},
        {new Cmpl(unknown(), a), "~", 14},
        {new LNot(unknown(), a), "!", 14},
        {new Mul(unknown(), a, b), "*", 13},
        {new Div(unknown(), a, b), "/", 13},
        {new Mod(unknown(), a, b), "%", 13},
        {new Add(unknown(), a, b), "+", 12},
        {new Sub(unknown(), a, b), "-", 12},
        {new AddSat(unknown(), a, b), "|+|", 12},
        {new SubSat(unknown(), a, b), "|-|", 12},
        {new Concat(unknown(), a, b), "++", 12},
        {new Shl(unknown(), a, b), "<<", 11},
        {new Shr(unknown(), a, b), ">>", 11},
        {new BAnd(unknown(), a, b), "&", 10},
        {new BXor(unknown(), a, b), "^", 9},
        {new BOr(unknown(), a, b), "|", 8},
        {new Lss(unknown(), a, b), "<", 7},
        {new Leq(unknown(), a, b), "<=", 7},
        {new Grt(unknown(), a, b), ">", 7},
        {new Geq(unknown(), a, b), ">=", 7},
        {new Equ(unknown(), a, b), "==", 6},
        {new Neq(unknown(), a, b), "!=", 6},
        {new LAnd(unknown(), a, b), "&&", 5},
        {new LOr(unknown(), a, b), "||", 4},
        {new Range(unknown(), a, b), "..", 1},
        {new Mask(unknown(), a, b), "&&&", 1},
        {new ArrayIndex(unknown(), a, b), "[]", 15},
        {new Member(unknown(), a, ID("f")), ".", 15},
        {new Cast(Util::SourceInfo(), bits(8), a, false), "(cast)", 14},
        {new Slice(unknown(), a, b, b), "[:]", 15},
        {new PlusSlice(unknown(), a, b, b), "[+:]", 15},
        {new Mux(unknown(), a, b, b), "?:", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.op->getStringOp(), c.text) << c.op->node_type_name();
        EXPECT_EQ(c.op->getPrecedence(), c.precedence) << c.op->node_type_name();
    }
}

// An operand is bracketed when it binds more loosely than the operator around it, and a right
// operand also when it binds equally. So with precedence 12 on both levels `(a - b) - c` loses its
// brackets, while `a - (b - c)` keeps them, as dropping them would change the value.
TEST(Operators, MinimalParentheses) {
    auto* a = leaf("a");
    auto* b = leaf("b");
    auto* c = leaf("c");
    auto* x = leaf("x");
    auto add = bin<Add>(), sub = bin<Sub>(), mul = bin<Mul>(), band = bin<BAnd>();
    auto equ = bin<Equ>(), lss = bin<Lss>(), land = bin<LAnd>(), lor = bin<LOr>();
    auto bor = bin<BOr>(), bxor = bin<BXor>(), shl = bin<Shl>();
    struct Case {
        const Expression* e;
        const char* text;
    };
    // Worked from the table of precedences: a sum (12) under `*` (13) is bracketed, a product
    // under `+` is not. `a & b == c` needs none because `&` is 10 and `==` is 6, whereas an
    // equality under `&` does. Two texts differ from the debug print: the saturating operators are
    // written with inner spaces, `| + |`, and a conditional gives just `?:`.
    const Case cases[] = {
        {un<Neg>(x), "-x"},
        {un<LNot>(un<LNot>(x)), "!!x"},
        {un<Cmpl>(x), "~x"},
        // The unary form never brackets its operand.
        {un<Neg>(add(a, b)), "-a + b"},
        {sub(sub(a, b), c), "a - b - c"},
        {sub(a, sub(b, c)), "a - (b - c)"},
        {mul(add(a, b), c), "(a + b) * c"},
        {add(a, mul(b, c)), "a + b * c"},
        {band(equ(a, b), c), "(a == b) & c"},
        {equ(band(a, b), c), "a & b == c"},
        {lor(land(a, b), c), "a && b || c"},
        {land(a, lor(b, c)), "a && (b || c)"},
        // Ordering binds tighter than equality; the bitwise operators
        // tighter than both, & over ^ over |.
        {equ(lss(a, b), c), "a < b == c"},
        {lss(a, equ(b, c)), "a < (b == c)"},
        {bor(bxor(a, b), band(b, c)), "a ^ b | b & c"},
        {band(bor(a, b), c), "(a | b) & c"},
        {shl(add(a, b), c), "a + b << c"},
        {add(shl(a, b), c), "(a << b) + c"},
        {mul(un<Neg>(a), b), "-a * b"},
        {bin<AddSat>()(a, b), "a | + | b"},
        {bin<SubSat>()(a, b), "a | - | b"},
        {bin<Concat>()(a, b), "a ++ b"},
        {bin<Range>()(a, b), "a .. b"},
        {bin<Mask>()(a, b), "a &&& b"},
        {bin<ArrayIndex>()(a, b), "a[b]"},
        {new Cast(Util::SourceInfo(), bits(8), x, false), "(bit<8>)x"},
        {new Mux(unknown(), x, a, b), "?:"},
        {new Member(unknown(), x, ID("f")), "x.f"},
        {new Slice(unknown(), x, new Constant(infint(), 7, 10), new Constant(infint(), 0, 10)),
         "x[7:0]"},
        {new PlusSlice(unknown(), x, new Constant(infint(), 8, 10),
                       new Constant(infint(), 4, 10)),
         "x[8+:4]"},
    };
    for (const auto& k : cases) EXPECT_EQ(str(k.e), k.text) << k.text;
}

TEST(Operators, DebugPrintEndsStatementsOnly) {
    // The sum is printed as an operand of `*`, so it gets brackets (12 under 13) but no `;`. Only
    // the outermost expression, printed at level zero, ends the statement.
    auto* e = new Mul(unknown(), new Add(unknown(), leaf("a"), leaf("b")), leaf("c"));
    EXPECT_EQ(print(e), "(a + b) * c;");
    EXPECT_EQ(str(e), "(a + b) * c");
    auto* neg = new Neg(unknown(), leaf("x"));
    EXPECT_EQ(print(neg), "-x;");
    // Under a postfix operator the unary operator is bracketed.
    auto* member = new Member(unknown(), neg, ID("f"));
    // Member has precedence 15 and negation 14. Without the brackets, `-x.f` would read as the
    // negation of the member.
    EXPECT_EQ(print(member), "(-x).f;");
    // The placeholders print the same at every context, never with ";".
    const Node* dots[] = {new Dots(unknown()),
                          new NamedDots(Util::SourceInfo(), new Dots(unknown()))};
    for (const auto* d : dots) {
        EXPECT_EQ(print(d), "...");
        EXPECT_EQ(str(d), "...");
        std::ostringstream inner;
        // Puts 15, the level of a postfix operator, into the low four bits of the flag word. At
        // that level an ordinary operator would be bracketed, so an unchanged `...` shows that the
        // placeholder ignores its surroundings.
        DBPrint::dbsetflags(inner, 15, 0xf);
        d->dbprint(inner);
        EXPECT_EQ(inner.str(), "...");
    }
}

TEST(Operators, DebugPrints) {
    auto* a = leaf("a");
    auto* b = leaf("b");
    auto* x = leaf("x");
    // Returns a constant of type `int`, whose debug print is the bare number with neither width
    // nor `;`, as slice bounds need.
    auto k = [](int v) { return new Constant(new Type_InfInt(), v, 10); };
    auto* sum = new Add(unknown(), a, b);
    auto* mux = new Mux(unknown(), x, a, b);
    struct Case {
        const Node* n;
        const char* text;
    };
    // Brackets follow the position as well as the precedence. An index inside `[ ]` is printed
    // without them, and so are the branches of a conditional, while its condition is bracketed
    // when it is itself a conditional. The debug form also drops detail that toString keeps: 255
    // loses its width and base, and a quote inside a string is not escaped.
    const Case cases[] = {
        {new Slice(unknown(), sum, k(7), k(0)), "(a + b)[7:0];"},
        {new PlusSlice(unknown(), x, k(8), k(4)), "x[8+:4];"},
        {new Member(unknown(), new Member(unknown(), x, ID("f")), ID("g")), "x.f.g;"},
        {new ArrayIndex(unknown(), sum, new Add(unknown(), a, b)), "(a + b)[a + b];"},
        {new Neg(unknown(), new Neg(unknown(), x)), "--x;"},
        {new LAnd(unknown(), mux, x), "(x ? a : b) && x;"},
        {new Mux(unknown(), x, mux, b), "x ? x ? a : b : b;"},
        {new Mux(unknown(), mux, a, b), "(x ? a : b) ? a : b;"},
        {new Cast(Util::SourceInfo(), bits(8), x, false), "(bit<8>)x;"},
        {new Neg(unknown(), new Cast(Util::SourceInfo(), bits(8), x, false)), "-(bit<8>)x;"},
        {new BoolLiteral(unknown(), true), "true;"},
        {new Constant(bits(8), 255, 16), "255"},
        {new StringLiteral(unknown(), cstring("a\"b")), "\"a\"b\""},
        {new ListExpression(unknown(), components({a, b})), "{a, b};"},
        {new SelectExpression(unknown(), new ListExpression(unknown(), components({a, b})),
                              selectCases({a, b})),
         "select{a, b} {\n  a: s\n  b: s }"},
        {new Dots(unknown()), "..."},
        {new This(unknown()), "this"},
        {new Invalid(unknown()), "{#}"},
        {new SymbolicVariable(bits(8), cstring("v")), "|v(bit<8>)|"},
    };
    for (const auto& c : cases) EXPECT_EQ(print(c.n), c.text) << c.text;
}

TEST(Operators, EqualityAndEquivalence) {
    auto* a = leaf("a");
    auto* b = leaf("b");
    // One type object for all operators, so that == is decided by the class and the operands and
    // not by differing type pointers.
    const Type* t = unknown();
    auto* add = new Add(t, a, b);
    EXPECT_TRUE(*add == *new Add(t, a, b));
    // Same type and same operands: only the class differs, and that has to be enough for both
    // comparisons.
    EXPECT_FALSE(*add == *new Sub(t, a, b));
    EXPECT_FALSE(add->equiv(*new Sub(t, a, b)));
    EXPECT_FALSE(*new Lss(t, a, b) == *new Grt(t, a, b));
    // Distinct but equivalent operands.
    auto* k1 = new Add(t, new Constant(infint(), 1, 10), new Constant(infint(), 2, 10));
    auto* k2 = new Add(t, new Constant(infint(), 1, 10), new Constant(infint(), 2, 10));
    // == compares the operands as pointers and these are four separate constants, whereas equiv
    // goes into them and finds equal values.
    EXPECT_FALSE(*k1 == *k2);
    EXPECT_TRUE(k1->equiv(*k2));
    auto* mul = new Mul(t, a, b);
    auto* copy = mul->clone();
    EXPECT_TRUE(*mul == *copy);
    // The clone is shallow: it points to the same operand nodes, which is why == holds above, but
    // it is a new node with an id of its own.
    EXPECT_EQ(copy->left, a);
    EXPECT_NE(copy->id, mul->id);
}

TEST(OpAssignment, Texts) {
    auto* x = leaf("x");
    auto* y = leaf("y");
    struct Case {
        const OpAssignmentStatement* s;
        const char* op;
    };
    const Case cases[] = {
        {new MulAssign(x, y), "*"},    {new DivAssign(x, y), "/"},
        {new ModAssign(x, y), "%"},    {new AddAssign(x, y), "+"},
        {new SubAssign(x, y), "-"},    {new AddSatAssign(x, y), "|+|"},
        {new SubSatAssign(x, y), "|-|"}, {new ShlAssign(x, y), "<<"},
        {new ShrAssign(x, y), ">>"},   {new BAndAssign(x, y), "&"},
        {new BOrAssign(x, y), "|"},    {new BXorAssign(x, y), "^"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.s->getStringOp(), c.op);
        // The statement text is built from the operator string, so `|+|` yields `x |+|= y`,
        // without the inner spaces of the binary form. As in expressions, only the debug print
        // adds the `;`.
        std::string text = std::string("x ") + c.op + "= y";
        EXPECT_EQ(str(c.s), text);
        EXPECT_EQ(print(c.s), text + ";");
    }
    // The right side keeps its own text, unbracketed.
    auto* s = new MulAssign(x, new Add(unknown(), leaf("a"), leaf("b")));
    EXPECT_EQ(str(s), "x *= a + b");
    EXPECT_EQ(print(s), "x *= a + b;");
    EXPECT_FALSE(*new AddAssign(x, y) == *new SubAssign(x, y));
    EXPECT_TRUE(*new AddAssign(x, y) == *new AddAssign(x, y));
    // A compound assignment shares its operator with Mul but is a statement. Code that looks for
    // multiplications or expressions by class does not meet it, while code that handles
    // assignments in general does.
    EXPECT_FALSE(s->is<Mul>());
    EXPECT_FALSE(s->is<Expression>());
    EXPECT_TRUE(s->is<OpAssignmentStatement>());
    EXPECT_TRUE(s->is<BaseAssignmentStatement>());
    EXPECT_TRUE(s->is<Statement>());
    EXPECT_TRUE(s->is<StatOrDecl>());
    auto* div = new DivAssign(x, y);
    auto* copy = div->clone();
    EXPECT_TRUE(*div == *copy);
    EXPECT_EQ(copy->left, x);
    EXPECT_EQ(copy->right, y);
}

TEST(Slices, Bounds) {
    auto* x = leaf("x");
    auto k = [](big_int v) { return new Constant(new Type_InfInt(), v, 10); };
    auto* s = new Slice(unknown(), x, k(7), k(0));
    // For the plain form the bounds are the operands themselves, high bit first.
    EXPECT_EQ(s->getH(), 7u);
    EXPECT_EQ(s->getL(), 0u);
    auto* p = new PlusSlice(unknown(), x, k(8), k(4));
    EXPECT_EQ(p->getL(), 8u);
    // The second operand is a width, so the high bit is 8 + 4 - 1 = 11.
    EXPECT_EQ(p->getH(), 11u);
    // A width of 0 at bit 0 wraps in 32 bits.
    EXPECT_EQ((new PlusSlice(unknown(), x, k(0), k(0)))->getH(), 4294967295u);
    auto* nonConst = new PlusSlice(unknown(), x, leaf("i"), k(4));
    EXPECT_THROW(nonConst->getL(), Util::CompilerBug);
    // The high bit is computed from the low one, so a non-constant start makes it fail too,
    // although the width is a constant 4.
    EXPECT_THROW(nonConst->getH(), Util::CompilerBug);
    EXPECT_THROW((new Slice(unknown(), x, leaf("i"), k(0)))->getH(), Util::CompilerBug);
}

TEST(Slices, OutOfRangeBoundIsReported) {
    BaseCompileContext context;
    // Makes `context` the current one, so that the error is counted there. It must exist before
    // the slice is built, since building may already report.
    AutoCompileContext guard(&context);
    std::ostringstream captured;
    auto* saved = std::cerr.rdbuf(captured.rdbuf());
    // 1 << 32 is one more than the largest 32-bit unsigned value, 4294967295.
    auto* s = new Slice(unknown(), leaf("x"), new Constant(infint(), big_int(1) << 32, 10),
                        new Constant(infint(), 0, 10));
    // Deriving the slice's type may read the bound already.
    unsigned before = context.errorReporter().getErrorCount();
    unsigned high = s->getH();
    std::cerr.rdbuf(saved);
    // The bound is reported as an ordinary error and read as 0, so the caller carries on with a
    // usable number. Compare the non-constant bound, which throws.
    EXPECT_EQ(high, 0u);
    EXPECT_EQ(context.errorReporter().getErrorCount(), before + 1);
    EXPECT_NE(captured.str().find("Value too large for unsigned int"), std::string::npos);
}

TEST(Visiting, ConstantTypeIsWrittenBack) {
    // Not const, so the calls below use the overload of visit_children that stores the visitor's
    // result in the node.
    auto* k = new Constant(bits(8), 1, 10);
    const Type* wider = bits(16);
    Recorder r;
    r.replaceName = "type";
    r.replacement = wider;
    k->visit_children(r, nullptr);
    EXPECT_EQ(k->type, wider);
    // A non-type result for the type is refused.
    r.replacement = leaf("x");
    // The leaf is an expression, and the field can hold just a type. The same recorder still
    // answers to the name `type`, so only the kind of node has changed since the accepted call.
    EXPECT_THROW(k->visit_children(r, nullptr), Util::CompilerBug);
}

TEST(Expressions, ThisOccurrencesDiffer) {
    auto* first = new This(unknown());
    auto* second = new This(unknown());
    // The counter belongs to This: the type node made between the two does not advance it. Both
    // comparisons take the id into account, so two occurrences are never interchangeable, while a
    // clone keeps the id and stays equal.
    EXPECT_EQ(second->id, first->id + 1);
    EXPECT_FALSE(*first == *second);
    EXPECT_FALSE(first->equiv(*second));
    EXPECT_TRUE(*first == *first->clone());
}


// Reversed slice bounds are the program's error, at the slice, however the
// slice is made; no negative width goes anywhere.
// Reversed bounds leave the type unknown; the type check reports them with
// the slice rule's texts, at the slice.
TEST(Slice, ReversedBoundsLeaveTheTypeUnknown) {
    const auto* x = new PathExpression(new Type_Bits(16, nullptr, false), new Path(ID("x")));
    struct Case {
        const char* what;
        std::function<const Expression*()> make;
    };
    // The constructors take the high bit first and Slice::make the low bit first, so `0, 7` and
    // `make(x, 7, 0)` are both the reversed slice [0:7]. The last row checks that a constant
    // operand is not folded into a value when the bounds are reversed.
    const Case cases[] = {
        {"x[0:7]", [&] { return new Slice(x, new Constant(0), new Constant(7)); }},
        {"from ints", [&] { return new Slice(Util::SourceInfo(), x, 0, 7); }},
        {"make", [&] { return Slice::make(x, 7, 0); }},
        {"make of a constant", [&] { return Slice::make(new Constant(255), 7, 0); }},
    };
    for (const auto& c : cases) {
        // A context for each row, so that the expected count of 0 is not disturbed by the rows
        // before.
        BaseCompileContext context;
        AutoCompileContext guard(&context);
        std::ostringstream captured;
        auto* saved = std::cerr.rdbuf(captured.rdbuf());
        const Expression* e = c.make();
        std::cerr.rdbuf(saved);
        EXPECT_EQ(context.errorReporter().getErrorCount(), 0u) << c.what << ": " << captured.str();
        ASSERT_TRUE(e->is<Slice>()) << c.what;
        // Computing high - low + 1 would give 0 - 7 + 1 = -6 here; the unknown type takes the
        // place of such a width.
        EXPECT_TRUE(e->type->is<Type_Unknown>()) << c.what;
    }
    // One bit is the narrowest slice.
    BaseCompileContext context;
    AutoCompileContext guard(&context);
    // Equal bounds are not reversed: 3 - 3 + 1 = 1. Both argument orders give the same slice here.
    EXPECT_EQ((new Slice(x, new Constant(3), new Constant(3)))->type->width_bits(), 1);
    EXPECT_EQ(Slice::make(x, 3, 3)->type->width_bits(), 1);
    EXPECT_EQ(context.errorReporter().getErrorCount(), 0u);
}
}  // namespace
}  // namespace P4
