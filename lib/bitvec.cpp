/*
 * Stores a set of bits in 64-bit words and edits, combines, shifts, searches, rotates, prints and
 * parses it a word at a time. The word count selects the active union member, data at one word and
 * ptr above that, so the two must change together; words() hides the difference. Operations that
 * may set a higher bit call expand first and fetch words() afterwards, since growing replaces the
 * array. Zero words may remain at the top, so equality and printing disregard them.
 */
#include "lib/bitvec.h"

#include <cctype>
#include <cstring>
#include <istream>
#include <new>
#include <ostream>

#include "lib/exceptions.h"

#if QZM_GC
#include <gc.h>
#endif

namespace P4 {

namespace {

using word_t = bitvec::word_t;

// Word arrays hold no pointers, so the collector need not scan them.
word_t *alloc_words(size_t n) {
#if QZM_GC
    auto *p = static_cast<word_t *>(GC_malloc_atomic(n * sizeof(word_t)));
    if (!p) throw std::bad_alloc();
#else
    auto *p = new word_t[n];
#endif
    // Neither allocator promises zeroed memory, and expand relies on the words beyond the copied
    // ones reading as zero.
    memset(p, 0, n * sizeof(word_t));
    return p;
}

void free_words(word_t *p) {
#if QZM_GC
    GC_free(p);
#else
    delete[] p;
#endif
}

// Both helpers need a non-zero word, as the builtins are undefined for zero; callers rule zero out
// beforehand.
int lowbit(word_t w) { return __builtin_ctzll(w); }
int highbit(word_t w) { return 63 - __builtin_clzll(w); }

}  // namespace

bitvec::bitvec(size_t lo, size_t cnt) : size(1), data(0) { setrange(lo, cnt); }

bitvec::bitvec(const bitvec &a) : size(a.size) {
    if (size > 1) {
        ptr = alloc_words(size);
        memcpy(ptr, a.ptr, size * sizeof(word_t));
    } else {
        data = a.data;
    }
}

bitvec &bitvec::operator=(const bitvec &a) {
    if (this == &a) return *this;
    if (a.size > 1) {
        // Allocating before release keeps this set intact if the allocation throws.
        word_t *p = alloc_words(a.size);
        memcpy(p, a.ptr, a.size * sizeof(word_t));
        release();
        ptr = p;
    } else {
        release();
        data = a.data;
    }
    size = a.size;
    return *this;
}

bitvec &bitvec::operator=(bitvec &&a) noexcept {
    if (this == &a) return *this;
    release();
    size = a.size;
    if (size > 1)
        ptr = a.ptr;
    else
        data = a.data;
    // The source becomes an empty one-word set, so its destructor does not free the array that now
    // belongs here.
    a.size = 1;
    a.data = 0;
    return *this;
}

bitvec::~bitvec() { release(); }

void bitvec::release() {
    if (size > 1) free_words(ptr);
    size = 1;
    data = 0;
}

void bitvec::expand(size_t b) {
    size_t n = b / bits_per_word + 1;
    if (n <= size) return;
    if (n >= 8) {
        // Round up to a multiple of 2^(floor(log2 n) - 2) so that growing by
        // one bit at a time reallocates only now and then.
        size_t step = size_t(1) << (highbit(n) - 2);
        // For n = 9 the step is 2 and the result 10; for n = 100 the step is 16 and the result
        // 112.
        n = (n + step - 1) & ~(step - 1);
    }
    word_t *p = alloc_words(n);
    // The copy must come before ptr is assigned: in a one-word set ptr overlays data, so assigning
    // it would overwrite the bits being moved.
    memcpy(p, words(), size * sizeof(word_t));
    if (size > 1) free_words(ptr);
    ptr = p;
    size = n;
}

void bitvec::clear() { memset(words(), 0, size * sizeof(word_t)); }

bool bitvec::manyWordsEmpty() const {
    const word_t *w = words();
    for (size_t i = 0; i < size; ++i)
        if (w[i]) return false;
    return true;
}

size_t bitvec::popcount() const {
    size_t rv = 0;
    const word_t *w = words();
    for (size_t i = 0; i < size; ++i) rv += __builtin_popcountll(w[i]);
    return rv;
}

int bitvec::highest() const {
    const word_t *w = words();
    for (size_t i = size; i-- > 0;)
        if (w[i]) return int(i * bits_per_word) + highbit(w[i]);
    return -1;
}

bitvec::nonconst_bitref &bitvec::nonconst_bitref::operator=(bool v) {
    if (v)
        self.setbit(idx);
    else
        self.clrbit(idx);
    return *this;
}

void bitvec::setbit(size_t idx) {
    if (idx >= size * bits_per_word) expand(idx);
    words()[idx / 64] |= word_t(1) << (idx % 64);
}

void bitvec::clrbit(size_t idx) {
    if (idx >= size * bits_per_word) return;
    words()[idx / 64] &= ~(word_t(1) << (idx % 64));
}

void bitvec::setrange(size_t lo, size_t cnt) {
    if (cnt == 0) return;
    size_t hi = lo + cnt - 1;
    if (hi >= size * bits_per_word) expand(hi);
    word_t *w = words();
    // With lo = 60 and cnt = 8, hi is 67: word 0 gets bits 60 to 63 and word 1 gets bits 0 to 3.
    // The upper mask is skipped when hi is the last bit of a word, because a shift by 64 is
    // undefined.
    for (size_t i = lo / 64; i <= hi / 64; ++i) {
        word_t m = ~word_t(0);
        if (i == lo / 64) m &= ~word_t(0) << (lo % 64);
        if (i == hi / 64 && hi % 64 != 63) m &= (word_t(1) << (hi % 64 + 1)) - 1;
        w[i] |= m;
    }
}

void bitvec::clrrange(size_t lo, size_t cnt) {
    if (cnt == 0 || lo >= size * bits_per_word) return;
    size_t hi = lo + cnt - 1;
    // Clearing never grows the set, so the range is clipped to the stored words; hi < lo catches a
    // sum that wrapped round for a huge cnt.
    if (hi >= size * bits_per_word || hi < lo) hi = size * bits_per_word - 1;
    word_t *w = words();
    for (size_t i = lo / 64; i <= hi / 64; ++i) {
        word_t m = ~word_t(0);
        if (i == lo / 64) m &= ~word_t(0) << (lo % 64);
        if (i == hi / 64 && hi % 64 != 63) m &= (word_t(1) << (hi % 64 + 1)) - 1;
        w[i] &= ~m;
    }
}

bitvec &bitvec::operator|=(const bitvec &a) {
    if (a.size > size) expand(a.size * bits_per_word - 1);
    word_t *w = words();
    const word_t *o = a.words();
    for (size_t i = 0; i < a.size; ++i) w[i] |= o[i];
    return *this;
}

bitvec &bitvec::operator&=(const bitvec &a) {
    word_t *w = words();
    const word_t *o = a.words();
    // Words that a lacks count as zero, so they are cleared here, whereas set difference leaves
    // them alone.
    for (size_t i = 0; i < size; ++i) w[i] = i < a.size ? w[i] & o[i] : 0;
    return *this;
}

bitvec &bitvec::operator-=(const bitvec &a) {
    word_t *w = words();
    const word_t *o = a.words();
    for (size_t i = 0; i < size && i < a.size; ++i) w[i] &= ~o[i];
    return *this;
}

bitvec &bitvec::operator^=(const bitvec &a) {
    if (a.size > size) expand(a.size * bits_per_word - 1);
    word_t *w = words();
    const word_t *o = a.words();
    for (size_t i = 0; i < a.size; ++i) w[i] ^= o[i];
    return *this;
}

bool bitvec::operator==(const bitvec &a) const {
    size_t n = size > a.size ? size : a.size;
    for (size_t i = 0; i < n; ++i)
        if (getword(i) != a.getword(i)) return false;
    return true;
}

bitvec &bitvec::operator<<=(size_t n) {
    int h = highest();
    if (h < 0 || n == 0) return *this;
    if (size_t(h) + n >= size * bits_per_word) expand(size_t(h) + n);
    word_t *w = words();
    size_t ws = n / 64, bs = n % 64;
    // Going from the top down reads each source word before it is overwritten. For n = 70, ws is 1
    // and bs is 6, so word 2 takes word 1 << 6 plus the top 6 bits of word 0. The bs test avoids a
    // shift by 64.
    for (size_t i = size; i-- > ws;) {
        word_t v = w[i - ws] << bs;
        if (bs && i > ws) v |= w[i - ws - 1] >> (64 - bs);
        w[i] = v;
    }
    for (size_t i = 0; i < ws && i < size; ++i) w[i] = 0;
    return *this;
}

bitvec &bitvec::operator>>=(size_t n) {
    if (size == 1) {
        data = n >= bits_per_word ? 0 : data >> n;
        return *this;
    }
    size_t ws = n / 64, bs = n % 64;
    // Sources lie at or above their target here, so the in-place walk goes upwards.
    for (size_t i = 0; i < size; ++i) {
        size_t src = i + ws;
        word_t v = 0;
        if (src < size && src >= ws) {  // src >= ws guards against overflow
            v = ptr[src] >> bs;
            if (bs && src + 1 < size) v |= ptr[src + 1] << (64 - bs);
        }
        ptr[i] = v;
    }
    // Dropping zero top words only lowers size; the array keeps its length. At one word the value
    // must move inline, because size 1 makes data the active member, and it is read before the
    // array is freed.
    size_t keep = size;
    while (keep > 1 && ptr[keep - 1] == 0) --keep;
    if (keep == 1) {
        word_t v = ptr[0];
        free_words(ptr);
        data = v;
    }
    size = keep;
    return *this;
}

bitvec bitvec::getslice(size_t start, size_t len) const {
    bitvec rv;
    size_t total = size * bits_per_word;
    if (len == 0 || start >= total) return rv;
    if (len > total - start) len = total - start;
    const word_t *w = words();
    size_t ws = start / 64, bs = start % 64;
    // Joins the 64 slice bits that start bs bits into word src. For start = 60, the first slice
    // word is w[0] >> 60 combined with w[1] << 4.
    auto wordAt = [&](size_t src) {
        word_t v = w[src] >> bs;
        if (bs && src + 1 < size) v |= w[src + 1] << (64 - bs);
        return v;
    };
    if (len <= bits_per_word) {
        word_t v = wordAt(ws);
        if (len < bits_per_word) v &= (word_t(1) << len) - 1;
        rv.data = v;
        return rv;
    }
    size_t n = (len - 1) / 64 + 1;
    // At least two words are needed here, so expand puts rv on the heap and rv.ptr is valid.
    rv.expand(n * bits_per_word - 1);
    for (size_t k = 0; k < n; ++k) rv.ptr[k] = wordAt(ws + k);
    if (len % 64) rv.ptr[n - 1] &= (word_t(1) << (len % 64)) - 1;
    return rv;
}

int bitvec::ffs(unsigned start) const {
    size_t w = start / 64;
    if (w >= size) return -1;
    const word_t *p = words();
    word_t v = p[w] & (~word_t(0) << (start % 64));
    while (!v) {
        if (++w >= size) return -1;
        v = p[w];
    }
    return int(w * bits_per_word) + lowbit(v);
}

unsigned bitvec::ffz(unsigned start) const {
    size_t w = start / 64;
    if (w >= size) return start;
    const word_t *p = words();
    // Bits below start are set to one so that they cannot be found. With bits 0, 1 and 3 set,
    // ffz(3) turns 1011 into 1111 and returns 4. If the remaining stored words are full, the first
    // bit past them is the answer.
    word_t v = p[w] | ((word_t(1) << (start % 64)) - 1);
    while (!~v) {
        if (++w >= size) return unsigned(size * bits_per_word);
        v = p[w];
    }
    return unsigned(w * bits_per_word) + lowbit(~v);
}

bool bitvec::is_contiguous() const {
    int lo = ffs(0);
    if (lo < 0) return false;
    // Bits 4 to 6 give a popcount of 3 and a span of 6 - 4 + 1 = 3; a gap would make the count
    // smaller than the span.
    return popcount() == size_t(highest() - lo + 1);
}

namespace {
// Outside this order the shift counts would wrap into a huge allocation.
void checkRotation(size_t start, size_t rotation, size_t end) {
    INTERNAL_CHECK(start <= rotation && rotation <= end, "rotation %1% outside [%2%, %3%]",
                   rotation, start, end);
}
}  // namespace

bitvec bitvec::rotate_right_helper(size_t start, size_t rotation, size_t end) const {
    checkRotation(start, rotation, end);
    if (start == end) return bitvec();
    bitvec mask(start, end - start);
    bitvec seg = *this & mask;
    // For the range [0, 4) and rotation 1, bits 1 to 3 move down by 1 and bit 0 moves up to bit 3.
    // The shifts can also leave bits outside the range, which the final mask removes.
    bitvec rv = (seg << (end - rotation)) | (seg >> (rotation - start));
    return rv &= mask;
}

void bitvec::rotate_right(size_t start, size_t rotation, size_t end) {
    checkRotation(start, rotation, end);
    if (start == end) return;
    // The rotated bits must be taken before clrrange wipes their source.
    bitvec r = rotate_right_helper(start, rotation, end);
    clrrange(start, end - start);
    *this |= r;
}

bitvec bitvec::rotate_right_copy(size_t start, size_t rotation, size_t end) const {
    checkRotation(start, rotation, end);
    if (start == end) return *this;
    return (*this - bitvec(start, end - start)) | rotate_right_helper(start, rotation, end);
}

std::ostream &operator<<(std::ostream &out, const bitvec &bv) {
    auto put = [&out](word_t v, int width, char fill) {
        auto flags = out.flags();
        char oldfill = out.fill();
        out.setf(std::ios_base::hex, std::ios_base::basefield);
        out.width(width);
        out.fill(fill);
        out << v;
        out.flags(flags);
        out.fill(oldfill);
    };
    if (bv.size == 1) {
        put(bv.data, 0, out.fill());
        return out;
    }
    // The top non-zero word prints unpadded and each lower one as 16 digits, so a set holding just
    // bit 64 prints 1 followed by 16 zeros.
    size_t top = bv.size;
    while (top > 0 && bv.ptr[top - 1] == 0) --top;
    if (top == 0) return out << '0';
    put(bv.ptr[top - 1], 0, ' ');
    for (size_t i = top - 1; i-- > 0;) put(bv.ptr[i], 16, '0');
    return out;
}

namespace {
int hexval(int ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}
}  // namespace

std::istream &operator>>(std::istream &in, bitvec &bv) {
    int ch;
    do {
        ch = in.get();
    } while (in && isspace(ch));
    if (!in) return in;
    if (hexval(ch) < 0) {
        in.unget();
        in.setstate(std::ios_base::failbit);
        return in;
    }
    bv.clear();
    for (int d; (d = hexval(ch)) >= 0;) {
        // The shift leaves the low four bits clear for the new digit; words() is fetched again
        // because the shift may have replaced the array.
        bv <<= 4;
        bv.words()[0] |= word_t(d);
        ch = in.get();
        if (!in) return in;
    }
    in.unget();
    return in;
}

// On false, bv keeps the digits read so far: "12g" leaves 0x12.
bool operator>>(const char *text, bitvec &bv) {
    bv.clear();
    for (; *text; ++text) {
        int d = hexval(static_cast<unsigned char>(*text));
        if (d < 0) return false;
        bv <<= 4;
        bv.words()[0] |= word_t(d);
    }
    return true;
}

}  // namespace P4
