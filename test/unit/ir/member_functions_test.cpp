// Call matching, block value maps, the main package and appending to blocks.

#include <gtest/gtest.h>

#include "ir/ir.h"
#include "lib/exceptions.h"
#include "test/unit/ir/diagnostics_capture.h"

namespace P4 {
namespace {

using Test::Diagnostics;
using Test::position;

// Checks how a call is matched against parameters and overloads, how a block keeps its values, how
// statements are appended, and what type the apply method of a table gets. The enumerators choose
// whether a parameter made by param() can be left out of a call, and why. Together with method()
// and args() it builds the small signatures and argument lists that the matching tests hand to
// callMatches() and lookupMethod(). Errors that are reported rather than thrown are counted by a
// Diagnostics object.
enum Kind { Plain, Defaulted, Optional };

const IR::Parameter* param(const char* name, Kind kind) {
    IR::Vector<IR::Annotation> annotations;
    // An optional parameter is marked by an annotation and a defaulted one by a value. Each kind
    // sets at most one of the two, so a case tests one reason for leaving out an argument.
    if (kind == Optional)
        annotations.push_back(new IR::Annotation(Util::SourceInfo(),
                                                 IR::ID(IR::Annotation::optionalAnnotation),
                                                 IR::Vector<IR::Expression>(), false));
    const IR::Expression* defaultValue =
        kind == Defaulted ? new IR::Constant(IR::Type_InfInt::get(), 5, 10) : nullptr;
    return new IR::Parameter(IR::ID(name), annotations, IR::Direction::In,
                             IR::Type_Bits::get(8, false), defaultValue);
}

const IR::Method* method(const char* name, std::initializer_list<const IR::Parameter*> params) {
    auto* list = new IR::ParameterList(IR::IndexedVector<IR::Parameter>(params));
    return new IR::Method(IR::ID(name), new IR::Type_Method(list, cstring(name)));
}

const IR::Vector<IR::Argument>* args(std::initializer_list<const char*> names) {
    auto* result = new IR::Vector<IR::Argument>();
    for (const char* n : names) {
        // An empty string becomes an argument without a name, which is matched by its position.
        // The value is the constant 1 throughout, since these cases differ only in names and
        // counts.
        IR::ID name = *n ? IR::ID(n) : IR::ID();
        result->push_back(new IR::Argument(name, new IR::Constant(IR::Type_InfInt::get(), 1, 10)));
    }
    return result;
}

TEST(CallMatches, Table) {
    struct Case {
        // An initializer_list does not own its elements. The arrays behind these members live as
        // long as the table only because it is initialised directly from braces; a Case copied to
        // somewhere that outlives it would point at dead storage.
        std::initializer_list<const IR::Parameter*> params;
        std::initializer_list<const char*> arguments;  // "" is positional
        bool matches;
    };
    // Each parameter must be given exactly once, by index or by name, unless it has a default or
    // is optional. Too many arguments, an unknown name such as c, or the same name twice make the
    // call fail.
    const Case cases[] = {
        {{param("a", Plain), param("b", Plain)}, {"", ""}, true},
        {{param("a", Plain), param("b", Plain)}, {"b", "a"}, true},
        {{param("a", Plain), param("b", Plain)}, {"", "b"}, true},
        // The positional argument at index 1 names b again.
        {{param("a", Plain), param("b", Plain)}, {"b", ""}, false},
        {{param("a", Plain), param("b", Plain)}, {""}, false},
        {{param("a", Plain), param("b", Plain)}, {"", "", ""}, false},
        {{param("a", Plain), param("b", Plain)}, {"a", "c"}, false},
        {{param("a", Plain), param("b", Plain)}, {"a", "a"}, false},
        {{param("a", Plain), param("b", Defaulted)}, {""}, true},
        {{param("a", Plain), param("b", Optional)}, {"a"}, true},
        {{param("a", Plain), param("b", Optional)}, {}, false},
        {{param("a", Optional), param("b", Defaulted)}, {}, true},
        {{param("a", Optional), param("b", Defaulted)}, {"b"}, true},
        {{}, {}, true},
        {{}, {""}, false},
    };
    int i = 0;
    for (const Case& c : cases) {
        const IR::Method* m = method("f", c.params);
        EXPECT_EQ(m->callMatches(args(c.arguments)), c.matches) << "case " << i;
        i++;
    }
}

TEST(CallMatches, ExternOverloads) {
    const IR::Method* f1 = method("f", {param("a", Plain)});
    const IR::Method* f2 = method("f", {param("a", Plain), param("b", Plain)});
    const IR::Method* f3 = method("f", {param("a", Plain), param("b", Defaulted)});
    // These two differ in the number of required parameters, so one argument picks f1 and two pick
    // f2.
    auto* clear = new IR::Type_Extern(IR::ID("E"), IR::Vector<IR::Method>({f1, f2}));
    {
        Diagnostics d;
        EXPECT_EQ(clear->lookupMethod(IR::ID("f"), args({""})), f1);
        EXPECT_EQ(clear->lookupMethod(IR::ID("f"), args({"", ""})), f2);
        // An unknown name gives null without an error; reporting it is left to the caller.
        EXPECT_EQ(clear->lookupMethod(IR::ID("g"), args({""})), nullptr);
        EXPECT_EQ(d.errors(), 0u);
    }
    // The inner block has ended its own Diagnostics, so this one counts only the errors of the
    // ambiguous lookup.
    Diagnostics d;
    auto* ambiguous = new IR::Type_Extern(IR::ID("E"), IR::Vector<IR::Method>({f1, f3}));
    // One argument fits f1 exactly and f3 through the default of b, and neither is preferred.
    EXPECT_EQ(ambiguous->lookupMethod(IR::ID("f"), args({""})), nullptr);
    // One error names the method and one more is counted for each of the two candidates.
    EXPECT_EQ(d.errors(), 3u);
    EXPECT_TRUE(d.says("Ambiguous method f")) << d.text();
    EXPECT_TRUE(d.says("Candidate is")) << d.text();
}

TEST(BlockValues, SetAndGet) {
    const IR::Parameter* p = param("p", Plain);
    const IR::Parameter* q = param("q", Plain);
    auto* table = new IR::P4Table(IR::ID("t"), new IR::TableProperties());
    auto* block = new IR::TableBlock(Util::SourceInfo(), table, {}, table);
    block->setValue(p, new IR::Constant(IR::Type_InfInt::get(), 1, 10));
    // Null is a value that can be stored: q is then known to the block and reads back as null,
    // whereas the unknown parameter r below throws.
    block->setValue(q, nullptr);
    // An equivalent value keeps the first one and its place.
    const IR::CompileTimeValue* first = block->getValue(p);
    block->setValue(p, new IR::Constant(IR::Type_InfInt::get(), 1, 10));
    // The comparison is by pointer, so the second constant must not have replaced the first.
    EXPECT_EQ(block->getValue(p), first);
    EXPECT_EQ(block->constantValue.begin()->first, p);
    EXPECT_EQ(block->getValue(q), nullptr);
    // A different value for a parameter that already has one is a bug, not an update.
    EXPECT_THROW(block->setValue(p, new IR::Constant(IR::Type_InfInt::get(), 2, 10)),
                 Util::CompilerBug);
    EXPECT_THROW(block->getValue(param("r", Plain)), Util::CompilerBug);
    EXPECT_THROW(block->getValue(nullptr), Util::CompilerBug);
    EXPECT_THROW(block->setValue(nullptr, nullptr), Util::CompilerBug);
}

TEST(BlockStatement, AppendFlattensBlocksWithoutNewAnnotations) {
    auto* a = new IR::ExitStatement(position(2));
    auto* b = new IR::ExitStatement(position(3));
    auto* c = new IR::ExitStatement(position(3));
    IR::BlockStatement outer;
    outer.append(a);
    // The nested block counts with its own position.
    outer.append(new IR::BlockStatement(position(4), {}, {b, c}));
    EXPECT_EQ(outer.components.size(), 3u);
    EXPECT_EQ(outer.srcInfo.getStart().getLineNumber(), 2u);
    EXPECT_EQ(outer.srcInfo.getEnd().getLineNumber(), 4u);

    IR::Vector<IR::Annotation> annotations;
    annotations.push_back(new IR::Annotation(Util::SourceInfo(), IR::ID("hidden"),
                                             IR::Vector<IR::Expression>(), false));
    // The outer block has no such annotation, and flattening would lose it, so this block must
    // stay whole as the fourth component.
    auto* annotated = new IR::BlockStatement(Util::SourceInfo(), annotations, {a});
    outer.append(annotated);
    EXPECT_EQ(outer.components.size(), 4u);
    EXPECT_EQ(outer.components.at(3), annotated);
}

}  // namespace
}  // namespace P4

namespace P4 {
namespace {

TEST(TableApply, ResultStructOverTheActions) {
    auto* actions = new IR::ActionList(IR::IndexedVector<IR::ActionListElement>());
    IR::IndexedVector<IR::Property> props;
    props.push_back(new IR::Property(IR::ID("actions"), actions, false));
    auto* table = new IR::P4Table(IR::ID("t"), new IR::TableProperties(props));
    const IR::Type_Method* apply = table->getApplyMethodType();
    ASSERT_NE(apply, nullptr);
    EXPECT_TRUE(apply->parameters->parameters.empty());
    const auto* result = apply->returnType->to<IR::Type_Struct>();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->name.name, cstring("t"));
    // Joining the names checks their number and order in a single comparison.
    std::string fields;
    for (const IR::StructField* f : result->fields) fields += f->name.name.string() + " ";
    EXPECT_EQ(fields, "hit miss action_run ");
    EXPECT_TRUE(result->fields.at(2)->type->is<IR::Type_ActionEnum>());

    Diagnostics d;
    // Without a list of actions there is no result type to build, so the call reports an error and
    // returns null, which callers must expect.
    auto* bare = new IR::P4Table(IR::ID("u"), new IR::TableProperties());
    EXPECT_EQ(bare->getApplyMethodType(), nullptr);
    EXPECT_TRUE(d.says("table does not contain a list of actions")) << d.text();
}

}  // namespace
}  // namespace P4
