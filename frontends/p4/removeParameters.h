#ifndef FRONTENDS_P4_REMOVEPARAMETERS_H_
#define FRONTENDS_P4_REMOVEPARAMETERS_H_

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "frontends/common/resolveReferences/resolveReferences.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"

namespace P4 {

/// Which call binds the parameters of each action, and how many leading
/// arguments the default action and the entries of a table lose.
class ActionBindings {
    std::map<const IR::P4Action*, const IR::MethodCallExpression*> invocationOf;
    std::set<const IR::P4Action*> removeAll;
    std::set<const IR::MethodCallExpression*> bindingCalls;
    std::map<const IR::MethodCallExpression*, unsigned> toDrop;
    std::map<const IR::MethodCallExpression*, const IR::P4Action*> calleeOf;

 public:
    void recordCall(const IR::P4Action* action, const IR::MethodCallExpression* call,
                    bool allParams);
    void recordDefaultCall(const IR::P4Action* action, const IR::MethodCallExpression* call);
    const IR::MethodCallExpression* getInvocation(const IR::P4Action* action) const;
    bool removesAll(const IR::P4Action* action) const { return removeAll.count(action) != 0; }
    bool isBindingCall(const IR::MethodCallExpression* call) const {
        return bindingCalls.count(call) != 0;
    }
    unsigned argumentsToDrop(const IR::MethodCallExpression* call) const;
    /// The action a default action or an entry calls.
    const IR::P4Action* calleeOfDefault(const IR::MethodCallExpression* call) const {
        auto it = calleeOf.find(call);
        return it == calleeOf.end() ? nullptr : it->second;
    }
};

/// Finds the call that binds each action's parameters.
class FindActionParameters : public Inspector, public ResolutionContext {
    TypeMap* typeMap;
    ActionBindings* invocations;
    /// The default action and entries of the table being visited: recorded
    /// once the whole table was seen, whatever the order of its properties.
    std::vector<std::pair<const IR::P4Action*, const IR::MethodCallExpression*>> tableCalls;

 public:
    FindActionParameters(TypeMap* typeMap, ActionBindings* invocations);
    void postorder(const IR::MethodCallExpression* call) override;
    void postorder(const IR::ActionListElement* element) override;
    void postorder(const IR::P4Table* table) override;
};

/// Turns the bound parameters of each action into variables declared
/// beside it, copied in at its start and out at its exits.
class DoRemoveActionParameters : public Transform {
    ActionBindings* invocations;
    /// Gives the types of the run-time indexes in the action lists' arguments.
    TypeMap* typeMap;
    MinimalNameGenerator nameGen;
    /// The scope whose declarations `declaredNames` holds: the actions'
    /// parameters become declarations there.
    const IR::Node* namesOf = nullptr;
    std::set<cstring> declaredNames;
    /// Whether `param`, made a declaration beside its action, has a name of
    /// its own there; refused where it is written if not.
    bool ownName(const IR::Node* scope, const IR::Parameter* param);

 public:
    DoRemoveActionParameters(ActionBindings* invocations, TypeMap* typeMap);
    profile_t init_apply(const IR::Node* node) override;
    /// `lvalue` with each of its run-time indexes replaced by a variable
    /// declared in `declarations` and set by `assignments`.
    const IR::Expression* locateOnce(const IR::Expression* lvalue, cstring base,
                                     IR::IndexedVector<IR::Declaration>& declarations,
                                     IR::IndexedVector<IR::StatOrDecl>& assignments);
    const IR::Node* postorder(IR::P4Action* action) override;
    const IR::Node* postorder(IR::MethodCallExpression* call) override;
    const IR::Node* postorder(IR::ActionListElement* element) override;
};

class RemoveActionParameters : public PassManager {
 public:
    RemoveActionParameters(TypeMap* typeMap, TypeChecking* typeChecking = nullptr);
};

}  // namespace P4

#endif  // FRONTENDS_P4_REMOVEPARAMETERS_H_
