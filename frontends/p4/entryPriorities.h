#ifndef FRONTENDS_P4_ENTRYPRIORITIES_H_
#define FRONTENDS_P4_ENTRYPRIORITIES_H_

#include "frontends/common/resolveReferences/resolveReferences.h"
#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4 {

/// Gives the entries of tables whose key needs priorities (any match kind
/// but `exact` and `lpm`) their priorities: explicit ones are checked,
/// missing ones filled in from "largest_priority_wins" and "priority_delta",
/// and an out-of-order list is sorted so that the winning entry comes first.
class EntryPriorities final : public Transform, public ResolutionContext {
 public:
    EntryPriorities() { setName("EntryPriorities"); }
    bool requiresPriority(const IR::KeyElement* element) const;
    const IR::Node* preorder(IR::EntriesList* entries) override;
};

}  // namespace P4

#endif  // FRONTENDS_P4_ENTRYPRIORITIES_H_
