// What the evaluated program tells later stages: the main package, and the
// values bound to a block's constructor parameters.

#include <gtest/gtest.h>

#include <vector>

#include "ir/ir.h"
#include "lib/exceptions.h"
#include "test/unit/ir/diagnostics_capture.h"

namespace P4::IR {
namespace {

// Builds evaluated blocks by hand and checks the answers later stages get from them: a program's
// main package, the values bound to constructor parameters, and the size of an array type.
// packageType() and optionalParameter() make the parameter lists that instantiate() binds values
// against. Diagnostics captures the errors and warnings reported while it is in scope, so mistakes
// in the input program are checked as messages, while misuse by the compiler itself is expected to
// throw CompilerBug.
const Type_Package* packageType(std::initializer_list<const Parameter*> params) {
    IndexedVector<Parameter> list;
    for (const auto* p : params) list.push_back(p);
    return new Type_Package(ID("Pkg"), new ParameterList(list));
}

const Parameter* optionalParameter(cstring name) {
    Vector<Annotation> annotations;
    annotations.push_back(new Annotation(ID(Annotation::optionalAnnotation), {}, false));
    return new Parameter(ID(name), annotations, Type_Boolean::get());
}

// getMain() has two things to get right: the declaration named main among the program's objects,
// and the block recorded for it in the value map. When either is unsuitable the result is null.
TEST(ToplevelBlock, GetMain) {
    const auto* type = packageType({});
    const auto* mainInstance = new Declaration_Instance(ID("main"), type, new Vector<Argument>());
    const auto* package = new PackageBlock(mainInstance, type, type);
    // A block of the wrong kind for the same declaration: it is a valid map value but no package,
    // so getMain() has to check the value's class.
    const auto* other = new ExternBlock(
        mainInstance, type, new Type_Extern(ID("E")),
        new Method(ID("E"), new Type_Method(new ParameterList(IndexedVector<Parameter>()),
                                            cstring("E"))));
    struct Case {
        const char* what;
        Vector<Node> objects;
        const CompileTimeValue* value;
        const PackageBlock* expected;
        const char* says;
    };
    const Case cases[] = {
        {"a package", {mainInstance}, package, package, nullptr},
        {"no main", {}, nullptr, nullptr, "Program does not contain a `main' module"},
        {"main is a constant",
         {new Declaration_Constant(ID("main"), Type_Boolean::get(), new BoolLiteral(true))},
         nullptr, nullptr, "must be a package declaration"},
        {"main is no package", {mainInstance}, other, nullptr, "expected package declaration"},
        {"main without a value", {mainInstance}, nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        P4::Test::Diagnostics d;
        ordered_map<const Node*, const CompileTimeValue*> values;
        // Rows whose program holds mainInstance get a map entry. In the last row that entry is
        // null, which getMain() passes on without a message.
        if (!c.objects.empty() && c.objects.at(0) == mainInstance) values[mainInstance] = c.value;
        ToplevelBlock top(new P4Program(c.objects), values);
        EXPECT_EQ(top.getMain(), c.expected);
        if (c.says != nullptr) {
            EXPECT_TRUE(d.says(c.says)) << d.text();
        } else {
            EXPECT_EQ(d.errors() + d.warnings(), 0u) << d.text();
        }
    }
}

TEST(InstantiatedBlock, OptionalParametersLeftOut) {
    const auto* required = new Parameter(ID("r"), Type_Boolean::get());
    const auto* optional = optionalParameter("o"_cs);
    const auto* type = packageType({required, optional});
    auto* block = new PackageBlock(new Type_Unknown(), type, type);
    const auto* value = new BoolLiteral(true);
    std::vector<const CompileTimeValue*> args = {value};
    // One value for two parameters: r takes it, and o may go without because of its annotation.
    block->instantiate(&args);
    EXPECT_EQ(block->findParameterValue("r"_cs), value);
    EXPECT_EQ(block->getParameterValue("r"_cs), value);
    // Left out: known as a parameter, but without a value.
    EXPECT_EQ(block->constantValue.count(optional), 0u);
    EXPECT_THROW(block->findParameterValue("o"_cs), Util::CompilerBug);
    // For an unknown name findParameterValue() answers null, whereas getParameterValue() insists
    // on a value and throws.
    EXPECT_EQ(block->findParameterValue("nope"_cs), nullptr);
    EXPECT_THROW(block->getParameterValue("nope"_cs), Util::CompilerBug);

    // A required parameter cannot be left out.
    auto* strict = new PackageBlock(new Type_Unknown(), type, type);
    std::vector<const CompileTimeValue*> none;
    EXPECT_THROW(strict->instantiate(&none), Util::CompilerBug);
}

TEST(Type_Array, GetSizeAtItsLimits) {
    struct Case {
        big_int size;
        size_t expected;
        const char* says;
    };
    const big_int two31 = big_int(1) << 31;
    // The size has to fit a signed 32-bit integer, and that is tested before the sign. So -2^31
    // still fits and is refused as negative, while -2^31 - 1 is already too large in magnitude. A
    // refused size reports one error and counts as 0.
    const Case cases[] = {
        {0, 0, nullptr},
        {1, 1, nullptr},
        {two31 - 1, 2147483647u, nullptr},
        {two31, 0, "Index too large"},
        {-1, 0, "Illegal array size"},
        {-two31, 0, "Illegal array size"},
        {-two31 - 1, 0, "Index too large"},
    };
    for (const auto& c : cases) {
        P4::Test::Diagnostics d;
        // The constant has type int, which has no width, so the large values arrive here without
        // being wrapped.
        Type_Array stack(Type_Boolean::get(), new Constant(new Type_InfInt(), c.size, 10));
        EXPECT_EQ(stack.getSize(), c.expected) << c.size;
        if (c.says != nullptr) {
            EXPECT_EQ(d.errors(), 1u) << c.size;
            EXPECT_TRUE(d.says(c.says)) << d.text();
        } else {
            EXPECT_EQ(d.errors(), 0u) << c.size << d.text();
        }
    }
    // A size that is still a name has no number yet; asking for it is a compiler bug, not an error
    // in the program.
    Type_Array unknown(Type_Boolean::get(), new PathExpression(new Path(ID("n"))));
    EXPECT_THROW(unknown.getSize(), Util::CompilerBug);
}

}  // namespace
}  // namespace P4::IR
