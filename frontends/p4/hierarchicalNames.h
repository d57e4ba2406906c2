#ifndef FRONTENDS_P4_HIERARCHICALNAMES_H_
#define FRONTENDS_P4_HIERARCHICALNAMES_H_

#include <vector>

#include "ir/ir.h"
#include "ir/visitor.h"
#include "lib/ordered_map.h"

namespace P4 {

/// Prefixes every relative control-plane name ("name" annotation) inside a
/// control or parser with the names of the enclosing controls and parsers.
/// Table properties and parameters keep their names.
class HierarchicalNames final : public Modifier {
    std::vector<cstring> enclosingNames;
    /// How many top-level parsers and controls go by each written name.
    ordered_map<cstring, unsigned> writtenNames;

    cstring prefixFor(const IR::ID& id) const;

 public:
    HierarchicalNames() {
        setName("HierarchicalNames");
        // A node reached from two places is renamed for each.
        visitSharedOnce = false;
    }
    profile_t init_apply(const IR::Node* root) override;
    bool preorder(IR::P4Control* control) override;
    bool preorder(IR::P4Parser* parser) override;
    void postorder(IR::P4Control*) override { enclosingNames.pop_back(); }
    void postorder(IR::P4Parser*) override { enclosingNames.pop_back(); }
    bool preorder(IR::P4Table* table) override;
    bool preorder(IR::Parameter*) override { return false; }
    void postorder(IR::Annotation* annotation) override;
};

}  // namespace P4

#endif  // FRONTENDS_P4_HIERARCHICALNAMES_H_
