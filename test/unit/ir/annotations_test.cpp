// Editing annotation lists and the names that "name" annotations give.

#include "ir/annotations.h"

#include <gtest/gtest.h>

#include "lib/exceptions.h"
#include "test/unit/ir/diagnostics_capture.h"

namespace P4 {
namespace {

using Test::Diagnostics;

// Builds an annotation whose arguments are string literals, in the given order. An empty list
// gives one with no arguments.
const IR::Annotation* annotation(const char* name, std::initializer_list<const char*> strings) {
    IR::Vector<IR::Expression> exprs;
    for (const char* s : strings)
        exprs.push_back(new IR::StringLiteral(Util::SourceInfo(), cstring(s)));
    return new IR::Annotation(Util::SourceInfo(), IR::ID(name), exprs, false);
}

// Adds a space after each name, the last included, so the expected strings end in a space.
std::string names(const IR::Vector<IR::Annotation>& list) {
    std::string result;
    for (const IR::Annotation* a : list) result += a->name.name.string() + " ";
    return result;
}

TEST(Annotations, Editing) {
    const IR::Annotation* hidden = annotation("hidden", {});
    const IR::Annotation* newHidden = annotation("hidden", {});
    IR::Vector<IR::Annotation> list({hidden, annotation("name", {"n"}), annotation("hidden", {})});
    // Both old "hidden" entries go and the new one is appended: hidden, name, hidden becomes name,
    // hidden.
    IR::Annotations::addOrReplace(list, newHidden);
    EXPECT_EQ(names(list), "name hidden ");
    // Compares pointers, since the names alone could not tell the new annotation from the old
    // ones.
    EXPECT_EQ(list.at(1), newHidden);

    IR::Annotations::addIfNew(list, hidden);
    // A "hidden" was already there, so the list keeps the object it had.
    EXPECT_EQ(list.at(1), newHidden);
    IR::Annotations::addIfNew(list, "atomic"_cs, new IR::StringLiteral(Util::SourceInfo(), "a"_cs));
    EXPECT_EQ(names(list), "name hidden atomic ");
    // Replacing does not keep the position: "name" leaves the front and comes back last, which is
    // why it is read at index 2.
    IR::Annotations::addOrReplace(list, "name"_cs,
                                  new IR::StringLiteral(Util::SourceInfo(), "m"_cs));
    EXPECT_EQ(names(list), "hidden atomic name ");
    EXPECT_EQ(list.at(2)->getName(), cstring("m"));

    IR::Vector<IR::Annotation> without = IR::Annotations::withoutNameAnnotation(list);
    EXPECT_EQ(names(without), "hidden atomic ");
    EXPECT_EQ(names(list), "hidden atomic name ");
    EXPECT_THROW(IR::Annotations::addIfNew(list, cstring(""),
                                           new IR::StringLiteral(Util::SourceInfo(), "a"_cs)),
                 Util::CompilerBug);
}

TEST(Annotations, NameAnnotationCopies) {
    IR::Vector<IR::Annotation> named({annotation("name", {"a"})});
    IR::Vector<IR::Annotation> kept = IR::Annotations::maybeAddNameAnnotation(named, "b"_cs);
    // A copied node gets an id of its own but keeps the clone_id of its source, which shows that a
    // copy came back even though nothing was added.
    EXPECT_NE(kept.id, named.id);
    EXPECT_EQ(kept.clone_id, named.clone_id);
    EXPECT_TRUE(kept == named);
    IR::Vector<IR::Annotation> none;
    IR::Vector<IR::Annotation> added = IR::Annotations::maybeAddNameAnnotation(none, "b"_cs);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added.at(0)->getName(), cstring("b"));
    // Replaces an existing name, where `maybeAddNameAnnotation` keeps it. The change is made on a
    // copy, so `named` still gives "a".
    IR::Vector<IR::Annotation> set = IR::Annotations::setNameAnnotation(named, "c"_cs);
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set.at(0)->getName(), cstring("c"));
    EXPECT_EQ(named.at(0)->getName(), cstring("a"));
}

TEST(Annotations, Readers) {
    {
        Diagnostics d;
        EXPECT_EQ(annotation("x", {"s"})->getSingleString(), cstring("s"));
        // Two strings are not a single one. Passing false gives the empty result without a report,
        // while the call with true below adds an error.
        EXPECT_EQ(annotation("x", {"s", "t"})->getSingleString(false), cstring::empty);
        EXPECT_EQ(d.errors(), 0u);
        EXPECT_EQ(annotation("x", {})->getSingleString(true), cstring::empty);
        EXPECT_EQ(d.errors(), 1u);
        EXPECT_TRUE(d.says("should contain a string")) << d.text();
    }
    auto* unparsed =
        new IR::Annotation(Util::SourceInfo(), IR::ID("name"), IR::Vector<IR::AnnotationToken>());
    // While the body is still unparsed tokens there is no string to return, and the result is the
    // name of the annotation itself.
    EXPECT_EQ(unparsed->getName(), cstring("name"));
    // `getName` is meant for "name" annotations only; on another one it throws even when a string
    // is present.
    EXPECT_THROW(annotation("hidden", {"s"})->getName(), Util::CompilerBug);
    auto* pairs =
        new IR::Annotation(Util::SourceInfo(), IR::ID("x"), IR::Vector<IR::Expression>(), true);
    pairs->body = IR::IndexedVector<IR::NamedExpression>();
    // A body of named expressions is not an expression list, so the call throws instead of
    // returning an empty string.
    EXPECT_THROW(pairs->getSingleString(), Util::CompilerBug);
    EXPECT_EQ(IR::Annotation::debugLoggingAnnotation, cstring("__debug"));
    EXPECT_EQ(IR::Annotation::maxLengthAnnotation, cstring("max_length"));
}

// The field is called f_0 now and was f originally, so a test can see which of the two an external
// name falls back to.
const IR::StructField* fieldNamed(const IR::Vector<IR::Annotation>& annotations) {
    return new IR::StructField(IR::ID(cstring("f_0"), cstring("f")), annotations,
                               IR::Type_Bits::get(8, false));
}

TEST(Annotations, ExternalNames) {
    struct Case {
        const char* nameAnnotation;  // null: none
        const char* replace;         // null: none
        const char* external;
        const char* controlPlane;
    };
    const Case cases[] = {
        {".a.b", nullptr, ".a.b", "a.b"}, {".", nullptr, ".", ""},
        {"..a", nullptr, "..a", ".a"},    {"x", "r", "x", "x"},
        {nullptr, "r", "r", "r"},         {nullptr, ".r", ".r", "r"},
        {nullptr, nullptr, "f", "f"},
    };
    // An annotation wins over the replacement, and the replacement over the original name: "x"
    // with "r" gives "x", and "r" alone gives "r". The control-plane name is the external one less
    // a single leading dot, so "..a" becomes ".a" and "." becomes empty.
    for (const Case& c : cases) {
        IR::Vector<IR::Annotation> annotations;
        if (c.nameAnnotation) annotations.push_back(annotation("name", {c.nameAnnotation}));
        const IR::StructField* f = fieldNamed(annotations);
        // A default cstring is null, which stands for no replacement.
        cstring replace = c.replace ? cstring(c.replace) : cstring();
        EXPECT_EQ(f->externalName(replace), cstring(c.external));
        EXPECT_EQ(f->controlPlaneName(replace), cstring(c.controlPlane));
    }
    // Where no annotation can be, the replacement is ignored.
    auto* member = new IR::Declaration_ID(Util::SourceInfo(), IR::ID(cstring("m_1"), cstring("m")));
    EXPECT_EQ(member->externalName("r"_cs), cstring("m"));
}

}  // namespace
}  // namespace P4
