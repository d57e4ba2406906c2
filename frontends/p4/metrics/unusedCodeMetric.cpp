/*
 * Counts declarations and statements while the program is walked, and in the second of two runs
 * works out what vanished since the first. Parsers, controls, functions, ifs and switch cases push
 * a scope, so that actions and variables can be recorded by full path. Those two are compared by
 * name, the other kinds by number. The first run must have stored its results in the shared
 * Metrics before the second reaches the end of the program.
 */
#include "frontends/p4/metrics/unusedCodeMetric.h"

#include <iostream>
#include <string>

#include "lib/log.h"

namespace P4 {

// The innermost scope already holds the whole path, so one join is enough: with "C.if_7" on top, x
// becomes "C.if_7.x".
cstring UnusedCodeMetricPass::qualified(cstring name) const {
    if (scope.empty()) return name;
    return cstring(scope.back().string() + "." + name.string());
}

bool UnusedCodeMetricPass::scope_enter(cstring name) {
    scope.push_back(qualified(name));
    return true;
}

void UnusedCodeMetricPass::scope_leave() {
    if (!scope.empty()) scope.pop_back();
}

bool UnusedCodeMetricPass::preorder(const IR::Function *node) {
    ++counts.functions;
    return scope_enter(node->getName().name);
}

bool UnusedCodeMetricPass::preorder(const IR::IfStatement *node) {
    return scope_enter(cstring("if_" + std::to_string(node->id)));
}

bool UnusedCodeMetricPass::preorder(const IR::SwitchCase *node) {
    return scope_enter(cstring("case_" + std::to_string(node->id)));
}

bool UnusedCodeMetricPass::preorder(const IR::P4Action *node) {
    // Returning false skips the action's children as well, so nothing inside NoAction is counted.
    if (node->getName().name == "NoAction") return false;
    actions().push_back(qualified(node->getName().name));
    return true;
}

void UnusedCodeMetricPass::postorder(const IR::IfStatement *node) {
    // An if counts once and its else once more, so an if with an else gives 2.
    ++counts.conditionals;
    if (node->ifFalse != nullptr) ++counts.conditionals;
    scope_leave();
}

void UnusedCodeMetricPass::postorder(const IR::Declaration_Variable *node) {
    variables().push_back(qualified(node->getName().name));
}

void UnusedCodeMetricPass::postorder(const IR::ParserState *node) {
    cstring name = node->getName().name;
    if (name != IR::ParserState::accept && name != IR::ParserState::reject) ++counts.states;
}

void UnusedCodeMetricPass::recordBefore() { metrics.unusedCodeBefore = counts; }

namespace {

// Stops at 0, since the unsigned difference would wrap when a kind has grown: 3 before and 5 after
// give 0.
uint32_t vanished(uint32_t before, uint32_t after) { return before > after ? before - after : 0; }

/// How many names of `before` no name of `after` contains; a renamed
/// declaration keeps its old name as a prefix.
uint32_t missing(const std::vector<cstring> &before, const std::vector<cstring> &after) {
    uint32_t count = 0;
    for (cstring name : before) {
        // "C.a" counts as kept when the later list has "C.a_0". A null name is compared as empty
        // text, which any non-null name contains.
        std::string text = name.isNull() ? std::string() : name.string();
        bool found = false;
        for (cstring other : after) {
            if (!other.isNull() && other.string().find(text) != std::string::npos) {
                found = true;
                break;
            }
            if (other.isNull() && text.empty()) {
                found = true;
                break;
            }
        }
        if (!found) ++count;
    }
    return count;
}

void list(const char *heading, const std::vector<cstring> &names) {
    std::cout << heading << std::endl;
    for (cstring name : names) std::cout << " - " << (name.isNull() ? "<null>" : name.c_str()) << std::endl;
}

}  // namespace

void UnusedCodeMetricPass::recordAfter() {
    const auto &before = metrics.unusedCodeBefore;
    auto &result = metrics.unusedCodeInstances;
    // This pass leaves its variable and action counters at 0, so those two differences are 0 and
    // missing() below supplies the numbers.
    result.variables = vanished(before.variables, counts.variables);
    result.states = vanished(before.states, counts.states);
    result.enums = vanished(before.enums, counts.enums);
    result.conditionals = vanished(before.conditionals, counts.conditionals);
    result.actions = vanished(before.actions, counts.actions);
    result.functions = vanished(before.functions, counts.functions);
    result.parameters = vanished(before.parameters, counts.parameters);
    result.returns = vanished(before.returns, counts.returns);

    // With three actions before, one left and one of the others inlined, missing() gives 2 and the
    // subtraction leaves 1 unused.
    result.actions += missing(metrics.actionsBefore, metrics.actionsAfter);
    // Inlined actions vanish without being unused.
    if (metrics.inlinedActions <= result.actions) result.actions -= metrics.inlinedActions;
    result.variables += missing(metrics.variablesBefore, metrics.variablesAfter);

    if (LOGGING(3)) {
        list("Original actions: ", metrics.actionsBefore);
        list("Transformed actions: ", metrics.actionsAfter);
        list("Original variables: ", metrics.variablesBefore);
        list("Transformed variables: ", metrics.variablesAfter);
    }
}

void UnusedCodeMetricPass::postorder(const IR::P4Program *) {
    if (isBefore)
        recordBefore();
    else
        recordAfter();
}

}  // namespace P4
