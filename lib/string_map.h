#ifndef LIB_STRING_MAP_H_
#define LIB_STRING_MAP_H_

#include <absl/container/flat_hash_map.h>

#include <initializer_list>
#include <iterator>
#include <list>
#include <stdexcept>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "lib/cstring.h"

namespace P4 {

/// An insertion-ordered map keyed by cstring: a list of (key, value) pairs
/// plus a hash index from key to pair. Lookups also take plain texts; a text
/// that was never interned cannot be a key, so it is found absent without
/// being interned.
template <class V>
class string_map {
 public:
    using key_type = cstring;
    using mapped_type = V;
    using value_type = std::pair<const cstring, V>;
    using reference = value_type &;
    using const_reference = const value_type &;

 private:
    using list_type = std::list<value_type>;

 public:
    using iterator = typename list_type::iterator;
    using const_iterator = typename list_type::const_iterator;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;
    using size_type = typename list_type::size_type;
    using difference_type = typename list_type::difference_type;

 private:
    // Keys are interned, so the index hashes the pointer and never reads the
    // text. The index is only searched, never walked: entry order is the list's.
    using index_type = absl::flat_hash_map<cstring, iterator>;

    list_type data;
    index_type index;

    void rebuild_index() {
        index.clear();
        for (auto it = data.begin(); it != data.end(); ++it) index.emplace(it->first, it);
    }

    // The interned key for a lookup; null when the text was never interned.
    template <class Key>
    static cstring probe(const Key &key) {
        if constexpr (std::is_same_v<Key, cstring>)
            return key;
        else
            return cstring::get_cached(std::string_view(key));
    }
    template <class Key>
    static cstring intern(const Key &key) {
        if constexpr (std::is_same_v<Key, cstring>)
            return key;
        else
            return cstring(std::string_view(key));
    }
    template <class Key>
    using if_key = std::enable_if_t<!std::is_same_v<Key, iterator> &&
                                    !std::is_same_v<Key, const_iterator>>;

    iterator lookup(cstring key) {
        if (key.isNull()) return data.end();
        auto it = index.find(key);
        return it == index.end() ? data.end() : it->second;
    }
    const_iterator lookup(cstring key) const {
        return const_cast<string_map *>(this)->lookup(key);
    }

 public:
    string_map() = default;
    string_map(const string_map &other) : data(other.data) { rebuild_index(); }
    string_map(string_map &&other) = default;
    string_map(std::initializer_list<value_type> init) { insert(init.begin(), init.end()); }
    string_map &operator=(const string_map &other) {
        if (this != &other) {
            // Entries have const keys, so build a copy rather than assign.
            list_type copy(other.data);
            data.swap(copy);
            rebuild_index();
        }
        return *this;
    }
    string_map &operator=(string_map &&other) = default;
    ~string_map() = default;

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

    bool empty() const noexcept { return data.empty(); }
    size_type size() const noexcept { return data.size(); }
    void clear() noexcept {
        index.clear();
        data.clear();
    }

    // Lookup by cstring, std::string_view, std::string or character string.
    template <class Key, class = if_key<Key>>
    iterator find(const Key &key) {
        return lookup(probe(key));
    }
    template <class Key, class = if_key<Key>>
    const_iterator find(const Key &key) const {
        return lookup(probe(key));
    }
    template <class Key>
    size_type count(const Key &key) const {
        return find(key) == data.end() ? 0 : 1;
    }
    template <class Key>
    bool contains(const Key &key) const {
        return find(key) != data.end();
    }
    template <class Key>
    V &at(const Key &key) {
        auto it = find(key);
        if (it == data.end()) throw std::out_of_range("string_map::at");
        return it->second;
    }
    template <class Key>
    const V &at(const Key &key) const {
        auto it = find(key);
        if (it == data.end()) throw std::out_of_range("string_map::at");
        return it->second;
    }

    /// The value of `key`, appending a default-built entry when absent.
    template <class Key>
    V &operator[](const Key &key) {
        return try_emplace(intern(key)).first->second;
    }

    /// Appends a new key; a present key keeps its entry and nothing changes.
    template <class... Args>
    std::pair<iterator, bool> try_emplace(cstring key, Args &&...args) {
        auto found = lookup(key);
        if (found != data.end()) return {found, false};
        data.emplace_back(std::piecewise_construct, std::forward_as_tuple(key),
                          std::forward_as_tuple(std::forward<Args>(args)...));
        auto it = std::prev(data.end());
        index.emplace(key, it);
        return {it, true};
    }
    template <class... Args>
    std::pair<iterator, bool> emplace(cstring key, Args &&...args) {
        return try_emplace(key, std::forward<Args>(args)...);
    }
    std::pair<iterator, bool> insert(const value_type &value) {
        return try_emplace(value.first, value.second);
    }
    std::pair<iterator, bool> insert(value_type &&value) {
        return try_emplace(value.first, std::move(value.second));
    }
    template <class InputIt>
    void insert(InputIt first, InputIt last) {
        for (; first != last; ++first) insert(*first);
    }
    template <class M>
    std::pair<iterator, bool> insert_or_assign(cstring key, M &&value) {
        auto result = try_emplace(key, std::forward<M>(value));
        if (!result.second) result.first->second = std::forward<M>(value);
        return result;
    }

    iterator erase(const_iterator pos) {
        index.erase(pos->first);
        return data.erase(pos);
    }
    iterator erase(iterator pos) { return erase(const_iterator(pos)); }
    template <class Key, class = if_key<Key>>
    size_type erase(const Key &key) {
        auto it = find(key);
        if (it == data.end()) return 0;
        erase(it);
        return 1;
    }

    void swap(string_map &other) noexcept {
        data.swap(other.data);
        index.swap(other.index);
    }

    /// Same pairs in the same (insertion) order.
    friend bool operator==(const string_map &a, const string_map &b) { return a.data == b.data; }
    friend bool operator!=(const string_map &a, const string_map &b) { return !(a == b); }
};

}  // namespace P4

#endif  // LIB_STRING_MAP_H_
