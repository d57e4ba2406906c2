#ifndef FRONTENDS_P4_14_FROMV1_0_STATEMENTCONVERTER_H_
#define FRONTENDS_P4_14_FROMV1_0_STATEMENTCONVERTER_H_

#include <map>

#include "frontends/p4-14/fromv1.0/expressionConverter.h"
#include "ir/ir.h"

namespace P4::P4V1 {

/// Turns the statements of a P4_14 control body (table applications,
/// conditionals, calls of other controls) into P4_16 statements.
class StatementConverter : public ExpressionConverter {
    /// Owned by the caller: called control to its local instance, and
    /// "table.action" to the table's own copy of the action.
    std::map<cstring, cstring> *renameMap;

    const IR::Statement *convertApply(const IR::Apply *apply, const IR::MethodCallExpression *call,
                                      const IR::V1Table *table);

 public:
    using ExpressionConverter::preorder;
    StatementConverter(ProgramStructure *structure, std::map<cstring, cstring> *renameMap)
        : ExpressionConverter(structure), renameMap(renameMap) {}

    using ExpressionConverter::convert;
    /// One block statement for a P4_14 statement list.
    const IR::BlockStatement *convert(const IR::Vector<IR::Expression> *toConvert);

    const IR::Node *preorder(IR::If *cond) override;
    const IR::Node *preorder(IR::Apply *apply) override;
    const IR::Node *preorder(IR::Primitive *primitive) override;
};

}  // namespace P4::P4V1

#endif  // FRONTENDS_P4_14_FROMV1_0_STATEMENTCONVERTER_H_
