#ifndef FRONTENDS_P4_LEFTOUTDEFAULTS_H_
#define FRONTENDS_P4_LEFTOUTDEFAULTS_H_

#include "frontends/common/resolveReferences/resolveReferences.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"
#include "ir/visitor.h"

namespace P4 {

/// The refusal of `call` (a call, constructor call or instance, or a
/// table's action call), which leaves out a parameter with a default value.
void refuseLeftOutDefault(const IR::Node* call);

/// Refuses every call, constructor call and instance that leaves out a
/// parameter with a default value. Only DefaultArguments (in
/// P4::PassRepeated) puts the value in, and the passes after it take every
/// call as complete; this runs when that pass is excluded. An action list
/// leaves the parameters without a direction to the control plane.
class DoRefuseLeftOutDefaults : public Inspector, public ResolutionContext {
    TypeMap* typeMap;

 public:
    explicit DoRefuseLeftOutDefaults(TypeMap* typeMap);
    void postorder(const IR::MethodCallExpression* expression) override;
    void postorder(const IR::ConstructorCallExpression* expression) override;
    void postorder(const IR::Declaration_Instance* instance) override;
    bool preorder(const IR::ActionList*) override { return false; }
};

class RefuseLeftOutDefaults : public PassManager {
 public:
    explicit RefuseLeftOutDefaults(TypeMap* typeMap);
};

}  // namespace P4

#endif  // FRONTENDS_P4_LEFTOUTDEFAULTS_H_
