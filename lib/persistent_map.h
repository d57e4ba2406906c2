#ifndef LIB_PERSISTENT_MAP_H_
#define LIB_PERSISTENT_MAP_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <tuple>
#include <utility>
#include <vector>

namespace P4 {

/// An ordered map whose copies share everything they have not changed since:
/// a copy costs a pointer, a change makes new nodes along one path only, and
/// two maps derived from one another are compared by walking only the parts
/// where they differ. The nodes are never changed once made, and are left to
/// the collector.
///
/// The tree is a treap whose priorities come from the keys alone
/// (`Priority`), so that one set of keys always has one shape, whatever the
/// order it was built in: maps derived from a common one keep their unchanged
/// subtrees in the same places, which is what lets `forEachDifference` skip
/// them.
template <class K, class V, class Less = std::less<K>, class Priority = std::hash<K>>
class PersistentMap {
 public:
    using value_type = std::pair<K, V>;

 private:
    struct Node {
        value_type entry;
        const Node *left;
        const Node *right;
        uint64_t priority;
        size_t count;
        Node(value_type entry, const Node *left, const Node *right, uint64_t priority)
            : entry(std::move(entry)),
              left(left),
              right(right),
              priority(priority),
              count(1 + sizeOf(left) + sizeOf(right)) {}
    };

    const Node *root = nullptr;

    static size_t sizeOf(const Node *node) { return node ? node->count : 0; }
    /// The priority of a key, its hash spread over all bits: hashes such as
    /// those of integers follow the order of the keys, which would make the
    /// tree a list.
    static uint64_t priorityOf(const K &key) {
        uint64_t x = static_cast<uint64_t>(Priority()(key)) + 0x9e3779b97f4a7c15ULL;
        x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
        x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
        return x ^ (x >> 31);
    }
    static bool less(const K &a, const K &b) { return Less()(a, b); }
    /// Whether `a` belongs above `b`: ties of priority go to the lower key,
    /// so the order of the heap is total and the shape unique.
    static bool above(const Node *a, const Node *b) {
        if (a->priority != b->priority) return a->priority > b->priority;
        return less(a->entry.first, b->entry.first);
    }
    static const Node *make(const Node *like, const Node *left, const Node *right) {
        return new Node(like->entry, left, right, like->priority);
    }

    /// `node` with `fresh` (a single new node, or a tree) put in the place of
    /// its key.
    static const Node *insert(const Node *node, const Node *fresh) {
        if (node == nullptr) return fresh;
        const K &key = fresh->entry.first;
        if (less(key, node->entry.first)) {
            const Node *left = insert(node->left, fresh);
            if (above(left, node))
                return make(left, left->left, make(node, left->right, node->right));
            return make(node, left, node->right);
        }
        if (less(node->entry.first, key)) {
            const Node *right = insert(node->right, fresh);
            if (above(right, node))
                return make(right, make(node, node->left, right->left), right->right);
            return make(node, node->left, right);
        }
        return new Node(fresh->entry, node->left, node->right, node->priority);
    }

    /// The two trees joined, every key of `a` below every key of `b`.
    static const Node *join(const Node *a, const Node *b) {
        if (a == nullptr) return b;
        if (b == nullptr) return a;
        if (above(a, b)) return make(a, a->left, join(a->right, b));
        return make(b, join(a, b->left), b->right);
    }

    static const Node *erase(const Node *node, const K &key, bool *erased) {
        if (node == nullptr) return nullptr;
        if (less(key, node->entry.first)) {
            const Node *left = erase(node->left, key, erased);
            return *erased ? make(node, left, node->right) : node;
        }
        if (less(node->entry.first, key)) {
            const Node *right = erase(node->right, key, erased);
            return *erased ? make(node, node->left, right) : node;
        }
        *erased = true;
        return join(node->left, node->right);
    }

    /// The keys below `key`, the node of `key` (or null), and the keys above.
    static std::tuple<const Node *, const Node *, const Node *> split(const Node *node,
                                                                      const K &key) {
        if (node == nullptr) return {nullptr, nullptr, nullptr};
        if (less(key, node->entry.first)) {
            auto [below, found, rest] = split(node->left, key);
            return {below, found, make(node, rest, node->right)};
        }
        if (less(node->entry.first, key)) {
            auto [rest, found, beyond] = split(node->right, key);
            return {make(node, node->left, rest), found, beyond};
        }
        return {node->left, node, node->right};
    }

    template <class F>
    static void forEachNode(const Node *node, F &f, bool mine) {
        if (node == nullptr) return;
        forEachNode(node->left, f, mine);
        if (mine)
            f(node->entry.first, &node->entry.second, nullptr);
        else
            f(node->entry.first, nullptr, &node->entry.second);
        forEachNode(node->right, f, mine);
    }

    template <class F>
    static void difference(const Node *a, const Node *b, F &f) {
        if (a == b) return;
        if (a == nullptr) return forEachNode(b, f, false);
        if (b == nullptr) return forEachNode(a, f, true);
        if (!less(a->entry.first, b->entry.first) && !less(b->entry.first, a->entry.first)) {
            difference(a->left, b->left, f);
            f(a->entry.first, &a->entry.second, &b->entry.second);
            difference(a->right, b->right, f);
            return;
        }
        auto [below, found, beyond] = split(b, a->entry.first);
        difference(a->left, below, f);
        f(a->entry.first, &a->entry.second, found ? &found->entry.second : nullptr);
        difference(a->right, beyond, f);
    }

    template <class F>
    static const Node *merged(const Node *a, const Node *b, F &f) {
        if (a == nullptr || a == b) return a;
        const Node *left, *right, *same = nullptr;
        const V *theirs = nullptr;
        if (b != nullptr && !less(a->entry.first, b->entry.first) &&
            !less(b->entry.first, a->entry.first)) {
            same = b;
            left = merged(a->left, b->left, f);
            theirs = &b->entry.second;
        } else {
            auto [below, found, beyond] = split(b, a->entry.first);
            left = merged(a->left, below, f);
            if (found != nullptr) theirs = &found->entry.second;
            b = beyond;
        }
        V value = f(a->entry.first, a->entry.second, theirs);
        right = merged(a->right, same ? same->right : b, f);
        // What equals one side is that side's, so that later walks skip it.
        if (left == a->left && right == a->right && value == a->entry.second) return a;
        if (same != nullptr && left == same->left && right == same->right &&
            value == same->entry.second)
            return same;
        return new Node({a->entry.first, std::move(value)}, left, right, a->priority);
    }

 public:
    /// Walks the entries in key order.
    class const_iterator {
        friend class PersistentMap;
        /// The nodes still to visit, whose left subtrees are done, next on top.
        std::vector<const Node *> path;
        void descend(const Node *node) {
            for (; node != nullptr; node = node->left) path.push_back(node);
        }

     public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = PersistentMap::value_type;
        using difference_type = std::ptrdiff_t;
        using pointer = const value_type *;
        using reference = const value_type &;

        const value_type &operator*() const { return path.back()->entry; }
        const value_type *operator->() const { return &path.back()->entry; }
        const_iterator &operator++() {
            const Node *node = path.back();
            path.pop_back();
            descend(node->right);
            return *this;
        }
        bool operator==(const const_iterator &other) const {
            if (path.empty() || other.path.empty()) return path.empty() == other.path.empty();
            return path.back() == other.path.back();
        }
        bool operator!=(const const_iterator &other) const { return !(*this == other); }
    };

    size_t size() const { return sizeOf(root); }
    bool empty() const { return root == nullptr; }
    void clear() { root = nullptr; }

    const V *find(const K &key) const {
        for (const Node *node = root; node != nullptr;) {
            if (less(key, node->entry.first))
                node = node->left;
            else if (less(node->entry.first, key))
                node = node->right;
            else
                return &node->entry.second;
        }
        return nullptr;
    }
    bool contains(const K &key) const { return find(key) != nullptr; }

    /// Inserts the entry, or replaces the value of the key.
    void set(const K &key, V value) {
        root = insert(root, new Node({key, std::move(value)}, nullptr, nullptr, priorityOf(key)));
    }
    /// Removes the key; whether it was there.
    bool erase(const K &key) {
        bool erased = false;
        root = erase(root, key, &erased);
        return erased;
    }

    const_iterator begin() const {
        const_iterator it;
        it.descend(root);
        return it;
    }
    const_iterator end() const { return const_iterator(); }
    /// The first entry whose key is above `key`.
    const_iterator upper_bound(const K &key) const {
        const_iterator it;
        for (const Node *node = root; node != nullptr;) {
            if (less(key, node->entry.first)) {
                it.path.push_back(node);
                node = node->left;
            } else {
                node = node->right;
            }
        }
        return it;
    }

    /// Calls f(key, mine, theirs), in key order, for every key whose entry
    /// this map and `other` may not share: `mine` or `theirs` is null where
    /// that map lacks the key, and the two values may still be equal. What
    /// both took unchanged from a common map is not visited.
    template <class F>
    void forEachDifference(const PersistentMap &other, F f) const {
        difference(root, other.root, f);
    }

    /// Gives each key of this map the value f(key, mine, theirs), in key
    /// order, where `theirs` is the value in `other` or null; keys only in
    /// `other` are left out. f is not called where the two maps share an
    /// entry, so it must keep such an entry as it is.
    template <class F>
    void mergeFrom(const PersistentMap &other, F f) {
        root = merged(root, other.root, f);
    }
};

}  // namespace P4

#endif  // LIB_PERSISTENT_MAP_H_
