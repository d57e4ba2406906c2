/*
 * Stores each entry in a list node and finds it through a tree whose keys point into those nodes
 * and whose values are list iterators. This rests on nodes keeping their address: splicing,
 * swapping or move-constructing a list leaves iterators to its entries valid, so the index is
 * rebuilt only after a copy. Insertion links the node into the list and then indexes it, through
 * adopt or try_emplace. Removal must look up the index entry while the key it points to still
 * exists. Between calls both containers describe the same entries.
 */
#ifndef LIB_ORDERED_MAP_H_
#define LIB_ORDERED_MAP_H_

#include <functional>
#include <initializer_list>
#include <iterator>
#include <list>
#include <map>
#include <memory>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>

namespace P4 {

/// A map that iterates in insertion order: a list of entries plus a tree
/// index from key to entry. Lookups go through COMP; the order that output
/// sees is always the list's, so pointer keys are safe to use.
template <class K, class V, class COMP = std::less<K>,
          class ALLOC = std::allocator<std::pair<const K, V>>>
class ordered_map {
 public:
    using key_type = K;
    using mapped_type = V;
    using value_type = std::pair<const K, V>;
    using key_compare = COMP;
    using allocator_type = ALLOC;
    using reference = value_type &;
    using const_reference = const value_type &;

 private:
    using list_type = std::list<value_type, ALLOC>;

 public:
    using iterator = typename list_type::iterator;
    using const_iterator = typename list_type::const_iterator;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;
    using size_type = typename list_type::size_type;
    using difference_type = typename list_type::difference_type;

 private:
    // The index holds pointers to the keys inside the list entries, which
    // never move; heterogeneous lookup lets find() take a plain key.
    struct KeyLess {
        using is_transparent = void;
        // No constructor takes a comparator, so this one is default-built and COMP must work
        // without being given state.
        COMP comp;
        // Compares the keys pointed to, not the addresses, so pointers to two equal keys count as
        // the same key.
        bool operator()(const K *a, const K *b) const { return comp(*a, *b); }
        bool operator()(const K &a, const K *b) const { return comp(a, *b); }
        bool operator()(const K *a, const K &b) const { return comp(*a, b); }
    };
    using index_type = std::map<const K *, iterator, KeyLess>;

    list_type data;
    index_type index;

    // Needed whenever the list was copied, since the pointers of the source's index name the
    // source's nodes. It expects data to hold no two equal keys, because emplace would leave the
    // second one out of the index.
    void rebuild_index() {
        index.clear();
        for (auto it = data.begin(); it != data.end(); ++it) index.emplace(&it->first, it);
    }

    // Appends an entry already built in `tmp` unless its key is present.
    std::pair<iterator, bool> adopt(list_type &tmp) {
        // The lookup comes before the splice, so an entry with a present key stays in tmp and is
        // destroyed with it, leaving data untouched.
        auto found = index.find(tmp.front().first);
        if (found != index.end()) return {found->second, false};
        auto it = tmp.begin();  // stays valid once spliced into data
        // Splicing relinks the node without copying or moving the entry, so the address of its key
        // can be indexed, and types that can be neither copied nor moved still work.
        data.splice(data.cend(), tmp);
        index.emplace(&it->first, it);
        return {it, true};
    }
    // Erasing the empty range from pos to pos removes nothing and returns the same position as a
    // mutable iterator, a conversion const_iterator does not offer.
    iterator to_mutable(const_iterator pos) { return data.erase(pos, pos); }

 public:
    ordered_map() = default;
    ordered_map(const ordered_map &other) : data(other.data) { rebuild_index(); }
    // The nodes change owner without changing address, so the pointers and iterators in the moved
    // index still fit the moved list.
    ordered_map(ordered_map &&other) = default;
    // The first of several equal keys wins: {1,a}, {2,b}, {1,c} gives 1 with a, then 2 with b.
    ordered_map(std::initializer_list<value_type> init) { insert(init.begin(), init.end()); }
    template <class InputIt>
    ordered_map(InputIt first, InputIt last) {
        insert(first, last);
    }
    ordered_map &operator=(const ordered_map &other) {
        if (this != &other) {
            // Entries have const keys, so build a copy rather than assign.
            list_type copy(other.data);
            // The old entries now live in copy until the end of this block, by which time the
            // index no longer points at them. If making the copy throws, this map has not changed
            // yet.
            data.swap(copy);
            rebuild_index();
        }
        return *this;
    }
    ordered_map &operator=(ordered_map &&other) = default;
    ~ordered_map() = default;

    // Iteration, in insertion order.
    iterator begin() noexcept { return data.begin(); }
    iterator end() noexcept { return data.end(); }
    const_iterator begin() const noexcept { return data.begin(); }
    const_iterator end() const noexcept { return data.end(); }
    const_iterator cbegin() const noexcept { return data.cbegin(); }
    const_iterator cend() const noexcept { return data.cend(); }
    reverse_iterator rbegin() noexcept { return data.rbegin(); }
    reverse_iterator rend() noexcept { return data.rend(); }
    const_reverse_iterator rbegin() const noexcept { return data.rbegin(); }
    const_reverse_iterator rend() const noexcept { return data.rend(); }
    const_reverse_iterator crbegin() const noexcept { return data.crbegin(); }
    const_reverse_iterator crend() const noexcept { return data.crend(); }
    // As with the list itself, front and back require a map that is not empty.
    value_type &front() { return data.front(); }
    const value_type &front() const { return data.front(); }
    value_type &back() { return data.back(); }
    const value_type &back() const { return data.back(); }

    bool empty() const noexcept { return data.empty(); }
    size_type size() const noexcept { return data.size(); }
    size_type max_size() const noexcept { return index.max_size(); }
    void clear() noexcept {
        index.clear();
        data.clear();
    }

    // Lookup.
    iterator find(const K &key) {
        auto it = index.find(key);
        // A miss is turned into the list's end, since that is what callers compare with; the index
        // has an end of its own type.
        return it == index.end() ? data.end() : it->second;
    }
    const_iterator find(const K &key) const {
        auto it = index.find(key);
        return it == index.end() ? data.cend() : const_iterator(it->second);
    }
    size_type count(const K &key) const { return index.count(key); }
    bool contains(const K &key) const { return index.find(key) != index.end(); }

    V &at(const K &key) {
        auto it = index.find(key);
        if (it == index.end()) throw std::out_of_range("ordered_map::at");
        // The first second is the list iterator held by the index, the other one is the value in
        // the entry.
        return it->second->second;
    }
    const V &at(const K &key) const {
        auto it = index.find(key);
        if (it == index.end()) throw std::out_of_range("ordered_map::at");
        return it->second->second;
    }

    /// The value of `key`, appending a default-built entry when absent.
    V &operator[](const K &key) { return try_emplace(key).first->second; }
    // The key is moved from only when it is absent and a new entry has to be made.
    V &operator[](K &&key) { return try_emplace(std::move(key)).first->second; }

    // Insertion: a new key is appended; a present key keeps its entry, its
    // value and its place.
    std::pair<iterator, bool> insert(const value_type &value) { return emplace(value); }
    std::pair<iterator, bool> insert(value_type &&value) { return emplace(std::move(value)); }
    // Accepts whatever a pair can be built from, such as a pair of other types, and drops out of
    // overload resolution for the rest.
    template <class P, class = std::enable_if_t<std::is_constructible_v<value_type, P &&>>>
    std::pair<iterator, bool> insert(P &&value) {
        return emplace(std::forward<P>(value));
    }
    /// The position is only a hint and is ignored: new entries always go to
    /// the end, so std::inserter keeps the source order even past duplicates.
    iterator insert(const_iterator, const value_type &value) { return emplace(value).first; }
    template <class InputIt>
    void insert(InputIt first, InputIt last) {
        for (; first != last; ++first) emplace(*first);
    }
    void insert(std::initializer_list<value_type> init) { insert(init.begin(), init.end()); }

    // The entry has to be built before its key can be looked up, so the arguments are used up even
    // when the key is present. Use try_emplace where a moved value must survive a duplicate.
    template <class... Args>
    std::pair<iterator, bool> emplace(Args &&...args) {
        list_type tmp;
        tmp.emplace_back(std::forward<Args>(args)...);
        return adopt(tmp);
    }
    template <class... Args>
    iterator emplace_hint(const_iterator, Args &&...args) {
        return emplace(std::forward<Args>(args)...).first;
    }
    // The lookup comes first, so args are left untouched when the key is present; insert_or_assign
    // depends on this.
    template <class... Args>
    std::pair<iterator, bool> try_emplace(const K &key, Args &&...args) {
        auto found = index.find(key);
        if (found != index.end()) return {found->second, false};
        // Key and value are each built in place from their own tuple. With no args the value is
        // value-initialized, so operator[] on a new key of a map to int starts at 0.
        data.emplace_back(std::piecewise_construct, std::forward_as_tuple(key),
                          std::forward_as_tuple(std::forward<Args>(args)...));
        auto it = std::prev(data.end());
        index.emplace(&it->first, it);
        return {it, true};
    }
    template <class... Args>
    std::pair<iterator, bool> try_emplace(K &&key, Args &&...args) {
        auto found = index.find(key);
        if (found != index.end()) return {found->second, false};
        data.emplace_back(std::piecewise_construct, std::forward_as_tuple(std::move(key)),
                          std::forward_as_tuple(std::forward<Args>(args)...));
        auto it = std::prev(data.end());
        // The index must take the address of the stored key, as the parameter may refer to a
        // temporary.
        index.emplace(&it->first, it);
        return {it, true};
    }
    template <class M>
    std::pair<iterator, bool> insert_or_assign(const K &key, M &&value) {
        auto result = try_emplace(key, std::forward<M>(value));
        // Forwarding value a second time is sound because try_emplace consumed nothing when it
        // returned false. The entry keeps its place, and the result still says false.
        if (!result.second) result.first->second = std::forward<M>(value);
        return result;
    }

    // Removal.
    iterator erase(const_iterator pos) {
        // Must run before the list erase, because the search reads the key inside the entry. The
        // position has to be that of an entry, not end().
        index.erase(index.find(pos->first));
        return data.erase(pos);
    }
    iterator erase(iterator pos) { return erase(const_iterator(pos)); }
    iterator erase(const_iterator first, const_iterator last) {
        while (first != last) first = erase(first);
        // Erasing other list entries leaves last valid, so it only needs converting to the mutable
        // type.
        return to_mutable(last);
    }
    size_type erase(const K &key) {
        auto it = index.find(key);
        if (it == index.end()) return 0;
        // The node may go first here, as erasing from the index by iterator compares no keys. The
        // parameter may even refer to the entry's own key, since it is not read after the lookup.
        data.erase(it->second);
        index.erase(it);
        return 1;
    }

    // Iterators to entries stay valid but belong to the other map afterwards, which is why both
    // containers must be swapped together.
    void swap(ordered_map &other) noexcept {
        data.swap(other.data);
        index.swap(other.index);
    }

    /// Same size and the same pairs in the same (insertion) order.
    friend bool operator==(const ordered_map &a, const ordered_map &b) {
        return a.data == b.data;
    }
    friend bool operator!=(const ordered_map &a, const ordered_map &b) { return !(a == b); }
    // Lexicographic in insertion order and by the pairs' own comparison, not COMP: keys inserted
    // as 1, 2 come before 2, 1.
    friend bool operator<(const ordered_map &a, const ordered_map &b) { return a.data < b.data; }
};

}  // namespace P4

#endif  // LIB_ORDERED_MAP_H_
