// The shared built-in types and the width checks of their factories.

#include <gtest/gtest.h>

#include "ir/configuration.h"
#include "ir/ir.h"
#include "test/unit/ir/diagnostics_capture.h"

namespace P4 {
namespace {

using Test::Diagnostics;
using Test::position;

// Nodes are compared by address: a second request for the same width and sign must hand back the
// very same node, while a different sign gives another one.
TEST(TypeFactories, OneCanonicalBitTypePerWidthAndSign) {
    const IR::Type_Bits* b8 = IR::Type_Bits::get(8, false);
    EXPECT_EQ(IR::Type_Bits::get(8, false), b8);
    EXPECT_NE(IR::Type_Bits::get(8, true), b8);
    EXPECT_FALSE(b8->srcInfo.isValid());
    EXPECT_EQ(b8->size, 8);
    EXPECT_FALSE(b8->isSigned);
    EXPECT_EQ(b8->expression, nullptr);
    // Made without checks, like any other width.
    EXPECT_EQ(IR::Type_Bits::get(0, true)->size, 0);
}

TEST(TypeFactories, WidthLimit) {
    struct Case {
        int width;
        unsigned errors;
    };
    // The two widths sit on either side of the limit. A width of 2049 is reported, yet the
    // returned node still has the requested size; it is not clamped.
    for (const Case& c : {Case{2048, 0}, Case{2049, 1}}) {
        Diagnostics d;
        const IR::Type_Bits* t = IR::Type_Bits::get(c.width, false);
        EXPECT_EQ(t->size, c.width);
        EXPECT_EQ(d.errors(), c.errors) << c.width;
        // The canonical node has no position, so every call reports again.
        EXPECT_EQ(IR::Type_Bits::get(c.width, false), t);
        // The count adds up across both calls: for 2049 it is 1 after the first and 2 after the
        // second, for 2048 it stays 0.
        EXPECT_EQ(d.errors(), 2 * c.errors) << c.width;
        if (c.errors) {
            EXPECT_TRUE(d.says("bit<2049>: Compiler only supports widths up to 2048")) << d.text();
        }
    }
}

// A compile context that brings its own target configuration. The configuration is a member, so
// the pointer from getConfig is valid as long as the context lives.
class NarrowTarget : public BaseCompileContext, public IHasTargetConfiguration {
    struct Config : QZMConfiguration {
        int maximumWidthSupported() const override { return 64; }
    } config;

 public:
    const QZMConfiguration* getConfig() const override { return &config; }
};

TEST(TypeFactories, LimitComesFromTheContext) {
    NarrowTarget context;
    // Makes the context current until the end of the test. It is declared after the context, so it
    // is destroyed first and the context is still alive when it is removed.
    AutoCompileContext guard(&context);
    std::ostringstream captured;
    // Error text goes to std::cerr, so its buffer is swapped for a local one. The old buffer must
    // be put back before `captured` is destroyed, or std::cerr would keep writing to a dead
    // buffer.
    auto* saved = std::cerr.rdbuf(captured.rdbuf());
    IR::Type_Bits::get(64, false);
    EXPECT_EQ(context.errorReporter().getErrorCount(), 0u);
    // One past the limit of 64, and signed, so the limit holds for both signs. The count goes from
    // 0 to 1.
    IR::Type_Bits::get(65, true);
    std::cerr.rdbuf(saved);
    EXPECT_EQ(context.errorReporter().getErrorCount(), 1u);
    EXPECT_NE(captured.str().find("only supports widths up to 64"), std::string::npos);
}

TEST(TypeFactories, PositionedWidths) {
    struct Case {
        int width;
        bool isSigned;
        int size;
        const char* message;  // null: no diagnostic
    };
    // A refused width is replaced by 1024 while the requested sign is kept. Zero is refused for a
    // signed type but passes for an unsigned one. The 4096 row passes without a diagnostic,
    // although the factory without a position reports 2049 in WidthLimit.
    const Case cases[] = {
        {0, true, 1024, "Width of signed type cannot be zero"},
        {-3, false, 1024, "Width -3 of type cannot be negative"},
        {-3, true, 1024, "Width -3 of type cannot be negative"},
        {0, false, 0, nullptr},
        {1, true, 1, nullptr},
        {4096, false, 4096, nullptr},
    };
    for (const Case& c : cases) {
        Diagnostics d;
        const IR::Type_Bits* t = IR::Type_Bits::get(position(), c.width, c.isSigned);
        EXPECT_EQ(t->size, c.size) << c.width;
        EXPECT_EQ(t->isSigned, c.isSigned);
        EXPECT_TRUE(t->srcInfo.isValid());
        EXPECT_EQ(d.errors(), c.message ? 1u : 0u) << c.width;
        if (c.message) {
            EXPECT_TRUE(d.says(c.message)) << d.text();
        }
    }
}

TEST(TypeFactories, Varbits) {
    struct Case {
        int width;
        int size;
        bool error;
    };
    // Here 0 is accepted and kept as the size; -1 gives one error and a node of size 1024.
    for (const Case& c : {Case{0, 0, false}, Case{12, 12, false}, Case{-1, 1024, true}}) {
        Diagnostics d;
        const IR::Type_Varbits* t = IR::Type_Varbits::get(position(), c.width);
        EXPECT_EQ(t->size, c.size);
        EXPECT_EQ(d.errors(), c.error ? 1u : 0u);
        if (c.error) {
            EXPECT_TRUE(d.says("Width cannot be negative or zero")) << d.text();
        }
    }
    // Unlike Type_Bits, equal widths do not share a node, so varbit types must not be compared by
    // address.
    EXPECT_NE(IR::Type_Varbits::get(5), IR::Type_Varbits::get(5));
}

TEST(TypeFactories, SharedLeafTypes) {
    const IR::Type* shared[] = {IR::Type_Boolean::get(),  IR::Type_String::get(),
                                IR::Type_Dontcare::get(), IR::Type_State::get(),
                                IR::Type_Void::get(),     IR::Type_MatchKind::get(),
                                IR::Type_Unknown::get()};
    // The getters are called a second time in the same order, because the loop compares the arrays
    // index by index. A type added to one array needs the same place in the other.
    const IR::Type* again[] = {IR::Type_Boolean::get(),  IR::Type_String::get(),
                               IR::Type_Dontcare::get(), IR::Type_State::get(),
                               IR::Type_Void::get(),     IR::Type_MatchKind::get(),
                               IR::Type_Unknown::get()};
    for (size_t i = 0; i < std::size(shared); i++) {
        EXPECT_EQ(shared[i], again[i]);
        EXPECT_FALSE(shared[i]->srcInfo.isValid());
    }
    // With a position the factory builds a new node per call, so the shared node never picks up a
    // source position.
    const IR::Type_Boolean* a = IR::Type_Boolean::get(position());
    const IR::Type_Boolean* b = IR::Type_Boolean::get(position());
    EXPECT_NE(a, b);
    EXPECT_NE(a, IR::Type_Boolean::get());
    EXPECT_TRUE(a->srcInfo.isValid());
}

TEST(TypeFactories, TypeVariablesAreDistinct) {
    const IR::Type_InfInt* a = IR::Type_InfInt::get();
    // Made between the two Type_InfInt nodes on purpose: b still gets the declid right after a's,
    // so a Type_Any does not use up a number of Type_InfInt.
    IR::Type_Any::get();
    const IR::Type_InfInt* b = IR::Type_InfInt::get(position());
    EXPECT_NE(a, b);
    EXPECT_EQ(b->declid, a->declid + 1);
    EXPECT_NE(IR::Type_Any::get()->declid, IR::Type_Any::get()->declid);
}

TEST(TypeFactories, ReservedNames) {
    EXPECT_EQ(IR::Type_Array::arraySize, cstring("size"));
    EXPECT_EQ(IR::Type_Header::setInvalid, cstring("setInvalid"));
    EXPECT_EQ(IR::Type::maxSizeInBytes, cstring("maxSizeInBytes"));
    EXPECT_EQ(IR::Type_Table::action_run.name, cstring("action_run"));
    EXPECT_FALSE(IR::Type_Table::hit.srcInfo.isValid());
}

}  // namespace
}  // namespace P4
