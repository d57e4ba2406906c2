/*
 * Splits the measurement between two inspectors: the calculator holds a running count for one
 * subtree, and the pass starts a calculator per control or parser and files the result in the
 * shared metrics.
 */
#ifndef FRONTENDS_P4_METRICS_CYCLOMATICCOMPLEXITY_H_
#define FRONTENDS_P4_METRICS_CYCLOMATICCOMPLEXITY_H_

#include "frontends/p4/metrics/metricsStructure.h"
#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4 {

/// Counts the decision points below the node it is applied to, from 1.
class CyclomaticComplexityCalculator : public Inspector {
    unsigned complexity = 1;

 public:
    CyclomaticComplexityCalculator() { setName("CyclomaticComplexityCalculator"); }
    unsigned getComplexity() const { return complexity; }
    void postorder(const IR::IfStatement *) override { ++complexity; }
    void postorder(const IR::ForStatement *) override { ++complexity; }
    void postorder(const IR::ForInStatement *) override { ++complexity; }
    void postorder(const IR::SwitchStatement *statement) override {
        // Each case label counts, `default` included: two labels plus `default` add 3.
        complexity += statement->cases.size();
    }
    void postorder(const IR::SelectExpression *select) override {
        // Likewise a select with four cases adds 4, whatever their key sets are.
        complexity += select->selectCases.size();
    }
    void postorder(const IR::MethodCallExpression *call) override;
    bool preorder(const IR::P4Table *table) override;
};

/// The complexity of every control and parser, by name.
class CyclomaticComplexityPass : public Inspector {
    // Held by reference, so the metrics object must outlive the pass.
    Metrics &metrics;

 public:
    explicit CyclomaticComplexityPass(Metrics &metrics) : metrics(metrics) {
        setName("CyclomaticComplexityPass");
    }
    bool preorder(const IR::P4Control *control) override;
    bool preorder(const IR::P4Parser *parser) override;
};

}  // namespace P4

#endif  // FRONTENDS_P4_METRICS_CYCLOMATICCOMPLEXITY_H_
