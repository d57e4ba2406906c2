#include "backends/veska/common/lowerExpressions.h"

#include "backends/veska/common/helpers.h"

#include "frontends/common/constantFolding.h"
#include "frontends/p4/sideEffects.h"
#include "frontends/p4/strengthReduction.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "lib/big_int.h"
#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/log.h"

namespace P4::VESKA {

namespace {

const IR::Expression *replaced(const IR::Expression *from, const IR::Expression *to) {
    LOG3("Replaced " << from << " with " << to);
    return to;
}

}  // namespace

LowerExpressions::LowerExpressions(TypeMap *typeMap) : typeMap(typeMap) {
    INTERNAL_CHECK(typeMap != nullptr, "Null typeMap");
    setName("LowerExpressions");
}

const IR::Constant *LowerExpressions::constant(const IR::Type *type, big_int value,
                                               unsigned base) const {
    return typed(new IR::Constant(type, value, base), type);
}

const IR::Node *LowerExpressions::postorder(IR::Expression *expression) {
    // A working copy equal to its original gives way to it: only a copy
    // that stays in the program needs the original's properties (and the
    // map would otherwise keep every discarded copy alive).
    const auto *original = getOriginal<IR::Expression>();
    if (*expression == *original) return expression;
    typeMap->cloneExpressionProperties(expression, original);
    return expression;
}

namespace {

/// The component of a struct or header literal that a field names, also
/// through fields that are literals themselves (((s){ t = { a = x } }).t.a)
/// or instances (((s){ t = hdr.h }).t.a is hdr.h.a, typed in `typeMap` as
/// `type`, or as `member` when that is null); null when there is none, or
/// when another component, which is left unread, calls something but
/// isValid().
const IR::Expression *literalComponent(const IR::Member *member, const IR::Type *type,
                                       TypeMap *typeMap) {
    auto namesInstance = [](const IR::Expression *e) {
        return e != nullptr &&
               (e->is<IR::PathExpression>() || e->is<IR::Member>() || e->is<IR::ArrayIndex>());
    };
    const IR::Expression *base = member->expr;
    const IR::Expression *instance = nullptr;
    if (const auto *field = base->to<IR::Member>()) {
        base = literalComponent(field, nullptr, typeMap);
        if (namesInstance(base)) instance = base;
    } else if (const auto *element = base->to<IR::ArrayIndex>()) {
        // An element of a stack that a literal's component names.
        const auto *field = element->left->to<IR::Member>();
        const auto *stack = field != nullptr ? literalComponent(field, nullptr, typeMap) : nullptr;
        if (namesInstance(stack)) {
            instance = new IR::ArrayIndex(element->srcInfo, stack, element->right);
            typeMap->setType(instance, typeMap->getType(element, true));
        }
    }
    if (instance != nullptr) {
        const auto *named = new IR::Member(member->srcInfo, instance, member->member);
        typeMap->setType(named, type != nullptr ? type : typeMap->getType(member, true));
        return named;
    }
    const auto *literal = base != nullptr ? base->to<IR::StructExpression>() : nullptr;
    const auto *component =
        literal ? literal->components.getDeclaration<IR::NamedExpression>(member->member.name)
                : nullptr;
    if (component == nullptr) return nullptr;
    for (const auto *other : literal->components) {
        if (other == component) continue;
        bool calls = false;
        forAllMatching<IR::MethodCallExpression>(
            other->expression, [&](const IR::MethodCallExpression *call) {
                const auto *method = call->method->to<IR::Member>();
                calls = calls || method == nullptr ||
                        method->member.name != IR::Type_Header::isValid;
            });
        if (calls) return nullptr;
    }
    return component->expression;
}

}  // namespace

// The target names fields of instances only: a literal has no name, and
// its scalar field is its component, or the field of the instance that
// component names (a header or struct component would
// need the copy field by field, done before the back end).
const IR::Node *LowerExpressions::postorder(IR::Member *expression) {
    const auto *component = literalComponent(expression, typeOf(getOriginal()), typeMap);
    if (component == nullptr || !typeOf(component)->is<IR::Type_Base>())
        return postorder(static_cast<IR::Expression *>(expression));
    return replaced(getOriginal<IR::Expression>(), component);
}

const IR::Node *LowerExpressions::preorder(IR::BlockStatement *block) {
    if (optimizationDisabled(block)) ++keptBlocks;
    return block;
}

const IR::Node *LowerExpressions::postorder(IR::BlockStatement *block) {
    if (optimizationDisabled(getOriginal<IR::BlockStatement>())) --keptBlocks;
    return block;
}

// Folding leaves the names of constants standing in a block annotated
// disable_optimization only; the target has nowhere to read a constant
// from, so each gives way to the value it names (a member of a constant
// struct, header or tuple then becomes the component above). The rest of
// the block stays as written. A constant is never written: a name read
// as the object of a method (HC.isValid()) is its value too. The name of
// a number stays: the shifts above and the JSON converter take it as it
// stands.
const IR::Node *LowerExpressions::postorder(IR::PathExpression *expression) {
    if (keptBlocks == 0) return postorder(static_cast<IR::Expression *>(expression));
    const auto *decl = resolvePath(expression->path, false);
    const auto *named = decl != nullptr ? decl->to<IR::Declaration_Constant>() : nullptr;
    if (named == nullptr || named->initializer->is<IR::Constant>() ||
        typeMap->getType(named->initializer, false) == nullptr)
        return postorder(static_cast<IR::Expression *>(expression));
    return replaced(getOriginal<IR::Expression>(), named->initializer);
}

// The validity of a constant header, now its literal, is known; the type
// checker is past the point where it would fold it.
const IR::Node *LowerExpressions::postorder(IR::MethodCallExpression *expression) {
    const auto *method = expression->method->to<IR::Member>();
    std::optional<bool> valid;
    if (method != nullptr && method->member.name == IR::Type_Header::isValid &&
        expression->arguments->empty() && typeOf(method->expr)->is<IR::Type_Header>())
        valid = headerLiteralValidity(method->expr);
    const auto *ctxt = getContext();
    if (!valid || (ctxt != nullptr && ctxt->node->is<IR::MethodCallStatement>()))
        return postorder(static_cast<IR::Expression *>(expression));
    const auto *type = IR::Type_Boolean::get();
    return replaced(getOriginal<IR::Expression>(),
                    typed(new IR::BoolLiteral(expression->srcInfo, type, *valid), type));
}

const IR::Node *LowerExpressions::postorder(IR::Neg *expression) {
    const auto *type = typeOf(getOriginal());
    const auto *sub = typed(
        new IR::Sub(expression->srcInfo, constant(type, 0), expression->expr), type);
    return replaced(getOriginal<IR::Expression>(), sub);
}

const IR::Node *LowerExpressions::postorder(IR::Cast *expression) {
    const auto *dest = typeOf(getOriginal());
    const auto *source = typeOf(expression->expr);
    const IR::Expression *result = nullptr;
    if (dest->is<IR::Type_Boolean>() && source->is<IR::Type_Bits>()) {
        result = typed(
            new IR::Neq(expression->srcInfo, expression->expr, constant(source, 0)), dest);
    } else if (dest->is<IR::Type_Bits>() && source->is<IR::Type_Boolean>()) {
        // The target reads a field of the last element of a union stack
        // only as a select key, as it is; a boolean field holds the bit.
        if (isUnionStackLastBoolKey(getOriginal<IR::Cast>(), typeMap)) {
            typeMap->setType(expression, dest);
            return expression;
        }
        result = typed(new IR::Mux(expression->srcInfo, expression->expr, constant(dest, 1),
                                   constant(dest, 0)),
                       dest);
    } else if (!dest->is<IR::Type_InfInt>() && dest->width_bits() < source->width_bits()) {
        // The converter writes a cast as its operand, so the narrowing must
        // be a mask already. A cast to `int`, which has no width, keeps the
        // whole value.
        const IR::Expression *mask;
        const auto *sourceBits = source->to<IR::Type_Bits>();
        if (sourceBits != nullptr && sourceBits->isSigned) {
            // 1 << w need not fit a signed source (int<8> to 7 bits), and
            // folding it would warn about a constant the program never had.
            mask = constant(source, Util::mask(dest->width_bits()), 16);
        } else {
            const auto *one = constant(source, 1);
            const auto *width = new IR::Constant(IR::Type_InfInt::get(), dest->width_bits());
            typeMap->setType(width, IR::Type_InfInt::get());
            const auto *shl = typed(new IR::Shl(one->srcInfo, one, width), source);
            mask = typed(new IR::Sub(shl->srcInfo, shl, one), source);
        }
        const auto *masked =
            typed(new IR::BAnd(expression->srcInfo, expression->expr, mask), source);
        result = typed(new IR::Cast(expression->srcInfo, dest, masked), dest);
    } else {
        typeMap->setType(expression, dest);
        return expression;
    }
    return replaced(getOriginal<IR::Expression>(), result);
}

const IR::Node *LowerExpressions::postorder(IR::Slice *expression) {
    const auto *type = typeOf(getOriginal<IR::Slice>()->e0);
    const auto *bits = type->to<IR::Type_Bits>();
    if (bits == nullptr) INTERNAL_BUG("%1%: expected a bit<> type", type);
    unsigned high = expression->getH(), low = expression->getL();
    const IR::Expression *value = expression->e0;
    if (low != 0) {
        const auto *amount = new IR::Constant(IR::Type_InfInt::get(), low);
        typeMap->setType(amount, IR::Type_InfInt::get());
        value = typed(new IR::Shr(value->srcInfo, value, amount), type);
    }
    int width = static_cast<int>(high - low + 1);
    const auto *resultType = IR::Type_Bits::get(width, bits->isSigned);
    const IR::Expression *result =
        typed(new IR::Cast(expression->srcInfo, resultType, value), resultType);
    if (bits->isSigned) {
        // A slice is unsigned whatever it is cut from.
        const auto *unsignedType = IR::Type_Bits::get(width, false);
        result = typed(new IR::Cast(expression->srcInfo, unsignedType, result), unsignedType);
    }
    return replaced(getOriginal<IR::Expression>(), result);
}

const IR::Expression *LowerExpressions::castTo(const IR::Expression *expression,
                                               const IR::Type_Bits *from,
                                               const IR::Type_Bits *to) const {
    if (from->isSigned != to->isSigned && from->size != to->size) {
        // Widen or narrow on the unsigned side, so that the new bits are
        // zeros and the sign bit plays no part.
        const auto *step = from->isSigned ? IR::Type_Bits::get(from->size, false)
                                          : IR::Type_Bits::get(to->size, false);
        expression = typed(new IR::Cast(expression->srcInfo, step, expression), step);
    }
    return typed(new IR::Cast(expression->srcInfo, to, expression), to);
}

// e[b +: w] with a base known only at run time: ((bit<w>)((bit<N>)e >> b)).
const IR::Node *LowerExpressions::postorder(IR::PlusSlice *expression) {
    const auto *original = getOriginal<IR::PlusSlice>();
    // The shifted value is no place to store into.
    if (isWrite()) {
        // A constant base is left unfolded only where the block asks for its
        // expressions as written.
        if (original->e1->is<IR::Constant>() || typeMap->isCompileTimeConstant(original->e1)) {
            errorAsWritten(ErrorType::ERR_UNSUPPORTED_ON_TARGET,
                           "%1%%2%: a slice written with +: cannot be assigned inside a block "
                           "annotated @disable_optimization on this target, even with a constant "
                           "base; write it as [high:low]",
                           original);
            return expression;
        }
        errorAsWritten(ErrorType::ERR_UNSUPPORTED_ON_TARGET,
                       "%1%%2%: a slice whose base is known only at run time cannot be assigned "
                       "on this target",
                       original);
        return expression;
    }
    const auto *bits = typeOf(original->e0)->to<IR::Type_Bits>();
    if (bits == nullptr) INTERNAL_BUG("%1%: expected a bit<> type", typeOf(original->e0));
    const auto *resultType = typeOf(original)->to<IR::Type_Bits>();
    if (resultType == nullptr) INTERNAL_BUG("%1%: expected a bit<> type", typeOf(original));
    const auto *unsignedType = IR::Type_Bits::get(bits->size, false);
    const IR::Expression *value = expression->e0;
    if (bits != unsignedType) value = castTo(value, bits, unsignedType);
    const IR::Expression *base = expression->e1;
    const auto *baseType = typeOf(original->e1);
    // A shift amount is unsigned.
    if (const auto *baseBits = baseType->to<IR::Type_Bits>(); baseBits && baseBits->isSigned)
        base = castTo(base, baseBits, IR::Type_Bits::get(baseBits->size, false));
    const auto *constantBase = base->to<IR::Constant>();
    if (constantBase == nullptr || constantBase->value != 0) {
        const auto *shr = typed(new IR::Shr(expression->srcInfo, value, base), unsignedType);
        value = shift(shr, original);
    }
    if (resultType != unsignedType) value = castTo(value, unsignedType, resultType);
    return replaced(original, value);
}

const IR::Node *LowerExpressions::postorder(IR::Concat *expression) {
    const auto *original = getOriginal<IR::Concat>();
    const auto *rightType = typeOf(original->right);
    if (!rightType->is<IR::Type_Bits>())
        INTERNAL_BUG("%1%: expected a bitstring got a %2%", original->right, rightType);
    const auto *type = typeOf(original);
    if (!type->is<IR::Type_Bits>()) INTERNAL_BUG("%1%: expected a bitstring got a %2%", original, type);
    unsigned rightWidth = rightType->width_bits();
    const auto *left = typed(
        new IR::Cast(expression->left->srcInfo, type, expression->left), type);
    // The right operand may differ from the result in signedness as well
    // as width.
    const auto *right = castTo(expression->right, rightType->to<IR::Type_Bits>(),
                               type->to<IR::Type_Bits>());
    const auto *amount = new IR::Constant(IR::Type_InfInt::get(), rightWidth);
    typeMap->setType(amount, IR::Type_InfInt::get());
    const auto *shl = typed(new IR::Shl(left->srcInfo, left, amount), type);
    const auto *mask = typed(new IR::Constant(expression->right->srcInfo, type,
                                              Util::maskFromSlice(rightWidth - 1, 0), 16),
                             type);
    const auto *band = typed(new IR::BAnd(expression->right->srcInfo, right, mask), type);
    const auto *result = typed(new IR::BOr(expression->srcInfo, shl, band), type);
    return replaced(original, result);
}

const IR::Expression *LowerExpressions::shift(const IR::Operation_Binary *expression,
                                             const IR::Expression *written) const {
    const auto *amountType = typeOf(expression->right);
    const auto *amount = constantAmount(expression->right);
    // A constant amount is a literal of the target whatever the width of its
    // type (a constant declared bit<32>): only its value is bounded.
    if (amountType->is<IR::Type_InfInt>() || amount != nullptr) {
        if (amount == nullptr) {
            // A value cast to `int` at run time has no width to bound it.
            errorAsWritten(ErrorType::ERR_UNSUPPORTED_ON_TARGET,
                           "%1%%2%: %3% of type int must be a compile-time constant on this target",
                           written,
                           written->is<IR::PlusSlice>() ? "the base of a slice" : "a shift amount");
            return expression;
        }
        auto limit = Util::shift_left(1, shiftWidthLimit);
        if (amount->value <= limit) return expression;
        if (const auto *split = splitShift(expression, amount->value)) return split;
        errorAsWritten(ErrorType::ERR_OVERLIMIT,
                       "%1%%2%: shift amount limited to %3% on this target", written, limit);
        return expression;
    }
    const auto *bits = amountType->to<IR::Type_Bits>();
    if (bits == nullptr) INTERNAL_BUG("%1%: expected a bit<> type", amountType);
    if (bits->width_bits() > shiftWidthLimit)
        errorAsWritten(ErrorType::ERR_OVERLIMIT,
                       "%1%%2%: shift amount limited to %3% bits on this target", written,
                       shiftWidthLimit);
    return expression;
}

const IR::Constant *LowerExpressions::constantAmount(const IR::Expression *amount) const {
    if (const auto *literal = amount->to<IR::Constant>()) return literal;
    const auto *path = amount->to<IR::PathExpression>();
    if (path == nullptr || !typeMap->isCompileTimeConstant(amount)) return nullptr;
    const auto *decl = resolvePath(path->path, false);
    const auto *named = decl != nullptr ? decl->to<IR::Declaration_Constant>() : nullptr;
    return named != nullptr ? named->initializer->to<IR::Constant>() : nullptr;
}

const IR::Expression *LowerExpressions::splitShift(const IR::Operation_Binary *expression,
                                                   big_int amount) const {
    const auto *type = typeOf(expression);
    const auto *bits = typeOf(expression->left)->to<IR::Type_Bits>();
    if (bits == nullptr) return nullptr;
    bool signFill = expression->is<IR::Shr>() && bits->isSigned;
    if (amount >= bits->width_bits()) {
        if (signFill) {
            // Only copies of the sign bit are left after a shift by one
            // less than the width.
            amount = bits->width_bits() - 1;
        } else if (SideEffects::check(expression->left, this, typeMap, getChildContext())) {
            // Every bit is gone once the shifts add up to the width.
            amount = bits->width_bits();
        } else {
            const auto *zero = typed(new IR::Constant(expression->srcInfo, type, 0, 10), type);
            return replaced(expression, zero);
        }
    }
    // The pieces are amounts of the target's own width, so that strength
    // reduction does not merge them again as it merges literal amounts.
    const auto *pieceType = IR::Type_Bits::get(shiftWidthLimit, false);
    big_int widest = Util::mask(shiftWidthLimit);
    const IR::Expression *result = expression->left;
    while (amount > 0) {
        big_int piece = amount < widest ? amount : widest;
        amount -= piece;
        const auto *pieceAmount =
            typed(new IR::Constant(expression->right->srcInfo, pieceType, piece, 10), pieceType);
        if (expression->is<IR::Shl>())
            result = typed(new IR::Shl(expression->srcInfo, result, pieceAmount), type);
        else
            result = typed(new IR::Shr(expression->srcInfo, result, pieceAmount), type);
    }
    return replaced(expression, result);
}

const IR::Node *LowerExpressions::postorder(IR::Shl *expression) {
    typeMap->setType(expression, typeOf(getOriginal()));
    return shift(expression, getOriginal<IR::Operation_Binary>());
}

const IR::Node *LowerExpressions::postorder(IR::Shr *expression) {
    typeMap->setType(expression, typeOf(getOriginal()));
    return shift(expression, getOriginal<IR::Operation_Binary>());
}

}  // namespace P4::VESKA
