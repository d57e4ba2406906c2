#ifndef FRONTENDS_P4_TYPECHECKING_BINDVARIABLES_H_
#define FRONTENDS_P4_TYPECHECKING_BINDVARIABLES_H_

#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"

namespace P4 {

/// Writes the type arguments that inference found into the program.
class DoBindTypeVariables : public Transform {
    TypeMap* typeMap;

    /// The written form of the type bound to `var`, or null after an error.
    const IR::Type* getVarValue(const IR::Type_Var* var, const IR::Node* errorPosition) const;
    /// The bound type arguments of `type`, or null (no parameters, or an error).
    const IR::Vector<IR::Type>* boundArguments(const IR::Type* type,
                                               const IR::Node* errorPosition) const;

 public:
    explicit DoBindTypeVariables(TypeMap* typeMap);
    const IR::Node* postorder(IR::Expression* expression) override;
    const IR::Node* preorder(IR::Annotation* annotation) override;
    const IR::Node* postorder(IR::MethodCallExpression* expression) override;
    const IR::Node* postorder(IR::ConstructorCallExpression* expression) override;
    const IR::Node* postorder(IR::Declaration_Instance* decl) override;
};

class BindTypeVariables : public PassManager {
 public:
    explicit BindTypeVariables(TypeMap* typeMap);
};

}  // namespace P4

#endif  // FRONTENDS_P4_TYPECHECKING_BINDVARIABLES_H_
