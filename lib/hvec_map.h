#ifndef LIB_HVEC_MAP_H_
#define LIB_HVEC_MAP_H_

#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "lib/hashvec.h"

namespace P4 {

/// `std::hash`, except that a pointer hashes to its address in 16-byte units:
/// nodes made one after the other, and so usually looked up one after the
/// other, then sit in neighbouring slots of the index instead of a cache line
/// apart each.
template <class KEY>
struct hvec_hash : std::hash<KEY> {};
template <class T>
struct hvec_hash<T *> {
    size_t operator()(T *p) const { return reinterpret_cast<uintptr_t>(p) >> 4; }
};

/// Hash map whose entries live in a vector in insertion order, indexed by a
/// separate open-addressed table. Erasing leaves a hole that iteration skips;
/// holes are compacted away (renumbering later entries) when the index is
/// rebuilt. Iteration order is insertion order, never hash order.
template <class KEY, class VAL, class HASH = hvec_hash<KEY>, class PRED = std::equal_to<KEY>,
          class ALLOC = std::allocator<std::pair<const KEY, VAL>>>
class hvec_map : protected hash_vector_base {
 public:
    using key_type = KEY;
    using mapped_type = VAL;
    using value_type = std::pair<const KEY, VAL>;
    using hasher = HASH;
    using key_equal = PRED;
    using allocator_type = ALLOC;
    using size_type = size_t;
    using reference = value_type &;
    using const_reference = const value_type &;

 private:
    HASH hf;
    PRED eql;
    std::vector<value_type, ALLOC> data;

    template <class HVM, class VT>
    class iter_t {
        friend class hvec_map;
        HVM *self;
        size_t idx;
        iter_t(HVM &s, size_t i) : self(&s), idx(i) {}

     public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = VT;
        using difference_type = std::ptrdiff_t;
        using pointer = VT *;
        using reference = VT &;

        iter_t() : self(nullptr), idx(0) {}
        /// iterator to const_iterator.
        template <class HVM2, class VT2,
                  class = std::enable_if_t<std::is_convertible_v<VT2 *, VT *>>>
        iter_t(const iter_t<HVM2, VT2> &a) : self(a.self), idx(a.idx) {}
        VT &operator*() const { return self->data[idx]; }
        VT *operator->() const { return &self->data[idx]; }
        iter_t &operator++() {
            idx = self->live_from(idx + 1);
            return *this;
        }
        iter_t operator++(int) {
            iter_t rv = *this;
            ++*this;
            return rv;
        }
        bool operator==(const iter_t &a) const { return self == a.self && idx == a.idx; }
        bool operator!=(const iter_t &a) const { return !(*this == a); }

        template <class, class>
        friend class iter_t;
    };

 public:
    using iterator = iter_t<hvec_map, value_type>;
    using const_iterator = iter_t<const hvec_map, const value_type>;

    explicit hvec_map(size_t icap = 0, const HASH &hf = HASH(), const PRED &eql = PRED(),
                      const ALLOC &a = ALLOC())
        : hash_vector_base(true, false, icap), hf(hf), eql(eql), data(a) {
        data.reserve(icap);
    }
    hvec_map(const hvec_map &) = default;
    hvec_map(hvec_map &&a) noexcept
        : hash_vector_base(std::move(a)),
          hf(std::move(a.hf)),
          eql(std::move(a.eql)),
          data(std::move(a.data)) {
        a.data.clear();
    }
    hvec_map &operator=(const hvec_map &) = default;
    hvec_map &operator=(hvec_map &&a) noexcept {
        if (this != &a) {
            hash_vector_base::operator=(std::move(a));
            hf = std::move(a.hf);
            eql = std::move(a.eql);
            data = std::move(a.data);
            a.data.clear();
        }
        return *this;
    }
    ~hvec_map() override = default;

    iterator begin() { return iterator(*this, live_from(0)); }
    iterator end() { return iterator(*this, data.size()); }
    const_iterator begin() const { return const_iterator(*this, live_from(0)); }
    const_iterator end() const { return const_iterator(*this, data.size()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    bool empty() const { return inuse == 0; }
    size_t size() const { return inuse; }
    void clear() {
        // The storage goes too: under the collector, old entries' bytes left
        // in it would keep what they pointed to alive.
        std::vector<value_type, ALLOC>(data.get_allocator()).swap(data);
        hash_vector_base::clear();
    }

    iterator find(const KEY &k) {
        lookup_cache cache;
        size_t v = search(k, &cache);
        return v ? iterator(*this, v - 1) : end();
    }
    const_iterator find(const KEY &k) const {
        lookup_cache cache;
        size_t v = search(k, &cache);
        return v ? const_iterator(*this, v - 1) : end();
    }
    size_t count(const KEY &k) const {
        lookup_cache cache;
        return search(k, &cache) ? 1 : 0;
    }
    /// The place of `k` in insertion order, or `npos`; places stay as they
    /// are while nothing is erased.
    static constexpr size_t npos = ~size_t(0);
    size_t position(const KEY &k) const {
        lookup_cache cache;
        size_t v = search(k, &cache);
        return v ? v - 1 : npos;
    }
    /// The entry at a place `position` gave (or below the size, when
    /// nothing was erased).
    const value_type &at_position(size_t i) const { return data[i]; }

    VAL &at(const KEY &k) {
        lookup_cache cache;
        size_t v = search(k, &cache);
        if (!v) throw std::out_of_range("hvec_map::at");
        return data[v - 1].second;
    }
    const VAL &at(const KEY &k) const {
        lookup_cache cache;
        size_t v = search(k, &cache);
        if (!v) throw std::out_of_range("hvec_map::at");
        return data[v - 1].second;
    }

    /// The value of `k`, inserted value-initialised at the end when absent.
    VAL &operator[](const KEY &k) {
        lookup_cache cache;
        size_t v = search(k, &cache);
        if (v) return data[v - 1].second;
        return place(k, &cache).first->second;
    }

    /// Inserts `k` with the value built from `vv` at the end, or replaces the
    /// value of the present key; the flag says whether an entry was added.
    template <class... VV>
    std::pair<iterator, bool> emplace(const KEY &k, VV &&...vv) {
        lookup_cache cache;
        if (size_t v = search(k, &cache)) {
            data[v - 1].second = VAL(std::forward<VV>(vv)...);
            return {iterator(*this, v - 1), false};
        }
        return place(k, &cache, std::forward<VV>(vv)...);
    }
    /// Inserts `k` with the value built from `vv` at the end when absent; a
    /// present key keeps its value. The flag says whether an entry was added.
    template <class... VV>
    std::pair<iterator, bool> try_emplace(const KEY &k, VV &&...vv) {
        lookup_cache cache;
        size_t v = search(k, &cache);
        if (v) return {iterator(*this, v - 1), false};
        return place(k, &cache, std::forward<VV>(vv)...);
    }
    std::pair<iterator, bool> insert(const value_type &v) { return emplace(v.first, v.second); }

    size_t erase(const KEY &k) {
        lookup_cache cache;
        search(k, &cache);
        return remove(&k, &cache) == ~size_t(0) ? 0 : 1;
    }
    iterator erase(const_iterator it) {
        size_t i = it.idx;
        remove(&data[i].first);
        return iterator(*this, live_from(i));
    }

 private:
    // The first live entry number at or after i; entry numbers in `erased`
    // are holes.
    size_t live_from(size_t i) const {
        size_t n = data.size();
        if (i >= n) return n;
        size_t j = erased.ffz(unsigned(i));
        return j < n ? j : n;
    }

    size_t search(const KEY &k, lookup_cache *cache) const {
        return find_hashed(
            hf(k), [this, &k](size_t e) { return eql(k, data[e].first); }, cache);
    }

    /// `cache` holds the search for `k`.
    template <class... VV>
    std::pair<iterator, bool> place(const KEY &k, lookup_cache *cache, VV &&...vv) {
        size_t idx = hv_insert(&k, cache);
        if (idx < data.size()) {
            if (!erased.getbit(idx)) {
                data[idx].second = VAL(std::forward<VV>(vv)...);
                return {iterator(*this, idx), false};
            }
            // Reviving a hole: the entry takes the new key and value in place.
            erased.clrbit(idx);
            value_type *slot = &data[idx];
            slot->~value_type();
            new (slot) value_type(std::piecewise_construct, std::forward_as_tuple(k),
                                  std::forward_as_tuple(std::forward<VV>(vv)...));
            return {iterator(*this, idx), true};
        }
        idx = data.size();
        data.emplace_back(std::piecewise_construct, std::forward_as_tuple(k),
                          std::forward_as_tuple(std::forward<VV>(vv)...));
        return {iterator(*this, idx), true};
    }

    size_t hashfn(const void *a) const override { return hf(*static_cast<const KEY *>(a)); }
    bool cmpfn(const void *a, const void *b) const override {
        return eql(*static_cast<const KEY *>(a), *static_cast<const KEY *>(b));
    }
    bool cmpfn(const void *a, size_t entry) const override {
        return eql(*static_cast<const KEY *>(a), data[entry].first);
    }
    const void *getkey(unsigned entry) const override { return &data[entry].first; }
    void *getval(unsigned entry) override { return &data[entry].second; }
    unsigned limit() override { return unsigned(data.size()); }
    void resizedata(size_t n) override { data.resize(n); }
    void moveentry(size_t to, size_t from) override {
        // The key is const, so the entry is rebuilt rather than assigned.
        value_type *slot = &data[to];
        slot->~value_type();
        new (slot) value_type(std::move(data[from]));
    }
};

}  // namespace P4

#endif  // LIB_HVEC_MAP_H_
