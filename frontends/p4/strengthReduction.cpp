/*
 * Rewrites expressions into cheaper ones of equal value and regroups chains of constants for later
 * folding. A postorder method gets its operation once the operands have been handled, and returns
 * it untouched, edited in place, or replaced by another node. Rules are tried in order, so an
 * early rule can take a case that a later one would also match. Rules that could discard a call
 * ask hasSideEffects, whose notes stay with the pass until end_apply clears them. Blocks marked
 * against optimization are pruned from both walks. StrengthReduction puts the type check in front,
 * because the rules read widths and signs from the types held by the expressions.
 */
#include "frontends/p4/strengthReduction.h"

#include <optional>
#include <type_traits>
#include <utility>

#include "frontends/common/constantAsInt.h"
#include "frontends/common/plainReference.h"
#include "frontends/p4/sideEffects.h"
#include "lib/error.h"
#include "lib/log.h"
#include "lib/written_text.h"

namespace P4 {

namespace {

// Null both for an expression without a type and for one of another type, such as a boolean or an
// unsized integer, so callers read null as "width unknown".
const IR::Type_Bits* bitsOf(const IR::Expression* e) {
    return e->type == nullptr ? nullptr : e->type->to<IR::Type_Bits>();
}

/// The values an unsigned index expression can take, when they are known:
/// a constant, a sum that cannot wrap, a widening cast of a known range, or
/// any value of an unsigned type.
std::optional<std::pair<big_int, big_int>> rangeOf(const IR::Expression* e) {
    // Tested before the type, so an unsized literal has a range too; it is the single point c..c.
    if (const auto* c = e->to<IR::Constant>()) return std::make_pair(c->value, c->value);
    const auto* bits = bitsOf(e);
    if (bits == nullptr || bits->isSigned) return std::nullopt;
    if (const auto* add = e->to<IR::Add>()) {
        auto l = rangeOf(add->left), r = rangeOf(add->right);
        // With y of bit<4>, (bit<8>)y + 3 has the range 3..18. If the two maxima add up to more
        // than the type holds, the sum could wrap and its bounds would mean nothing, so the full
        // range of the type is used instead.
        if (l && r && l->second + r->second <= (big_int(1) << bits->size) - 1)
            return std::make_pair(l->first + r->first, l->second + r->second);
    }
    if (const auto* cast = e->to<IR::Cast>()) {
        const auto* from = bitsOf(cast->expr);
        // A narrowing cast drops high bits and a signed source may be negative; in both cases the
        // source range says nothing certain, and the full range below applies.
        if (from != nullptr && !from->isSigned && from->size <= bits->size)
            return rangeOf(cast->expr);
    }
    return std::make_pair(big_int(0), (big_int(1) << bits->size) - 1);
}

/// Whether `base + delta` computed in the type of `base` cannot wrap.
bool sumFits(const IR::Expression* base, const big_int& max) {
    // The second argument is the largest value the whole sum can reach, not the amount added. An
    // unsized integer never wraps; a signed, missing or other type is answered with false.
    const auto* bits = bitsOf(base);
    if (bits == nullptr) return base->type != nullptr && base->type->is<IR::Type_InfInt>();
    return !bits->isSigned && max <= (big_int(1) << bits->size) - 1;
}

/// The shift amount `n` as an operand next to `base`, in its type, so that
/// the sum needs no implicit cast.
const IR::Constant* inTypeOf(const IR::Expression* base, const IR::Constant* n) {
    // An unsized base takes the literal as it stands.
    if (bitsOf(base) == nullptr) return n;
    return new IR::Constant(n->srcInfo, base->type, n->value, n->base);
}

/// `operand` as the value of `e`, an operation that gives it back: the
/// operation is of the underlying type of a serializable enum operand, which
/// the operand has only through a cast.
const IR::Expression* asValueOf(const IR::Expression* e, const IR::Expression* operand) {
    if (bitsOf(e) == nullptr || operand->type == nullptr || bitsOf(operand) != nullptr ||
        !operand->type->is<IR::Type_SerEnum>())
        return operand;
    return new IR::Cast(operand->srcInfo, e->type, operand, true);
}

}  // namespace

// Only the annotations of this very block are read. Nested blocks are covered because both passes
// prune their walk at the block that carries the annotation.
bool optimizationDisabled(const IR::BlockStatement* block) {
    for (const auto* a : block->annotations)
        if (a->name.name == IR::Annotation::disableOptimizationAnnotation) return true;
    return false;
}

// Asks in three steps: the call-free check, then what was recorded for the direct operands, then a
// full walk. Take f() & a & b: the lower operation is walked and recorded under the upper one,
// which then finds its left operand judged and needs no walk of its own.
bool DoStrengthReduction::hasSideEffects(const IR::Expression* e) const {
    if (callFree.check(e)) return false;
    const Visitor_Context* ctxt = getChildContext();
    // An operand judged under this very record, the operation now asked
    // about: a deep expression with a call near its bottom is then not
    // walked again at every operation above the call.
    auto judged = [&](const IR::Expression* operand) {
        auto it = withSideEffect.find(operand);
        return ctxt != nullptr && it != withSideEffect.end() && it->second.first == ctxt &&
               it->second.second == ctxt->original;
    };
    bool result = false;
    // The records fit only when the question is about the node being visited, since its operands
    // were filed under exactly this context. A question about a single operand goes straight to
    // the walk.
    if (ctxt != nullptr && ctxt->node == e) {
        if (const auto* unary = e->to<IR::Operation_Unary>())
            result = judged(unary->expr);
        else if (const auto* binary = e->to<IR::Operation_Binary>())
            result = judged(binary->left) || judged(binary->right);
    }
    if (!result) result = SideEffects::check(e, this, nullptr, ctxt);
    // Only positive answers about the visited node are kept, filed under the parent, which is the
    // one to ask next. A node without a parent has nobody above it to ask.
    if (result && ctxt != nullptr && ctxt->node == e && ctxt->parent != nullptr) {
        // The walk keeps the original in place of a working copy it finds
        // unchanged: the parent then holds that one.
        withSideEffect[e] = {ctxt->parent, ctxt->parent->original};
        if (const auto* original = ctxt->original->to<IR::Expression>())
            withSideEffect[original] = {ctxt->parent, ctxt->parent->original};
    }
    return result;
}

bool DoStrengthReduction::isZero(const IR::Expression* e) const {
    // A value of no bits can only be zero, whatever expression computes it, so a true answer does
    // not imply that e is a literal.
    if (const auto* bits = bitsOf(e); bits != nullptr && bits->size == 0) return true;
    const auto* c = e->to<IR::Constant>();
    return c != nullptr && c->value == 0;
}

bool DoStrengthReduction::isOne(const IR::Expression* e) const {
    const auto* c = e->to<IR::Constant>();
    return c != nullptr && c->value == 1;
}

bool DoStrengthReduction::isTrue(const IR::Expression* e) const {
    const auto* b = e->to<IR::BoolLiteral>();
    return b != nullptr && b->value;
}

bool DoStrengthReduction::isFalse(const IR::Expression* e) const {
    const auto* b = e->to<IR::BoolLiteral>();
    return b != nullptr && !b->value;
}

// The set bits are counted and compared with the width: 255 in bit<8> has eight and passes, 127
// has seven and fails. An unsized literal gets width 0, which no positive value matches, since
// "all ones" has no meaning without a width.
bool DoStrengthReduction::isAllOnes(const IR::Expression* e) const {
    const auto* c = e->to<IR::Constant>();
    if (c == nullptr || c->value <= 0) return false;
    const auto* bits = bitsOf(c);
    int width = bits == nullptr ? 0 : bits->size;
    int ones = 0;
    // Each round clears the lowest set bit, so 1011 goes to 1010, 1000 and 0 in three rounds.
    for (big_int v = c->value; v != 0; v &= v - 1) ones++;
    return ones == width;
}

// Gives the exponent, or -1 when there is none. For 8 the highest and lowest set bits are both bit
// 3, so the answer is 3; for 12 they are bits 3 and 2, so it is -1. The value 1 gives 0, which is
// why callers test for k >= 0.
int DoStrengthReduction::isPowerOf2(const IR::Expression* e) const {
    const auto* c = e->to<IR::Constant>();
    // The bit searches below are defined for positive values only, so zero and negatives must
    // leave here.
    if (c == nullptr || c->value <= 0) return -1;
    auto high = boost::multiprecision::msb(c->value);
    auto low = boost::multiprecision::lsb(c->value);
    if (high != low) return -1;
    return static_cast<int>(high);
}

// A constant goes to the right; when both operands are constants nothing
// moves, or two rounds would swap them back and forth.
const IR::Node* DoStrengthReduction::constantToRight(IR::Operation_Binary* e) const {
    // Reassociation looks for constants on the right side only, so this order is what lets it find
    // them.
    if (e->left->is<IR::Constant>() && !e->right->is<IR::Constant>()) std::swap(e->left, e->right);
    return e;
}

const IR::Node* DoStrengthReduction::postorder(IR::UPlus* e) { return asValueOf(e, e->expr); }

const IR::Node* DoStrengthReduction::postorder(IR::Cmpl* e) {
    // Goes through asValueOf because the innermost operand may be an enum value, whose type
    // differs from that of the complement.
    if (const auto* inner = e->expr->to<IR::Cmpl>()) return asValueOf(e, inner->expr);
    return e;
}

const IR::Node* DoStrengthReduction::postorder(IR::LNot* e) {
    const auto* x = e->expr;
    if (const auto* inner = x->to<IR::LNot>()) return inner->expr;
    // The negation is absorbed by the opposite relation: !(a <= b) becomes a > b. Both operands
    // keep their sides, so they are still evaluated in the same order.
    if (const auto* r = x->to<IR::Equ>()) return new IR::Neq(e->srcInfo, e->type, r->left, r->right);
    if (const auto* r = x->to<IR::Neq>()) return new IR::Equ(e->srcInfo, e->type, r->left, r->right);
    if (const auto* r = x->to<IR::Leq>()) return new IR::Grt(e->srcInfo, e->type, r->left, r->right);
    if (const auto* r = x->to<IR::Geq>()) return new IR::Lss(e->srcInfo, e->type, r->left, r->right);
    if (const auto* r = x->to<IR::Lss>()) return new IR::Geq(e->srcInfo, e->type, r->left, r->right);
    if (const auto* r = x->to<IR::Grt>()) return new IR::Leq(e->srcInfo, e->type, r->left, r->right);
    return e;
}

const IR::Node* DoStrengthReduction::postorder(IR::Equ* e) {
    // A boolean literal on one side makes this a comparison of booleans, so x == true is x and x
    // == false is !x. Only the literal is dropped, hence no question about side effects.
    if (isTrue(e->left)) return e->right;
    if (isTrue(e->right)) return e->left;
    if (isFalse(e->left)) return new IR::LNot(e->srcInfo, e->type, e->right);
    if (isFalse(e->right)) return new IR::LNot(e->srcInfo, e->type, e->left);
    return e;
}

const IR::Node* DoStrengthReduction::postorder(IR::Neq* e) {
    if (isTrue(e->left)) return new IR::LNot(e->srcInfo, e->type, e->right);
    if (isTrue(e->right)) return new IR::LNot(e->srcInfo, e->type, e->left);
    if (isFalse(e->left)) return e->right;
    if (isFalse(e->right)) return e->left;
    return e;
}

const IR::Node* DoStrengthReduction::postorder(IR::LAnd* e) {
    // A false left operand means the right one is never evaluated, so it can go even if it holds a
    // call.
    if (isFalse(e->left)) return e->left;
    if (isTrue(e->left)) return e->right;
    if (isTrue(e->right)) return e->left;
    // Here the left operand would have been evaluated first, so it may be dropped only if that
    // changes nothing.
    if (isFalse(e->right) && !hasSideEffects(e->left)) return e->right;
    return e;
}

const IR::Node* DoStrengthReduction::postorder(IR::LOr* e) {
    if (isFalse(e->left)) return e->right;
    if (isTrue(e->left)) return e->left;
    if (isFalse(e->right)) return e->left;
    // Mirrors the rule for &&: the left operand runs before the literal is reached, so a call in
    // it must stay.
    if (isTrue(e->right) && !hasSideEffects(e->left)) return e->right;
    return e;
}

// Plain and saturating sums share their rules.
const IR::Node* DoStrengthReduction::reduceSum(IR::Operation_Binary* e) const {
    // Adding zero can neither wrap nor saturate, so both kinds of sum give back the other operand.
    // The constant is moved only when no zero was found.
    if (isZero(e->right)) return e->left;
    if (isZero(e->left)) return e->right;
    return constantToRight(e);
}

const IR::Node* DoStrengthReduction::postorder(IR::Add* e) { return reduceSum(e); }

const IR::Node* DoStrengthReduction::postorder(IR::AddSat* e) { return reduceSum(e); }

const IR::Node* DoStrengthReduction::postorder(IR::Sub* e) {
    if (isZero(e->right)) return e->left;
    if (isZero(e->left)) return new IR::Neg(e->srcInfo, e->type, e->right);
    // Turns x - 3 into x + (-3), which in bit<8> is x + 253, equal modulo 256. As an addition it
    // can be joined with neighbouring constants by Reassociation, which has no rule for
    // subtraction.
    if (enableSubConstToAddTransform) {
        if (const auto* c = e->right->to<IR::Constant>()) {
            const auto* negated = new IR::Constant(c->srcInfo, c->type, -c->value, c->base, true);
            return new IR::Add(e->srcInfo, e->type, e->left, negated);
        }
    }
    // Two equal calls need not return equal values, so x - x is zero only without side effects.
    // The type must be known because the new zero takes it over.
    if (!hasSideEffects(e) && e->left->equiv(*e->right) && e->left->type != nullptr &&
        !e->left->type->is<IR::Type_Unknown>())
        return new IR::Constant(e->srcInfo, e->left->type, 0, 10);
    return e;
}

// A constant is not turned into an addition here, because saturation breaks that identity: in
// bit<8>, 5 |-| 10 is 0 while 5 |+| 246 is 251.
const IR::Node* DoStrengthReduction::postorder(IR::SubSat* e) {
    if (isZero(e->right)) return e->left;
    if (hasSideEffects(e)) return e;
    // An unsigned result below zero is clamped, so 0 |-| x is 0. A signed one can go negative and
    // is kept.
    if (const auto* bits = bitsOf(e); bits != nullptr && !bits->isSigned && isZero(e->left))
        return e->left;
    if (e->left->equiv(*e->right) && e->left->type != nullptr &&
        !e->left->type->is<IR::Type_Unknown>())
        return new IR::Constant(e->srcInfo, e->left->type, 0, 10);
    return e;
}

namespace {

/// A shift standing for a multiplication wraps silently as that did: once
/// its operand is known, the folder does not warn that the value lost bits.
const IR::Shl* multiplicationShift(const IR::Mul* e, const IR::Expression* operand,
                                   const Util::SourceInfo& amountAt, int k) {
    const auto* shift = new IR::Shl(e->srcInfo, e->type, operand, new IR::Constant(amountAt, k));
    // The note is filed under the clone_id of the new node, so it can only be made once the shift
    // exists.
    BaseCompileContext::get().errorReporter().noteWarnedOriginal(ErrorType::WARN_MISMATCH,
                                                                 shift->clone_id);
    return shift;
}

}  // namespace

const IR::Node* DoStrengthReduction::postorder(IR::Mul* e) {
    // One has to be tested before the powers of two: it is 2 to the power 0 and would otherwise
    // end up as a shift by zero.
    if (isOne(e->left)) return e->right;
    if (isOne(e->right)) return e->left;
    // x * 8 becomes x << 3. The only operand dropped is the constant, so this may come before the
    // question about side effects.
    if (int k = isPowerOf2(e->left); k >= 0)
        return multiplicationShift(e, e->right, e->left->srcInfo, k);
    if (int k = isPowerOf2(e->right); k >= 0)
        return multiplicationShift(e, e->left, e->right->srcInfo, k);
    // In f() * 0 the call must still happen, so an operation with side effects skips the zero
    // rules below and keeps its operand order.
    if (hasSideEffects(e)) return e;
    if (isZero(e->left)) return e->left;
    if (isZero(e->right)) return e->right;
    return constantToRight(e);
}

const IR::Node* DoStrengthReduction::postorder(IR::Div* e) {
    // Tested first so that no other rule can hide the division by zero; after the error the node
    // stays as it is.
    if (isZero(e->right)) {
        Util::errorAsWrittenOnce(ErrorType::ERR_EXPRESSION, "%1%%2%: Division by zero", e);
        return e;
    }
    if (isOne(e->right)) return e->left;
    // x / 16 becomes x >> 4. Division by one has been handled above and does not become a shift by
    // zero.
    if (int k = isPowerOf2(e->right); k >= 0)
        return new IR::Shr(e->srcInfo, e->type, e->left, new IR::Constant(e->right->srcInfo, k));
    if (isZero(e->left) && !hasSideEffects(e->right)) return e->left;
    return e;
}

const IR::Node* DoStrengthReduction::postorder(IR::Mod* e) {
    if (isZero(e->right)) {
        Util::errorAsWrittenOnce(ErrorType::ERR_EXPRESSION, "%1%%2%: Modulo by zero", e);
        return e;
    }
    if (isZero(e->left) && !hasSideEffects(e->right)) return e->left;
    if (int k = isPowerOf2(e->right); k >= 0) {
        // x % 8 becomes x & 7, as the remainder is the low k bits. The mask takes the type of the
        // divisor. For x % 1 the mask is 0, which still keeps x in the tree.
        const auto* mask = new IR::Constant(e->right->srcInfo, e->right->type,
                                            (big_int(1) << k) - 1, 10);
        return new IR::BAnd(e->srcInfo, e->type, e->left, mask);
    }
    return e;
}

namespace {

/// (a << b) << r as one shift by b + r, for literal amounts; null when the
/// two must stay apart.
template <class Shift>
const IR::Node* mergeShifts(Shift* e, const Shift* inner, bool leftHasEffects) {
    // Only unsized literals are merged, because their sum cannot wrap. With amounts of bit<8>, 200
    // + 100 would come out as 44 and shift by far too little.
    const auto* b = inner->right->template to<IR::Constant>();
    const auto* r = e->right->template to<IR::Constant>();
    if (b == nullptr || r == nullptr || b->type == nullptr ||
        !b->type->template is<IR::Type_InfInt>() || r->type == nullptr ||
        !r->type->template is<IR::Type_InfInt>())
        return nullptr;
    const auto* a = inner->left;
    // The shifts' type: a serializable enum's value is shifted as its
    // underlying type.
    const IR::Type* type = e->type;
    if (type == nullptr || !type->template is<IR::Type_Bits>()) type = a->type;
    // A sum that reaches the width would be a shift no one wrote, and may
    // be past what a target accepts: every bit is shifted out by then.
    if (const auto* bits = type ? type->template to<IR::Type_Bits>() : nullptr) {
        // For a of bit<8>, (a << 5) << 4 shifts by 9 and leaves 0, while (a << 2) << 3 becomes a
        // << (2 + 3). A signed right shift fills with the sign bit and so does not end in zero,
        // and an operand with side effects cannot be discarded; those two stay as two shifts.
        if (b->value + r->value >= bits->width_bits()) {
            bool signFill = std::is_same_v<Shift, IR::Shr> && bits->isSigned;
            if (signFill || leftHasEffects) return nullptr;
            return new IR::Constant(e->srcInfo, type, 0, 10);
        }
    }
    // The amounts are left as an addition of two literals for constant folding to finish.
    return new Shift(e->srcInfo, type, a, new IR::Add(e->srcInfo, b->type, b, e->right));
}

// Serves both directions, but merges only an inner shift of the same class: (x << 2) >> 2 clears
// high bits and is no single shift. The answers about side effects come in as flags because
// hasSideEffects is private to the pass and this is a free function.
template <class Shift>
const IR::Node* reduceShift(const DoStrengthReduction& self, Shift* e, bool rightHasEffects,
                            bool innerLeftHasEffects) {
    if (self.isZero(e->right)) return asValueOf(e, e->left);
    if (const auto* inner = e->left->template to<Shift>()) {
        if (const auto* result = mergeShifts(e, inner, innerLeftHasEffects)) {
            LOG3("Replace " << e << " with " << result);
            return result;
        }
    }
    // Zero shifted by anything is zero, but the amount would no longer be evaluated, so it must be
    // free of side effects.
    if (!rightHasEffects && self.isZero(e->left)) return e->left;
    return e;
}

/// The shifted operand of an inner shift of the same class, if any.
template <class Shift>
const IR::Expression* innerShifted(const Shift* e) {
    const auto* inner = e->left->template to<Shift>();
    return inner ? inner->left : nullptr;
}

}  // namespace

const IR::Node* DoStrengthReduction::postorder(IR::Shl* e) {
    // Without an inner shift of the same class this is null and the last flag below is simply
    // false.
    const auto* shifted = innerShifted(e);
    return reduceShift(*this, e, hasSideEffects(e->right), shifted && hasSideEffects(shifted));
}

const IR::Node* DoStrengthReduction::postorder(IR::Shr* e) {
    const auto* shifted = innerShifted(e);
    return reduceShift(*this, e, hasSideEffects(e->right), shifted && hasSideEffects(shifted));
}

const IR::Node* DoStrengthReduction::postorder(IR::BAnd* e) {
    if (isAllOnes(e->left)) return e->right;
    if (isAllOnes(e->right)) return e->left;
    const auto* lc = e->left->to<IR::Cmpl>();
    const auto* rc = e->right->to<IR::Cmpl>();
    // Two complements become one: ~a & ~b is ~(a | b). Both operands survive, so this needs no
    // question about side effects.
    if (lc != nullptr && rc != nullptr)
        return new IR::Cmpl(e->srcInfo, e->type,
                            new IR::BOr(e->srcInfo, e->type, lc->expr, rc->expr));
    if (hasSideEffects(e)) return e;
    if (isZero(e->left)) return e->left;
    if (isZero(e->right)) return e->right;
    if (e->left->equiv(*e->right)) return e->left;
    return constantToRight(e);
}

const IR::Node* DoStrengthReduction::postorder(IR::BOr* e) {
    if (isZero(e->left)) return e->right;
    if (isZero(e->right)) return e->left;
    const auto* lc = e->left->to<IR::Cmpl>();
    const auto* rc = e->right->to<IR::Cmpl>();
    if (lc != nullptr && rc != nullptr)
        return new IR::Cmpl(e->srcInfo, e->type,
                            new IR::BAnd(e->srcInfo, e->type, lc->expr, rc->expr));
    if (hasSideEffects(e)) return e;
    if (e->left->equiv(*e->right)) return e->left;
    return constantToRight(e);
}

const IR::Node* DoStrengthReduction::postorder(IR::BXor* e) {
    if (isZero(e->left)) return e->right;
    if (isZero(e->right)) return e->left;
    // A complement on one side can be moved outside, and two cancel out. In four bits, ~0011 ^
    // 0101 is 1001, and so is ~(0011 ^ 0101). With two complements the edited operation goes on to
    // the rules below.
    if (const auto* lc = e->left->to<IR::Cmpl>()) {
        e->left = lc->expr;
        if (const auto* rc = e->right->to<IR::Cmpl>()) {
            e->right = rc->expr;
        } else {
            // The edited operation itself becomes the operand of the new complement.
            return new IR::Cmpl(e->srcInfo, e->type, e);
        }
    } else if (const auto* rc = e->right->to<IR::Cmpl>()) {
        e->right = rc->expr;
        return new IR::Cmpl(e->srcInfo, e->type, e);
    }
    if (hasSideEffects(e)) return e;
    if (e->left->equiv(*e->right) && e->left->type != nullptr &&
        !e->left->type->is<IR::Type_Unknown>())
        return new IR::Constant(e->srcInfo, e->left->type, 0, 10);
    return constantToRight(e);
}

const IR::Node* DoStrengthReduction::postorder(IR::Mux* e) {
    if (isTrue(e->e1) && isFalse(e->e2)) return e->e0;
    if (isFalse(e->e1) && isTrue(e->e2)) return new IR::LNot(e->srcInfo, e->type, e->e0);
    // Swapping the branches removes the negation: !c ? a : b becomes c ? b : a.
    if (const auto* n = e->e0->to<IR::LNot>()) {
        e->e0 = n->expr;
        std::swap(e->e1, e->e2);
        return e;
    }
    // The condition disappears along with one branch, so the whole expression is asked about, not
    // just the branches.
    if (!hasSideEffects(e) && e->e1->equiv(*e->e2)) return e->e1;
    return e;
}

const IR::Node* DoStrengthReduction::postorder(IR::Range* e) {
    // A one-value keyset matches as its value does, but a loop cannot
    // iterate over a single value: a loop's collection stays a range.
    if (const auto* ctxt = getContext();
        ctxt != nullptr && ctxt->node->is<IR::ForInStatement>())
        return e;
    const auto* l = e->left->to<IR::Constant>();
    const auto* r = e->right->to<IR::Constant>();
    if (l != nullptr && r != nullptr && l->value == r->value) return e->left;
    return e;
}

const IR::Node* DoStrengthReduction::postorder(IR::Mask* e) {
    // A mask of all ones compares every bit, which is the same as matching the value itself.
    if (isAllOnes(e->right)) return e->left;
    return e;
}

// The steps below run in a fixed order and edit the slice in place, so each one sees the operand
// and bounds left by the one before. They work on numbers, hence both bounds must be constants.
const IR::Node* DoStrengthReduction::postorder(IR::Slice* e) {
    if (!e->e1->is<IR::Constant>() || !e->e2->is<IR::Constant>()) return e;
    auto setBounds = [e](long high, long low) {
        e->e1 = new IR::Constant(static_cast<int>(high));
        e->e2 = new IR::Constant(static_cast<int>(low));
    };

    // Through a shift by a constant.
    const IR::Expression* x = nullptr;
    // Signed distance between the two positions: bit i of the shifted value is bit i + amount of
    // x. It is positive for a right shift and negative for a left shift.
    long amount = 0;
    bool right = false;
    if (const auto* shr = e->e0->to<IR::Shr>()) {
        if (const auto* n = shr->right->to<IR::Constant>()) {
            x = shr->left;
            amount = constantAsInt(n);
            right = true;
        }
    } else if (const auto* shl = e->e0->to<IR::Shl>()) {
        if (const auto* n = shl->right->to<IR::Constant>()) {
            x = shl->left;
            amount = -static_cast<long>(constantAsInt(n));
        }
    }
    if (x != nullptr) {
        const auto* bits = bitsOf(x);
        // A signed right shift fills the top with copies of the sign bit, which a plain slice of x
        // cannot reproduce.
        if (bits == nullptr || (bits->isSigned && right)) return e;
        long h = e->getH(), l = e->getL();
        long nh = amount + h, nl = amount + l;
        if (nl >= 0) {
            // (x >> 2)[4:1] on bit<8> gives 6 and 3, hence x[6:3]. If the upper bound lies past
            // the top of x, the slice reads bits filled in by the shift and keeps its form.
            if (nh < bits->size) {
                e->e0 = x;
                setBounds(nh, nl);
            }
        } else if (nh >= 0) {
            // The window straddles the zeros shifted in. For (x << 3)[5:1] the bounds are 2 and
            // -2, so the result is x[2:0] followed by two zero bits, five bits as before.
            e->e0 = x;
            setBounds(nh, 0);
            e->type = IR::Type_Bits::get(static_cast<int>(nh + 1), false);
            const auto* zero = new IR::Constant(
                e->srcInfo, IR::Type_Bits::get(static_cast<int>(-nl), false), 0, 10);
            return new IR::Concat(e->srcInfo, IR::Type_Bits::get(static_cast<int>(h - l + 1)), e,
                                  zero);
        } else {
            // The window lies entirely in the zeros shifted in, as in (x << 4)[2:0], so x is not
            // needed for its value.
            if (hasSideEffects(x)) return e;
            return new IR::Constant(IR::Type_Bits::get(static_cast<int>(h - l + 1), false), 0, 10);
        }
    }

    // Into the part of a concatenation that holds the bits.
    while (const auto* cat = e->e0->to<IR::Concat>()) {
        const auto* loBits = bitsOf(cat->right);
        if (loBits == nullptr) break;
        unsigned w = loBits->size;
        unsigned h = e->getH(), l = e->getL();
        if (l >= w) {
            if (hasSideEffects(cat->right)) break;
            e->e0 = cat->left;
            setBounds(h - w, l - w);
        } else if (h >= w) {
            return new IR::Concat(e->srcInfo, e->type,
                                  new IR::Slice(cat->left->srcInfo, cat->left, h - w, 0),
                                  new IR::Slice(cat->right->srcInfo, cat->right, w - 1, l));
        } else {
            if (hasSideEffects(cat->left)) break;
            e->e0 = cat->right;
        }
    }

    // Under casts that keep the bits read.
    while (const auto* cast = e->e0->to<IR::Cast>()) {
        const auto* from = bitsOf(cast->expr);
        // Bits below the source width pass through a cast unchanged, while higher ones come from
        // the extension. For y of bit<16>, ((bit<32>)y)[7:0] is y[7:0], but [17:10] has to keep
        // the cast.
        if (from == nullptr || e->getH() >= static_cast<unsigned>(from->size)) break;
        e->e0 = cast->expr;
    }

    // A slice of a slice.
    if (const auto* inner = e->e0->to<IR::Slice>()) {
        if (inner->e2->is<IR::Constant>()) {
            // The inner low bound is an offset for both outer ones: x[9:4][3:1] becomes x[7:5].
            // With an inner low bound of zero the numbers already fit.
            unsigned low = inner->getL();
            unsigned h = e->getH(), l = e->getL();
            e->e0 = inner->e0;
            if (low != 0) setBounds(low + h, low + l);
        }
    }

    // The whole value. A signed one is read through a cast, which cannot be
    // written: a slice that is written keeps its form.
    if (const auto* bits = bitsOf(e->e0);
        bits != nullptr && static_cast<unsigned>(bits->size) == e->getH() - e->getL() + 1) {
        if (!bits->isSigned) return e->e0;
        if (!isWrite()) return new IR::Cast(e->srcInfo, e->type, e->e0);
    }
    return e;
}

const IR::Node* DoStrengthReduction::postorder(IR::PlusSlice* e) {
    const auto* width = e->e2->to<IR::Constant>();
    // No bound pair [h:l] holds zero bits; such a slice is simply nothing.
    if (width != nullptr && width->value == 0) {
        if (hasSideEffects(e->e0) || hasSideEffects(e->e1)) return e;
        return new IR::Constant(e->srcInfo, IR::Type_Bits::get(0, false), 0, 10);
    }
    if (e->e1->is<IR::Constant>() && width != nullptr) {
        // A constant base and width give fixed bounds, so x[8+:4] is x[11:8]. The new slice is
        // handed to its own rules directly, because the walk is already past this point.
        auto* slice = new IR::Slice(e->srcInfo, e->e0, static_cast<int>(e->getH()),
                                    static_cast<int>(e->getL()));
        return postorder(slice);
    }
    // A window moved through a shift must stay inside the shifted value, and
    // the moved base must not wrap in its own type; otherwise the bits read
    // would change.
    if (width == nullptr) return e;
    auto range = rangeOf(e->e1);
    if (!range) return e;
    const big_int& minBase = range->first;
    const big_int& maxBase = range->second;
    if (const auto* shr = e->e0->to<IR::Shr>()) {
        const auto* bits = bitsOf(shr->left);
        if (bits == nullptr || bits->isSigned) return e;
        const auto* n = shr->right->to<IR::Constant>();
        if (n == nullptr || n->value < 0) return e;
        // For x of bit<32> and i of bit<4>, (x >> 4)[(bit<8>)i+:8] has a largest base of 15. As 15
        // + 4 + 8 is 27, the window stays inside x, and 19 fits bit<8>, so the shift moves into
        // the base. With i itself as the base, 19 would wrap in bit<4> and nothing is changed.
        if (maxBase + n->value + width->value > bits->size) return e;
        if (!sumFits(e->e1, maxBase + n->value)) return e;
        e->e0 = shr->left;
        // The new sum has an unknown type, so bitsOf answers null for it until it is typed again.
        e->e1 = new IR::Add(shr->srcInfo, IR::Type_Unknown::get(), e->e1, inTypeOf(e->e1, n));
    }
    if (const auto* shl = e->e0->to<IR::Shl>()) {
        const auto* bits = bitsOf(shl->left);
        if (bits == nullptr) return e;
        const auto* n = shl->right->to<IR::Constant>();
        if (n == nullptr || n->value < 0) return e;
        // A base of at least n keeps the window off the zeros shifted in and the difference from
        // going below zero. With a base range of 4..19, a shift by 4, width 8 and 32 bits, both
        // tests pass and the base drops by 4.
        if (minBase < n->value || maxBase + width->value > bits->size) return e;
        e->e0 = shl->left;
        e->e1 = new IR::Sub(shl->srcInfo, IR::Type_Unknown::get(), e->e1, inTypeOf(e->e1, n));
    }
    return e;
}

const IR::Node* DoStrengthReduction::postorder(IR::Concat* e) {
    if (const auto* bits = bitsOf(e->left); bits != nullptr && bits->size == 0) return e->right;
    if (const auto* bits = bitsOf(e->right); bits != nullptr && bits->size == 0) return e->left;
    return e;
}

const IR::Node* DoStrengthReduction::postorder(IR::ArrayIndex* e) {
    const auto* index = e->right->to<IR::Constant>();
    if (index == nullptr) return e;
    const IR::Vector<IR::Expression>* components = nullptr;
    if (const auto* stack = e->left->to<IR::HeaderStackExpression>())
        components = &stack->components;
    else if (const auto* list = e->left->to<IR::ListExpression>())
        // An element of a tuple written out in place, as of a stack.
        components = &list->components;
    if (components == nullptr) return e;
    int i = constantAsInt(index);
    // The sign is tested before the conversion to an unsigned size, which would turn a negative
    // index into a huge one.
    if (i < 0 || static_cast<size_t>(i) >= components->size()) {
        error(ErrorType::ERR_EXPRESSION, "%1%: Index %2% out of bounds", i, e);
        return e;
    }
    // The elements left out must change nothing when evaluated.
    for (size_t other = 0; other < components->size(); other++)
        if (other != static_cast<size_t>(i) && hasSideEffects(components->at(other))) return e;
    return components->at(static_cast<size_t>(i));
}

const IR::Node* DoStrengthReduction::preorder(IR::BlockStatement* b) {
    if (optimizationDisabled(b)) prune();
    return b;
}

const IR::Node* DoStrengthReduction::preorder(IR::MethodCallStatement* s) {
    // Names, members, constant indices and literals hold nothing to reduce.
    if (isCallOnPlainReferences(s, [](const IR::Expression*) { return true; })) prune();
    return s;
}

StrengthReduction::StrengthReduction(TypeMap* typeMap, TypeChecking* typeChecking,
                                     bool enableSubConstToAddTransform) {
    // Without a type map only the reductions run, on whatever types the expressions already hold.
    if (typeMap != nullptr) {
        if (typeChecking == nullptr) typeChecking = new TypeChecking(nullptr, typeMap, true);
        addPasses({typeChecking});
    }
    addPasses({new DoStrengthReduction(enableSubConstToAddTransform)});
}

// Turns (x + 3) + 5 into x + (3 + 5). Both constants must stand on the right. In x + 1 + 2 + 3 the
// lower step leaves a sum, not a constant, on the right, so the 3 can join only after that sum has
// been folded.
const IR::Node* Reassociation::reassociate(IR::Operation_Binary* root) {
    const auto* c2 = root->right->to<IR::Constant>();
    if (c2 == nullptr) return root;
    const auto* l = root->left->to<IR::Operation_Binary>();
    if (l == nullptr || l->getStringOp() != root->getStringOp()) return root;
    const auto* c1 = l->right->to<IR::Constant>();
    if (c1 == nullptr) return root;
    // Cloning the root gives the inner operation the same class and type; only its operands are
    // replaced. The old left operation is read but not changed.
    auto* inner = static_cast<IR::Operation_Binary*>(root->clone());
    inner->left = c1;
    inner->right = c2;
    root->left = l->left;
    root->right = inner;
    return root;
}

const IR::Node* Reassociation::preorder(IR::BlockStatement* b) {
    if (optimizationDisabled(b)) prune();
    return b;
}

}  // namespace P4
