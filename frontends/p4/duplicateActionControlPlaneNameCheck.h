#ifndef FRONTENDS_P4_DUPLICATEACTIONCONTROLPLANENAMECHECK_H_
#define FRONTENDS_P4_DUPLICATEACTIONCONTROLPLANENAMECHECK_H_

#include <unordered_map>
#include <vector>

#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4 {

/// Reports every action whose fully qualified control-plane name an earlier
/// action already has; the P4Runtime description could not tell them apart.
class DuplicateActionControlPlaneNameCheck final : public Transform {
    std::vector<cstring> enclosingNames;
    // Only looked up: its order reaches no message.
    std::unordered_map<cstring, const IR::Node*> firstActionByName;

    static cstring getName(const IR::IDeclaration* decl) { return decl->getName().name; }
    void checkForDuplicateName(cstring name, const IR::Node* node);

 public:
    DuplicateActionControlPlaneNameCheck() {
        setName("DuplicateActionControlPlaneNameCheck");
        visitSharedOnce = false;
    }
    const IR::Node* preorder(IR::P4Control* control) override {
        enclosingNames.push_back(getName(control));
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
    const IR::Node* preorder(IR::P4Table* table) override {
        prune();
        return table;
    }
    const IR::Node* postorder(IR::P4Action* action) override;
};

}  // namespace P4

#endif  // FRONTENDS_P4_DUPLICATEACTIONCONTROLPLANENAMECHECK_H_
