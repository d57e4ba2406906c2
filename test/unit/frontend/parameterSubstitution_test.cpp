/*
 * Binds hand-built argument lists to hand-built parameter lists and checks the bindings, the
 * reported errors and the debug output. The lists come from abc() and arguments(), and bindings()
 * flattens a substitution into one string that can be compared. A Diagnostics object is declared
 * before populate() runs so that it collects what is reported. User mistakes are expected as
 * diagnostics, with the remaining arguments still bound, while misuse by calling code is expected
 * as a thrown CompilerBug.
 */
#include "frontends/p4/parameterSubstitution.h"

#include <sstream>

#include <gtest/gtest.h>

#include "ir/dbprint.h"
#include "lib/exceptions.h"
#include "test/unit/frontend/program_builder.h"
#include "test/unit/ir/diagnostics_capture.h"

namespace P4::Test {
namespace {

// Builds new nodes on each call, so a test that looks parameters up by node has to keep the list
// it passed to populate().
const IR::ParameterList* abc() {
    return params({param("a", 1, bits(8)), param("b", 1, bits(8)), param("c", 1, bits(8))});
}

/// Arguments written as "1" (positional) or "b=1" (named), each at column i.
const IR::Vector<IR::Argument>* arguments(std::initializer_list<const char*> texts) {
    auto* result = new IR::Vector<IR::Argument>();
    unsigned column = 1;
    for (const char* text : texts) {
        std::string t(text);
        auto eq = t.find('=');
        // Without '=' eq is npos, and npos + 1 wraps to 0, so substr takes the whole text. For
        // "b=2" eq is 1 and substr(2) leaves "2". The value stands two columns after the argument,
        // where it would follow a one-letter name and '='. std::stoi throws if no number is there.
        const auto* value = new IR::Constant(at(2, column + 2), std::stoi(t.substr(eq + 1)));
        if (eq == std::string::npos)
            result->push_back(new IR::Argument(at(2, column), value));
        else
            result->push_back(new IR::Argument(
                at(2, column), IR::ID(at(2, column), cstring(t.substr(0, eq))), value));
        column += 10;
    }
    return result;
}

// A null message means that no error is expected; otherwise exactly one is. The args list refers
// to an array that lives as long as the braced Case it was written in, so visit cases by reference
// and don't let a copy outlive them.
struct Case {
    const char* what;
    std::initializer_list<const char*> args;
    const char* bound;  // the bound parameters in binding order, each with its value
    const char* message;
};

// Parameters without an argument don't appear, and the order is that of the arguments: "b=2",
// "a=1" gives "b=2 a=1".
std::string bindings(const ParameterSubstitution& s) {
    std::string result;
    for (const IR::Parameter* p : s.getParametersInArgumentOrder()) {
        if (!result.empty()) result += " ";
        result += p->name.name.string() + "=" + s.lookup(p)->expression->toString().string();
    }
    return result;
}

TEST(ParameterSubstitution, Bindings) {
    // Named arguments don't move the positional cursor: "c=1", "c=2", "3" still binds 3 to a. The
    // cursor doesn't skip a parameter bound by name either, so "a=1", "2" is an error and not b=2.
    const Case cases[] = {
        {"positional", {"1", "2"}, "a=1 b=2", nullptr},
        {"named, in argument order", {"b=2", "a=1"}, "b=2 a=1", nullptr},
        {"a named argument leaves the cursor", {"b=1", "2"}, "b=1 a=2", nullptr},
        {"no arguments", {}, "", nullptr},
        {"an unknown name", {"x=1", "2"}, "a=2", "No parameter named x"},
        // Two arguments for one parameter are the user's mistake.
        {"a name after a positional argument", {"1", "a=2"}, "a=1",
         "parameter a already has an argument"},
        {"a positional argument after its name", {"a=1", "2"}, "a=1",
         "parameter a already has an argument"},
        {"a name given twice", {"c=1", "c=2", "3"}, "c=1 a=3",
         "parameter c already has an argument"},
    };
    for (const auto& c : cases) {
        // A new collector for each case keeps the error counts from adding up.
        Diagnostics diag;
        ParameterSubstitution s;
        s.populate(abc(), arguments(c.args));
        EXPECT_EQ(bindings(s), c.bound) << c.what;
        if (c.message) {
            EXPECT_EQ(diag.errors(), 1u) << c.what;
            EXPECT_TRUE(diag.says(c.message)) << c.what << ": " << diag.text();
        } else {
            EXPECT_EQ(diag.errors(), 0u) << c.what << ": " << diag.text();
        }
        // The list is expected to be set even when an argument was rejected.
        EXPECT_NE(s.getParameterList(), nullptr);
    }
}

TEST(ParameterSubstitution, InternalFailures) {
    Diagnostics diag;
    ParameterSubstitution s;
    EXPECT_THROW(s.populate(params({param("a", 1, bits(8))}), arguments({"1", "2"})),
                 Util::CompilerBug);
    ParameterSubstitution twice;
    // Binding nothing still counts as populating, so the second call has to throw.
    twice.populate(abc(), arguments({}));
    EXPECT_THROW(twice.populate(abc(), arguments({})), Util::CompilerBug);
    ParameterSubstitution direct;
    EXPECT_THROW(direct.add(param("a", 1, bits(8)), nullptr), Util::CompilerBug);
}

TEST(ParameterSubstitution, DebugPrint) {
    Diagnostics diag;
    const auto* list = abc();
    ParameterSubstitution s;
    // The arguments come in the order b, a, so the output below shows that printing follows the
    // parameter list. c stays unbound and prints as a null argument.
    s.populate(list, arguments({"b=2", "1"}));
    auto dbp = [](const IR::INode* n) { return std::string(IR::dbp(n).c_str()); };
    auto full = [](const IR::Node* n) {
        std::ostringstream out;
        out << n;
        return out.str();
    };
    const auto& ps = list->parameters;
    const auto *a = s.lookup(ps.at(0)), *b = s.lookup(ps.at(1));
    // Each binding once, in parameter order, with the argument in full.
    std::ostringstream headed;
    s.dbprint(headed);
    EXPECT_EQ(headed.str(), "paramList:\n" + dbp(ps.at(0)) + "=>" + dbp(a) + " " + full(a) +
                                "\n" + dbp(ps.at(1)) + "=>" + dbp(b) + " " + full(b) + "\n" +
                                dbp(ps.at(2)) + "=><nullptr> <null>\n");
    std::ostringstream bare;
    // The flag belongs to this one stream. With it the head line and the full argument text are
    // left out, and just the node pairs remain.
    DBPrint::dbsetflags(bare, 0x20, 0x20);
    s.dbprint(bare);
    EXPECT_EQ(bare.str(), dbp(ps.at(0)) + "=>" + dbp(a) + "\n" + dbp(ps.at(1)) + "=>" + dbp(b) +
                              "\n" + dbp(ps.at(2)) + "=><nullptr>\n");
    // Without a list: the bindings in the order they were added, under their own head.
    ParameterSubstitution added;
    // b is added before a to tell the order of adding from the order of declaration.
    added.add(ps.at(1), b);
    added.add(ps.at(0), a);
    std::ostringstream byName;
    added.dbprint(byName);
    EXPECT_EQ(byName.str(), "parametersByName:\n" + dbp(ps.at(1)) + "=>" + dbp(b) + " " +
                                full(b) + "\n" + dbp(ps.at(0)) + "=>" + dbp(a) + " " + full(a) +
                                "\n");
    ParameterSubstitution empty;
    empty.populate(params({}), arguments({}));
    std::ostringstream none;
    empty.dbprint(none);
    EXPECT_EQ(none.str(), "paramList:\n");
}

TEST(ParameterSubstitution, ParametersInDeclarationOrder) {
    ParameterSubstitution empty;
    // Before populate() the enumerator is empty but not null.
    EXPECT_FALSE(empty.getParametersInOrder()->moveNext());
    ParameterSubstitution s;
    s.populate(abc(), arguments({"c=1"}));
    auto* e = s.getParametersInOrder();
    std::string names;
    while (e->moveNext()) names += e->getCurrent()->name.name.string();
    // The enumeration covers unbound parameters too, while containsName() answers for bound ones:
    // a is listed here but not contained.
    EXPECT_EQ(names, "abc");
    EXPECT_TRUE(s.containsName("c"_cs));
    EXPECT_FALSE(s.containsName("a"_cs));
}

}  // namespace
}  // namespace P4::Test
