#ifndef MIDEND_ORDERARGUMENTS_H_
#define MIDEND_ORDERARGUMENTS_H_

#include "frontends/common/resolveReferences/resolveReferences.h"
#include "frontends/p4/cloner.h"
#include "frontends/p4/parameterSubstitution.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"

namespace P4 {

/// The arguments of `substitution` in the order of its parameters. Null,
/// after an error about `call`, when a parameter left out stands before
/// one that has an argument: positions cannot say which is which.
IR::Vector<IR::Argument> *reorder(const ParameterSubstitution &substitution,
                                  const IR::Node *call);

/// Puts the arguments of every call, constructor call and instantiation
/// in parameter order. Types hold none.
class DoOrderArguments : public CodeTransform, public ResolutionContext {
    TypeMap *typeMap;

 public:
    explicit DoOrderArguments(TypeMap *typeMap);
    const IR::Node *postorder(IR::MethodCallExpression *expression) override;
    const IR::Node *postorder(IR::ConstructorCallExpression *expression) override;
    const IR::Node *postorder(IR::Declaration_Instance *instance) override;
};

class OrderArguments : public PassManager {
 public:
    explicit OrderArguments(TypeMap *typeMap, TypeChecking *typeChecking = nullptr);
};

}  // namespace P4

#endif  // MIDEND_ORDERARGUMENTS_H_
