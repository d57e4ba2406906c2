/*
 * Walks the program with handlers for the counted kinds, keeping the counts in the pass object and
 * the name lists in the shared Metrics. One object does one run, before or after the
 * simplifications, and isBefore decides which lists it fills and which record method ends the run.
 * A handler that pushes a scope in preorder has a matching postorder that pops it, which keeps the
 * paths right for whatever follows.
 */
#ifndef FRONTENDS_P4_METRICS_UNUSEDCODEMETRIC_H_
#define FRONTENDS_P4_METRICS_UNUSEDCODEMETRIC_H_

#include <vector>

#include "frontends/p4/metrics/metricsStructure.h"
#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4 {

/// Run once before and once after the front end's simplifications; the
/// second run stores what vanished in between.
class UnusedCodeMetricPass : public Inspector {
    Metrics &metrics;
    // Not reset between walks, so each run needs a new object.
    UnusedCodeCounts counts;
    // A stack of full paths, innermost last: inside an if with id 7 in control C it holds "C" and
    // "C.if_7".
    std::vector<cstring> scope;
    bool isBefore;

    cstring qualified(cstring name) const;
    bool scope_enter(cstring name);
    void scope_leave();
    void recordBefore();
    void recordAfter();
    std::vector<cstring> &actions() { return isBefore ? metrics.actionsBefore : metrics.actionsAfter; }
    std::vector<cstring> &variables() {
        return isBefore ? metrics.variablesBefore : metrics.variablesAfter;
    }

 public:
    UnusedCodeMetricPass(Metrics &metrics, bool isBefore) : metrics(metrics), isBefore(isBefore) {
        setName("UnusedCodeMetricPass");
    }
    bool preorder(const IR::P4Control *node) override { return scope_enter(node->getName().name); }
    bool preorder(const IR::P4Parser *node) override { return scope_enter(node->getName().name); }
    bool preorder(const IR::Function *node) override;
    bool preorder(const IR::IfStatement *node) override;
    bool preorder(const IR::SwitchCase *node) override;
    bool preorder(const IR::P4Action *node) override;
    void postorder(const IR::P4Control *) override { scope_leave(); }
    void postorder(const IR::P4Parser *) override { scope_leave(); }
    void postorder(const IR::Function *) override { scope_leave(); }
    void postorder(const IR::IfStatement *node) override;
    void postorder(const IR::SwitchCase *) override { scope_leave(); }
    void postorder(const IR::Declaration_Variable *node) override;
    void postorder(const IR::ParserState *node) override;
    // Both enum kinds share one counter.
    void postorder(const IR::Type_Enum *) override { ++counts.enums; }
    void postorder(const IR::Type_SerEnum *) override { ++counts.enums; }
    void postorder(const IR::Parameter *) override { ++counts.parameters; }
    void postorder(const IR::ReturnStatement *) override { ++counts.returns; }
    void postorder(const IR::P4Program *) override;
};

}  // namespace P4

#endif  // FRONTENDS_P4_METRICS_UNUSEDCODEMETRIC_H_
