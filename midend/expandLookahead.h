#ifndef MIDEND_EXPANDLOOKAHEAD_H_
#define MIDEND_EXPANDLOOKAHEAD_H_

#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/common/resolveReferences/resolveReferences.h"
#include "frontends/p4/cloner.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"

namespace P4 {

/// Turns each parser lookahead of a structured type into a lookahead of a
/// bit string of the same width into a temporary, and spreads the bits over
/// the fields of the destination. A bit-string lookahead into a slice or a
/// field of a stack element picked at run time goes through a temporary.
class DoExpandLookahead : public StatementTransform, public ResolutionContext {
    MinimalNameGenerator nameGenerator;
    TypeMap* typeMap;
    IR::IndexedVector<IR::Declaration> newDeclarations;
    bool expandHeaders;

    struct LookaheadConversion {
        const IR::AssignmentStatement* assignment;
        unsigned bitWidth;
        const IR::Type* lookaheadType;
        const IR::PathExpression* temporary;
    };

    const LookaheadConversion* convertLookahead(const IR::MethodCallExpression* call);
    /// `statement`, whose value is the bit-string lookahead `call`, with
    /// the bits read into a temporary first.
    const IR::Node* readIntoTemporary(const IR::AssignmentStatement* statement,
                                      const IR::MethodCallExpression* call);
    void expand(const IR::PathExpression* bits, const IR::Type* type, unsigned* offset,
                const IR::Expression* destination, IR::IndexedVector<IR::StatOrDecl>* output);

   public:
    using StatementTransform::preorder;
    DoExpandLookahead(TypeMap* typeMap, bool expandHeaders);
    Visitor::profile_t init_apply(const IR::Node* root) override;
    const IR::Node* preorder(IR::P4Control* control) override;
    const IR::Node* preorder(IR::P4Parser* parser) override;
    const IR::Node* postorder(IR::P4Parser* parser) override;
    const IR::Node* postorder(IR::MethodCallStatement* statement) override;
    const IR::Node* postorder(IR::AssignmentStatement* statement) override;
};

class ExpandLookahead : public PassManager {
   public:
    ExpandLookahead(TypeMap* typeMap, TypeChecking* typeChecking = nullptr,
                    bool expandHeaders = true);
};

}  // namespace P4

#endif  // MIDEND_EXPANDLOOKAHEAD_H_
