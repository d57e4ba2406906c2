#ifndef FRONTENDS_P4_DUPLICATEACTIONCONTROLPLANENAMECHECK_H_
#define FRONTENDS_P4_DUPLICATEACTIONCONTROLPLANENAMECHECK_H_

#include <unordered_map>
#include <vector>

#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4 {

/// Reports every action whose fully qualified control-plane name an earlier
/// action already has; the P4Runtime description could not tell them apart.
/// Copies of one action (the same parameters and annotations, as the P4_14
/// conversion declares for the tables of each control) are the one action
/// the control plane knows, unless one table lists two of them.
class DuplicateActionControlPlaneNameCheck final : public Transform {
    std::vector<cstring> enclosingNames;
    // Only looked up: its order reaches no message.
    std::unordered_map<cstring, const IR::Node*> firstActionByName;
    // The fully qualified name and the node of each action by its declared
    // name, at the top level and in the control being visited; only looked up.
    using Declared = std::unordered_map<cstring, std::pair<cstring, const IR::P4Action*>>;
    Declared topLevelActions;
    Declared controlActions;

    static cstring getName(const IR::IDeclaration* decl) { return decl->getName().name; }
    void checkForDuplicateName(cstring name, const IR::Node* node);
    static bool sameForControlPlane(const IR::P4Action* first, const IR::P4Action* second);

 public:
    DuplicateActionControlPlaneNameCheck() {
        setName("DuplicateActionControlPlaneNameCheck");
        visitSharedOnce = false;
    }
    const IR::Node* preorder(IR::P4Control* control) override {
        enclosingNames.push_back(getName(control));
        controlActions.clear();
        return control;
    }
    const IR::Node* postorder(IR::P4Control* control) override {
        enclosingNames.pop_back();
        return control;
    }
    const IR::Node* preorder(IR::P4Parser* parser) override {
        prune();
        return parser;
    }
    const IR::Node* preorder(IR::P4Table* table) override;
    const IR::Node* postorder(IR::P4Action* action) override;
};

}  // namespace P4

#endif  // FRONTENDS_P4_DUPLICATEACTIONCONTROLPLANENAMECHECK_H_
