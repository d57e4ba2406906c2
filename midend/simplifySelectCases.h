#ifndef MIDEND_SIMPLIFYSELECTCASES_H_
#define MIDEND_SIMPLIFYSELECTCASES_H_

#include "frontends/p4/typeChecking/typeChecker.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"
#include "midend/selectTransform.h"

namespace P4 {

/// Drops the select cases after the first `default`, replaces a select
/// left with its `default` alone by that case's state, and (when asked)
/// requires keysets to be compile-time constants.
class DoSimplifySelectCases : public SelectTransform {
    const TypeMap* typeMap;
    bool requireConstants;

 public:
    using SelectTransform::preorder;
    DoSimplifySelectCases(const TypeMap* typeMap, bool requireConstants)
        : typeMap(typeMap), requireConstants(requireConstants) {
        setName("DoSimplifySelectCases");
    }
    /// `written` is where the program wrote `expression`, when known: a
    /// report quotes that.
    void checkSimpleConstant(const IR::Expression* expression,
                             const Util::SourceInfo& written = Util::SourceInfo()) const;
    const IR::Node* preorder(IR::SelectExpression* expression) override;
};

class SimplifySelectCases : public PassManager {
 public:
    SimplifySelectCases(TypeMap* typeMap, bool requireConstants,
                        TypeChecking* typeChecking = nullptr) {
        if (typeChecking == nullptr) typeChecking = new TypeChecking(nullptr, typeMap, false);
        addPasses({typeChecking, new DoSimplifySelectCases(typeMap, requireConstants)});
        setName("SimplifySelectCases");
    }
};

}  // namespace P4

#endif  // MIDEND_SIMPLIFYSELECTCASES_H_
