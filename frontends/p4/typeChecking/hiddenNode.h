#ifndef FRONTENDS_P4_TYPECHECKING_HIDDENNODE_H_
#define FRONTENDS_P4_TYPECHECKING_HIDDENNODE_H_

#include <cstdint>
#include <utility>

#include "ir/node.h"

namespace P4 {

/// A node's address kept hidden from the collector, so that a table of
/// answers about nodes keeps none of them alive. Read back only while the
/// node is known to be alive.
inline uintptr_t hideNode(const IR::Node* node) { return ~reinterpret_cast<uintptr_t>(node); }
inline const IR::Node* unhideNode(uintptr_t hidden) {
    return reinterpret_cast<const IR::Node*>(~hidden);
}

/// Names a node without keeping it alive; a node built later at a freed
/// address has another number.
struct HiddenNodeKey {
    int id;
    uintptr_t hiddenAddress;
    explicit HiddenNodeKey(const IR::Node* node) : id(node->id), hiddenAddress(hideNode(node)) {}
    bool operator==(const HiddenNodeKey& other) const {
        return id == other.id && hiddenAddress == other.hiddenAddress;
    }
    template <typename H>
    friend H AbslHashValue(H h, const HiddenNodeKey& key) {
        return H::combine(std::move(h), key.hiddenAddress, key.id);
    }
};

}  // namespace P4

#endif  // FRONTENDS_P4_TYPECHECKING_HIDDENNODE_H_
