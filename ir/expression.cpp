// Integer constants kept within their types, the shared literal nodes, field
// offsets and the slice factory.

#include <map>
#include <tuple>
#include <utility>

#include <absl/container/flat_hash_map.h>

#include "ir/ir.h"
#include "lib/big_int.h"
#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/log.h"

namespace P4::IR {

namespace {

/// A computed value: of type `int`, in decimal, without a position.
Constant valueOnly(const big_int& value) { return Constant(value); }

}  // namespace

// Fits the value into its type by wrapping, as fixed-width arithmetic does; a value of type `int`
// is left alone. The warnings come before the value changes, so they show the constant as it was
// asked for.
void Constant::handleOverflow(bool noWarning) {
    if (type == nullptr) INTERNAL_BUG("%1%: Null type in typed constant", this);
    if (type->is<Type_InfInt>()) return;
    const auto* bits = type->to<Type_Bits>();
    if (bits == nullptr) INTERNAL_BUG("%1%: Unexpected type for constant %2%", this, type);
    int width = bits->size;
    // The canonical type factory accepts any width; the bounds below are
    // meaningless for a negative one.
    if (width < 0) INTERNAL_BUG("%1%: Negative width %2% in the type of a constant", this, width);
    big_int mask = Util::mask(static_cast<unsigned>(width));
    if (bits->isSigned) {
        // int<0> holds only 0: it has no bits, so no sign bit either.
        big_int max = width == 0 ? big_int(0) : (big_int(1) << (width - 1)) - 1;
        big_int min = width == 0 ? big_int(0) : -(big_int(1) << (width - 1));
        // For int<8> the range is -128 to 127.
        if (value >= min && value <= max) return;
        if (!noWarning)
            warning(ErrorType::WARN_OVERFLOW, "%1%: signed value does not fit in %2% bits", this,
                    width);
        big_int masked = value & mask;
        LOG2("value=" << value << ", min=" << min << ", max=" << max << ", masked=" << masked
                      << ", adj=" << masked - (big_int(1) << width));
        value = masked;
        // Restores the sign after masking. In int<8>, 200 stays 200 under the mask, exceeds 127
        // and becomes 200 - 256 = -56; -129 masks to 127 and is kept.
        if (value > max) value -= big_int(1) << width;
    } else {
        // Negative values are tested first because they would fail the mask test too; this way
        // only one warning appears. In bit<8>, -1 becomes 255 and 300 becomes 44.
        if (value < 0) {
            if (!noWarning)
                warning(ErrorType::WARN_MISMATCH, "%1%: negative value with unsigned type", this);
        } else if ((value & mask) != value) {
            if (!noWarning)
                warning(ErrorType::WARN_MISMATCH, "%1%: value does not fit in %2% bits", this,
                        width);
        }
        value = value & mask;
        if (value < 0) INTERNAL_BUG("Negative value after masking %1%", value);
    }
}

// These operators drop the operands' types, so nothing wraps: a bit<8> 255 shifted left by 1 gives
// 510. A caller that needs a sized result must build it with a type.
Constant Constant::operator<<(const unsigned& shift) const {
    return valueOnly(Util::shift_left(value, shift));
}
// Floor division, also for negative values spanning several limbs.
Constant Constant::operator>>(const unsigned& shift) const {
    // For example, -5 >> 1 gives -3, not -2.
    return valueOnly(Util::shift_right(value, shift));
}
Constant Constant::operator&(const Constant& c) const { return valueOnly(value & c.value); }
Constant Constant::operator|(const Constant& c) const { return valueOnly(value | c.value); }
Constant Constant::operator^(const Constant& c) const { return valueOnly(value ^ c.value); }
Constant Constant::operator-(const Constant& c) const { return valueOnly(value - c.value); }
Constant Constant::operator-() const { return valueOnly(-value); }
Constant Constant::GetMask(unsigned width) { return valueOnly(Util::mask(width)); }

const Constant* Constant::get(const Type* t, big_int v, Util::SourceInfo si) {
    // Only small unpositioned sized constants are worth sharing.
    int width = t->width_bits();
    const auto* bits = t->to<Type_Bits>();
    if (width > 16 || bits == nullptr || si.isValid()) {
        return new Constant(si, t, v, 10);
    }
    // The key holds the value as asked for, so a repeated out-of-range
    // request finds the fitted node and warns only once.
    using Key = std::tuple<int, RTTI::TypeId, bool, big_int>;
    static std::map<Key, const Constant*>* CONSTANTS = nullptr;
    if (CONSTANTS == nullptr) CONSTANTS = new std::map<Key, const Constant*>();
    // Width and sign are part of the key, so bit<8> 5 and int<8> 5 are different nodes. Asking for
    // bit<8> 300 files a node holding 44 under 300, apart from the one filed under 44.
    Key key{width, bits->typeId(), bits->isSigned, v};
    auto it = CONSTANTS->find(key);
    if (it != CONSTANTS->end()) return it->second;
    const auto* result = new Constant(si, t, v, 10);
    CONSTANTS->emplace(std::move(key), result);
    return result;
}

const BoolLiteral* BoolLiteral::get(bool value, const Util::SourceInfo& si) {
    // A position belongs to one place in the source, so a positioned literal can't be shared.
    if (si.isValid()) return new BoolLiteral(si, Type_Boolean::get(), value);
    static const BoolLiteral TRUE_BOOLLITERAL(Type_Boolean::get(), true);
    static const BoolLiteral FALSE_BOOLLITERAL(Type_Boolean::get(), false);
    return value ? &TRUE_BOOLLITERAL : &FALSE_BOOLLITERAL;
}

const StringLiteral* StringLiteral::get(cstring value, const Type* t, const Util::SourceInfo& si) {
    if (si.isValid()) return new StringLiteral(si, t, value);
    using Key = std::pair<cstring, const Type*>;
    // The key compares the type by pointer: equal types held in two objects give two literals.
    static absl::flat_hash_map<Key, const StringLiteral*>* STRINGS = nullptr;
    if (STRINGS == nullptr) STRINGS = new absl::flat_hash_map<Key, const StringLiteral*>();
    // A new key starts with a null entry, filled in just below. The reference is good only until
    // the next insertion, which may move the entries.
    const StringLiteral*& result = (*STRINGS)[Key{value, t}];
    if (result == nullptr) result = new StringLiteral(t, value);
    return result;
}

int Member::lsb() const {
    // The first declared field takes the most significant bits.
    const auto* structType = expr->type->checkedTo<Type_StructLike>();
    // Walks from the last field upwards, adding widths. For fields a, b, c of 4, 12 and 8 bits, c
    // is at 0, b at 8 and a at 20.
    int offset = 0;
    for (auto it = structType->fields.rbegin(); it != structType->fields.rend(); ++it) {
        if ((*it)->name.name == member.name) return offset;
        offset += (*it)->type->width_bits();
    }
    INTERNAL_BUG("No field %s in %s", member, structType);
}

// With the same fields, b ends at 8 + 12 - 1 = 19.
int Member::msb() const { return lsb() + type->width_bits() - 1; }

int Member::offset_bits() const { return lsb(); }

// Both bounds are inclusive. The result need not be a Slice: it can be a constant, a PlusSlice or
// `e` itself, and it can be narrower than asked when `hi` lies beyond the operand.
const Expression* Slice::make(const Expression* e, unsigned lo, unsigned hi) {
    // Reported by the slice itself; nothing is folded or masked.
    if (hi < lo)
        return new Slice(e->srcInfo, e, new Constant(big_int(hi)), new Constant(big_int(lo)));
    // Captures by reference, so each call sees the bounds as adjusted so far.
    auto width = [&]() { return static_cast<int>(hi - lo + 1); };
    if (const auto* k = e->to<Constant>()) {
        // Bits 7 to 4 of 0xAB give 0xA as a bit<4>.
        big_int bits = Util::shift_right(k->value, lo) & Util::mask(hi - lo + 1);
        return new Constant(Type_Bits::get(width(), false), bits, 10);
    }
    // A width of 0 gives no bound to check against, so clipping is skipped.
    if (int size = e->type->width_bits()) {
        unsigned n = static_cast<unsigned>(size);
        // Wholly above the operand there are only zeros: [11:8] of a bit<8> is a 4-bit 0.
        if (lo >= n) {
            return new Constant(Type_Bits::get(width(), false), 0, 10);
        }
        if (hi >= n) {
            if (lo == 0) return e;
            // Clips the top: [9:4] of a bit<8> becomes [7:4], four bits wide.
            hi = n - 1;
        } else if (lo == 0 && hi == n - 1) {
            return e;
        }
    }
    if (const auto* s = e->to<Slice>()) {
        // Folds a slice of a slice into one on the inner operand: x[11:4][5:2] has base 4 and
        // becomes x[9:6]. Testing `lo < base` catches unsigned wraparound of the sum.
        unsigned base = s->getL();
        lo += base;
        hi += base;
        if (lo < base || hi > s->getH()) INTERNAL_BUG("MakeSlice slice on slice type mismatch");
        e = s->e0;
    }
    // Comes after the unwrapping above, which may have uncovered a PlusSlice. Taking [5:2] of one
    // that starts at i gives a 4-bit PlusSlice starting at i + 2.
    if (const auto* p = e->to<PlusSlice>()) {
        const Expression* low = p->e1;
        if (lo != 0) low = new Add(low, new Constant(big_int(lo)));
        return new PlusSlice(Type_Bits::get(width(), false), p->e0, low,
                             new Constant(width()));
    }
    return new Slice(Type_Bits::get(width(), false), e, new Constant(big_int(hi)),
                     new Constant(big_int(lo)));
}

}  // namespace P4::IR
