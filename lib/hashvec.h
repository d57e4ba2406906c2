#ifndef LIB_HASHVEC_H_
#define LIB_HASHVEC_H_

#include <cstddef>
#include <cstdint>

#include "lib/bitvec.h"

namespace P4 {

/// Open-addressed index of entry numbers over a vector of entries that the
/// derived container owns, in insertion order. Slots are 1, 2 or 4 bytes wide
/// depending on the number of entries. Removal leaves a hole (recorded in
/// `erased`); holes are compacted away when probing gets long.
class hash_vector_base {
 public:
    /// Where a search stopped, so that an insertion or removal, or a continued
    /// search, can pick up from there.
    struct lookup_cache {
        size_t slot = 0;
        size_t probes = 0;
        /// Entry number at the slot; all ones for an empty slot.
        size_t getidx(const hash_vector_base *hv) const;
        const void *getkey(const hash_vector_base *hv) const;
        void *getval(hash_vector_base *hv) const;
    };

 protected:
    struct hash_vector_format {
        size_t (*gethash)(const hash_vector_base *, size_t slot);
        void (*sethash)(hash_vector_base *, size_t slot, unsigned value);
        size_t max;
        unsigned char ismap, dups, width;
    };
    static const hash_vector_format formats[13];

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
    /// Continues a search from `cache` (for containers with duplicate keys).
    size_t find_next(const void *key, lookup_cache *cache) const;
    void *lookup(const void *key, lookup_cache *cache = nullptr);
    void *lookup_next(const void *key, lookup_cache *cache);
    /// Number of the entry the search found (live with an equal key, or an
    /// erased one to revive), or all ones: append the new entry, whose number
    /// + 1 is already in the index.
    size_t hv_insert(const void *key, lookup_cache *cache = nullptr);
    /// Number of the removed entry, or all ones when the key is absent.
    size_t remove(const void *key, lookup_cache *cache = nullptr);
    /// Compacts the entries (dropping holes) and rebuilds the index.
    void redo_hash();

    void allochash();
    void freehash();

 private:
    static size_t gethash_s1(const hash_vector_base *, size_t slot);
    static size_t gethash_s2(const hash_vector_base *, size_t slot);
    static size_t gethash_s3(const hash_vector_base *, size_t slot);
    static void sethash_s1(hash_vector_base *, size_t slot, unsigned value);
    static void sethash_s2(hash_vector_base *, size_t slot, unsigned value);
    static void sethash_s3(hash_vector_base *, size_t slot, unsigned value);

    size_t slotval(size_t slot) const { return hash ? format->gethash(this, slot) : 0; }
    size_t probe(const void *key, lookup_cache *cache) const;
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
