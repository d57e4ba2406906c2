#ifndef FRONTENDS_P4_INSTANTIATEDIRECTCALLS_H_
#define FRONTENDS_P4_INSTANTIATEDIRECTCALLS_H_

#include <map>

#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/common/resolveReferences/resolveReferences.h"
#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4 {

/// Turns a direct call of a parser or control type, Inner.apply(...), into a
/// call of an instance declared for it in the enclosing parser or control.
/// Works on names alone, before types are known.
class InstantiateDirectCalls : public Transform, public ResolutionContext {
    MinimalNameGenerator nameGen;
    IR::IndexedVector<IR::Declaration> pending;
    /// Instances made for calls inside a control's action, by action name:
    /// they must be declared before the action that uses them.
    std::map<cstring, IR::IndexedVector<IR::Declaration>> byAction;

 public:
    InstantiateDirectCalls() { setName("InstantiateDirectCalls"); }
    profile_t init_apply(const IR::Node* root) override;
    const IR::Node* postorder(IR::MethodCallExpression* expression) override;
    const IR::Node* postorder(IR::P4Action* action) override;
    const IR::Node* postorder(IR::P4Parser* parser) override;
    const IR::Node* postorder(IR::P4Control* control) override;
};

}  // namespace P4

#endif  // FRONTENDS_P4_INSTANTIATEDIRECTCALLS_H_
