/*
 * Keeps every element once, in a list node, beside a tree of pointers to those elements that
 * answers lookups. New elements are built in a temporary list and pass through adopt, which either
 * links the node into the set or lets it die as a duplicate. The tree stays right without
 * rebuilding as long as nodes keep their address, which holds for splices, swaps and move
 * construction but not for copies. Erasing by position searches the tree first, as the search
 * reads the element itself.
 */
#ifndef LIB_ORDERED_SET_H_
#define LIB_ORDERED_SET_H_

#include <functional>
#include <initializer_list>
#include <iterator>
#include <list>
#include <map>
#include <memory>
#include <utility>

namespace P4 {

/// A set that iterates in insertion order: a list of elements plus a tree
/// index. Inserting a present element keeps the first and adds nothing.
template <class T, class COMP = std::less<T>, class ALLOC = std::allocator<T>>
class ordered_set {
 public:
    using key_type = T;
    using value_type = T;
    using key_compare = COMP;
    using allocator_type = ALLOC;
    using reference = const T &;
    using const_reference = const T &;

 private:
    using list_type = std::list<T, ALLOC>;

 public:
    // Elements are keys, so every iterator is read-only.
    using iterator = typename list_type::const_iterator;
    using const_iterator = typename list_type::const_iterator;
    using reverse_iterator = std::reverse_iterator<const_iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;
    using size_type = typename list_type::size_type;
    using difference_type = typename list_type::difference_type;

 private:
    // Orders pointers by the elements they point to. The mixed overloads, enabled by
    // is_transparent, let a lookup compare a plain T with the stored pointers.
    struct KeyLess {
        using is_transparent = void;
        COMP comp;
        bool operator()(const T *a, const T *b) const { return comp(*a, *b); }
        bool operator()(const T &a, const T *b) const { return comp(a, *b); }
        bool operator()(const T *a, const T &b) const { return comp(*a, b); }
    };
    using index_type = std::map<const T *, const_iterator, KeyLess>;

    list_type data;
    index_type index;

    // Run after the list has been copied, since the source's index refers to the source's nodes.
    // Elements must already be unique, or the later of two equal ones would be in the list but not
    // in the tree.
    void rebuild_index() {
        index.clear();
        for (auto it = data.cbegin(); it != data.cend(); ++it) index.emplace(&*it, it);
    }
    // Takes a list holding exactly one element. For a set of 3, 1 and a new 3, the result is the
    // position of the first 3 and false, and the node remains in tmp; a new 2 is linked in after
    // the 1 and gives true.
    std::pair<const_iterator, bool> adopt(list_type &tmp) {
        auto found = index.find(tmp.front());
        if (found != index.end()) return {found->second, false};
        const_iterator it = tmp.cbegin();  // stays valid once spliced into data
        // The node itself changes lists, so the element is neither copied nor moved and its
        // address can serve as the index key.
        data.splice(data.cend(), tmp);
        index.emplace(&*it, it);
        return {it, true};
    }

 public:
    ordered_set() = default;
    ordered_set(const ordered_set &other) : data(other.data) { rebuild_index(); }
    // The moved list keeps its nodes, so the moved index goes on pointing at the right elements.
    ordered_set(ordered_set &&other) = default;
    // Repeated values collapse onto their first place: 2, 1, 2 gives 2, 1.
    ordered_set(std::initializer_list<T> init) { insert(init.begin(), init.end()); }
    template <class InputIt>
    ordered_set(InputIt first, InputIt last) {
        insert(first, last);
    }
    ordered_set &operator=(const ordered_set &other) {
        if (this != &other) {
            // Entries have const keys, so build a copy rather than assign.
            list_type copy(other.data);
            // Building the copy beforehand means that a throwing element copy leaves this set as
            // it was. The old elements survive in copy until the index has been cleared and
            // refilled.
            data.swap(copy);
            rebuild_index();
        }
        return *this;
    }
    ordered_set &operator=(ordered_set &&other) = default;
    ~ordered_set() = default;

    const_iterator begin() const noexcept { return data.cbegin(); }
    const_iterator end() const noexcept { return data.cend(); }
    const_iterator cbegin() const noexcept { return data.cbegin(); }
    const_iterator cend() const noexcept { return data.cend(); }
    const_reverse_iterator rbegin() const noexcept { return data.crbegin(); }
    const_reverse_iterator rend() const noexcept { return data.crend(); }
    const_reverse_iterator crbegin() const noexcept { return data.crbegin(); }
    const_reverse_iterator crend() const noexcept { return data.crend(); }
    const T &front() const { return data.front(); }
    const T &back() const { return data.back(); }

    bool empty() const noexcept { return data.empty(); }
    size_type size() const noexcept { return data.size(); }
    size_type max_size() const noexcept { return index.max_size(); }
    void clear() noexcept {
        // The index goes first, so it holds no pointer to a destroyed element at any point.
        index.clear();
        data.clear();
    }

    const_iterator find(const T &value) const {
        auto it = index.find(value);
        // The tree's end cannot stand for a miss outside this class, so the list's end is returned
        // in its place.
        return it == index.end() ? data.cend() : it->second;
    }
    // The index has unique keys, so the result is 0 or 1.
    size_type count(const T &value) const { return index.count(value); }
    bool contains(const T &value) const { return index.find(value) != index.end(); }

    /// Appends a new element; a present one stays where it is.
    std::pair<const_iterator, bool> insert(const T &value) { return emplace(value); }
    // The value is moved into a temporary node before the lookup, so it is moved from even when an
    // equal element is present.
    std::pair<const_iterator, bool> insert(T &&value) { return emplace(std::move(value)); }
    /// The position is only a hint and is ignored: a new element is always
    /// appended, so std::inserter keeps the source order even past duplicates.
    const_iterator insert(const_iterator, const T &value) { return emplace(value).first; }
    template <class InputIt>
    void insert(InputIt first, InputIt last) {
        for (; first != last; ++first) emplace(*first);
    }
    void insert(std::initializer_list<T> init) { insert(init.begin(), init.end()); }

    // An element has to exist before it can be compared, so it is built in a list of its own. A
    // duplicate therefore costs one construction and one destruction, and data is not touched.
    template <class... Args>
    std::pair<const_iterator, bool> emplace(Args &&...args) {
        list_type tmp;
        tmp.emplace_back(std::forward<Args>(args)...);
        return adopt(tmp);
    }
    template <class... Args>
    const_iterator emplace_hint(const_iterator, Args &&...args) {
        return emplace(std::forward<Args>(args)...).first;
    }

    const_iterator erase(const_iterator pos) {
        // Has to precede the list erase: the search compares with the element at pos, which would
        // be gone. Passing end() is not allowed, as there is no element to read.
        index.erase(index.find(*pos));
        return data.erase(pos);
    }
    const_iterator erase(const_iterator first, const_iterator last) {
        while (first != last) first = erase(first);
        // Still valid, because erasing from a list invalidates only iterators to the erased
        // elements.
        return last;
    }
    size_type erase(const T &value) {
        auto it = index.find(value);
        if (it == index.end()) return 0;
        // The tree entry is already in hand and is erased by iterator without a comparison, so its
        // pointer is not read once the element is gone. This also allows value to refer to the
        // very element being removed.
        data.erase(it->second);
        index.erase(it);
        return 1;
    }
    /// Removes the first element; the set must not be empty.
    void pop_front() { erase(data.cbegin()); }

    // Iterators to elements remain valid and move with their nodes to the other set. Swapping just
    // one of the two containers would leave each index pointing into the wrong list.
    void swap(ordered_set &other) noexcept {
        data.swap(other.data);
        index.swap(other.index);
    }

    /// Same elements in the same (insertion) order.
    friend bool operator==(const ordered_set &a, const ordered_set &b) {
        return a.data == b.data;
    }
    friend bool operator!=(const ordered_set &a, const ordered_set &b) { return !(a == b); }
    // Compares element by element in insertion order with the elements' own comparison, not COMP,
    // so two sets with the same members can still be ordered: 1, 2 is less than 2, 1.
    friend bool operator<(const ordered_set &a, const ordered_set &b) { return a.data < b.data; }
};

}  // namespace P4

#endif  // LIB_ORDERED_SET_H_
