/*
 * Counts the operators and operands of a P4 program and derives the Halstead measures from them.
 * The node handlers feed three add functions, which raise the totals at once and remember the
 * distinct names. When the walk is back at the program node, the sizes of those collections become
 * the unique counts and the measures are computed. A handler that returns false takes over its
 * node's children, so whatever it doesn't visit itself stays uncounted.
 */
#include "frontends/p4/metrics/halsteadMetrics.h"

#include <cmath>
#include <iostream>

#include "lib/log.h"

namespace P4 {

// With 4 unique and 10 total operators, 4 unique and 12 total operands: vocabulary 8, length 22,
// difficulty (12 / 4) * (4 * 0.5) = 6, volume 22 * log2(8) = 66, deliveredBugs 0.022 and effort
// 396.
void computeHalsteadMeasures(HalsteadMetrics &metrics, uint32_t uniqueOperators,
                             uint32_t uniqueOperands) {
    uint32_t n1 = uniqueOperators, n2 = uniqueOperands;
    uint32_t N1 = metrics.totalOperators, N2 = metrics.totalOperands;
    metrics.uniqueOperators = n1;
    metrics.uniqueOperands = n2;
    metrics.vocabulary = n1 + n2;
    metrics.length = N1 + N2;
    metrics.difficulty =
        n2 == 0 ? 0.0 : (static_cast<double>(N2) / n2) * (static_cast<double>(n1) * 0.5);
    // An empty vocabulary needs its own case: log2(0) is minus infinity, and 0 times that is NaN,
    // which would spread to the effort.
    metrics.volume = metrics.vocabulary == 0
                         ? 0.0
                         : static_cast<double>(metrics.length) * std::log2(metrics.vocabulary);
    metrics.deliveredBugs = metrics.vocabulary == 0 ? 0.0 : metrics.volume / 3000;
    metrics.effort = metrics.volume * metrics.difficulty;
}

HalsteadMetricsPass::HalsteadMetricsPass(Metrics &metrics) : metrics(&metrics.halsteadMetrics) {
    setName("HalsteadMetricsPass");
    // Member names that are not operands in `x.name`. When such a member is called, the call
    // handler counts the name as an operator.
    for (const char *word :
         {"extract", "emit", "isValid", "setValid", "setInvalid", "push_front", "pop_front",
          "next", "last", "apply", "hit", "miss", "action_run", "accept", "mark_to_drop", "read",
          "write", "count", "execute", "clear", "update", "get", "verify", "clone", "resubmit",
          "recirculate", "transition", "size", "max_length", "length"})
        keywords.insert(cstring(word));
    // Match kinds stand in table keys as plain path expressions; this set keeps them from being
    // counted as operands there.
    for (const char *kind : {"exact", "lpm", "ternary", "range", "optional"})
        matchTypes.insert(cstring(kind));
}

void HalsteadMetricsPass::addUnaryOperator(const cstring &op) {
    uniqueUnaryOperators.insert(op);
    ++metrics->totalOperators;
}

void HalsteadMetricsPass::addBinaryOperator(const cstring &op) {
    uniqueBinaryOperators.insert(op);
    ++metrics->totalOperators;
}

// A name known as a header or struct field is unique once for the whole program; another name is
// unique once per scope. A local `tmp` used in two controls gives two unique operands, a field
// `ttl` used in both gives one. The total rises by one per call either way.
void HalsteadMetricsPass::addOperand(const cstring &name) {
    if (scopedOperands.empty()) scopedOperands.emplace_back();  // the program-wide scope
    if (knownFieldNames.count(name) != 0) {
        uniqueFields.insert(name);
        ++metrics->totalOperands;
        return;
    }
    // Only the innermost scope is asked, so a name already counted in an outer scope counts as new
    // here.
    if (scopedOperands.back().insert(name).second) uniqueScopedOperands.push_back(name);
    ++metrics->totalOperands;
}

// Bare names are stored without their type, and they take effect for operands met after the
// declaration has been visited.
void HalsteadMetricsPass::addFields(const IR::Type_StructLike *type) {
    for (const auto *field : type->fields) knownFieldNames.insert(field->name.toString());
}

bool HalsteadMetricsPass::preorder(const IR::Operation_Unary *node) {
    // Member is an Operation_Unary too, but the dispatch prefers its own handler.
    addUnaryOperator(node->getStringOp());
    return true;
}

void HalsteadMetricsPass::postorder(const IR::Operation_Binary *node) {
    addBinaryOperator(node->getStringOp());
}

// An assignment is a statement in the IR, not an Operation_Binary, so its operator has to be added
// by hand.
void HalsteadMetricsPass::postorder(const IR::AssignmentStatement *) { addBinaryOperator("="_cs); }

bool HalsteadMetricsPass::preorder(const IR::AbstractSlice *node) {
    // A slice adds no operator, and its bounds are no operands: only what is
    // sliced counts, and a run-time base index of `+:`.
    visit(node->e0, "e0");
    if (!node->e1->is<IR::Constant>()) visit(node->e1, "e1");
    return false;
}

// Returning true lets the walk go on into the base: `hdr.ipv4.ttl` yields the operands `ttl`,
// `ipv4` and `hdr` and two "." operators.
bool HalsteadMetricsPass::preorder(const IR::Member *node) {
    if (keywords.count(node->member.name) == 0) addOperand(node->member.name);
    addBinaryOperator("."_cs);
    return true;
}

bool HalsteadMetricsPass::preorder(const IR::PathExpression *node) {
    if (matchTypes.count(node->path->name.name) == 0) addOperand(node->path->name.name);
    return true;
}

void HalsteadMetricsPass::postorder(const IR::Constant *node) { addOperand(node->toString()); }
void HalsteadMetricsPass::postorder(const IR::SwitchStatement *) { addUnaryOperator("switch"_cs); }
void HalsteadMetricsPass::postorder(const IR::SwitchCase *) { addUnaryOperator("case"_cs); }

void HalsteadMetricsPass::postorder(const IR::IfStatement *node) {
    addUnaryOperator("if"_cs);
    if (node->ifFalse != nullptr) addUnaryOperator("else"_cs);
}

void HalsteadMetricsPass::postorder(const IR::ForStatement *) { addUnaryOperator("for"_cs); }
void HalsteadMetricsPass::postorder(const IR::ForInStatement *) { addUnaryOperator("for"_cs); }
void HalsteadMetricsPass::postorder(const IR::ExitStatement *) { addUnaryOperator("exit"_cs); }
void HalsteadMetricsPass::postorder(const IR::ReturnStatement *) { addUnaryOperator("return"_cs); }

// The `transition` in front of a select is counted here; the ParserState handler adds it for
// direct transitions, so a state gets it once.
void HalsteadMetricsPass::postorder(const IR::SelectExpression *) {
    addUnaryOperator("transition"_cs);
    addUnaryOperator("select"_cs);
}

void HalsteadMetricsPass::postorder(const IR::ParserState *node) {
    const auto *next = node->selectExpression ? node->selectExpression->to<IR::PathExpression>()
                                              : nullptr;
    if (next == nullptr) return;
    addUnaryOperator("transition"_cs);
    addOperand(next->path->name.name);
}

// The whole keyset text is one operand: `0x0800 &&& 0xFF00 : parse_x` adds that text and
// `parse_x`. Returning false keeps the mask operator and its constants from being counted
// separately.
bool HalsteadMetricsPass::preorder(const IR::SelectCase *node) {
    addOperand(node->keyset->toString());
    addOperand(node->state->path->name.toString());
    return false;
}

// The type is part of the operator's name, so constructing two different types gives two unique
// operators.
void HalsteadMetricsPass::postorder(const IR::ConstructorCallExpression *node) {
    if (node->constructedType == nullptr) return;
    addUnaryOperator(cstring("construct:" + node->constructedType->toString().string()));
}

// `hdr.ipv4.setValid()` gives the operators `setValid` and two ".", and the operands `ipv4` and
// `hdr`. In a plain call `f(x)` the path is not visited, which makes `f` an operator and not an
// operand. Children are visited by hand, so returning true would walk them a second time.
bool HalsteadMetricsPass::preorder(const IR::MethodCallExpression *node) {
    if (const auto *member = node->method->to<IR::Member>()) {
        cstring name = member->member.name;
        visit(node->method, "method");
        addUnaryOperator(name);
    } else if (const auto *path = node->method->to<IR::PathExpression>()) {
        addUnaryOperator(path->path->name.name);
    } else if (node->method->is<IR::MethodCallExpression>()) {
        visit(node->method, "method");
    }
    visit(node->arguments, "arguments");
    return false;
}

// Treats each property as an assignment to its name. The name goes straight to addOperand, so
// `size` counts here although it is in the keyword set.
void HalsteadMetricsPass::postorder(const IR::P4Table *node) {
    for (const auto *property : node->properties->properties) {
        addBinaryOperator("="_cs);
        addOperand(property->name.toString());
    }
}

namespace {

template <class Names>
void listNames(const char *heading, const Names &names) {
    std::cout << heading << names.size() << "):" << std::endl;
    for (cstring name : names) std::cout << " - " << (name.isNull() ? "<null>" : name.c_str()) << std::endl;
}

}  // namespace

// The unary and binary sets are added up, so a symbol used both ways, such as "-", counts as two
// unique operators.
void HalsteadMetricsPass::postorder(const IR::P4Program *) {
    computeHalsteadMeasures(
        *metrics,
        static_cast<uint32_t>(uniqueUnaryOperators.size() + uniqueBinaryOperators.size()),
        static_cast<uint32_t>(uniqueScopedOperands.size() + uniqueFields.size()));
    if (LOGGING(3)) {
        listNames("Unique Unary Operators (", uniqueUnaryOperators);
        std::cout << std::endl;
        listNames("Unique Binary Operators (", uniqueBinaryOperators);
        std::cout << std::endl;
        listNames("Unique Operands (", uniqueScopedOperands);
        std::cout << std::endl;
        listNames("Unique Fields (", uniqueFields);
    }
}

}  // namespace P4
