#ifndef LIB_HASHVEC_H_
#define LIB_HASHVEC_H_

#include <cstddef>
#include <cstdint>

#include "lib/bitvec.h"

namespace P4 {

/// Open-addressed index of entry numbers over a vector of entries that the
/// derived container owns, in insertion order. Entry numbers are 1, 2 or 4
/// bytes wide depending on the number of entries; each slot holds an entry
/// number and, of the same width, a few bits of the key's hash, so that a probe
/// passes over slots of other keys without reading their entries. Removal
/// leaves a hole (recorded in `erased`); holes are compacted away when probing
/// gets long.
class hash_vector_base {
 public:
    /// Where a search stopped, so that an insertion or removal, or a continued
    /// search, can pick up from there.
    struct lookup_cache {
        size_t slot = 0;
        size_t probes = 0;
        /// Hash of the key searched for.
        size_t hash = 0;
        /// Entry number at the slot; all ones for an empty slot.
        size_t getidx(const hash_vector_base *hv) const;
        const void *getkey(const hash_vector_base *hv) const;
        void *getval(hash_vector_base *hv) const;
    };

 protected:
    struct hash_vector_format {
        size_t max;
        unsigned char ismap, dups, width;
    };
    static const hash_vector_format formats[13];
    /// `mod_hashsize[log_hashsize](h)` is the home slot of hash h.
    static size_t (*const mod_hashsize[33])(size_t);

    const hash_vector_format *format;
    void *hash;
    size_t hashsize;
    size_t collisions;
    size_t log_hashsize;
    size_t inuse;
    bitvec erased;

    hash_vector_base(bool map, bool duplicates, size_t expected);
    hash_vector_base(const hash_vector_base &);
    hash_vector_base(hash_vector_base &&) noexcept;
    hash_vector_base &operator=(const hash_vector_base &);
    hash_vector_base &operator=(hash_vector_base &&) noexcept;
    virtual ~hash_vector_base();

    virtual size_t hashfn(const void *key) const = 0;
    virtual bool cmpfn(const void *a, const void *b) const = 0;
    virtual bool cmpfn(const void *key, size_t entry) const = 0;
    virtual const void *getkey(unsigned entry) const = 0;
    virtual void *getval(unsigned entry) = 0;
    virtual unsigned limit() = 0;
    virtual void resizedata(size_t n) = 0;
    virtual void moveentry(size_t to, size_t from) = 0;

    void clear();
    /// Entry number + 1 of the first live entry whose key equals `key`, or 0.
    size_t find(const void *key, lookup_cache *cache) const;
    /// The same for a key of hash `h`, where `same(e)` tells whether entry e
    /// has the key: a search without a call through the vtable per probe.
    template <class SAME>
    size_t find_hashed(size_t h, const SAME &same, lookup_cache *cache) const {
        cache->slot = mod_hashsize[log_hashsize](h);
        cache->probes = 0;
        cache->hash = h;
        if (!hash) return 0;
        return probe_by_width(same, cache);
    }
    /// Continues a search from `cache` (for containers with duplicate keys).
    size_t find_next(const void *key, lookup_cache *cache) const;
    void *lookup(const void *key, lookup_cache *cache = nullptr);
    void *lookup_next(const void *key, lookup_cache *cache);
    /// Number of the entry the search found (live with an equal key, or an
    /// erased one to revive), or all ones: append the new entry, whose number
    /// + 1 is already in the index. A given `cache` holds the search for
    /// `key`.
    size_t hv_insert(const void *key, lookup_cache *cache = nullptr);
    /// Number of the removed entry, or all ones when the key is absent.
    size_t remove(const void *key, lookup_cache *cache = nullptr);
    /// Compacts the entries (dropping holes) and rebuilds the index.
    void redo_hash();

    void allochash();
    void freehash();

 private:
    template <class W>
    struct slot_t {
        W entry;  // entry number + 1; 0 for an empty slot
        W tag;
    };
    static size_t tagof(size_t h, unsigned width) {
        // The high bits of a multiplicative mix: the home slot is the hash
        // modulo the table size, so its low bits are already spent.
        return size_t((uint64_t(h) * 0x9E3779B97F4A7C15ULL) >> (64 - 8 * width));
    }

    template <class W, class SAME>
    size_t probe(const SAME &same, lookup_cache *cache) const {
        const auto *slots = static_cast<const slot_t<W> *>(hash);
        const W tag = W(tagof(cache->hash, sizeof(W)));
        const bool holes = !erased.empty();
        size_t slot = cache->slot, probes = cache->probes, v;
        while ((v = slots[slot].entry) != 0) {
            if (slots[slot].tag == tag) {
                size_t e = v - 1;
                if (!(holes && erased.getbit(e)) && same(e)) break;
            }
            if (++probes >= hashsize) {
                v = 0;
                break;
            }
            if (++slot == hashsize) slot = 0;
        }
        cache->slot = slot;
        cache->probes = probes;
        return v;
    }
    template <class SAME>
    size_t probe_by_width(const SAME &same, lookup_cache *cache) const {
        switch (format->width) {
            case 1:
                return probe<uint8_t>(same, cache);
            case 2:
                return probe<uint16_t>(same, cache);
            default:
                return probe<uint32_t>(same, cache);
        }
    }

    size_t slotval(size_t slot) const;
    void sethash(size_t slot, size_t value, size_t h);
    size_t slot_bytes() const { return hashsize * 2 * format->width; }
    /// Search that leaves the cache past the last equal key when duplicates
    /// are allowed.
    void search_for_insert(const void *key, lookup_cache *cache) const;
    void grow_index();
    void copy_index_from(const hash_vector_base &a);
    void reset_empty();
    const hash_vector_format *first_format() const;
};

}  // namespace P4

#endif  // LIB_HASHVEC_H_
