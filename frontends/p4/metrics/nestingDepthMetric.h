/*
 * Measures nesting with a counter that goes up when the walk enters a block, parser state or
 * select and down when it leaves. Entering a parser, control or function resets the counter and
 * the high-water mark, and leaving it stores the mark under its name. The P4Program handler runs
 * last and can therefore summarise the finished map.
 */
#ifndef FRONTENDS_P4_METRICS_NESTINGDEPTHMETRIC_H_
#define FRONTENDS_P4_METRICS_NESTINGDEPTHMETRIC_H_

#include "frontends/p4/metrics/metricsStructure.h"
#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4 {

/// The deepest nesting of blocks, states and selects per control, parser
/// and function.
class NestingDepthMetricPass : public Inspector {
    NestingDepthMetrics &metrics;
    unsigned currentDepth = 0;
    unsigned deepest = 0;

    bool enter() {
        currentDepth = deepest = 0;
        return true;
    }
    // A state with a select gives 1 and then 2, so its parser is logged with at least 2. Returning
    // true makes the visitor go on to the children.
    bool increment() {
        if (++currentDepth > deepest) deepest = currentDepth;
        return true;
    }
    // Lowers currentDepth alone; deepest must survive until logDepth stores it.
    void decrement() {
        if (currentDepth > 0) --currentDepth;
    }
    void logDepth(cstring name) { metrics.blockNestingDepth[name] = deepest; }

 public:
    explicit NestingDepthMetricPass(NestingDepthMetrics &metrics) : metrics(metrics) {
        setName("NestingDepthPass");
    }
    bool preorder(const IR::P4Parser *) override { return enter(); }
    bool preorder(const IR::P4Control *) override { return enter(); }
    bool preorder(const IR::Function *) override { return enter(); }
    bool preorder(const IR::BlockStatement *) override { return increment(); }
    bool preorder(const IR::ParserState *) override { return increment(); }
    bool preorder(const IR::SelectExpression *) override { return increment(); }
    void postorder(const IR::BlockStatement *) override { decrement(); }
    void postorder(const IR::ParserState *) override { decrement(); }
    void postorder(const IR::SelectExpression *) override { decrement(); }
    void postorder(const IR::P4Parser *node) override { logDepth(node->getName().name); }
    void postorder(const IR::P4Control *node) override { logDepth(node->getName().name); }
    void postorder(const IR::Function *node) override { logDepth(node->getName().name); }
    void postorder(const IR::P4Program *) override;
};

}  // namespace P4

#endif  // FRONTENDS_P4_METRICS_NESTINGDEPTHMETRIC_H_
