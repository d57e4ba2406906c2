#include "lib/hashvec.h"

#include <cstring>
#include <new>

#include "lib/exceptions.h"

#if QZM_GC
#include <gc.h>
#endif

namespace P4 {

namespace {

constexpr size_t NONE = ~size_t(0);

// Index arrays hold no pointers, so the collector need not scan them.
void *alloc_slots(size_t bytes) {
#if QZM_GC
    void *p = GC_malloc_atomic(bytes);
    if (!p) throw std::bad_alloc();
#else
    void *p = new unsigned char[bytes];
#endif
    memset(p, 0, bytes);
    return p;
}

void free_slots(void *p) {
#if QZM_GC
    GC_free(p);
#else
    delete[] static_cast<unsigned char *>(p);
#endif
}

// One reduction per table size, so that each divides by a constant.
#define HASHVEC_MOD_FUNCTIONS(X)                                                           \
    X(mod_f, 0xfU)                                                                         \
    X(mod_1f, 0x1fU) X(mod_3f, 0x3fU) X(mod_7f, 0x7fU) X(mod_ff, 0xffU) X(mod_1ff, 0x1ffU) \
        X(mod_3ff, 0x3ffU) X(mod_7ff, 0x7ffU) X(mod_fff, 0xfffU) X(mod_1fff, 0x1fffU)     \
            X(mod_3fff, 0x3fffU) X(mod_7fff, 0x7fffU) X(mod_ffff, 0xffffU)                 \
                X(mod_1ffff, 0x1ffffU) X(mod_3ffff, 0x3ffffU) X(mod_7ffff, 0x7ffffU)       \
                    X(mod_fffff, 0xfffffU) X(mod_1fffff, 0x1fffffU)                        \
                        X(mod_3fffff, 0x3fffffU) X(mod_7fffff, 0x7fffffU)                  \
                            X(mod_ffffff, 0xffffffU) X(mod_1ffffff, 0x1ffffffU)            \
                                X(mod_3ffffff, 0x3ffffffU) X(mod_7ffffff, 0x7ffffffU)      \
                                    X(mod_fffffff, 0xfffffffU) X(mod_1fffffff, 0x1fffffffU) \
                                        X(mod_3fffffff, 0x3fffffffU)                       \
                                            X(mod_7fffffff, 0x7fffffffU)                   \
                                                X(mod_ffffffff, 0xffffffffU)

#define HASHVEC_DEFINE_MOD(name, m) \
    size_t name(size_t v) { return v % size_t(m); }
HASHVEC_MOD_FUNCTIONS(HASHVEC_DEFINE_MOD)
#undef HASHVEC_DEFINE_MOD

constexpr size_t MAX_LOG_HASHSIZE = 32;

}  // namespace

#define HASHVEC_MOD_ENTRY(name, m) name,
size_t (*const hash_vector_base::mod_hashsize[33])(size_t) = {
    nullptr, nullptr, nullptr, nullptr, HASHVEC_MOD_FUNCTIONS(HASHVEC_MOD_ENTRY)};
#undef HASHVEC_MOD_ENTRY

size_t hash_vector_base::slotval(size_t slot) const {
    if (!hash) return 0;
    switch (format->width) {
        case 1:
            return static_cast<const slot_t<uint8_t> *>(hash)[slot].entry;
        case 2:
            return static_cast<const slot_t<uint16_t> *>(hash)[slot].entry;
        default:
            return static_cast<const slot_t<uint32_t> *>(hash)[slot].entry;
    }
}

void hash_vector_base::sethash(size_t slot, size_t value, size_t h) {
    size_t tag = tagof(h, format->width);
    switch (format->width) {
        case 1:
            static_cast<slot_t<uint8_t> *>(hash)[slot] = {uint8_t(value), uint8_t(tag)};
            break;
        case 2:
            static_cast<slot_t<uint16_t> *>(hash)[slot] = {uint16_t(value), uint16_t(tag)};
            break;
        default:
            static_cast<slot_t<uint32_t> *>(hash)[slot] = {uint32_t(value), uint32_t(tag)};
            break;
    }
}

// Four groups (plain, map, duplicates, map with duplicates) of three widths.
// The map flag alternates between groups, so a differing flag in the next
// record means there is no wider width in this group.
const hash_vector_base::hash_vector_format hash_vector_base::formats[13] = {
    {0xff, 0, 0, 1}, {0xffff, 0, 0, 2}, {0xffffffff, 0, 0, 4},
    {0xff, 1, 0, 1}, {0xffff, 1, 0, 2}, {0xffffffff, 1, 0, 4},
    {0xff, 0, 1, 1}, {0xffff, 0, 1, 2}, {0xffffffff, 0, 1, 4},
    {0xff, 1, 1, 1}, {0xffff, 1, 1, 2}, {0xffffffff, 1, 1, 4},
    {0, 0, 0, 0},
};

hash_vector_base::hash_vector_base(bool map, bool duplicates, size_t expected)
    : format(nullptr), hash(nullptr), hashsize(15), collisions(0), log_hashsize(4), inuse(0) {
    if (expected > 7) {
        hashsize = 31;
        log_hashsize = 5;
        // Capped at the largest reducible size; anything that needs more is
        // refused by the format check below.
        while (hashsize / 2 < expected && log_hashsize < MAX_LOG_HASHSIZE) {
            hashsize = hashsize * 2 + 1;
            ++log_hashsize;
        }
    }
    INTERNAL_CHECK(hashsize + 1 == size_t(1) << log_hashsize, "hash corrupt");
    format = formats + (map ? 3 : 0) + (duplicates ? 6 : 0);
    INTERNAL_CHECK(bool(format->ismap) == map, "corrupt");
    while (format->max < expected) {
        if (format[1].ismap != format->ismap) INTERNAL_BUG("capacity %d exceeds max", expected);
        ++format;
    }
    allochash();
}

hash_vector_base::hash_vector_base(const hash_vector_base &a)
    : format(a.format),
      hash(nullptr),
      hashsize(a.hashsize),
      collisions(a.collisions),
      log_hashsize(a.log_hashsize),
      inuse(a.inuse),
      erased(a.erased) {
    copy_index_from(a);
}

hash_vector_base::hash_vector_base(hash_vector_base &&a) noexcept
    : format(a.format),
      hash(a.hash),
      hashsize(a.hashsize),
      collisions(a.collisions),
      log_hashsize(a.log_hashsize),
      inuse(a.inuse),
      erased(std::move(a.erased)) {
    a.hash = nullptr;
    a.reset_empty();
}

hash_vector_base &hash_vector_base::operator=(const hash_vector_base &a) {
    if (this == &a) return *this;
    freehash();
    format = a.format;
    hashsize = a.hashsize;
    collisions = a.collisions;
    log_hashsize = a.log_hashsize;
    inuse = a.inuse;
    erased = a.erased;
    copy_index_from(a);
    return *this;
}

hash_vector_base &hash_vector_base::operator=(hash_vector_base &&a) noexcept {
    if (this == &a) return *this;
    freehash();
    format = a.format;
    hash = a.hash;
    hashsize = a.hashsize;
    collisions = a.collisions;
    log_hashsize = a.log_hashsize;
    inuse = a.inuse;
    erased = std::move(a.erased);
    a.hash = nullptr;
    a.reset_empty();
    return *this;
}

hash_vector_base::~hash_vector_base() { freehash(); }

void hash_vector_base::copy_index_from(const hash_vector_base &a) {
    if (!a.hash) return;
    allochash();
    memcpy(hash, a.hash, slot_bytes());
}

const hash_vector_base::hash_vector_format *hash_vector_base::first_format() const {
    return formats + (format->ismap ? 3 : 0) + (format->dups ? 6 : 0);
}

// A moved-from table is left empty and usable, without an index until the
// first insertion needs one.
void hash_vector_base::reset_empty() {
    format = first_format();
    hashsize = 15;
    log_hashsize = 4;
    collisions = 0;
    inuse = 0;
    erased.clear();
}

// An emptied table is mostly filled again to about its old size (the type
// and name maps, once per pass that finds the program changed): the index
// keeps its size rather than growing and being rebuilt all over again.
void hash_vector_base::clear() {
    // With nothing in use and nothing erased, every slot is empty already:
    // a table emptied twice (a type map's generations) is not wiped again.
    if (!hash)
        allochash();
    else if (inuse != 0 || !erased.empty())
        memset(hash, 0, slot_bytes());
    collisions = 0;
    inuse = 0;
    erased = bitvec();
}

void hash_vector_base::allochash() { hash = alloc_slots(slot_bytes()); }

void hash_vector_base::freehash() {
    if (hash) free_slots(hash);
    hash = nullptr;
}

size_t hash_vector_base::find(const void *key, lookup_cache *cache) const {
    return find_hashed(hashfn(key), [this, key](size_t e) { return cmpfn(key, e); }, cache);
}

size_t hash_vector_base::find_next(const void *key, lookup_cache *cache) const {
    INTERNAL_CHECK(cache->slot < hashsize, "invalid cache");
    if (slotval(cache->slot) == 0) return 0;
    // Stepping past the cached slot skips one occupied slot; counting it keeps
    // a run of equal keys filling the whole table from looping forever.
    lookup_cache next = *cache;
    if (++next.probes >= hashsize) {
        *cache = next;
        return 0;
    }
    if (++next.slot == hashsize) next.slot = 0;
    size_t v = probe_by_width([this, key](size_t e) { return cmpfn(key, e); }, &next);
    *cache = next;
    return v;
}

void *hash_vector_base::lookup(const void *key, lookup_cache *cache) {
    lookup_cache local;
    if (!cache) cache = &local;
    size_t v = find(key, cache);
    return v ? getval(unsigned(v - 1)) : nullptr;
}

void *hash_vector_base::lookup_next(const void *key, lookup_cache *cache) {
    if (!format->dups) return nullptr;
    size_t v = find_next(key, cache);
    return v ? getval(unsigned(v - 1)) : nullptr;
}

void hash_vector_base::search_for_insert(const void *key, lookup_cache *cache) const {
    if (find(key, cache) && format->dups)
        while (find_next(key, cache)) {
        }
}

void hash_vector_base::grow_index() {
    INTERNAL_CHECK(log_hashsize < MAX_LOG_HASHSIZE, "hash corruption");
    hashsize = hashsize * 2 + 1;
    ++log_hashsize;
    INTERNAL_CHECK(hashsize + 1 == size_t(1) << log_hashsize, "hash corruption");
    // The rebuild that follows allocates the new index.
    freehash();
}

size_t hash_vector_base::hv_insert(const void *key, lookup_cache *cache) {
    lookup_cache local;
    if (!cache) {
        cache = &local;
        search_for_insert(key, cache);
    }
    if (!hash) {
        allochash();
        search_for_insert(key, cache);
    }
    INTERNAL_CHECK(cache->slot < hashsize, "invalid cache");
    size_t v = slotval(cache->slot);
    if (v && !format->dups && !erased.getbit(v - 1) && cmpfn(key, v - 1))
        return v - 1;  // already there

    // Only a slot actually being filled adds to the probe count, so that the
    // count stays the sum over placed entries that removal subtracts from.
    collisions += cache->probes;
    if (collisions > hashsize / 2) {
        size_t n = limit();
        if (inuse * 3 >= n * 2 && hashsize <= inuse * 10) grow_index();
        redo_hash();
        search_for_insert(key, cache);
        collisions += cache->probes;
    }
    v = slotval(cache->slot);
    if (v) {
        size_t e = v - 1;
        if (erased.getbit(e)) ++inuse;
        return e;
    }
    if (limit() >= hashsize || limit() >= format->max) {
        if (limit() >= hashsize) grow_index();
        if (limit() >= format->max) {
            if (format[1].ismap != format->ismap)
                INTERNAL_BUG("hash_vector overflow %d entries", size_t(limit()) + 1);
            freehash();
            ++format;
        }
        redo_hash();
        search_for_insert(key, cache);
        collisions += cache->probes;
    }
    sethash(cache->slot, limit() + 1, cache->hash);
    ++inuse;
    return NONE;
}

size_t hash_vector_base::remove(const void *key, lookup_cache *cache) {
    lookup_cache local;
    if (!cache) {
        cache = &local;
        find(key, cache);
    }
    INTERNAL_CHECK(cache->slot < hashsize, "invalid cache");
    size_t v = slotval(cache->slot);
    // A search that gave up on a full table stops on some other entry; only an
    // equal live key may be removed.
    if (!v || erased.getbit(v - 1) || !cmpfn(key, v - 1)) return NONE;
    size_t e = v - 1;
    --inuse;
    if (e + 1 == limit()) {
        // The last entry's slot was filled last, so no other probe sequence
        // passes through it and it can be emptied.
        resizedata(e);
        sethash(cache->slot, 0, 0);
        collisions -= cache->probes;
        return e;
    }
    erased.setbit(e);
    return e;
}

void hash_vector_base::redo_hash() {
    if (hash)
        memset(hash, 0, slot_bytes());
    else
        allochash();
    collisions = 0;
    size_t n = limit();
    bitvec old(std::move(erased));
    erased = bitvec();
    size_t d = 0;
    for (size_t s = 0; s < n; ++s) {
        if (old.getbit(s)) continue;
        lookup_cache c;
        if (find(getkey(unsigned(s)), &c)) {
            if (!format->dups) INTERNAL_BUG("duplicate keys in hash_vector_base::redo_hash");
            while (find_next(getkey(unsigned(s)), &c)) {
            }
        }
        if (s != d) moveentry(d, s);
        sethash(c.slot, d + 1, c.hash);
        collisions += c.probes;
        ++d;
    }
    resizedata(d);
    inuse = d;
}

size_t hash_vector_base::lookup_cache::getidx(const hash_vector_base *hv) const {
    INTERNAL_CHECK(slot < hv->hashsize, "invalid cache");
    size_t v = hv->slotval(slot);
    return v ? v - 1 : NONE;
}

const void *hash_vector_base::lookup_cache::getkey(const hash_vector_base *hv) const {
    size_t e = getidx(hv);
    return e == NONE ? nullptr : hv->getkey(unsigned(e));
}

void *hash_vector_base::lookup_cache::getval(hash_vector_base *hv) const {
    size_t e = getidx(hv);
    return e == NONE ? nullptr : hv->getval(unsigned(e));
}

}  // namespace P4
