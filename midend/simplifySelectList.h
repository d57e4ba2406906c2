#ifndef MIDEND_SIMPLIFYSELECTLIST_H_
#define MIDEND_SIMPLIFYSELECTLIST_H_

#include <string>

#include "frontends/p4/typeChecking/typeChecker.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"
#include "midend/selectTransform.h"

namespace P4 {

/// Replaces every struct-typed path inside a select expression, and every
/// struct value written out as a keyset, by the list of the struct's scalar
/// leaves.
class SubstituteStructures : public SelectTransform {
    TypeMap* typeMap;

 public:
    explicit SubstituteStructures(TypeMap* typeMap);
    void explode(const IR::Expression* expression, const IR::Type* type,
                 IR::Vector<IR::Expression>* output);
    /// `expression` as the list of its leaves when it is a struct value in
    /// a select expression, else itself.
    const IR::Expression* leaves(const IR::Expression* expression);
    const IR::Node* postorder(IR::PathExpression* expression) override;
    const IR::Node* preorder(IR::StructExpression* expression) override;
};

/// Flattens select lists, and their list keysets in step with them.
class UnnestSelectList : public SelectTransform {
    /// "[" opens a list, "]" closes it, "_" is one other element.
    std::string listShape;

 public:
    using SelectTransform::preorder;
    UnnestSelectList() { setName("UnnestSelectList"); }
    void flatten(const IR::Expression* expression, IR::Vector<IR::Expression>* output);
    void flatten(const IR::Expression* expression, unsigned int* position,
                 IR::Vector<IR::Expression>* output);
    const IR::Node* preorder(IR::SelectExpression* expression) override;
};

class SimplifySelectList : public PassManager {
 public:
    explicit SimplifySelectList(TypeMap* typeMap, TypeChecking* typeChecking = nullptr) {
        if (typeChecking == nullptr) typeChecking = new TypeChecking(nullptr, typeMap, false);
        addPasses({typeChecking, new SubstituteStructures(typeMap), typeChecking,
                   new UnnestSelectList()});
        setName("SimplifySelectList");
    }
};

}  // namespace P4

#endif  // MIDEND_SIMPLIFYSELECTLIST_H_
