#ifndef LIB_BITVEC_H_
#define LIB_BITVEC_H_

#include <cstddef>
#include <cstdint>
#include <iosfwd>

namespace P4 {

/// An unbounded set of non-negative integers kept as bits. Sets below 64 live
/// in one inline word; larger ones in a pointer-free heap array that grows in
/// coarse steps. Bits past the stored words read as zero.
class bitvec {
 public:
    using word_t = uint64_t;
    static constexpr size_t bits_per_word = 64;

    /// Reference to one bit, made by indexing a non-const vector.
    class nonconst_bitref {
        bitvec &self;
        size_t idx;
        friend class bitvec;
        nonconst_bitref(bitvec &s, size_t i) : self(s), idx(i) {}

     public:
        nonconst_bitref(const nonconst_bitref &) = default;
        operator bool() const { return self.getbit(idx); }
        nonconst_bitref &operator=(bool v);
        nonconst_bitref &operator=(const nonconst_bitref &o) { return *this = bool(o); }
    };

    bitvec() : size(1), data(0) {}
    explicit bitvec(word_t v) : size(1), data(v) {}
    /// The bits lo to lo + cnt - 1.
    bitvec(size_t lo, size_t cnt);
    bitvec(const bitvec &a);
    bitvec(bitvec &&a) noexcept : size(a.size) {
        if (size > 1)
            ptr = a.ptr;
        else
            data = a.data;
        a.size = 1;
        a.data = 0;
    }
    bitvec &operator=(const bitvec &a);
    bitvec &operator=(bitvec &&a) noexcept;
    ~bitvec();

    /// Number of stored words (at least 1).
    size_t nwords() const { return size; }
    /// Word w of the set (0 past the stored words).
    word_t getword(size_t w) const { return w < size ? words()[w] : 0; }

    /// Empties the set; the word count stays.
    void clear();
    // Asked before every probe of a hash table whose entries may be erased:
    // a one-word set answers without a call.
    bool empty() const { return size == 1 ? data == 0 : manyWordsEmpty(); }
    explicit operator bool() const { return !empty(); }
    size_t popcount() const;
    /// The highest set bit, or -1 for the empty set.
    int highest() const;

    bool getbit(size_t idx) const {
        return size > 1 ? (idx < size * bits_per_word && ((ptr[idx / 64] >> (idx % 64)) & 1))
                        : (idx < bits_per_word && ((data >> idx) & 1));
    }
    bool operator[](size_t idx) const { return getbit(idx); }
    nonconst_bitref operator[](size_t idx) { return nonconst_bitref(*this, idx); }
    void setbit(size_t idx);
    void clrbit(size_t idx);
    void setrange(size_t lo, size_t cnt);
    void clrrange(size_t lo, size_t cnt);

    bitvec &operator|=(const bitvec &a);
    bitvec &operator&=(const bitvec &a);
    /// Set difference: removes every member of a.
    bitvec &operator-=(const bitvec &a);
    bitvec &operator^=(const bitvec &a);
    bitvec operator|(const bitvec &a) const { return bitvec(*this) |= a; }
    bitvec operator&(const bitvec &a) const { return bitvec(*this) &= a; }
    bitvec operator-(const bitvec &a) const { return bitvec(*this) -= a; }
    bitvec operator^(const bitvec &a) const { return bitvec(*this) ^= a; }
    bool operator==(const bitvec &a) const;
    bool operator!=(const bitvec &a) const { return !(*this == a); }

    bitvec &operator<<=(size_t n);
    bitvec &operator>>=(size_t n);
    bitvec operator<<(size_t n) const { return bitvec(*this) <<= n; }
    bitvec operator>>(size_t n) const { return bitvec(*this) >>= n; }

    /// The bits start to start + len - 1, moved down to bit 0.
    bitvec getslice(size_t start, size_t len) const;
    /// Lowest set bit at or above start, or -1.
    int ffs(unsigned start = 0) const;
    /// Lowest clear bit at or above start.
    unsigned ffz(unsigned start = 0) const;
    /// True when the set bits form one run; false for the empty set.
    bool is_contiguous() const;

    /// The range [start, end) rotated so that bit `rotation` lands on `start`;
    /// everything outside the range is zero. A rotation point outside
    /// [start, end] is an internal error.
    bitvec rotate_right_helper(size_t start, size_t rotation, size_t end) const;
    /// The same rotation in place; bits outside the range are kept.
    void rotate_right(size_t start, size_t rotation, size_t end);
    bitvec rotate_right_copy(size_t start, size_t rotation, size_t end) const;

 private:
    size_t size;
    union {
        word_t data;
        word_t *ptr;
    };

    word_t *words() { return size > 1 ? ptr : &data; }
    const word_t *words() const { return size > 1 ? ptr : &data; }
    bool manyWordsEmpty() const;
    /// Makes bit b storable.
    void expand(size_t b);
    void release();

    friend std::ostream &operator<<(std::ostream &, const bitvec &);
    friend std::istream &operator>>(std::istream &, bitvec &);
    friend bool operator>>(const char *, bitvec &);
};

/// Writes the set as a hexadecimal number.
std::ostream &operator<<(std::ostream &out, const bitvec &bv);
/// Reads a hexadecimal number; fails (leaving bv alone) when none is there.
std::istream &operator>>(std::istream &in, bitvec &bv);
/// Parses hexadecimal digits; false at the first character that is not one.
bool operator>>(const char *text, bitvec &bv);

}  // namespace P4

#endif  // LIB_BITVEC_H_
