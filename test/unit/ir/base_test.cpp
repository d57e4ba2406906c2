// The base classes: paths, arguments, annotations, declarations.

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "ir/ir.h"
#include "lib/exceptions.h"

namespace P4::IR {
namespace {

// Checks the printed text, comparison rules and failure messages of the basic IR nodes on small
// objects built in place. Three helpers feed the tests: name() makes an untyped variable
// reference, annot() gives an annotation a chosen body and structured flag, and bugText() turns a
// CompilerBug into its message. Several tests walk a table of inputs and expected results, so a
// new case is a new row. name() allocates a new node per call, which matters where expressions are
// compared by pointer.
const Expression* name(cstring text) {
    return new PathExpression(new Type_Unknown(), new Path(ID(text), false));
}

// An annotation with any body form: the constructors build only some of
// them, so the body and flag are set after construction.
Annotation annot(ID n, decltype(Annotation::body) body, bool structured) {
    // The token vector just satisfies the constructor; body and flag are both overwritten below.
    Annotation a(Util::SourceInfo(), n, Vector<AnnotationToken>());
    a.body = std::move(body);
    a.structured = structured;
    return a;
}

// Runs the action and hands back the text of the CompilerBug it throws, so that callers can search
// the message. An exception of an unrelated type is not caught here and reaches the test
// framework.
std::string bugText(const std::function<void()>& action) {
    try {
        action();
    } catch (const Util::CompilerBug& bug) {
        return bug.what();
    }
    return "";
}

// toString() prefers the original name and puts a dot before an absolute path, while dbprint()
// shows the internal name, then a slash and the original, and no dot. So a_1 with original a,
// absolute, gives ".a" and "a_1/a".
TEST(BasePath, StringAndDebugForms) {
    struct Case {
        ID name;
        bool absolute;
        const char* text;
        const char* debug;
    } cases[] = {
        {ID("a"), false, "a", "a"},
        {ID("a_1", "a"), true, ".a", "a_1/a"},
        // Without an original name the name stands in.
        {ID("a_1", cstring::empty), true, ".a_1", "a_1/"},
    };
    for (const auto& c : cases) {
        Path path(c.name, c.absolute);
        EXPECT_EQ(path.toString().string(), c.text);
        std::ostringstream out;
        path.dbprint(out);
        EXPECT_EQ(out.str(), c.debug);
    }
    // The original name takes no part in comparisons.
    EXPECT_TRUE(Path(ID("a", "x"), false) == Path(ID("a", "y"), false));
    EXPECT_TRUE(Path(ID("a", "x"), false).equiv(Path(ID("a", "y"), false)));
    // The absolute flag does count in comparisons: a and .a are different paths.
    EXPECT_FALSE(Path(ID("a"), false) == Path(ID("a"), true));
}

// An argument without a name prints as its expression alone; a named one gets "p = " in front,
// again using the original name, so p_1 with original p prints "p = x".
TEST(BaseArgument, StringAndDebugForms) {
    struct Case {
        ID name;
        const char* text;
    } cases[] = {
        {ID(), "x"},
        {ID("p"), "p = x"},
        {ID("p_1", "p"), "p = x"},
    };
    for (const auto& c : cases) {
        Argument arg(c.name, name("x"));
        EXPECT_EQ(arg.toString().string(), c.text);
        std::ostringstream out;
        arg.dbprint(out);
        // The expression's own debug print follows the same prefix.
        EXPECT_EQ(out.str().rfind(c.text, 0), 0u) << out.str();
    }
    std::ostringstream out;
    // A null value is refused when built, so it is cleared afterwards.
    Argument nullValue(ID("p"), name("x"));
    nullValue.expression = nullptr;
    // The debug print has to write a placeholder here instead of following the pointer.
    nullValue.dbprint(out);
    EXPECT_EQ(out.str(), "p = <null>");
}

// The kind follows from the body alternative and the flag together. Tokens give 0 whatever the
// flag says; both list forms give 1 while unstructured, and the flag then splits them into 3 for
// expressions and 2 for named expressions, even when the list is empty.
TEST(BaseAnnotation, BodyKinds) {
    Vector<Expression> exprs;
    exprs.push_back(name("e"));
    struct Case {
        Annotation annotation;
        int kind;
    } cases[] = {
        {annot(ID("a"), Vector<AnnotationToken>(), false), 0},
        {annot(ID("a"), Vector<AnnotationToken>(), true), 0},
        {annot(ID("a"), exprs, false), 1},
        {annot(ID("a"), exprs, true), 3},
        {annot(ID("a"), IndexedVector<NamedExpression>(), false), 1},
        {annot(ID("a"), IndexedVector<NamedExpression>(), true), 2},
    };
    for (const auto& c : cases) EXPECT_EQ(c.annotation.annotationKind(), c.kind);
}

TEST(BaseAnnotation, Accessors) {
    Vector<Expression> exprs;
    const Expression* e = name("e");
    exprs.push_back(e);
    Annotation parsed = annot(ID("name_1", "name"), exprs, true);
    Annotation raw = annot(ID("a"), Vector<AnnotationToken>(), false);

    // Unlike paths and arguments, an annotation prints its internal name, not the original one.
    EXPECT_EQ(parsed.toString().string(), "@name_1");
    EXPECT_EQ(parsed.getExpr().size(), 1u);
    EXPECT_EQ(parsed.getExpr(0), e);
    EXPECT_EQ(raw.getUnparsed().size(), 0u);

    // The lambdas delay the failing calls until bugText() runs them. parsed holds one expression,
    // so index 1 is the first out of range; raw has no expression list, which is reported ahead of
    // the index.
    struct Case {
        std::function<void()> action;
        const char* message;
    } cases[] = {
        {[&] { parsed.getUnparsed(); }, "Annotation has been parsed already."},
        {[&] { raw.getExpr(); }, "Annotation does not contain an expression list."},
        {[&] { raw.getExpr(0); }, "Annotation does not contain an expression list."},
        {[&] { parsed.getExpr(1); }, "invalid annotation expression index"},
    };
    for (const auto& c : cases) {
        std::string text = bugText(c.action);
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
    }
}

TEST(BaseAnnotation, Comparisons) {
    const Expression* e = name("e");
    Vector<Expression> one;
    one.push_back(e);
    Vector<Expression> same;
    same.push_back(e);
    Vector<Expression> other;
    other.push_back(name("e"));

    Annotation a = annot(ID("a"), one, false);
    // Containers are compared by their elements, not by their own identity.
    EXPECT_TRUE(a == annot(ID("a"), same, false));
    // other holds a separately built e: the pointers differ, so == fails, while equiv() looks into
    // the expressions and holds.
    EXPECT_FALSE(a == annot(ID("a"), other, false));
    EXPECT_TRUE(a.equiv(annot(ID("a"), other, false)));
    EXPECT_FALSE(a.equiv(annot(ID("b"), other, false)));
    EXPECT_FALSE(a.equiv(annot(ID("a"), other, true)));
    // The same elements under another alternative differ.
    EXPECT_FALSE(a.equiv(annot(ID("a"), Vector<AnnotationToken>(), false)));
    EXPECT_FALSE(annot(ID("a"), Vector<AnnotationToken>(), false)
                     .equiv(annot(ID("a"), IndexedVector<NamedExpression>(), false)));

    std::ostringstream out;
    // The body is left out of the dump although it holds an expression; just the name and flag
    // appear.
    a.dump_fields(out);
    EXPECT_EQ(out.str(), " name=a structured=0");
}

TEST(BaseAnnotationToken, DebugAndDump) {
    AnnotationToken token(7, "0x10"_cs, nullptr);
    std::ostringstream debug;
    token.dbprint(debug);
    EXPECT_EQ(debug.str(), "0x10");
    std::ostringstream dump;
    token.dump_fields(dump);
    // How a null pointer prints depends on the standard library, so the expected text is produced
    // by the same stream operation.
    std::ostringstream pointer;
    pointer << static_cast<const void*>(nullptr);
    EXPECT_EQ(dump.str(), " token_type=7 text=0x10 constInfo=" + pointer.str());
}

TEST(BaseDeclaration, ComparisonsAndDump) {
    const Expression* e = name("e");
    NamedExpression a(ID("x"), e);
    // Built apart: a new declaration number, so equivalent only.
    NamedExpression b(ID("x"), e);
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a.equiv(b));
    // clone() copies the declaration number, so the copy is equal even under ==, unlike b.
    EXPECT_TRUE(a == *a.clone());
    EXPECT_FALSE(a.equiv(NamedExpression(ID("y"), e)));

    std::ostringstream out;
    NamedExpression x(ID("x_1", "x"), e);
    x.dump_fields(out);
    // The number comes from a counter and depends on what was built before, so it is read from the
    // object instead of being written out.
    EXPECT_EQ(out.str(), " name=x_1/x declid=" + std::to_string(x.declid));
}

TEST(BaseType, DefaultWidthFails) {
    // A type without a known width must fail loudly instead of answering 0.
    std::string text = bugText([] { Type_Unknown().width_bits(); });
    EXPECT_NE(text.find("width_bits() on type with unknown size: "), std::string::npos) << text;
}

}  // namespace
}  // namespace P4::IR
