/*
 * Declares the Halstead visitor and the function that finishes its measures. Parsers, controls and
 * functions each open an operand scope on entry and close it on exit, while header and struct
 * declarations supply the field names that are counted program-wide. The handlers in between
 * depend on both: the scope on top of the stack and the field names gathered so far decide how an
 * operand is classified.
 */
#ifndef FRONTENDS_P4_METRICS_HALSTEADMETRICS_H_
#define FRONTENDS_P4_METRICS_HALSTEADMETRICS_H_

#include <vector>

#include "frontends/p4/metrics/metricsStructure.h"
#include "ir/ir.h"
#include "ir/visitor.h"
#include "lib/ordered_set.h"

namespace P4 {

/// The finishing step of the Halstead measures, from the distinct and total
/// operator and operand counts already in `metrics`.
void computeHalsteadMeasures(HalsteadMetrics &metrics, uint32_t uniqueOperators,
                             uint32_t uniqueOperands);

/// Halstead's operator and operand counts over the whole program.
class HalsteadMetricsPass : public Inspector {
    // Points into the Metrics object given to the constructor, which must outlive the pass.
    HalsteadMetrics *metrics;
    // Insertion-ordered so that the log listing is the same on every run.
    ordered_set<cstring> uniqueUnaryOperators;
    ordered_set<cstring> uniqueBinaryOperators;
    // A vector and not a set, because the same name may be listed once for each scope that uses
    // it; its size is the number of unique scoped operands.
    std::vector<cstring> uniqueScopedOperands;
    // Field names declared so far, whether used or not; uniqueFields holds those that really
    // occurred as operands.
    ordered_set<cstring> knownFieldNames;
    ordered_set<cstring> uniqueFields;
    // Stack of the names seen in each open scope, innermost last. addOperand puts a program-wide
    // scope at the bottom when it finds the stack empty.
    std::vector<ordered_set<cstring>> scopedOperands;
    ordered_set<cstring> keywords;
    ordered_set<cstring> matchTypes;

    void addFields(const IR::Type_StructLike *type);

 public:
    explicit HalsteadMetricsPass(Metrics &metrics);

    void addUnaryOperator(const cstring &op);
    void addBinaryOperator(const cstring &op);
    void addOperand(const cstring &name);

    // Each opening handler needs its closing partner below, or later operands would land in the
    // wrong scope. Actions open none and share the scope of the control around them.
    bool preorder(const IR::P4Control *) override { return openScope(); }
    bool preorder(const IR::P4Parser *) override { return openScope(); }
    bool preorder(const IR::Function *) override { return openScope(); }
    void postorder(const IR::P4Control *) override { closeScope(); }
    void postorder(const IR::P4Parser *) override { closeScope(); }
    void postorder(const IR::Function *) override { closeScope(); }
    void postorder(const IR::Type_Header *type) override { addFields(type); }
    void postorder(const IR::Type_Struct *type) override { addFields(type); }
    bool preorder(const IR::Operation_Unary *node) override;
    void postorder(const IR::Operation_Binary *node) override;
    void postorder(const IR::AssignmentStatement *) override;
    bool preorder(const IR::Member *node) override;
    bool preorder(const IR::AbstractSlice *node) override;
    bool preorder(const IR::PathExpression *node) override;
    void postorder(const IR::Constant *node) override;
    void postorder(const IR::SwitchStatement *) override;
    void postorder(const IR::SwitchCase *) override;
    void postorder(const IR::IfStatement *node) override;
    void postorder(const IR::ForStatement *) override;
    void postorder(const IR::ForInStatement *) override;
    void postorder(const IR::ExitStatement *) override;
    void postorder(const IR::ReturnStatement *) override;
    void postorder(const IR::SelectExpression *) override;
    void postorder(const IR::ParserState *node) override;
    bool preorder(const IR::SelectCase *node) override;
    void postorder(const IR::ConstructorCallExpression *node) override;
    bool preorder(const IR::MethodCallExpression *node) override;
    void postorder(const IR::P4Table *node) override;
    void postorder(const IR::P4Program *) override;

 private:
    // Returns true so that the preorder handlers that forward this result still descend into the
    // body.
    bool openScope() {
        scopedOperands.emplace_back();
        return true;
    }
    // Calling pop_back on an empty vector is undefined, hence the check.
    void closeScope() {
        if (!scopedOperands.empty()) scopedOperands.pop_back();
    }
};

}  // namespace P4

#endif  // FRONTENDS_P4_METRICS_HALSTEADMETRICS_H_
