// The P4_14 primitives that modify fields, compute values, decide the
// packet's fate and work on headers and header stacks.

#include <algorithm>
#include <optional>
#include <utility>

#include "frontends/common/constantAsInt.h"
#include "frontends/p4-14/fromv1.0/converters.h"
#include "frontends/p4-14/fromv1.0/expressionConverter.h"
#include "frontends/p4-14/fromv1.0/logAs.h"
#include "frontends/p4-14/fromv1.0/primitiveConverter.h"
#include "frontends/p4-14/fromv1.0/programStructure.h"
#include "ir/configuration.h"
#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/log.h"

namespace P4::P4V1 {

namespace {

void expectOperands(const IR::Primitive *primitive, size_t count) {
    INTERNAL_CHECK(primitive->operands.size() == count, "Expected %1% operands for %2%", count,
                   primitive);
}

/// The type the P4_14 type check gave the destination as written.
const IR::Type *destinationType(const IR::Primitive *primitive) {
    return primitive->operands.at(0)->type;
}

IR::MethodCallStatement *callStatement(Util::SourceInfo srcInfo, const IR::Expression *method,
                                       IR::Vector<IR::Argument> *args) {
    return new IR::MethodCallStatement(
        srcInfo, new IR::MethodCallExpression(srcInfo, method, new IR::Vector<IR::Type>(), args));
}

/// The type to cast to or declare with that `expression` has. The type
/// check leaves an action parameter it cannot type unknown, and the action
/// declares it bit<8>; a cast to the unknown type would be no cast at all.
const IR::Type *castableType(const IR::Expression *expression) {
    if (expression->type->is<IR::Type_Unknown>()) return IR::Type_Bits::get(8);
    return expression->type;
}

/// Whether the value read is a field declared saturating. The type check
/// casts a field to its place's type even when that is a type of the same
/// width and signedness; such a cast still reads the field.
bool readsSaturatedField(const IR::Expression *expression) {
    while (const auto *cast = expression->to<IR::Cast>()) {
        const auto *to = cast->destType->to<IR::Type_Bits>();
        const auto *from = cast->expr->type->to<IR::Type_Bits>();
        if (to == nullptr || from == nullptr || to->size != from->size ||
            to->isSigned != from->isSigned)
            break;
        expression = cast->expr;
    }
    return ProgramStructure::isSaturatedField(expression);
}

}  // namespace

#define CONVERT_PRIMITIVE(NAME)                                                \
    class PrimitiveConverter_##NAME##_ : public PrimitiveConverter {           \
        PrimitiveConverter_##NAME##_() : PrimitiveConverter(#NAME, 0) {}       \
                                                                               \
       public:                                                                 \
        static PrimitiveConverter_##NAME##_ singleton;                         \
        const IR::Statement *convert(ProgramStructure *structure,              \
                                     const IR::Primitive *primitive) override; \
    };                                                                         \
    PrimitiveConverter_##NAME##_ PrimitiveConverter_##NAME##_::singleton;      \
    const IR::Statement *PrimitiveConverter_##NAME##_::convert(                \
        [[maybe_unused]] ProgramStructure *structure,                          \
        [[maybe_unused]] const IR::Primitive *primitive)

// ---------------------------------------------------------------------------
// Arithmetic and bitwise operations of two sources.

namespace {

/// Builds the new value from the two sources; `saturating` only matters to
/// add and subtract.
using Combine = const IR::Expression *(*)(Util::SourceInfo srcInfo, const IR::Expression *a,
                                          const IR::Expression *b, bool saturating);

template <class Operation>
const IR::Expression *plain(Util::SourceInfo si, const IR::Expression *a, const IR::Expression *b,
                            bool) {
    return new Operation(si, a, b);
}

template <class Operation, class Saturating>
const IR::Expression *saturable(Util::SourceInfo si, const IR::Expression *a,
                                const IR::Expression *b, bool saturating) {
    if (saturating) return new Saturating(si, a, b);
    return new Operation(si, a, b);
}

template <class Operation>
const IR::Expression *complemented(Util::SourceInfo si, const IR::Expression *a,
                                   const IR::Expression *b, bool) {
    return new IR::Cmpl(si, new Operation(si, a, b));
}

template <class Operation>
const IR::Expression *firstComplemented(Util::SourceInfo si, const IR::Expression *a,
                                        const IR::Expression *b, bool) {
    return new Operation(si, new IR::Cmpl(si, a), b);
}

template <class Operation>
const IR::Expression *secondComplemented(Util::SourceInfo si, const IR::Expression *a,
                                         const IR::Expression *b, bool) {
    return new Operation(si, a, new IR::Cmpl(si, b));
}

/// The value a source had before the type check cut it to the width of
/// its place; the source itself otherwise.
const IR::Expression *uncut(const IR::Expression *source) {
    const auto *cast = source->to<IR::Cast>();
    if (cast == nullptr || cast->expr->type == nullptr) return source;
    const auto *to = cast->destType->to<IR::Type_Bits>();
    const auto *from = cast->expr->type->to<IR::Type_Bits>();
    if (to == nullptr || from == nullptr || from->size <= to->size ||
        from->isSigned != to->isSigned)
        return source;
    return cast->expr;
}

/// The value a source had before the type check made it of its place's
/// signedness (at the same width) and cut it to its place's width.
const IR::Expression *unconverted(const IR::Expression *source) {
    const auto *cast = source->to<IR::Cast>();
    if (cast == nullptr || cast->expr->type == nullptr) return source;
    const auto *to = cast->destType->to<IR::Type_Bits>();
    const auto *from = cast->expr->type->to<IR::Type_Bits>();
    if (to == nullptr || from == nullptr || from->size != to->size ||
        from->isSigned == to->isSigned)
        return uncut(source);
    return uncut(cast->expr);
}

const IR::Type_Bits *bitsOf(const IR::Expression *expression) {
    return expression->type ? expression->type->to<IR::Type_Bits>() : nullptr;
}

/// a when the comparison holds, else b. The sources are compared at their
/// own widths: cut to the destination's first, a larger one could compare
/// as the smaller. Sources of one signedness are compared with it, not
/// with the destination's. Only the result is cut.
template <class Comparison>
const IR::Expression *choice(Util::SourceInfo si, const IR::Expression *a, const IR::Expression *b,
                             bool) {
    const auto *wideA = unconverted(a);
    const auto *wideB = unconverted(b);
    if (bitsOf(wideA) == nullptr || bitsOf(wideB) == nullptr ||
        bitsOf(wideA)->isSigned != bitsOf(wideB)->isSigned) {
        wideA = uncut(a);
        wideB = uncut(b);
    }
    const auto *typeA = bitsOf(wideA);
    const auto *typeB = bitsOf(wideB);
    if ((wideA != a || wideB != b) && typeA != nullptr && typeB != nullptr &&
        typeA->isSigned == typeB->isSigned) {
        const auto *wide = typeA->size >= typeB->size ? typeA : typeB;
        if (typeA->size != wide->size) wideA = new IR::Cast(wideA->srcInfo, wide, wideA);
        if (typeB->size != wide->size) wideB = new IR::Cast(wideB->srcInfo, wide, wideB);
        auto *selected = new IR::Mux(si, new Comparison(si, wideA, wideB), wideA, wideB);
        // Two fields of one type may carry two nodes of it: without the type,
        // the cut to a destination of the other signedness is one cast, which
        // P4_16 refuses.
        selected->type = IR::Type_Bits::get(wide->size, wide->isSigned);
        return selected;
    }
    return new IR::Mux(si, new Comparison(si, a, b), a, b);
}

/// The numbers a source can hold: those of its type, or the value of a
/// constant as the program wrote it.
struct Span {
    big_int lo, hi;
    /// The numbers of `type`, of a width of 1 or more.
    static Span of(const IR::Type_Bits *type) {
        if (!type->isSigned) return Span{big_int(0), (big_int(1) << type->size) - 1};
        big_int half = big_int(1) << (type->size - 1);
        return Span{-half, half - 1};
    }
    bool fitsIn(const IR::Type_Bits *type) const {
        if (type->size <= 0) return false;
        Span range = of(type);
        return range.lo <= lo && hi <= range.hi;
    }
    /// The width of the smallest type of that signedness holding the span;
    /// 0 when none the target takes does (the caller keeps the plain
    /// conversion then).
    int width(bool isSigned) const {
        if (!isSigned && lo < 0) return 0;
        int size = std::max({bits(lo, isSigned), bits(hi, isSigned), 1});
        return size <= IR::targetConfiguration().maximumWidthSupported() ? size : 0;
    }

 private:
    /// The bits `value` takes, a sign bit included when `isSigned`.
    static int bits(const big_int &value, bool isSigned) {
        big_int magnitude = value < 0 ? big_int(-value - 1) : value;
        int size = magnitude == 0 ? 0 : static_cast<int>(boost::multiprecision::msb(magnitude)) + 1;
        return isSigned ? size + 1 : size;
    }
};

const IR::Expression *withoutCasts(const IR::Expression *expression) {
    while (const auto *cast = expression->to<IR::Cast>()) expression = cast->expr;
    return expression;
}

/// The span of the source that `operand`, the P4_14 operand converted to
/// `converted`, wrote; none for a source of no bit type.
std::optional<Span> writtenSpan(const IR::Expression *operand, const IR::Expression *converted) {
    const auto *bits = bitsOf(withoutCasts(converted));
    if (const auto *constant = withoutCasts(operand)->to<IR::Constant>()) {
        // A negative constant typed unsigned is the large value it was
        // warned to become.
        const auto *typed = withoutCasts(converted)->to<IR::Constant>();
        if (constant->value < 0 && typed != nullptr && bits != nullptr && !bits->isSigned)
            return Span{typed->value, typed->value};
        return Span{constant->value, constant->value};
    }
    if (bits == nullptr || bits->size <= 0) return std::nullopt;
    return Span::of(bits);
}

/// `span` widened to the value that a constant `operand` was written with,
/// which the forms computed on the numbers take (`exactSource`): a negative
/// constant warned to be of an unsigned type spans the large value, or a
/// limit put in its place, only.
Span holdingWritten(Span span, const IR::Expression *operand) {
    if (const auto *constant = withoutCasts(operand)->to<IR::Constant>()) {
        span.lo = std::min(span.lo, constant->value);
        span.hi = std::max(span.hi, constant->value);
    }
    return span;
}

/// Whether `compared`, the form in which a source is compared, holds every
/// number of the source's span unchanged.
bool keepsValue(const IR::Expression *compared, const Span &span) {
    if (const auto *cast = compared->to<IR::Cast>()) {
        const auto *to = cast->destType->to<IR::Type_Bits>();
        return to != nullptr && span.fitsIn(to) && keepsValue(cast->expr, span);
    }
    if (const auto *constant = compared->to<IR::Constant>())
        return constant->value == span.lo && span.lo == span.hi;
    return bitsOf(compared) != nullptr;
}

/// The source that `operand`, the P4_14 operand converted to `source`,
/// wrote, in `type`, which holds its span.
const IR::Expression *exactSource(const IR::Type_Bits *type, const IR::Expression *operand,
                                  const IR::Expression *source) {
    if (const auto *constant = withoutCasts(operand)->to<IR::Constant>())
        return new IR::Constant(source->srcInfo, type, constant->value, constant->base);
    const auto *value = withoutCasts(source);
    const auto *bits = bitsOf(value);
    if (bits->size == type->size && bits->isSigned == type->isSigned) return value;
    return ProgramStructure::castTo(type, value, value->srcInfo);
}

/// min or max whose sources were compared in a form that cuts one of them
/// (one of two signednesses, or a constant, cut to the destination's
/// width): the sources compared instead as the numbers they hold, in the
/// smallest type holding both. Null where `converted` already compares them so.
template <class Comparison>
const IR::Statement *exactChoice(const IR::Primitive *primitive,
                                 const safe_vector<const IR::Expression *> &args,
                                 const IR::AssignmentStatement *converted) {
    const auto *mux = withoutCasts(converted->right)->to<IR::Mux>();
    auto spanA = writtenSpan(primitive->operands.at(1), args.at(1));
    auto spanB = writtenSpan(primitive->operands.at(2), args.at(2));
    if (mux == nullptr || !spanA || !spanB) return nullptr;
    if (keepsValue(mux->e1, *spanA) && keepsValue(mux->e2, *spanB)) return nullptr;
    Span exactA = holdingWritten(*spanA, primitive->operands.at(1));
    Span exactB = holdingWritten(*spanB, primitive->operands.at(2));
    bool isSigned = exactA.lo < 0 || exactB.lo < 0;
    int widthA = exactA.width(isSigned), widthB = exactB.width(isSigned);
    if (widthA == 0 || widthB == 0) return nullptr;
    const auto *type = IR::Type_Bits::get(std::max(widthA, widthB), isSigned);
    const auto *a = exactSource(type, primitive->operands.at(1), args.at(1));
    const auto *b = exactSource(type, primitive->operands.at(2), args.at(2));
    const auto &si = primitive->srcInfo;
    auto *value = new IR::Mux(si, new Comparison(si, a, b), a, b);
    // A field of that type may carry another node of it.
    value->type = type;
    return ProgramStructure::assign(si, args.at(0), value, destinationType(primitive));
}

/// The magnitude of a negative constant of an unsigned type, in that type;
/// null for any other operand. Such a constant converts to a large value
/// of its type, which saturating arithmetic takes at its word.
const IR::Constant *negativeMagnitude(const IR::Expression *operand) {
    const auto *constant = operand->to<IR::Constant>();
    const auto *bits = operand->type->to<IR::Type_Bits>();
    if (constant == nullptr || constant->value >= 0 || bits == nullptr || bits->isSigned)
        return nullptr;
    return new IR::Constant(constant->srcInfo, constant->type, -constant->value, 10);
}

/// For saturating arithmetic on an unsigned field: the field's largest value
/// when `operand` is a constant whose magnitude is larger, null otherwise.
/// The result saturates the same, where the constant cut to the field's
/// width would be a smaller amount.
const IR::Constant *saturatingLimit(const IR::Expression *operand) {
    const auto *constant = operand->to<IR::Constant>();
    const auto *bits = operand->type ? operand->type->to<IR::Type_Bits>() : nullptr;
    if (constant == nullptr || bits == nullptr || bits->isSigned || bits->size <= 0)
        return nullptr;
    big_int largest = (big_int(1) << bits->size) - 1;
    big_int magnitude = constant->value < 0 ? big_int(-constant->value) : constant->value;
    if (magnitude <= largest) return nullptr;
    return new IR::Constant(constant->srcInfo, constant->type, largest, constant->base);
}

/// The saturating sum or difference of two sources for a saturating
/// destination `dst` of type `type`, where `converted`, the operation as
/// converted, cuts a source to its own type first or saturates at another
/// type: computed instead on the numbers the sources hold, in a type that
/// also holds the result, and clamped to the destination's range. Null
/// where `converted` already computes that, its second source taken as
/// right when `secondAtItsWord`.
const IR::Statement *exactSaturation(const IR::Primitive *primitive, const IR::Expression *dst,
                                     const IR::Expression *converted, const IR::Type *type,
                                     const IR::Expression *firstOperand,
                                     const IR::Expression *secondOperand, bool subtraction,
                                     bool secondAtItsWord = false) {
    const auto *bits = type != nullptr ? type->to<IR::Type_Bits>() : nullptr;
    const auto *operation = converted->to<IR::Operation_Binary>();
    if (bits == nullptr || bits->size <= 0 || !ProgramStructure::isSaturatedField(dst) ||
        operation == nullptr || !(operation->is<IR::AddSat>() || operation->is<IR::SubSat>()))
        return nullptr;
    auto spanA = writtenSpan(firstOperand, operation->left);
    auto spanB = writtenSpan(secondOperand, operation->right);
    const auto *at = bitsOf(operation);
    if (!spanA || !spanB) return nullptr;
    if (at != nullptr && at->size == bits->size && at->isSigned == bits->isSigned &&
        keepsValue(operation->left, *spanA) &&
        (secondAtItsWord || keepsValue(operation->right, *spanB)))
        return nullptr;
    Span range = Span::of(bits);
    int widthA = holdingWritten(*spanA, firstOperand).width(true);
    int widthB = holdingWritten(*spanB, secondOperand).width(true);
    int width = std::max({widthA, widthB, range.width(true)}) + 1;
    if (widthA == 0 || widthB == 0 || width > IR::targetConfiguration().maximumWidthSupported())
        return nullptr;
    const auto *wide = IR::Type_Bits::get(width, true);
    const auto &si = primitive->srcInfo;
    const auto *a = exactSource(wide, firstOperand, operation->left);
    const auto *b = exactSource(wide, secondOperand, operation->right);
    IR::Operation_Binary *value;
    if (subtraction)
        value = new IR::Sub(si, a, b);
    else
        value = new IR::Add(si, a, b);
    value->type = wide;
    const auto *low = new IR::Constant(si, wide, range.lo);
    const auto *high = new IR::Constant(si, wide, range.hi);
    auto *above = new IR::Mux(si, new IR::Grt(si, value, high), high, value);
    above->type = wide;
    auto *clamped = new IR::Mux(si, new IR::Lss(si, value, low), low, above);
    clamped->type = wide;
    return ProgramStructure::assign(si, dst, clamped, type);
}

/// dst = combine(a, b), the third operand cast to the second's type when
/// their bit types differ. `logName` is set for the primitives that may
/// saturate.
/// With `opposite` set, a negative constant source of an unsigned type is
/// taken away by it instead (added back for `subtract`): the source of
/// `add` is either one, that of `subtract` the second.
const IR::Statement *twoSources(const IR::Primitive *primitive,
                                const safe_vector<const IR::Expression *> &args, Combine combine,
                                const char *logName = nullptr, Combine opposite = nullptr,
                                bool commutative = false) {
    const auto *dst = args.at(0);
    const auto *a = args.at(1);
    const auto *b = args.at(2);
    bool saturating = logName != nullptr && (readsSaturatedField(dst) || readsSaturatedField(a) ||
                                             readsSaturatedField(b));
    bool subtraction = combine == saturable<IR::Sub, IR::SubSat>;
    // The P4_14 sources that a and b stand for; a constant put in b's place
    // is taken at its word.
    const auto *firstOperand = primitive->operands.at(1);
    const auto *secondOperand = primitive->operands.at(2);
    bool secondAtItsWord = false;
    // An amount past the largest value saturates as that value does (the
    // first source of a subtraction is no amount).
    if (opposite != nullptr && saturating) {
        const auto *first = primitive->operands.at(1);
        const auto *second = primitive->operands.at(2);
        const auto *limit = saturatingLimit(second);
        if (limit == nullptr && commutative) {
            limit = saturatingLimit(first);
            if (limit != nullptr) {
                a = b;
                second = first;
                std::swap(firstOperand, secondOperand);
            }
        }
        if (limit != nullptr) {
            b = limit;
            secondAtItsWord = true;
            if (second->to<IR::Constant>()->value < 0) combine = opposite;
            opposite = nullptr;
        }
    }
    if (opposite != nullptr) {
        if (const auto *magnitude = negativeMagnitude(primitive->operands.at(2))) {
            b = magnitude;
            combine = opposite;
            secondAtItsWord = true;
        } else if (commutative) {
            if (const auto *first = negativeMagnitude(primitive->operands.at(1))) {
                a = b;
                b = first;
                combine = opposite;
                std::swap(firstOperand, secondOperand);
                secondAtItsWord = true;
            }
        }
    }
    if (!ProgramStructure::sameBitsType(primitive, a->type, b->type))
        b = new IR::Cast(b->srcInfo, castableType(a), b);
    const auto *value = combine(primitive->srcInfo, a, b, saturating);
    if (logName != nullptr)
        LOG_PROGRAM_STRUCTURE(3, logName << ": isSaturated " << saturating << ", op: " << value);
    if (saturating) {
        if (const auto *exact =
                exactSaturation(primitive, dst, value, destinationType(primitive), firstOperand,
                                secondOperand, subtraction, secondAtItsWord))
            return exact;
    }
    return ProgramStructure::assign(primitive->srcInfo, dst, value, destinationType(primitive));
}

}  // namespace

namespace {

// The type check made an assignment between a whole header or metadata
// instance and something else a cast, which the P4_16 check would refuse
// as a cast the program never wrote.
bool refusedWholeInstance(const IR::Primitive *primitive) {
    if (primitive->operands.size() < 2) return false;
    const auto *dst = primitive->operands.at(0);
    const auto *src = primitive->operands.at(1);
    if (const auto *cast = src->to<IR::Cast>()) src = cast->expr;
    auto whole = [](const IR::Expression *operand) {
        return operand->type != nullptr && operand->type->is<IR::Type_StructLike>();
    };
    if (whole(dst) == whole(src) && (!whole(dst) || dst->type == src->type)) return false;
    const auto *instance = whole(dst) ? dst : src;
    const char *kind = instance->type->is<IR::Type_Header>() ? "a header" : "a metadata instance";
    if (whole(dst) && whole(src))
        error(ErrorType::ERR_TYPE_ERROR, "%1%: cannot set %2% of type %3% from %4% of type %5%",
              primitive, dst, dst->type->to<IR::Type_StructLike>()->name.name, src,
              src->type->to<IR::Type_StructLike>()->name.name);
    else
        error(ErrorType::ERR_TYPE_ERROR, "%1%: %2% is %3%, not a field", primitive, instance,
              kind);
    return true;
}

}  // namespace

CONVERT_PRIMITIVE(modify_field) {
    if (refusedWholeInstance(primitive)) return new IR::EmptyStatement(primitive->srcInfo);
    auto args = convertArgs(structure, primitive, true);
    if (args.size() == 2)
        return ProgramStructure::assign(primitive->srcInfo, args.at(0), args.at(1),
                                        destinationType(primitive));
    if (args.size() == 3)
        return structure->sliceAssign(primitive, args.at(0), args.at(1), args.at(2));
    return nullptr;
}

// The operand count is checked before anything is converted.
#define CHOICE(NAME, COMPARISON)                                                   \
    CONVERT_PRIMITIVE(NAME) {                                                      \
        expectOperands(primitive, 3);                                              \
        auto args = convertArgs(structure, primitive);                             \
        const auto *converted = twoSources(primitive, args, choice<COMPARISON>);   \
        const auto *exact = exactChoice<COMPARISON>(                               \
            primitive, args, converted->checkedTo<IR::AssignmentStatement>());      \
        return exact != nullptr ? exact : converted;                               \
    }

#define TWO_SOURCES(NAME, COMBINE, LOG_NAME)                                                \
    CONVERT_PRIMITIVE(NAME) {                                                               \
        expectOperands(primitive, 3);                                                       \
        return twoSources(primitive, convertArgs(structure, primitive), COMBINE, LOG_NAME); \
    }

TWO_SOURCES(bit_xor, plain<IR::BXor>, nullptr)
CHOICE(min, IR::Leq)
CHOICE(max, IR::Geq)
TWO_SOURCES(bit_or, plain<IR::BOr>, nullptr)
TWO_SOURCES(bit_xnor, complemented<IR::BXor>, nullptr)
TWO_SOURCES(bit_nor, complemented<IR::BOr>, nullptr)
TWO_SOURCES(bit_nand, complemented<IR::BAnd>, nullptr)
TWO_SOURCES(bit_orca, firstComplemented<IR::BOr>, nullptr)
TWO_SOURCES(bit_orcb, secondComplemented<IR::BOr>, nullptr)
TWO_SOURCES(bit_andca, firstComplemented<IR::BAnd>, nullptr)
TWO_SOURCES(bit_andcb, secondComplemented<IR::BAnd>, nullptr)
TWO_SOURCES(bit_and, plain<IR::BAnd>, nullptr)

#undef TWO_SOURCES
#undef CHOICE

CONVERT_PRIMITIVE(add) {
    expectOperands(primitive, 3);
    return twoSources(primitive, convertArgs(structure, primitive),
                      saturable<IR::Add, IR::AddSat>, "add", saturable<IR::Sub, IR::SubSat>,
                      true);
}

CONVERT_PRIMITIVE(subtract) {
    expectOperands(primitive, 3);
    return twoSources(primitive, convertArgs(structure, primitive),
                      saturable<IR::Sub, IR::SubSat>, "subtract", saturable<IR::Add, IR::AddSat>);
}

// ---------------------------------------------------------------------------
// Shifts and the complement: the amount keeps its own type.

namespace {

template <class Shift>
const IR::Statement *shift(const IR::Primitive *primitive,
                           const safe_vector<const IR::Expression *> &args) {
    const auto *value = new Shift(primitive->srcInfo, args.at(1), args.at(2));
    return ProgramStructure::assign(primitive->srcInfo, args.at(0), value,
                                    destinationType(primitive));
}

}  // namespace

CONVERT_PRIMITIVE(shift_left) {
    expectOperands(primitive, 3);
    return shift<IR::Shl>(primitive, convertArgs(structure, primitive));
}

CONVERT_PRIMITIVE(shift_right) {
    expectOperands(primitive, 3);
    auto args = convertArgs(structure, primitive);
    // A source converted to the destination's type of the other signedness
    // would shift with that signedness (a negative one filled with zeros):
    // it is shifted as the number it holds, in its own type.
    auto span = writtenSpan(primitive->operands.at(1), args.at(1));
    bool isSigned = span && span->lo < 0;
    if (span && !keepsValue(args.at(1), *span) && span->width(isSigned) > 0) {
        const auto *type = IR::Type_Bits::get(span->width(isSigned), isSigned);
        const auto *source = exactSource(type, primitive->operands.at(1), args.at(1));
        const auto *value = new IR::Shr(primitive->srcInfo, source, args.at(2));
        return ProgramStructure::assign(primitive->srcInfo, args.at(0), value,
                                        destinationType(primitive));
    }
    return shift<IR::Shr>(primitive, args);
}

CONVERT_PRIMITIVE(bit_not) {
    expectOperands(primitive, 2);
    auto args = convertArgs(structure, primitive);
    const auto *value = new IR::Cmpl(primitive->srcInfo, args.at(1));
    return ProgramStructure::assign(primitive->srcInfo, args.at(0), value,
                                    destinationType(primitive));
}

CONVERT_PRIMITIVE(no_op) { return new IR::EmptyStatement(); }

// ---------------------------------------------------------------------------
// Adding to and subtracting from a field.

namespace {

/// The assignment of add_to_field or subtract_from_field: `value` unless
/// it saturates an amount cut to the field's type first. A constant past
/// an unsigned field's largest value (`limit`) or a negative one is taken
/// at its word already.
const IR::Statement *saturatedAmount(const IR::Primitive *primitive, const IR::Expression *left,
                                     const IR::Expression *value, const IR::Expression *operand,
                                     const IR::Expression *written, const IR::Constant *limit,
                                     bool subtraction) {
    if (limit == nullptr && negativeMagnitude(written) == nullptr) {
        if (const auto *exact = exactSaturation(primitive, left, value, destinationType(primitive),
                                                operand, written, subtraction))
            return exact;
    }
    return ProgramStructure::assign(primitive->srcInfo, left, value, destinationType(primitive));
}

}  // namespace

CONVERT_PRIMITIVE(add_to_field) {
    expectOperands(primitive, 2);
    // A whole instance as the field is refused where the conversion's cast
    // to it is.
    if (refusedInstance(primitive, primitive->operands.at(1)))
        return new IR::EmptyStatement(primitive->srcInfo);
    ExpressionConverter conv(structure);
    const auto *operand = primitive->operands.at(0);
    const auto *sum = conv.convert(operand);
    const auto *left = conv.convert(operand);
    const auto *written = primitive->operands.at(1);
    bool saturating = readsSaturatedField(sum) || readsSaturatedField(written);
    const IR::Expression *value;
    const auto *limit = saturating ? saturatingLimit(written) : nullptr;
    // A negative amount for an unsigned field is a subtraction of its
    // magnitude; added, it would be no value of the field's type.
    if (limit != nullptr && written->to<IR::Constant>()->value < 0)
        value = new IR::SubSat(primitive->srcInfo, sum, limit);
    else if (limit != nullptr)
        value = new IR::AddSat(primitive->srcInfo, sum, limit);
    else if (const auto *magnitude = negativeMagnitude(written))
        value = saturable<IR::Sub, IR::SubSat>(primitive->srcInfo, sum, magnitude, saturating);
    else
        value = saturable<IR::Add, IR::AddSat>(primitive->srcInfo, sum, conv.convert(written),
                                               saturating);
    LOG_PROGRAM_STRUCTURE(3, "add_to_field: isSaturated " << saturating << ", op: " << value);
    return saturatedAmount(primitive, left, value, operand, written, limit, false);
}

CONVERT_PRIMITIVE(subtract_from_field) {
    expectOperands(primitive, 2);
    // A whole instance as the field is refused where the conversion's cast
    // to it is.
    if (refusedInstance(primitive, primitive->operands.at(1)))
        return new IR::EmptyStatement(primitive->srcInfo);
    ExpressionConverter conv(structure);
    const auto *operand = primitive->operands.at(0);
    const auto *difference = conv.convert(operand);
    const auto *left = conv.convert(operand);
    const auto *written = primitive->operands.at(1);
    // A constant amount is no saturating field, and is not converted when
    // its magnitude passes the field's largest value.
    const auto *limit = readsSaturatedField(difference) ? saturatingLimit(written) : nullptr;
    const auto *amount = limit != nullptr ? limit : conv.convert(written);
    bool saturating = readsSaturatedField(difference) || readsSaturatedField(amount);
    const IR::Expression *value;
    if (limit != nullptr && written->to<IR::Constant>()->value < 0)
        value = new IR::AddSat(primitive->srcInfo, difference, limit);
    else if (limit != nullptr)
        value = new IR::SubSat(primitive->srcInfo, difference, limit);
    // As in add_to_field: a negative amount is an addition of its magnitude.
    else if (const auto *magnitude = negativeMagnitude(written))
        value = saturable<IR::Add, IR::AddSat>(primitive->srcInfo, difference, magnitude,
                                               saturating);
    else
        value = saturable<IR::Sub, IR::SubSat>(primitive->srcInfo, difference, amount, saturating);
    LOG_PROGRAM_STRUCTURE(3, "subtract_form_field: isSaturated " << saturating << ", op: " << value);
    return saturatedAmount(primitive, left, value, operand, written, limit, true);
}

// ---------------------------------------------------------------------------
// Headers and header stacks.

namespace {

/// Reports `operand` of `primitive` when it is a field or another value, or
/// (unless `anyInstance`) a whole stack. The P4_16 check would name the
/// method or cast the conversion made of it. A metadata instance is left
/// to that check.
bool refusedAsHeader(const IR::Primitive *primitive, const IR::Expression *operand,
                     bool anyInstance) {
    if (const auto *cast = operand->to<IR::Cast>()) operand = cast->expr;
    const auto *ref = operand->to<IR::ConcreteHeaderRef>();
    // A whole stack is typed as its elements.
    if (ref != nullptr && ref->ref->is<IR::HeaderStack>()) {
        if (anyInstance) return false;
        error(ErrorType::ERR_TYPE_ERROR, "%1%: %2% is a header stack, not a header", primitive,
              operand);
        return true;
    }
    const auto *type = operand->type;
    if (type == nullptr || type->is<IR::Type_StructLike>()) return false;
    if (operand->is<IR::Member>())
        error(ErrorType::ERR_TYPE_ERROR, "%1%: %2% is a field, not a header", primitive, operand);
    else
        error(ErrorType::ERR_TYPE_ERROR, "%1%: %2% is not a header", primitive, operand);
    return true;
}

const IR::Statement *setValidity(ProgramStructure *structure, const IR::Primitive *primitive,
                                 cstring method) {
    ExpressionConverter conv(structure);
    expectOperands(primitive, 1);
    if (refusedAsHeader(primitive, primitive->operands.at(0), false))
        return new IR::EmptyStatement(primitive->srcInfo);
    const auto *header = conv.convert(primitive->operands.at(0));
    // At the primitive: an operand that is no header is reported there.
    const auto &at = primitive->srcInfo;
    return callStatement(at, new IR::Member(at, header, IR::ID(at, method)),
                         new IR::Vector<IR::Argument>());
}

}  // namespace

CONVERT_PRIMITIVE(remove_header) {
    return setValidity(structure, primitive, IR::Type_Header::setInvalid);
}

CONVERT_PRIMITIVE(add_header) {
    return setValidity(structure, primitive, IR::Type_Header::setValid);
}

CONVERT_PRIMITIVE(copy_header) {
    ExpressionConverter conv(structure);
    expectOperands(primitive, 2);
    // A whole stack copied to or from a header; the P4_16 check would name
    // the copy's P4_16 form.
    auto stackOf = [](const IR::Expression *operand) -> const IR::HeaderStack * {
        const auto *ref = operand->to<IR::ConcreteHeaderRef>();
        return ref ? ref->ref->to<IR::HeaderStack>() : nullptr;
    };
    const auto *dstStack = stackOf(primitive->operands.at(0));
    const auto *srcStack = stackOf(primitive->operands.at(1));
    if ((dstStack == nullptr) != (srcStack == nullptr)) {
        error(ErrorType::ERR_TYPE_ERROR, "%1%: %2% is a header stack, not a header", primitive,
              (dstStack ? dstStack : srcStack)->name.name);
        return new IR::EmptyStatement(primitive->srcInfo);
    }
    // The type check made a copy between two header types a cast, which the
    // P4_16 check would refuse at the header's type.
    if (const auto *cast = primitive->operands.at(1)->to<IR::Cast>()) {
        const auto *from = cast->expr->type->to<IR::Type_StructLike>();
        const auto *to = cast->destType->to<IR::Type_StructLike>();
        if (from != nullptr && to != nullptr) {
            error(ErrorType::ERR_TYPE_ERROR,
                  "%1%: cannot copy a header of type %2% into one of type %3%", primitive,
                  from->name.name, to->name.name);
            return new IR::EmptyStatement(primitive->srcInfo);
        }
    }
    // A field on either side; whole stacks copy as before.
    if (refusedAsHeader(primitive, primitive->operands.at(0), true) ||
        refusedAsHeader(primitive, primitive->operands.at(1), true))
        return new IR::EmptyStatement(primitive->srcInfo);
    const auto *dst = conv.convert(primitive->operands.at(0));
    const auto *src = conv.convert(primitive->operands.at(1));
    return new IR::AssignmentStatement(primitive->srcInfo, dst, src);
}

// ---------------------------------------------------------------------------
// Dropping the packet.

namespace {

const IR::Statement *markToDrop(ProgramStructure *structure, const IR::Primitive *primitive) {
    auto *args = new IR::Vector<IR::Argument>();
    args->push_back(new IR::Argument(
        structure->conversionContext->standardMetadataRef->clone()->to<IR::Expression>()));
    return callStatement(primitive->srcInfo,
                         new IR::PathExpression(IR::ID(structure->v1model.markToDrop.name)), args);
}

}  // namespace

CONVERT_PRIMITIVE(drop) { return markToDrop(structure, primitive); }

CONVERT_PRIMITIVE(mark_for_drop) { return markToDrop(structure, primitive); }

// ---------------------------------------------------------------------------
// push and pop.

namespace {

void expectOneOrTwoOperands(const IR::Primitive *primitive) {
    size_t count = primitive->operands.size();
    INTERNAL_CHECK(count == 1 || count == 2, "Expected 1 or 2 operands for %1%", primitive);
}

/// The number of elements pushed or popped: 1 unless a positive constant of
/// at most 65535 says otherwise; a bad count is reported and taken as 1.
const IR::Constant *pushPopSize(ExpressionConverter &conv, const IR::Primitive *primitive) {
    if (primitive->operands.size() == 1) return new IR::Constant(1);
    const auto *written = primitive->operands.at(1);
    const auto *count = conv.convert(written)->to<IR::Constant>();
    if (count == nullptr) {
        error(ErrorType::ERR_UNSUPPORTED, "%1%: Only %2% with a constant value is supported",
              written, primitive->name);
        return new IR::Constant(1);
    }
    int value = constantAsInt(count);
    if (value < 1) {
        error(ErrorType::ERR_UNSUPPORTED, "%1%: %2% requires a positive amount", written,
              primitive->name);
        return new IR::Constant(1);
    }
    if (value > 65535) {
        error(ErrorType::ERR_UNSUPPORTED, "%1%: %2% amount is too large", written, primitive->name);
        return new IR::Constant(1);
    }
    return count;
}

/// The number of elements of the stack `written` names, when it is known.
std::optional<int> stackSize(const IR::Expression *written, const IR::Expression *converted) {
    if (const auto *reference = written->to<IR::ConcreteHeaderRef>())
        if (const auto *stack = reference->ref->to<IR::HeaderStack>()) return stack->size;
    if (const auto *array = converted->type->to<IR::Type_Array>())
        if (const auto *size = array->size->to<IR::Constant>())
            if (size->fitsInt()) return static_cast<int>(size->value);
    return std::nullopt;
}

IR::MethodCallStatement *stackCall(const IR::Primitive *primitive, const IR::Expression *stack,
                                   cstring method, const IR::Constant *count) {
    auto *args = new IR::Vector<IR::Argument>();
    args->push_back(new IR::Argument(count));
    return callStatement(primitive->srcInfo, new IR::Member(stack, method), args);
}

}  // namespace

CONVERT_PRIMITIVE(push) {
    ExpressionConverter conv(structure);
    expectOneOrTwoOperands(primitive);
    const auto *written = primitive->operands.at(0);
    if (notAStack(written)) return new IR::EmptyStatement(primitive->srcInfo);
    const auto *stack = conv.convert(written);
    const auto *count = pushPopSize(conv, primitive);
    IR::IndexedVector<IR::StatOrDecl> statements;
    statements.push_back(stackCall(primitive, stack, IR::Type_Array::push_front, count));
    // Only the elements the stack has become valid; a larger count shifts
    // every element out.
    int pushed = static_cast<int>(count->value);
    auto size = stackSize(written, stack);
    if (size && *size < pushed) pushed = std::max(*size, 0);
    for (int i = 0; i < pushed; ++i) {
        auto *element = new IR::ArrayIndex(primitive->srcInfo, stack, new IR::Constant(i));
        statements.push_back(callStatement(primitive->srcInfo,
                                           new IR::Member(element, IR::Type_Header::setValid),
                                           new IR::Vector<IR::Argument>()));
    }
    return new IR::BlockStatement(primitive->srcInfo, statements);
}

CONVERT_PRIMITIVE(pop) {
    ExpressionConverter conv(structure);
    expectOneOrTwoOperands(primitive);
    if (notAStack(primitive->operands.at(0))) return new IR::EmptyStatement(primitive->srcInfo);
    const auto *stack = conv.convert(primitive->operands.at(0));
    const auto *count = pushPopSize(conv, primitive);
    return stackCall(primitive, stack, IR::Type_Array::pop_front, count);
}

// ---------------------------------------------------------------------------
// Random values.

CONVERT_PRIMITIVE(modify_field_from_rng) {
    size_t operands = primitive->operands.size();
    INTERNAL_CHECK(operands == 2 || operands == 3, "Expected 2 or 3 operands for %1%", primitive);
    ExpressionConverter conv(structure);
    const auto *dst = conv.convert(primitive->operands.at(0));
    const auto *width = conv.convert(primitive->operands.at(1));
    const auto *type = castableType(dst);
    auto *block = new IR::BlockStatement();
    const IR::Expression *target = dst;
    const IR::Expression *mask = nullptr;
    if (operands == 3) {
        mask = conv.convert(primitive->operands.at(2));
        cstring name = structure->makeActionTemporaryName("tmp"_cs);
        // At the primitive, for the type check's messages about it.
        block->push_back(new IR::Declaration_Variable(primitive->srcInfo, IR::ID(name), type));
        target = new IR::PathExpression(type, new IR::Path(IR::ID(name)));
    }
    auto widthPosition = primitive->operands.at(1)->srcInfo;
    auto *one = new IR::Constant(widthPosition, big_int(1));
    auto *high = new IR::Cast(
        widthPosition, type,
        new IR::Sub(new IR::Shl(one, width), new IR::Constant(widthPosition, big_int(1))));
    auto *args = new IR::Vector<IR::Argument>();
    args->push_back(new IR::Argument(target));
    // A destination that is no field (a header, a table) has no constant of
    // its type: the type check refuses the cast at the width, as for
    // modify_field_rng_uniform.
    const IR::Expression *zero = nullptr;
    if (type->is<IR::Type_Bits>())
        zero = new IR::Constant(widthPosition, type, 0, 10);
    else
        zero = new IR::Cast(widthPosition, type, new IR::Constant(widthPosition, big_int(0)));
    args->push_back(new IR::Argument(zero));
    args->push_back(new IR::Argument(high));
    block->push_back(callStatement(
        primitive->srcInfo, new IR::PathExpression(IR::ID(structure->v1model.random.name)), args));
    if (mask != nullptr) {
        // Only the bits the mask selects reach the destination.
        if (const auto *assignment =
                structure->sliceAssign(primitive, dst, target->clone()->to<IR::Expression>(), mask))
            block->push_back(assignment);
    }
    return block;
}

CONVERT_PRIMITIVE(modify_field_rng_uniform) {
    expectOperands(primitive, 3);
    ExpressionConverter conv(structure);
    const auto *dst = conv.convert(primitive->operands.at(0));
    auto bound = [&](size_t index) {
        const auto *written = primitive->operands.at(index);
        const auto *value = conv.convert(written);
        // A signed bound of another width is cast in two steps.
        if (value->type != dst->type)
            value = ProgramStructure::castTo(castableType(dst), value, written->srcInfo);
        return value;
    };
    const auto *low = bound(1);
    const auto *high = bound(2);
    auto *args = new IR::Vector<IR::Argument>();
    for (const auto *arg : {dst, low, high}) args->push_back(new IR::Argument(arg));
    return callStatement(primitive->srcInfo,
                         new IR::PathExpression(IR::ID(structure->v1model.random.name)), args);
}

CONVERT_PRIMITIVE(modify_field_conditionally) {
    expectOperands(primitive, 3);
    ExpressionConverter conv(structure);
    const auto *dst = conv.convert(primitive->operands.at(0));
    // The condition is the whole field's: the type check's cut to one bit
    // would test its lowest bit only (also when a signed field's cut goes
    // through the signed one-bit type).
    const auto *condition = unconverted(conv.convert(primitive->operands.at(1)));
    const auto *value = conv.convert(primitive->operands.at(2));
    if (!condition->type->is<IR::Type_Boolean>())
        condition = new IR::Neq(IR::Type_Boolean::get(), condition, new IR::Constant(0));
    const auto *selected = new IR::Mux(primitive->srcInfo, condition, value, dst);
    return ProgramStructure::assign(primitive->srcInfo, dst, selected, destinationType(primitive));
}

CONVERT_PRIMITIVE(modify_field_with_shift) {
    expectOperands(primitive, 4);
    ExpressionConverter conv(structure);
    const auto *dst = conv.convert(primitive->operands.at(0));
    const auto *value = conv.convert(primitive->operands.at(1));
    const auto *shift = conv.convert(primitive->operands.at(2));
    const auto *mask = conv.convert(primitive->operands.at(3));
    // A constant mask keeps only its bits that fall in the destination, as
    // modify_field's does, and says so as there; a slice past the
    // destination's width would be refused with no position.
    const auto *constant = mask->to<IR::Constant>();
    const auto *dstBits = dst->type ? dst->type->to<IR::Type_Bits>() : nullptr;
    if (constant != nullptr && dstBits != nullptr && constant->value > 0 &&
        (constant->value >> dstBits->width_bits()) != 0)
        mask = new IR::Constant(constant->srcInfo, dstBits, constant->value, constant->base);
    const auto *shifted = new IR::Shr(primitive->srcInfo, value->type, value, shift);
    return structure->sliceAssign(primitive, dst, shifted, mask);
}

// ---------------------------------------------------------------------------
// Truncation, exit and the funnel shift.

CONVERT_PRIMITIVE(truncate) {
    expectOperands(primitive, 1);
    ExpressionConverter conv(structure);
    const auto *written = primitive->operands.at(0);
    const auto &model = structure->v1model.truncate;
    auto *args = new IR::Vector<IR::Argument>();
    args->push_back(
        new IR::Argument(new IR::Cast(written->srcInfo, model.lengthType, conv.convert(written))));
    return callStatement(primitive->srcInfo,
                         new IR::PathExpression(IR::ID(primitive->srcInfo, model.name)), args);
}

CONVERT_PRIMITIVE(exit) {
    expectOperands(primitive, 0);
    return new IR::ExitStatement(primitive->srcInfo);
}

CONVERT_PRIMITIVE(funnel_shift_right) {
    expectOperands(primitive, 4);
    ExpressionConverter conv(structure);
    const auto *dst = conv.convert(primitive->operands.at(0));
    const auto *hi = conv.convert(primitive->operands.at(1));
    const auto *lo = conv.convert(primitive->operands.at(2));
    const auto *amount = conv.convert(primitive->operands.at(3));
    const auto *value = new IR::Shr(new IR::Concat(hi, lo), amount);
    return ProgramStructure::assign(primitive->srcInfo, dst, value, destinationType(primitive));
}

#undef CONVERT_PRIMITIVE

}  // namespace P4::P4V1
