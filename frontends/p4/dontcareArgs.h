#ifndef FRONTENDS_P4_DONTCAREARGS_H_
#define FRONTENDS_P4_DONTCAREARGS_H_

#include <map>
#include <tuple>

#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/common/resolveReferences/resolveReferences.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"
#include "ir/visitor.h"

namespace P4 {

/// Replaces every don't-care argument `_` by a fresh uninitialised local of
/// the parameter's type, declared at the start of the enclosing action,
/// function, parser or control.
class DontcareArgs : public Transform, public ResolutionContext {
    MinimalNameGenerator nameGen;
    TypeMap* typeMap;
    IR::IndexedVector<IR::Declaration> pending;
    /// The local made for a `_` of a table's action calls, by control, table
    /// and parameter: the calls of one table (its actions list and default
    /// action) must still match after the change.
    std::map<std::tuple<cstring, cstring, const IR::Parameter*>, cstring> tableLocals;

    const IR::BlockStatement* withPending(const IR::BlockStatement* body);

 public:
    explicit DontcareArgs(TypeMap* typeMap);
    profile_t init_apply(const IR::Node* root) override;
    const IR::Node* postorder(IR::MethodCallExpression* expression) override;
    const IR::Node* postorder(IR::P4Action* action) override;
    const IR::Node* postorder(IR::Function* function) override;
    const IR::Node* postorder(IR::P4Parser* parser) override;
    const IR::Node* postorder(IR::P4Control* control) override;
};

class RemoveDontcareArgs : public PassManager {
 public:
    explicit RemoveDontcareArgs(TypeMap* typeMap);
};

}  // namespace P4

#endif  // FRONTENDS_P4_DONTCAREARGS_H_
