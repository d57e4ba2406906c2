// P4_14 control functions and tables as P4_16 controls: call order, local
// instances, table applications and table properties.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "frontends/common/constantFolding.h"
#include "frontends/p4-14/fromv1.0/converters.h"
#include "frontends/p4-14/fromv1.0/expressionConverter.h"
#include "frontends/p4-14/fromv1.0/programStructure.h"
#include "frontends/p4-14/fromv1.0/statementConverter.h"
#include "frontends/p4-14/typecheck.h"
#include "frontends/p4/toP4/toP4.h"
#include "frontends/parsers/p4-14/parserDriver.h"
#include "lib/compile_context.h"
#include "lib/error.h"
#include "squeezed_text.h"
#include "test/unit/frontend/p4_14_converted.h"

namespace P4::Test {
namespace {

/// Builds only the controls; the stateful objects and actions are stand-ins
/// that show what they were asked for.
class ControlsOnly : public P4V1::ProgramStructure {
    // The instance has neither type nor constructor arguments, so it prints as, for example,
    // "direct_counter() cnt;". Tests can then search for the kind of object and its name in one
    // short text.
    static IR::Declaration_Instance *instance(cstring name, const char *type) {
        return new IR::Declaration_Instance(IR::ID(name),
                                            new IR::Type_Name(new IR::Path(IR::ID(type))),
                                            new IR::Vector<IR::Argument>());
    }

 public:
    // Leaves out the real body. The action made here holds one call for each object it was given,
    // named after that object, so a copy for a table with the counter cnt prints as "action a1_1()
    // { cnt(); }" and shows which object reached it.
    const IR::P4Action *convertAction(const IR::ActionFunction *action, cstring newName,
                                      const IR::Meter *meter, cstring counter) override {
        auto *body = new IR::BlockStatement();
        auto mark = [&](cstring object) {
            body->components.push_back(new IR::MethodCallStatement(new IR::MethodCallExpression(
                new IR::PathExpression(new IR::Path(IR::ID(object))))));
        };
        // The counter comes before the meter; with neither, the body stays empty.
        if (!counter.isNullOrEmpty()) mark(counter);
        if (meter != nullptr) mark(meter->name.name);
        // The new name is the one tables refer to, and the annotation keeps the P4_14 name. The
        // parameter list is empty even for a2(x), so these tests can check the arguments of a
        // table's default action but not the signature of an action.
        return new IR::P4Action(IR::ID(newName), addGlobalNameAnnotation(action->name.name),
                                new IR::ParameterList(), body);
    }
    const IR::Declaration_Instance *convertDirectCounter(const IR::Counter *,
                                                         cstring newName) override {
        return instance(newName, "direct_counter");
    }
    const IR::Declaration_Instance *convertDirectMeter(const IR::Meter *,
                                                       cstring newName) override {
        return instance(newName, "direct_meter");
    }
    // Serves counters and meters that are not bound to a table; both come out as "counter".
    const IR::Declaration_Instance *convert(const IR::CounterOrMeter *, cstring newName) override {
        return instance(newName, "counter");
    }
    const IR::Declaration_Instance *convertActionProfile(const IR::ActionProfile *,
                                                         cstring newName) override {
        return instance(newName, "action_profile");
    }
    // Returns the lists in the order the calculation names them and skips names that have no list.
    // The selector keys of a table with a profile come from these fields.
    std::vector<const IR::FieldList *> getFieldLists(
        const IR::FieldListCalculation *calculation) override {
        std::vector<const IR::FieldList *> result;
        for (const auto &name : calculation->input->names)
            if (const auto *list = fieldLists.get(name.name)) result.push_back(list);
        return result;
    }
};

struct Controls {
    // The order of these two members matters. The guard makes the context current before the
    // constructor's body creates the structure, and as members are destroyed in reverse, it lets
    // go of the context before that is destroyed.
    BaseCompileContext context;
    AutoCompileContext guard{&context};
    P4V1::ProgramStructure *structure = nullptr;
    /// The printed top-level declarations made by the controls, one a line.
    std::vector<std::string> declarations;
    // All declarations joined, for failure messages and for searches over the whole output.
    std::string text;
    unsigned errors() { return context.errorReporter().getErrorCount(); }

    explicit Controls(const std::string &source) {
        // The checks and call graphs the controls need, without the rest of
        // the conversion.
        structure = new ControlsOnly();
        // The structure gets its context and its output names by hand, as no converter is there to
        // do it; both are in place before the passes fill it.
        structure->conversionContext = new P4V1::ConversionContext();
        structure->populateOutputNames();
        std::istringstream in(source);
        const auto *program = V1::V1ParserDriver::parse(in, "t.p4", 1);
        EXPECT_NE(program, nullptr);
        // A constructor cannot use the fatal gtest assertions, so a failed parse is recorded above
        // and the object is left without declarations.
        if (program == nullptr) return;
        // The passes work by filling the structure, so the program they return is not needed.
        program->apply(*structureFillingPasses(structure));
        // With errors in the program no controls are built and the declarations stay empty. Tests
        // that expect output therefore check errors() first.
        if (errors() != 0) return;
        structure->createControls();
        for (const auto *declaration : *structure->declarations) {
            // Squeezing puts each declaration on one line, so the tests can search for text that
            // the printer spreads over several.
            declarations.push_back(squeezed(toP4(declaration->to<IR::INode>())));
            text += declarations.back() + "\n";
        }
    }
    /// The printed control of that name, or empty.
    std::string control(const std::string &name) const {
        // An rfind that may only match at position 0 is a test for a prefix. The parenthesis in
        // the pattern keeps "c1" from matching a control named "c10".
        for (const auto &line : declarations)
            if (line.rfind("control " + name + "(", 0) == 0) return line;
        return {};
    }
    // Meant for programs whose declarations are all controls. The name is the word before the
    // first parenthesis: in "control c2(inout ..." the parenthesis is at 10 and the blank at 7,
    // which leaves the two characters from 8. For "action_profile() p;" it would give the type and
    // not the name.
    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (const auto &line : declarations) {
            auto open = line.find('(');
            auto space = line.rfind(' ', open);
            result.push_back(line.substr(space + 1, open - space - 1));
        }
        return result;
    }
};

// Shared by the tests, which append their tables and controls. The parser returns ingress, so each
// test has to supply that control. The action a2 is the one with a parameter, which the tests of
// default arguments rely on.
const char *kPrologue = R"(
header_type h_t { fields { f : 8; g : 16; } }
header h_t h;
parser start { extract(h); return ingress; }
action a1() { modify_field(h.f, 1); }
action a2(x) { modify_field(h.f, x); }
action a3() { no_op(); }
)";

TEST(P4_14Controls, CalleesComeFirstAndAreAppliedThroughInstances) {
    Controls c(std::string(kPrologue) + R"(
control c2 { }
control c1 { c2(); c2(); }
control unused { }
control egress { c2(); }
control ingress { c1(); }
)");
    ASSERT_EQ(c.errors(), 0u);
    // A callee precedes its callers, and egress is converted before ingress. The control that
    // nothing calls is not in the output at all.
    EXPECT_EQ(c.names(), (std::vector<std::string>{"c2", "c1", "egress", "ingress"})) << c.text;
    // Two calls of c2 in one control share one instance, declared once and applied twice. Each
    // application passes on the three parameters that every control here has.
    EXPECT_NE(c.control("c1").find("@name(\".c2\") c2() c2_0; apply { c2_0.apply(hdr, meta, "
                                   "standard_metadata); c2_0.apply(hdr, meta, "
                                   "standard_metadata); }"),
              std::string::npos)
        << c.text;
    // Instance names are unique over the whole program, so egress gets c2_1 although c2_0 is local
    // to c1.
    EXPECT_NE(c.control("egress").find("c2() c2_1; apply { c2_1.apply(hdr, meta, "
                                       "standard_metadata); }"),
              std::string::npos)
        << c.text;
    EXPECT_NE(c.control("ingress").find("control ingress(inout headers hdr, inout metadata meta, "
                                        "inout standard_metadata_t standard_metadata)"),
              std::string::npos)
        << c.text;
    EXPECT_NE(c.control("ingress").find("c1_0.apply(hdr, meta, standard_metadata);"),
              std::string::npos)
        << c.text;
    EXPECT_EQ(c.text.find("unused"), std::string::npos) << c.text;
}

TEST(P4_14Controls, AMissingEgressIsEmptyAndLast) {
    Controls c(std::string(kPrologue) + "control ingress { }\n");
    ASSERT_EQ(c.errors(), 0u);
    // An egress added for the sake of completeness follows ingress, whereas a written one comes
    // before it, as the test above shows.
    EXPECT_EQ(c.names(), (std::vector<std::string>{"ingress", "egress"})) << c.text;
    EXPECT_EQ(c.declarations.back(),
              "control egress(inout headers hdr, inout metadata meta, inout standard_metadata_t "
              "standard_metadata) { apply { } }");
}

TEST(P4_14Controls, RecursionIsRefused) {
    // The first program reaches a cycle of two controls from ingress, the second has a control
    // that calls itself.
    for (const char *controls : {"control ingress { c1(); }\ncontrol c1 { c2(); }\n"
                                 "control c2 { c1(); }\n",
                                 "control ingress { ingress(); }\n"}) {
        Controls c(std::string(kPrologue) + "action_profile p { actions { a1; } }\n" + controls);
        EXPECT_EQ(c.errors(), 1u) << controls;
        // The program also declares an action profile, which would be a top-level declaration of
        // its own. That even this is absent shows that the refusal comes before anything is
        // declared.
        EXPECT_TRUE(c.declarations.empty()) << c.text;
    }
}

/// The body of the ingress control after its local declarations.
std::string ingressBody(const Controls &c) {
    // Gives an empty string if there is no such control, which then fails the comparison in the
    // caller.
    std::string control = c.control("ingress");
    // The blank and brace in the pattern separate the control's own block from applications such
    // as "t.apply()". The 2 taken off below is the last blank and brace: "... { apply { } }"
    // becomes "apply { }".
    auto apply = control.find("apply {");
    if (apply == std::string::npos) return control;
    // Without the control's own closing brace.
    return control.substr(apply, control.size() - apply - 2);
}

TEST(P4_14Controls, TableApplications) {
    struct Case {
        const char *statement;
        const char *body;
    };
    // A hit or miss block turns the application into an if on the hit field, and action blocks
    // turn it into a switch on action_run. A miss block alone needs an empty statement as the
    // first branch, printed as ";", while a hit block that is written but empty prints as "{ }".
    const Case cases[] = {
        {"apply(t);", "apply { t.apply(); }"},
        {"apply(t) { }", "apply { t.apply(); }"},
        {"apply(t) { hit { apply(u); } }", "apply { if (t.apply().hit) { u.apply(); } }"},
        {"apply(t) { miss { apply(u); } }",
         "apply { if (t.apply().hit) { ; } else { u.apply(); } }"},
        {"apply(t) { miss { apply(u); } hit { } }",
         "apply { if (t.apply().hit) { } else { u.apply(); } }"},
        {"apply(t) { a1 { apply(u); } default { } }",
         "apply { switch (t.apply().action_run) { a1: { u.apply(); } default: { } } }"},
        // The default case goes last, the only place P4_16 allows it.
        {"apply(t) { default { } a1 { } }",
         "apply { switch (t.apply().action_run) { a1: { } default: { } } }"},
        // Labels written together fall through to the first one's block.
        {"apply(t) { a1, a2, a3 { apply(u); } }",
         "apply { switch (t.apply().action_run) { a3: a2: a1: { u.apply(); } } }"},
        // A label written again takes the later block; each shared label
        // still falls through to its own block.
        {"apply(t) { a1 { } a2 { } a1, a3 { apply(u); } a2, a4 { } }",
         "apply { switch (t.apply().action_run) { a3: a1: { u.apply(); } a4: a2: { } } }"},
        {"if (valid(h)) { apply(t); } else { apply(u); }",
         "apply { if (hdr.h.isValid()) { t.apply(); } else { u.apply(); } }"},
        {"if (h.f == 1) { apply(t); }", "apply { if (hdr.h.f == 8w1) { t.apply(); } }"},
        {"if (h.f == 1) { } else { apply(t); }",
         "apply { if (hdr.h.f == 8w1) { } else { t.apply(); } }"},
    };
    for (const auto &test : cases) {
        // The table t lists all four actions, so any of them can serve as a label; u is there only
        // to give the blocks something visible to hold.
        Controls c(std::string(kPrologue) + R"(
action a4() { no_op(); }
table t { actions { a1; a2; a3; a4; } }
table u { actions { a1; } }
control ingress { )" +
                   test.statement + " }\n");
        ASSERT_EQ(c.errors(), 0u) << test.statement;
        EXPECT_EQ(ingressBody(c), test.body) << test.statement;
    }
}

TEST(P4_14Controls, HitAndMissDoNotMixWithActions) {
    Controls c(std::string(kPrologue) + R"(
table t { actions { a1; } }
control ingress { apply(t) { hit { } a1 { } } }
)");
    EXPECT_EQ(c.errors(), 1u);
    // The conversion goes on after the error and treats "hit" like an action label, so the control
    // is still present in the output.
    EXPECT_NE(ingressBody(c).find("switch (t.apply().action_run) { hit: { } a1: { } }"),
              std::string::npos)
        << c.text;
}

TEST(P4_14Controls, ACallOfNoControlIsTheProgramsError) {
    // The called name is that of a primitive and not of a control. Exactly one error is expected,
    // so the later steps must not report the same call again.
    Controls c(std::string(kPrologue) + "control ingress { drop(); }\n");
    EXPECT_EQ(c.errors(), 1u);
}

TEST(P4_14Controls, ActionsOnceCalleesFirstThenTablesInNameOrder) {
    // Tables are taken by name, so ta comes before tb although it is applied later. It brings in
    // a2; then tb brings in both, but only after its callees a1 and a3. The default action a1 is
    // there already by then.
    Controls c(std::string(kPrologue) + R"(
action both() { a1(); a3(); }
table tb { actions { both; a2; } default_action : a1; }
table ta { actions { a2; } }
control ingress { apply(tb); apply(ta); }
)");
    ASSERT_EQ(c.errors(), 0u);
    std::string control = c.control("ingress");
    // Actions in the order the tables (by name) list them, callees first.
    std::vector<std::string> order = {"action a2()",   "action a1()", "action a3()",
                                      "action both()", "table ta",    "table tb"};
    size_t at = 0;
    for (const auto &item : order) {
        // Each search starts where the last item was found, so the loop succeeds only if the items
        // appear in this order.
        auto found = control.find(item, at);
        ASSERT_NE(found, std::string::npos) << item << " in " << control;
        at = found;
    }
    // Two tables use a2, and a second search that starts just behind its first declaration must
    // find nothing.
    EXPECT_EQ(control.find("action a2()", control.find("action a2()") + 1), std::string::npos);
}

TEST(P4_14Tables, Properties) {
    Controls c(std::string(kPrologue) + R"(
table t {
    reads { h.f : exact; h.g mask 0xff : ternary; h : valid; h.g : range; }
    actions { a1; a3; }
    default_action : a2;
    size : 1024;
    max_size : 2048;
}
table d { actions { a1; } const default_action : a2(7); }
table none { actions { a1; } }
control ingress { apply(t); apply(d); apply(none); }
)");
    ASSERT_EQ(c.errors(), 0u);
    std::string control = c.control("ingress");
    // The default action is not in the table's list, so it is added there with @defaultonly. It is
    // written without arguments, so its parameter gets 0. The mask 0xff covers the low eight bits
    // and turns the key into the slice [7:0], whose annotation keeps the name "h.g". A valid match
    // becomes an exact match on isValid().
    EXPECT_NE(control.find("@name(\".t\") table t { actions = { a1; a3; @defaultonly a2; } "
                           "key = { hdr.h.f : exact; hdr.h.g[7:0] : ternary @name(\"h.g\"); "
                           "hdr.h.isValid(): exact; hdr.h.g : range; } size = 1024; "
                           "max_size = 2048; default_action = a2(x = 0); }"),
              std::string::npos)
        << control;
    // A default action written with an argument keeps it, and const is carried over.
    EXPECT_NE(control.find("table d { actions = { a1; @defaultonly a2; } const default_action = "
                           "a2(7); }"),
              std::string::npos)
        << control;
    // Properties that the P4_14 table does not set are left out instead of being printed with
    // default values.
    EXPECT_NE(control.find("table none { actions = { a1; } }"), std::string::npos) << control;
}

// An action that updates a direct counter or meter belongs to one table, so tables that share a1
// each need their own copy. The copies are numbered over the whole program: a1_0 for e in egress,
// a1_1 for t and a1_2 for u.
TEST(P4_14Tables, DirectCountersAndMetersGetActionCopies) {
    Controls c(std::string(kPrologue) + R"(
counter cnt { type : packets; direct : t; }
meter m { type : bytes; direct : u; result : h.f; }
counter elsewhere { type : packets; direct : e; }
table t { actions { a1; a2; } default_action : a1; }
table u { actions { a1; } }
table e { actions { a1; } }
control ingress { apply(t) { a1 { } a2 { } } apply(u); }
control egress { apply(e); }
)");
    ASSERT_EQ(c.errors(), 0u);
    std::string ingress = c.control("ingress");
    auto counter = ingress.find("direct_counter() cnt;");
    auto meter = ingress.find("direct_meter() m;");
    ASSERT_NE(counter, std::string::npos) << ingress;
    ASSERT_NE(meter, std::string::npos) << ingress;
    EXPECT_LT(counter, meter);
    // The counter of table e must be declared in egress, where that table is applied, and not
    // here.
    EXPECT_EQ(ingress.find("elsewhere"), std::string::npos) << ingress;
    // egress, converted first, took a1_0 for the copy of its own table.
    EXPECT_NE(c.control("egress").find("action a1_0() { elsewhere(); }"), std::string::npos)
        << c.text;
    EXPECT_NE(ingress.find("action a1_1() { cnt(); }"), std::string::npos) << ingress;
    EXPECT_NE(ingress.find("action a2_0() { cnt(); }"), std::string::npos) << ingress;
    EXPECT_NE(ingress.find("action a1_2() { m(); }"), std::string::npos) << ingress;
    // The table lists only copies, its default action included, and names its counter in a
    // property.
    EXPECT_NE(ingress.find("table t { actions = { a1_1; a2_0; } default_action = a1_1(); "
                           "counters = cnt; }"),
              std::string::npos)
        << ingress;
    EXPECT_NE(ingress.find("table u { actions = { a1_2; } meters = m; }"), std::string::npos)
        << ingress;
    // The switch labels must follow the renaming too, since a label has to be an action that the
    // table lists.
    EXPECT_NE(ingress.find("switch (t.apply().action_run) { a1_1: { } a2_0: { } }"),
              std::string::npos)
        << ingress;
    EXPECT_NE(c.control("egress").find("direct_counter() elsewhere;"), std::string::npos) << c.text;
    // Only the copies are named by the tables: no unused originals.
    EXPECT_EQ(ingress.find("action a1()"), std::string::npos) << ingress;
    EXPECT_EQ(ingress.find("action a2()"), std::string::npos) << ingress;
}

TEST(P4_14Tables, OriginalsStayWhereSomethingElseNamesThem) {
    Controls c(std::string(kPrologue) + R"(
action both() { a3(); }
counter cnt { type : packets; direct : t; }
table t { actions { a1; both; } default_action : a2; }
table plain { actions { a1; } }
control ingress { apply(t); apply(plain); }
)");
    ASSERT_EQ(c.errors(), 0u);
    std::string ingress = c.control("ingress");
    // a1 for the plain table, a2 as the counted table's default only, a3
    // called by both's copy; both itself only as a copy.
    for (const char *kept : {"action a1()", "action a2(", "action a3()", "action both_0()"})
        EXPECT_NE(ingress.find(kept), std::string::npos) << kept << " in " << ingress;
    EXPECT_EQ(ingress.find("action both()"), std::string::npos) << ingress;
    // The default action a2 is not among the listed actions, so it stays the original and is
    // marked @defaultonly. In the test above a1 is listed as well as default, and there the
    // default names the copy.
    EXPECT_NE(ingress.find("actions = { a1_0; both_0; @defaultonly a2; } default_action = a2("),
              std::string::npos)
        << ingress;
}

TEST(P4_14Tables, ProfilesSupplyActionsAndSelectorKeys) {
    Controls c(std::string(kPrologue) + R"(
field_list fl { h.f; h.g; }
field_list_calculation hash_calc { input { fl; } algorithm : crc16; output_width : 16; }
action_selector sel { selection_key : hash_calc; }
action_profile p { actions { a1; a3; } dynamic_action_selection : sel; }
table t { reads { h.f : exact; } action_profile : p; }
control ingress { apply(t); }
)");
    ASSERT_EQ(c.errors(), 0u);
    ASSERT_FALSE(c.declarations.empty());
    // The profile is a top-level instance and precedes the controls that refer to it.
    EXPECT_EQ(c.declarations.front(), "action_profile() p;");
    // The table has no actions of its own and takes those of the profile. Its written key comes
    // first; then each field of the selector's calculation is added with the match kind
    // "selector", so hdr.h.f appears twice.
    EXPECT_NE(c.control("ingress").find("table t { actions = { a1; a3; } key = { hdr.h.f: exact; "
                                        "hdr.h.f: selector; hdr.h.g: selector; } "
                                        "implementation = p; }"),
              std::string::npos)
        << c.text;
}

TEST(P4_14Tables, MissingObjectsAbandonTheControl) {
    struct Case {
        const char *declarations;
        const char *message;
    };
    const Case cases[] = {
        {"table t { actions { a1; } action_profile : nothere; }", "Cannot locate action profile"},
        {"counter cnt { type : packets; direct : nothere; }\ntable t { actions { a1; } }",
         "Cannot locate table"},
        {"meter m { type : bytes; direct : nothere; result : h.f; }\ntable t { actions { a1; } }",
         "Cannot locate table"},
        {"table t { actions { a1; nothere; } }", "Cannot locate action"},
        {"table t { actions { a1; } default_action : nothere; }", "Cannot locate action"},
        {"action_profile p { actions { a1; nothere; } }\ntable t { action_profile : p; }",
         "Cannot locate action"},
    };
    // Each program has a single name that refers to nothing. A control counts as abandoned when no
    // declaration of it is made at all, as opposed to one that lacks a table.
    for (const auto &test : cases) {
        Controls c(std::string(kPrologue) + test.declarations +
                   "\ncontrol ingress { apply(t); }\n");
        EXPECT_EQ(c.errors(), 1u) << test.declarations;
        EXPECT_EQ(c.control("ingress"), "") << c.text;
        // The source has no egress, but the empty one that would otherwise be added must be absent
        // too: the conversion stops at the first control that fails.
        EXPECT_EQ(c.control("egress"), "") << c.text;
    }
}

TEST(P4_14StatementConverter, NamedConditionsConvertAsPlainOnes) {
    BaseCompileContext context;
    AutoCompileContext guard(&context);
    P4V1::ProgramStructure structure;
    // The condition has an empty true branch and a null false branch. The first must still become
    // a block, the second must remain null.
    auto *condition =
        new IR::If(new IR::BoolLiteral(true), new IR::Vector<IR::Expression>(), nullptr);
    // Built from the plain condition, so both nodes hold the same parts and must give the same
    // result.
    const IR::Expression *named = new IR::NamedCond(*condition);
    for (const IR::Expression *statement :
         {static_cast<const IR::Expression *>(condition), named}) {
        IR::Vector<IR::Expression> body;
        body.push_back(statement);
        // The map of renamed objects is passed by address and stays empty, as the body calls no
        // control.
        std::map<cstring, cstring> renames;
        const auto *block = P4V1::StatementConverter(&structure, &renames).convert(&body);
        ASSERT_EQ(block->components.size(), 1u);
        const auto *result = block->components.at(0)->to<IR::IfStatement>();
        ASSERT_NE(result, nullptr);
        EXPECT_TRUE(result->condition->is<IR::BoolLiteral>());
        EXPECT_TRUE(result->ifTrue->is<IR::BlockStatement>());
        EXPECT_EQ(result->ifFalse, nullptr);
    }
    EXPECT_EQ(context.errorReporter().getErrorCount(), 0u);
}

TEST(P4_14StatementConverter, ACalledControlNeedsItsInstance) {
    BaseCompileContext context;
    AutoCompileContext guard(&context);
    P4V1::ProgramStructure structure;
    // The control has to be registered in the structure first; only then is the primitive named
    // "c" below recognized as a call of a control.
    auto *control =
        new IR::V1Control(Util::SourceInfo(), IR::ID("c"), new IR::Vector<IR::Expression>());
    structure.controls.emplace(control);
    IR::Vector<IR::Expression> body;
    body.push_back(new IR::Primitive("c"_cs, new IR::Vector<IR::Expression>()));
    std::map<cstring, cstring> renames;
    // The map has no entry for "c", so there is no instance to apply. The caller has to create the
    // instances before it converts a body, and a missing one is raised as an internal error and
    // not reported to the user.
    EXPECT_THROW(P4V1::StatementConverter(&structure, &renames).convert(&body), Util::CompilerBug);
    // Without any map the outcome must be the same exception, and not an access through the null
    // pointer.
    EXPECT_THROW(P4V1::StatementConverter(&structure, nullptr).convert(&body), Util::CompilerBug);
}

}  // namespace
}  // namespace P4::Test
