#include "frontends/common/constantFolding.h"

#include <climits>
#include <cstring>
#include <typeinfo>

#include "frontends/common/constantAsInt.h"
#include "frontends/common/plainReference.h"
#include "frontends/p4/enumInstance.h"
#include "frontends/p4/sideEffects.h"
#include "frontends/p4/staticAssert.h"
#include "ir/configuration.h"
#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/log.h"
#include "lib/written_text.h"

#if __has_include("frontends/p4/typeChecking/typeChecker.h")
#include "frontends/p4/typeChecking/typeChecker.h"
#define QZM_HAVE_TYPE_CHECKING 1
#endif

namespace P4 {

namespace {

/// True, after reporting it, when `width` is beyond what the target handles;
/// the caller then leaves the node as it is.
bool overflowWidth(const IR::Node* node, int width) {
    int limit = IR::targetConfiguration().maximumWidthSupported();
    if (width <= limit) return false;
    // An operation is quoted as written: its own print shows its constants
    // without their widths (2040w1 ++ 16w0 read "1 ++ 0").
    if (const auto* expression = node->to<IR::Expression>())
        Util::errorAsWrittenOnce(ErrorType::ERR_UNSUPPORTED,
                                 "%1%%2%: Compiler only supports widths up to %3%", expression,
                                 limit);
    else
        error(ErrorType::ERR_UNSUPPORTED, "%1%: Compiler only supports widths up to %2%", node,
              limit);
    return true;
}

/// The low `width` bits of the two's-complement form of `value`.
big_int lowBits(const big_int& value, unsigned width) {
    big_int modulus = Util::shift_left(big_int(1), width);
    big_int result = value % modulus;  // truncating: the sign of `value`
    if (result < 0) result += modulus;
    return result;
}

/// A cast of a constant that is left as it is: to a type known by a name
/// (a typedef) before types are inferred, or to a type no constant has. It
/// folds once its type is known, or the type checker reports what is wrong;
/// it is no fault of the operator (or slice) applied to it.
bool unfoldedCast(const IR::Expression* folded) { return folded->is<IR::Cast>(); }

/// The folded operand as a number; anything else is reported on `subject`.
const IR::Constant* expectInteger(const IR::Expression* folded, const IR::Node* subject) {
    const auto* c = folded->to<IR::Constant>();
    if (c == nullptr) error(ErrorType::ERR_EXPECTED, "%1%: expected an integer value", subject);
    return c;
}

/// Reports `format` ("%1%%2%: ...%3%") about the folded operand `value`,
/// written as `operand` in `expression`: the value of a named constant
/// stands at its declaration, so the report stands at the name, with the
/// declaration after.
void operandError(const char* format, const IR::Expression* value,
                  const IR::Expression* expression, const IR::Expression* operand) {
    Util::errorAtConstant(
        ErrorType::ERR_EXPECTED, format, value,
        Util::writtenConstantName(value->srcInfo, expression->srcInfo, operand->srcInfo));
}

const cstring applyName = "apply"_cs;

bool hasAnnotation(const IR::Vector<IR::Annotation>& annotations, cstring name) {
    for (const auto* a : annotations)
        if (a->name.name == name) return true;
    return false;
}

}  // namespace

// ---- Constant cloning and branch hints ----

const IR::Node* CloneConstants::postorder(IR::Constant* constant) {
    const IR::Type* type = nullptr;
    if (constant->type->is<IR::Type_Bits>())
        type = constant->type->to<IR::Type_Bits>()->clone();
    else if (constant->type->is<IR::Type_InfInt>())
        type = IR::Type_InfInt::get(constant->type->srcInfo);
    else
        INTERNAL_BUG("unexpected type %2% for constant %2%", constant->type, constant);
    return new IR::Constant(constant->srcInfo, type, constant->value, constant->base);
}

const IR::Expression* CloneConstants::clone(const IR::Expression* expression,
                                            const Visitor* calledBy) {
    CloneConstants cloner;
    cloner.setCalledBy(calledBy);
    return expression->apply(cloner)->to<IR::Expression>();
}

const IR::Node* FilterLikelyAnnot::preorder(IR::Annotation* annotation) {
    prune();
    if (annotation->name.name == IR::Annotation::likelyAnnotation) return nullptr;
    if (annotation->name.name == IR::Annotation::unlikelyAnnotation) {
        warning(ErrorType::WARN_BRANCH_HINT, "ignoring %1% on always taken statement",
                annotation);
        return nullptr;
    }
    return annotation;
}

const IR::Node* FilterLikelyAnnot::preorder(IR::Statement* statement) {
    prune();
    return statement;
}

const IR::Node* FilterLikelyAnnot::preorder(IR::BlockStatement* block) {
    // Only the block's own hints: those of nested blocks still hold.
    block->annotations.visit_children(*this, "annotations");
    prune();
    return block;
}

// ---- The folder's shared operations ----

DoConstantFolding::DoConstantFolding(const DeclarationLookup* refMap, TypeMap* typeMap,
                                     bool warnings, ConstantFoldingPolicy* policy)
    : policy(policy ? policy : new ConstantFoldingPolicy()),
      refMap(refMap),
      typeMap(typeMap),
      typesKnown(typeMap != nullptr),
      warnings(warnings) {
    defaultPolicy = typeid(*this->policy) == typeid(ConstantFoldingPolicy);
    setName("DoConstantFolding");
    visitSharedOnce = true;
    ownApplyOnlyLeavesAsIs = true;
    assignmentTarget = false;
}

DoConstantFolding::DoConstantFolding(TypeMap* typeMap, bool warnings,
                                     ConstantFoldingPolicy* policy)
    : DoConstantFolding(nullptr, typeMap, warnings, policy) {
    refMap = this;
}

// A member of a serializable enum stands for its value in arithmetic.
const IR::Expression* DoConstantFolding::getNumber(const IR::Expression* expr) const {
    const IR::Expression* result = getConstant(expr);
    if (result == nullptr || !typesKnown || !result->is<IR::Member>()) return result;
    const auto* instance = EnumInstance::resolve(result, typeMap);
    const auto* serializable = instance ? instance->to<SerEnumInstance>() : nullptr;
    if (serializable == nullptr || !serializable->value->is<IR::Constant>()) return result;
    return serializable->value;
}

const IR::Expression* DoConstantFolding::getConstant(const IR::Expression* expr) const {
    INTERNAL_CHECK_NULL(expr);
    if (expr->is<IR::Constant>() || expr->is<IR::BoolLiteral>() || expr->is<IR::StringLiteral>())
        return expr;
    // The invalid value of a header or union type: `(T){#}`.
    if (expr->is<IR::InvalidHeader>() || expr->is<IR::InvalidHeaderUnion>()) return expr;
    if (const auto* list = expr->to<IR::ListExpression>()) {
        for (const auto* c : list->components)
            if (getConstant(c) == nullptr) return nullptr;
        return expr;
    }
    if (const auto* st = expr->to<IR::StructExpression>()) {
        for (const auto* c : st->components)
            if (getConstant(c->expression) == nullptr) return nullptr;
        return expr;
    }
    if (const auto* cast = expr->to<IR::Cast>()) {
        if (getConstant(cast->expr) == nullptr) return nullptr;
        return CloneConstants::clone(expr, this);
    }
    if (typesKnown) {
        if (EnumInstance::resolve(expr, typeMap) != nullptr || isErrorMember(expr)) return expr;
        if (const auto* path = expr->to<IR::PathExpression>()) {
            // Only an error or match_kind member is a value by its name:
            // the name of a value of any other type needs no lookup.
            const IR::Type* own = typeMap->getType(path, false);
            if (own != nullptr && !own->is<IR::Type_Error>() && !own->is<IR::Type_MatchKind>())
                return nullptr;
            const IR::IDeclaration* decl = refMap->getDeclaration(path->path, true);
            if (decl->is<IR::Declaration_ID>()) {
                const IR::Type* type = typeMap->getType(decl->getNode(), false);
                if (type != nullptr &&
                    (type->is<IR::Type_Error>() || type->is<IR::Type_MatchKind>()))
                    return expr;
            }
        }
    }
    return nullptr;
}

bool DoConstantFolding::isErrorMember(const IR::Expression* expr) const {
    // `error.X`, a value by its name as an enum member is.
    const auto* member = expr->to<IR::Member>();
    if (member == nullptr || !member->expr->is<IR::TypeNameExpression>()) return false;
    const IR::Type* type = typeMap->getType(expr, false);
    return type != nullptr && type->is<IR::Type_Error>();
}

bool DoConstantFolding::mayBeConstant(const IR::Expression* expr) {
    // The kinds getConstant may accept; any other kind it refuses unseen.
    if (const auto* member = expr->to<IR::Member>())
        return member->expr->is<IR::TypeNameExpression>();
    return expr->is<IR::Literal>() || expr->is<IR::ListExpression>() ||
           expr->is<IR::StructExpression>() || expr->is<IR::Cast>() ||
           expr->is<IR::PathExpression>();
}

const IR::Constant* DoConstantFolding::cast(const IR::Constant* value, unsigned base,
                                            const IR::Type_Bits* type, bool noWarning) const {
    return new IR::Constant(value->srcInfo, type, value->value, base, noWarning);
}

// ---- Unary operators ----

const IR::Node* DoConstantFolding::postorder(IR::Neg* e) {
    if (keepWritten) return e;
    const IR::Expression* v = getNumber(e->expr);
    if (v == nullptr || unfoldedCast(v)) return e;
    const auto* c = v->to<IR::Constant>();
    if (c == nullptr) {
        operandError("%1%%2%: expected an integer value%3%", v, e, getOriginal<IR::Neg>()->expr);
        return e;
    }
    if (c->type->is<IR::Type_InfInt>())
        return new IR::Constant(c->srcInfo, c->type, -c->value, c->base);
    // A negated bit value wraps silently: -8w1 is 8w255.
    if (c->type->is<IR::Type_Bits>())
        return new IR::Constant(c->srcInfo, c->type, -c->value, c->base, true);
    return e;
}

const IR::Node* DoConstantFolding::postorder(IR::UPlus* e) {
    if (keepWritten) return e;
    const IR::Expression* v = getNumber(e->expr);
    if (v == nullptr || unfoldedCast(v)) return e;
    if (!v->is<IR::Constant>()) {
        operandError("%1%%2%: expected an integer value%3%", v, e, getOriginal<IR::UPlus>()->expr);
        return e;
    }
    return v;
}

const IR::Node* DoConstantFolding::postorder(IR::Cmpl* e) {
    if (keepWritten) return e;
    const IR::Expression* v = getNumber(e->expr);
    if (v == nullptr || unfoldedCast(v)) return e;
    const auto* c = v->to<IR::Constant>();
    if (c == nullptr) {
        operandError("%1%%2%: expected an integer value%3%", v, e, getOriginal<IR::Cmpl>()->expr);
        return e;
    }
    if (c->type->is<IR::Type_InfInt>()) {
        Util::errorAsWrittenOnce(
            ErrorType::ERR_INVALID,
            "%1%%2%: Operation cannot be applied to values with unknown width;\n"
            "please specify width explicitly",
            e);
        return e;
    }
    if (c->type->is<IR::Type_Bits>())
        return new IR::Constant(c->srcInfo, c->type, -c->value - 1, c->base, true);
    return e;
}

const IR::Node* DoConstantFolding::postorder(IR::LNot* e) {
    if (keepWritten) return e;
    const IR::Expression* v = getConstant(e->expr);
    if (v == nullptr || unfoldedCast(v)) return e;
    const auto* b = v->to<IR::BoolLiteral>();
    if (b == nullptr) {
        operandError("%1%%2%: Expected a boolean value%3%", v, e, getOriginal<IR::LNot>()->expr);
        return e;
    }
    return new IR::BoolLiteral(b->srcInfo, IR::Type_Boolean::get(), !b->value);
}

// ---- Binary arithmetic ----

const IR::Node* DoConstantFolding::binary(
    const IR::Operation_Binary* e, std::function<big_int(const big_int&, const big_int&)> op,
    bool saturating) {
    if (keepWritten) return e;
    const IR::Expression* le = getNumber(e->left);
    const IR::Expression* re = getNumber(e->right);
    if (le == nullptr || re == nullptr) return e;
    const auto* left = le->to<IR::Constant>();
    const auto* right = re->to<IR::Constant>();
    if (left == nullptr || right == nullptr) return e;

    const IR::Type* lt = left->type;
    const IR::Type* rt = right->type;
    const IR::Type* resultType = nullptr;
    bool linf = lt->is<IR::Type_InfInt>(), rinf = rt->is<IR::Type_InfInt>();
    const auto* lbits = lt->to<IR::Type_Bits>();
    const auto* rbits = rt->to<IR::Type_Bits>();
    if (linf && rinf) {
        resultType = lt;
    } else if (linf && rbits != nullptr) {
        left = cast(left, left->base, rbits, false);
        resultType = rt;
    } else if (lbits != nullptr && rinf) {
        right = cast(right, left->base, lbits, false);
        resultType = lt;
    } else if (lbits != nullptr && rbits != nullptr) {
        if (lbits->size != rbits->size || lbits->isSigned != rbits->isSigned) {
            Util::errorAsWrittenOnce(ErrorType::ERR_INVALID,
                                     "%1%%2%: operands have different types: %3% and %4%", e, lt,
                                     rt);
            return e;
        }
        resultType = rt;
    } else {
        return e;
    }

    big_int value = op(left->value, right->value);
    if (saturating) {
        if (const auto* bits = resultType->to<IR::Type_Bits>()) {
            big_int max, min;
            if (bits->isSigned) {
                int w = bits->size > 0 ? bits->size - 1 : 0;
                max = Util::shift_left(big_int(1), w) - 1;
                min = -Util::shift_left(big_int(1), w);
            } else {
                max = Util::mask(bits->size);
                min = 0;
            }
            if (value < min) value = min;
            if (value > max) value = max;
        } else {
            Util::errorAsWritten(ErrorType::ERR_INVALID,
                                 "%1%%2%: saturating operation on untyped values", e);
        }
    }
    if (e->is<IR::Operation_Relation>())
        return new IR::BoolLiteral(e->srcInfo, IR::Type_Boolean::get(), value != 0);
    return new IR::Constant(e->srcInfo, resultType, value, left->base, true);
}

const IR::Node* DoConstantFolding::postorder(IR::Add* e) {
    return binary(e, [](const big_int& a, const big_int& b) -> big_int { return a + b; });
}
const IR::Node* DoConstantFolding::postorder(IR::Sub* e) {
    return binary(e, [](const big_int& a, const big_int& b) -> big_int { return a - b; });
}
const IR::Node* DoConstantFolding::postorder(IR::Mul* e) {
    return binary(e, [](const big_int& a, const big_int& b) -> big_int { return a * b; });
}
const IR::Node* DoConstantFolding::postorder(IR::AddSat* e) {
    return binary(
        e, [](const big_int& a, const big_int& b) -> big_int { return a + b; }, true);
}
const IR::Node* DoConstantFolding::postorder(IR::SubSat* e) {
    return binary(
        e, [](const big_int& a, const big_int& b) -> big_int { return a - b; }, true);
}
const IR::Node* DoConstantFolding::postorder(IR::BAnd* e) {
    return binary(e, [](const big_int& a, const big_int& b) -> big_int { return a & b; });
}
const IR::Node* DoConstantFolding::postorder(IR::BOr* e) {
    return binary(e, [](const big_int& a, const big_int& b) -> big_int { return a | b; });
}
const IR::Node* DoConstantFolding::postorder(IR::BXor* e) {
    return binary(e, [](const big_int& a, const big_int& b) -> big_int { return a ^ b; });
}
const IR::Node* DoConstantFolding::postorder(IR::Lss* e) {
    return binary(e, [](const big_int& a, const big_int& b) -> big_int { return a < b; });
}
const IR::Node* DoConstantFolding::postorder(IR::Grt* e) {
    return binary(e, [](const big_int& a, const big_int& b) -> big_int { return a > b; });
}
const IR::Node* DoConstantFolding::postorder(IR::Leq* e) {
    return binary(e, [](const big_int& a, const big_int& b) -> big_int { return a <= b; });
}
const IR::Node* DoConstantFolding::postorder(IR::Geq* e) {
    return binary(e, [](const big_int& a, const big_int& b) -> big_int { return a >= b; });
}

const IR::Node* DoConstantFolding::postorder(IR::Div* e) {
    return binary(e, [e](const big_int& a, const big_int& b) -> big_int {
        if (a < 0 || b < 0) {
            Util::errorAsWrittenOnce(ErrorType::ERR_INVALID,
                                     "%1%%2%: Division is not defined for negative numbers", e);
            return 0;
        }
        if (b == 0) {
            Util::errorAsWrittenOnce(ErrorType::ERR_INVALID, "%1%%2%: Division by zero", e);
            return 0;
        }
        return a / b;
    });
}

const IR::Node* DoConstantFolding::postorder(IR::Mod* e) {
    return binary(e, [e](const big_int& a, const big_int& b) -> big_int {
        if (a < 0 || b < 0) {
            Util::errorAsWrittenOnce(ErrorType::ERR_INVALID,
                                     "%1%%2%: Modulo is not defined for negative numbers", e);
            return 0;
        }
        if (b == 0) {
            Util::errorAsWrittenOnce(ErrorType::ERR_INVALID, "%1%%2%: Modulo by zero", e);
            return 0;
        }
        return a % b;
    });
}

// ---- Shifts and comparisons ----

// A shift by nothing is its operand, in the shift's own type: that of a
// serializable enum is its underlying type, which a cast gives it back.
const IR::Node* DoConstantFolding::unshifted(const IR::Operation_Binary* e) {
    if (!typesKnown) return e->left;
    const auto* original = getOriginal<IR::Operation_Binary>();
    const IR::Type* type = typeMap->getType(original, false);
    const IR::Type* operandType = typeMap->getType(original->left, false);
    if (type == nullptr || operandType == nullptr) return e->left;
    if (typeMap->equivalent(type, operandType)) return e->left;
    const IR::Type* p4Type = type->getP4Type();
    if (p4Type == nullptr) return e->left;
    auto* result = new IR::Cast(e->srcInfo, p4Type, e->left, true);
    typeMap->setType(result, type);
    if (typeMap->isCompileTimeConstant(original->left)) typeMap->setCompileTimeConstant(result);
    return result;
}

const IR::Node* DoConstantFolding::shift(const IR::Operation_Binary* e) {
    if (keepWritten) return e;
    const IR::Expression* s = getNumber(e->right);
    const auto* amount = s ? s->to<IR::Constant>() : nullptr;
    if (amount == nullptr) return e;
    if (amount->value < 0) {
        Util::errorAsWrittenOnce(ErrorType::ERR_INVALID,
                                 "%1%%2%: Shifts with negative amounts are not permitted", e);
        return e;
    }
    if (amount->value == 0) return unshifted(e);

    const IR::Expression* le = getNumber(e->left);
    if (le == nullptr || unfoldedCast(le)) return e;
    const auto* left = le->to<IR::Constant>();
    if (left == nullptr) {
        operandError("%1%%2%: expected an integer value%3%", le, e,
                     getOriginal<IR::Operation_Binary>()->left);
        return e;
    }
    bool isRight = e->is<IR::Shr>();
    // A value of a fixed width shifted by its width or more is known
    // whatever the amount: no value as wide as the shift is made.
    if (const auto* bits = left->type->to<IR::Type_Bits>(); bits && amount->value >= bits->size) {
        // A shift warned about or silenced where it was written stays
        // silent once its operand is known, also where a copy of it went.
        if (warnings && warning_enabled(this, ErrorType::WARN_OVERFLOW) &&
            !BaseCompileContext::get().errorReporter().warnedOriginal(ErrorType::WARN_OVERFLOW,
                                                                      e->clone_id))
            Util::warningAsWrittenOnce(ErrorType::WARN_OVERFLOW,
                                       "%1%%2%: Shifting %3%-bit value with %4%", e, bits->size,
                                       amount->value);
        big_int value = (isRight && bits->isSigned && left->value < 0) ? big_int(-1) : big_int(0);
        return new IR::Constant(e->srcInfo, left->type, value, left->base);
    }
    int count = constantAsInt(amount);
    if (overflowWidth(e, count)) return e;
    big_int value = isRight ? Util::shift_right(left->value, static_cast<unsigned>(count))
                            : Util::shift_left(left->value, static_cast<unsigned>(count));
    // A shift that stands for a multiplication wraps silently, as that does.
    bool wraps = !isRight && BaseCompileContext::get().errorReporter().warnedOriginal(
                                 ErrorType::WARN_MISMATCH, e->clone_id);
    return new IR::Constant(e->srcInfo, left->type, value, left->base, wraps);
}

const IR::Node* DoConstantFolding::compare(const IR::Operation_Binary* e) {
    if (keepWritten) return e;
    const IR::Expression* left = getConstant(e->left);
    const IR::Expression* right = getConstant(e->right);
    if (left == nullptr || right == nullptr) return e;
    bool eq = e->is<IR::Equ>();
    if (!eq && !e->is<IR::Neq>())
        INTERNAL_BUG("compare only supports IR::Eq or IR::Neq operators, got %1%", e->node_type_name());

    if (const auto* lb = left->to<IR::BoolLiteral>()) {
        const auto* rb = right->to<IR::BoolLiteral>();
        if (rb == nullptr) {
            Util::errorAsWrittenOnce(ErrorType::ERR_INVALID,
                                     "%1%%2%: both operands must be Boolean", e);
            return e;
        }
        return new IR::BoolLiteral(e->srcInfo, IR::Type_Boolean::get(),
                                   (lb->value == rb->value) == eq);
    }
    if (const auto* ls = left->to<IR::StringLiteral>()) {
        const auto* rs = right->to<IR::StringLiteral>();
        if (rs == nullptr) {
            // Not quoted as written: a string literal is placed at its
            // closing quote, so the text at the comparison misses its start.
            error(ErrorType::ERR_INVALID, "%1%: both operands must be String", e);
            return e;
        }
        return new IR::BoolLiteral(e->srcInfo, IR::Type_Boolean::get(),
                                   (ls->value == rs->value) == eq);
    }
    if (typesKnown) {
        const auto* le = EnumInstance::resolve(left, typeMap);
        const auto* re = EnumInstance::resolve(right, typeMap);
        if (le != nullptr && re != nullptr) {
            // Serializable members are values of their underlying type: two
            // names may share a value, and type checking lets members of two
            // such enums be compared.
            const auto* ls = le->to<SerEnumInstance>();
            const auto* rs = re->to<SerEnumInstance>();
            if (ls != nullptr && rs != nullptr) {
                const auto* lv = ls->value->to<IR::Constant>();
                const auto* rv = rs->value->to<IR::Constant>();
                if (lv == nullptr || rv == nullptr) return e;
                return new IR::BoolLiteral(e->srcInfo, IR::Type_Boolean::get(),
                                           (lv->value == rv->value) == eq);
            }
            if (le->type != re->type && !typeMap->equivalent(le->type, re->type))
                INTERNAL_BUG("%1%: different enum types in comparison", e);
            return new IR::BoolLiteral(e->srcInfo, IR::Type_Boolean::get(),
                                       (le->name.name == re->name.name) == eq);
        }
        if (isErrorMember(left) && isErrorMember(right))
            return new IR::BoolLiteral(
                e->srcInfo, IR::Type_Boolean::get(),
                (left->to<IR::Member>()->member.name == right->to<IR::Member>()->member.name) ==
                    eq);
        // Two values with components are equal when each pair of their
        // components is: lists position by position, structs field by field.
        std::vector<std::pair<const IR::Expression*, const IR::Expression*>> pairs;
        const auto* ll = left->to<IR::ListExpression>();
        const auto* rl = right->to<IR::ListExpression>();
        const auto* ls = left->to<IR::StructExpression>();
        const auto* rs = right->to<IR::StructExpression>();
        bool lists = ll != nullptr && rl != nullptr;
        bool structs = ls != nullptr && rs != nullptr;
        if (lists) {
            if (ll->components.size() != rl->components.size()) {
                error(ErrorType::ERR_INVALID, "%1%: comparing lists of different size", e);
                return e;
            }
            for (size_t i = 0; i < ll->components.size(); ++i)
                pairs.emplace_back(ll->components.at(i), rl->components.at(i));
        } else if (structs) {
            if (ls->components.size() != rs->components.size()) return e;
            for (const auto* c : ls->components) {
                const auto* other =
                    rs->components.getDeclaration<IR::NamedExpression>(c->name.name);
                if (other == nullptr) return e;
                pairs.emplace_back(c->expression, other->expression);
            }
        }
        if (lists || structs) {
            for (const auto& [l, r] : pairs) {
                const IR::Operation_Binary* part;
                if (eq)
                    part = new IR::Equ(IR::Type_Boolean::get(), l, r);
                else
                    part = new IR::Neq(IR::Type_Boolean::get(), l, r);
                const auto* folded = compare(part)->to<IR::BoolLiteral>();
                if (folded == nullptr) return e;
                if (folded->value != eq) return folded;
            }
            return new IR::BoolLiteral(e->srcInfo, IR::Type_Boolean::get(), eq);
        }
    }
    if (eq)
        return binary(e, [](const big_int& a, const big_int& b) -> big_int { return a == b; });
    return binary(e, [](const big_int& a, const big_int& b) -> big_int { return a != b; });
}

// ---- Logical and conditional operators ----

const IR::Node* DoConstantFolding::postorder(IR::LAnd* e) {
    if (keepWritten) return e;
    const IR::Expression* v = getConstant(e->left);
    if (v == nullptr || unfoldedCast(v)) return e;
    const auto* b = v->to<IR::BoolLiteral>();
    if (b == nullptr) {
        operandError("%1%%2%: Expected a boolean value%3%", v, e, getOriginal<IR::LAnd>()->left);
        return e;
    }
    if (b->value) return e->right;
    return new IR::BoolLiteral(v->srcInfo, IR::Type_Boolean::get(), false);
}

const IR::Node* DoConstantFolding::postorder(IR::LOr* e) {
    if (keepWritten) return e;
    const IR::Expression* v = getConstant(e->left);
    if (v == nullptr || unfoldedCast(v)) return e;
    const auto* b = v->to<IR::BoolLiteral>();
    if (b == nullptr) {
        operandError("%1%%2%: Expected a boolean value%3%", v, e, getOriginal<IR::LOr>()->left);
        return e;
    }
    if (!b->value) return e->right;
    return new IR::BoolLiteral(v->srcInfo, IR::Type_Boolean::get(), true);
}

const IR::Node* DoConstantFolding::postorder(IR::Mux* e) {
    if (keepWritten) return e;
    const IR::Expression* v = getConstant(e->e0);
    if (v == nullptr || unfoldedCast(v)) return e;
    const auto* b = v->to<IR::BoolLiteral>();
    if (b == nullptr) {
        operandError("%1%%2%: expected a Boolean%3%", v, e, getOriginal<IR::Mux>()->e0);
        return e;
    }
    return b->value ? e->e1 : e->e2;
}

// ---- Slices, concatenation, casts and widths ----

bool DoConstantFolding::visitFolded(IR::Node* node) {
    if (!keepWritten) return false;
    keepWritten = false;
    node->visit_children(*this, nullptr);
    keepWritten = true;
    prune();
    return true;
}

// The bounds of a slice written to are values like an index there; in a
// kept block they still fold, as typing needs them.
const IR::Node* DoConstantFolding::preorder(IR::Slice* e) {
    if (!assignmentTarget && !keepWritten) return e;
    visit(e->e0, "e0");
    bool target = assignmentTarget, keep = keepWritten;
    assignmentTarget = false;
    keepWritten = false;
    visit(e->e1, "e1");
    visit(e->e2, "e2");
    assignmentTarget = target;
    keepWritten = keep;
    prune();
    return postorder(e);
}

// The base of a +: slice written to is read, like its width: a constant
// named there is the value this target needs to know. In a kept block the
// width folds for typing, and the base of a slice written to.
const IR::Node* DoConstantFolding::preorder(IR::PlusSlice* e) {
    if (!assignmentTarget && !keepWritten) return e;
    visit(e->e0, "e0");
    bool target = assignmentTarget, keep = keepWritten;
    assignmentTarget = false;
    keepWritten = keep && !target;
    visit(e->e1, "e1");
    keepWritten = false;
    visit(e->e2, "e2");
    assignmentTarget = target;
    keepWritten = keep;
    prune();
    return postorder(e);
}

const IR::Node* DoConstantFolding::postorder(IR::Slice* e) {
    if (keepWritten) return e;
    const IR::Expression* hiExpr = getConstant(e->e1);
    if (hiExpr == nullptr) {
        if (typesKnown)
            error(ErrorType::ERR_EXPECTED, "%1%: slice indexes must be compile-time constants",
                  e->e1);
        return e;
    }
    const IR::Expression* loExpr = getConstant(e->e2);
    if (loExpr == nullptr) {
        if (typesKnown)
            error(ErrorType::ERR_EXPECTED, "%1%: slice indexes must be compile-time constants",
                  e->e2);
        return e;
    }
    const IR::Expression* value = getNumber(e->e0);
    if (value == nullptr || unfoldedCast(value)) return e;
    const auto* hi = expectInteger(hiExpr, hiExpr);
    if (hi == nullptr) return e;
    const auto* lo = expectInteger(loExpr, loExpr);
    if (lo == nullptr) return e;
    const auto* v = expectInteger(value, e->e0);
    if (v == nullptr) return e;
    int m = constantAsInt(hi);
    int l = constantAsInt(lo);
    if (m < l) {
        Util::errorAsWrittenOnce(ErrorType::ERR_EXPECTED,
                                 "%1%%2%: bit slicing should be specified as [msb:lsb]", e);
        return e;
    }
    if (l < 0) {
        operandError("%1%%2%: expected slice indexes to be non-negative%3%", e->e2, e,
                     getOriginal<IR::Slice>()->e2);
        return e;
    }
    if (overflowWidth(e, m) || overflowWidth(e, l)) return e;
    // Bits past the value's width are no bits of it: the type check refuses
    // the slice, as it does a slice of a field.
    if (const auto* bitsType = v->type->to<IR::Type_Bits>(); bitsType && m >= bitsType->size)
        return e;
    unsigned width = static_cast<unsigned>(m - l + 1);
    big_int bits = lowBits(Util::shift_right(v->value, static_cast<unsigned>(l)), width);
    return new IR::Constant(e->srcInfo, IR::Type_Bits::get(static_cast<int>(width), false), bits,
                            v->base, true);
}

const IR::Node* DoConstantFolding::postorder(IR::PlusSlice* e) {
    if (keepWritten) return e;
    const IR::Expression* value = getNumber(e->e0);
    const IR::Expression* loExpr = getConstant(e->e1);
    const IR::Expression* widthExpr = getConstant(e->e2);
    if (widthExpr == nullptr) {
        if (typesKnown)
            error(ErrorType::ERR_EXPECTED, "%1%: slice indexes must be compile-time constants",
                  e->e2);
        return e;
    }
    // A variable low index is legal; such a slice is simply not folded.
    if (value == nullptr || loExpr == nullptr || unfoldedCast(value)) return e;
    const auto* lo = expectInteger(loExpr, loExpr);
    if (lo == nullptr) return e;
    const auto* wd = expectInteger(widthExpr, widthExpr);
    if (wd == nullptr) return e;
    const auto* v = expectInteger(value, e->e0);
    if (v == nullptr) return e;
    int w = constantAsInt(wd);
    int l = constantAsInt(lo);
    if (l < 0) {
        operandError("%1%%2%: expected slice indexes to be non-negative%3%", e->e1, e,
                     getOriginal<IR::PlusSlice>()->e1);
        return e;
    }
    // Type checking rejects a negative width; it is never folded here.
    if (w < 0) return e;
    int64_t end = static_cast<int64_t>(l) + w;
    if (overflowWidth(e, l) || overflowWidth(e, end > INT_MAX ? INT_MAX : static_cast<int>(end)))
        return e;
    // As for [m:l]: bits past the value's width are left to the type check,
    // which refuses them; a signed value's sign is no bits of it.
    if (const auto* bitsType = v->type->to<IR::Type_Bits>(); bitsType && end > bitsType->size)
        return e;
    big_int bits =
        lowBits(Util::shift_right(v->value, static_cast<unsigned>(l)), static_cast<unsigned>(w));
    return new IR::Constant(e->srcInfo, IR::Type_Bits::get(w, false), bits, v->base, true);
}

const IR::Node* DoConstantFolding::postorder(IR::Concat* e) {
    if (keepWritten) return e;
    const IR::Expression* le = getNumber(e->left);
    const IR::Expression* re = getNumber(e->right);
    if (le == nullptr || re == nullptr) return e;
    const auto* ls = le->to<IR::StringLiteral>();
    const auto* rs = re->to<IR::StringLiteral>();
    if (ls != nullptr && rs != nullptr)
        return new IR::StringLiteral(e->srcInfo, IR::Type_String::get(),
                                     cstring(ls->value.string() + rs->value.string()));
    const auto* left = le->to<IR::Constant>();
    const auto* right = re->to<IR::Constant>();
    if (left == nullptr || right == nullptr) return e;
    const auto* lt = left->type->to<IR::Type_Bits>();
    const auto* rt = right->type->to<IR::Type_Bits>();
    if (lt == nullptr || rt == nullptr) {
        Util::errorAsWrittenOnce(ErrorType::ERR_INVALID,
                                 "%1%%2%: both operand widths must be known", e);
        return e;
    }
    // The right operand contributes its bits, whatever its sign.
    big_int rightBits = lowBits(right->value, static_cast<unsigned>(rt->size));
    int width = lt->size + rt->size;
    if (overflowWidth(e, width)) return e;
    const auto* resultType = IR::Type_Bits::get(width, lt->isSigned);
    big_int value = Util::shift_left(left->value, static_cast<unsigned>(rt->size)) | rightBits;
    return new IR::Constant(e->srcInfo, resultType, value, left->base);
}

const IR::Node* DoConstantFolding::postorder(IR::Cast* e) {
    if (keepWritten) return e;
    const IR::Expression* v = getConstant(e->expr);
    if (v == nullptr) return e;
    const IR::Type* type = typesKnown ? typeMap->getType(getOriginal(), true) : e->destType;
    // A cast to a new type or a serializable enum is kept, so that the value
    // keeps its type; a cast of it to another type folds the value under it.
    auto keptCast = [](const IR::Type* t) {
        return t != nullptr && (t->is<IR::Type_Newtype>() || t->is<IR::Type_SerEnum>());
    };
    if (typesKnown && !keptCast(type)) {
        while (const auto* inner = v->to<IR::Cast>()) {
            const IR::Type* innerType = keptCast(inner->destType)
                                            ? inner->destType
                                            : typeMap->getTypeType(inner->destType, false);
            if (!keptCast(innerType)) break;
            v = inner->expr;
        }
    }
    if (const auto* bits = type->to<IR::Type_Bits>()) {
        // A value wider than the target handles is not made: it may not fit
        // in memory. An implicit cast to a type without a position (a
        // literal typed like the other operand) is not reported again: its
        // width was reported where that type was written or made.
        if (e->implicit && !e->destType->srcInfo.isValid()) {
            if (bits->size > IR::targetConfiguration().maximumWidthSupported()) return e;
        } else if (overflowWidth(e->destType, bits->size)) {
            return e;
        }
        if (const auto* c = v->to<IR::Constant>())
            return cast(c, c->base, bits, !e->implicit);
        if (const auto* b = v->to<IR::BoolLiteral>()) {
            // A named constant's value stands at its declaration: reported
            // where the cast names it, with the declaration after.
            if (bits->isSigned || bits->size != 1)
                Util::errorAtConstant(
                    ErrorType::ERR_INVALID,
                    "%1%%2%: Cannot cast %1%%2% directly to %3% (use bit<1>)%4%", b,
                    Util::writtenConstantName(b->srcInfo, e->srcInfo,
                                              getOriginal<IR::Cast>()->expr->srcInfo),
                    bits);
            return new IR::Constant(e->srcInfo, bits, b->value ? 1 : 0, 10);
        }
        if (typesKnown && v->is<IR::Member>()) {
            const auto* ei = EnumInstance::resolve(v, typeMap);
            if (ei != nullptr && ei->is<SerEnumInstance>())
                return ei->to<SerEnumInstance>()->value;
        }
        return e;
    }
    if (type->is<IR::Type_InfInt>()) {
        const auto* c = v->to<IR::Constant>();
        if (c == nullptr) return e;
        if (c->type->is<IR::Type_Bits>() || c->type->is<IR::Type_InfInt>())
            return new IR::Constant(e->srcInfo, type, c->value, c->base);
        error(ErrorType::ERR_INVALID, "%1%: Cannot cast %1% to arbitrary presion integer",
              c->type);
        return e;
    }
    if (type->is<IR::Type_Boolean>()) {
        if (v->is<IR::BoolLiteral>()) return v;
        const auto* c = v->to<IR::Constant>();
        if (c == nullptr) return e;
        if (const auto* cb = c->type->to<IR::Type_Bits>()) {
            if (cb->isSigned) {
                Util::errorAsWrittenOnce(ErrorType::ERR_INVALID,
                                         "%1%%2%: Cannot cast signed value to boolean", e);
                return e;
            }
            if (cb->size != 1) {
                Util::errorAsWrittenOnce(ErrorType::ERR_INVALID,
                                         "%1%%2%: Only bit<1> values can be cast to bool", e);
                return e;
            }
        } else if (!c->type->is<IR::Type_InfInt>()) {
            INTERNAL_BUG("%1%: unexpected type %2% for constant", c, c->type);
        }
        // Compared exactly, so that a huge value draws only this message.
        if (c->value != 0 && c->value != 1) {
            Util::errorAsWrittenOnce(ErrorType::ERR_INVALID,
                                     "%1%%2%: Only 0 and 1 can be cast to booleans", e);
            return e;
        }
        return new IR::BoolLiteral(e->srcInfo, IR::Type_Boolean::get(), c->value == 1);
    }
    if (type->is<IR::Type_StructLike>()) return CloneConstants::clone(v, this);
    return e;
}

namespace {

/// Replaces the width expression of `type` by its value; false when there
/// is none or it is not a number.
template <class T>
bool foldWidth(T* type) {
    if (type->expression == nullptr) return false;
    const auto* c = type->expression->template to<IR::Constant>();
    if (c == nullptr) {
        error(ErrorType::ERR_EXPECTED, "%1%: expected a constant", type->expression);
        return false;
    }
    type->size = constantAsInt(c);
    type->expression = nullptr;
    return true;
}

}  // namespace

// A width is needed to type what is kept as written too.
const IR::Node* DoConstantFolding::preorder(IR::Type_Bits* type) {
    return visitFolded(type) ? postorder(type) : type;
}

const IR::Node* DoConstantFolding::preorder(IR::Type_Varbits* type) {
    return visitFolded(type) ? postorder(type) : type;
}

// A stack's size too.
const IR::Node* DoConstantFolding::preorder(IR::Type_Array* type) {
    visitFolded(type);
    return type;
}

const IR::Node* DoConstantFolding::postorder(IR::Type_Bits* type) {
    if (!foldWidth(type)) return type;
    if (type->size < 0 || (type->size == 0 && type->isSigned)) {
        error(ErrorType::ERR_INVALID, "%1%: invalid type size", type);
        type->size = 64;
    }
    return type;
}

const IR::Node* DoConstantFolding::postorder(IR::Type_Varbits* type) {
    // A varbit may be empty; a negative width is kept after the report.
    if (foldWidth(type) && type->size < 0)
        error(ErrorType::ERR_INVALID, "%1%: invalid type size", type);
    return type;
}

// ---- Names, members and indices ----

namespace {

// A parser's next state stays a name even when it names a constant, so
// that type checking can refuse it as no state.
bool isNextState(const Visitor_Context* context) {
    if (context == nullptr || context->child_name == nullptr) return false;
    return (context->node->is<IR::ParserState>() &&
            std::strcmp(context->child_name, "selectExpression") == 0) ||
           (context->node->is<IR::SelectCase>() && std::strcmp(context->child_name, "state") == 0);
}

}  // namespace

const IR::Node* DoConstantFolding::postorder(IR::PathExpression* e) {
    if (keepWritten) return e;
    if (const IR::Node* replacement = policy->hook(*this, e)) return replacement;
    if (refMap == nullptr || assignmentTarget || isNextState(getContext())) return e;
    // The callee of a call is a name, not a value: a constant named there
    // (as an action of a table) is for the type checker to refuse.
    if (const auto* ctxt = getContext(); ctxt != nullptr) {
        const auto* call = ctxt->node->to<IR::MethodCallExpression>();
        if (call != nullptr && call->method == getOriginal()) return e;
    }
    // A name resolves to a declaration of that name: one that no constant
    // met so far bears needs no lookup.
    if (constantNames.count(e->path->name.name) == 0) return e;
    const IR::IDeclaration* decl = refMap->getDeclaration(e->path, false);
    if (decl == nullptr) return e;
    const auto* dc = decl->to<IR::Declaration_Constant>();
    if (dc == nullptr) return e;
    auto it = constants.find(dc);
    if (it == constants.end() || it->second == nullptr) return e;
    if (!typesKnown && it->second->is<IR::ListExpression>()) return e;
    return CloneConstants::clone(it->second, this);
}

const IR::Node* DoConstantFolding::postorder(IR::Member* e) {
    if (keepWritten) return e;
    if (!typesKnown) return e;
    // A member of what cannot be a compile-time value folds only when it is
    // a stack's size; the types (in a map as big as the program) are looked
    // up only for members that may fold.
    if (e->member.name != IR::Type_Array::arraySize && !mayBeConstant(e->expr)) return e;
    const auto* orig = getOriginal<IR::Member>();
    const IR::Type* type = typeMap->getType(orig->expr, true);
    const IR::Type* memberType = typeMap->getType(orig, false);
    // Typing stopped at an earlier error: nothing is known to fold.
    if (type == nullptr) return e;
    if (const auto* stack = type->to<IR::Type_Array>()) {
        if (e->member.name == IR::Type_Array::arraySize)
            return new IR::Constant(stack->size->srcInfo, memberType,
                                    big_int(static_cast<uint64_t>(stack->getSize())), 10);
    }
    const IR::Expression* v = getConstant(e->expr);
    if (v == nullptr) return e;
    // A generic struct at its type arguments has the fields of the
    // substituted struct (a constructor argument of such a type keeps it
    // until the front end's specialization, which may be excluded).
    if (const auto* sc = type->to<IR::Type_SpecializedCanonical>()) type = sc->substituted;
    const auto* st = type->to<IR::Type_StructLike>();
    if (st == nullptr) INTERNAL_BUG("Expected a struct type, got %1%", type);
    if (const auto* list = v->to<IR::ListExpression>()) {
        size_t index = 0;
        for (const auto* field : st->fields) {
            if (field->name.name == e->member.name) {
                if (index >= list->components.size()) break;
                return CloneConstants::clone(list->components.at(index), this);
            }
            ++index;
        }
        INTERNAL_BUG("Could not find field %1% in type %2%", e->member, type);
    }
    if (const auto* se = v->to<IR::StructExpression>()) {
        if (type->is<IR::Type_Header>() && e->member.name == IR::Type_Header::isValid) return e;
        const auto* component = se->components.getDeclaration<IR::NamedExpression>(e->member.name);
        if (component == nullptr) INTERNAL_BUG("Could not find field %1% in initializer %2%", e->member, se);
        return CloneConstants::clone(component->expression, this);
    }
    if ((v->is<IR::InvalidHeader>() || v->is<IR::InvalidHeaderUnion>() || v->is<IR::Invalid>()) &&
        e->member.name == IR::Type_Header::isValid)
        return e;
    INTERNAL_BUG("Unexpected initializer: %1%", v);
}

std::optional<bool> headerLiteralValidity(const IR::Expression* expression) {
    if (expression->is<IR::InvalidHeader>()) return false;
    if (expression->is<IR::StructExpression>()) return true;
    return std::nullopt;
}

// A constant header is a literal: valid when it is a list of its fields,
// invalid when it is {#}. Left as a call, the type checker folds it later,
// where it may no longer change the program.
const IR::Node* DoConstantFolding::postorder(IR::MethodCallExpression* e) {
    if (keepWritten) return e;
    const auto* method = e->method->to<IR::Member>();
    if (!typesKnown || method == nullptr || method->member.name != IR::Type_Header::isValid ||
        !e->arguments->empty())
        return e;
    if (const auto* ctxt = getContext(); ctxt != nullptr && ctxt->node->is<IR::MethodCallStatement>())
        return e;
    std::optional<bool> valid = headerLiteralValidity(method->expr);
    if (!valid) return e;
    const auto* original = getOriginal<IR::MethodCallExpression>()->method->to<IR::Member>();
    const auto* type = original ? typeMap->getType(original->expr, false) : nullptr;
    // A generic header at its type arguments is a header too.
    if (const auto* sc = type ? type->to<IR::Type_SpecializedCanonical>() : nullptr)
        type = sc->substituted;
    if (type == nullptr || !type->is<IR::Type_Header>()) return e;
    auto* result = new IR::BoolLiteral(e->srcInfo, IR::Type_Boolean::get(), *valid);
    typeMap->setType(result, IR::Type_Boolean::get());
    typeMap->setCompileTimeConstant(result);
    return result;
}

/// An element of a stack written out in place, at a constant index, is that
/// element: then its `isValid()` folds at once, which no later type check
/// may do. Elements left out must hold no call, which would be lost.
const IR::Expression* DoConstantFolding::stackLiteralElement(
    const IR::ArrayIndex* e, const IR::HeaderStackExpression* literal) {
    const auto* index = getConstant(e->right);
    const auto* constant = index ? index->to<IR::Constant>() : nullptr;
    if (constant == nullptr || constant->value < 0 ||
        constant->value >= static_cast<big_int>(literal->components.size()))
        return e;
    auto n = static_cast<size_t>(constant->value);
    CallFreeExpressions callFree;
    for (size_t i = 0; i < literal->components.size(); i++)
        if (i != n && !callFree.check(literal->components.at(i))) return e;
    return literal->components.at(n);
}

const IR::Node* DoConstantFolding::preorder(IR::ArrayIndex* e) {
    visit(e->left, "left");
    // An index names the element (a tuple's must be known to type it), so
    // it folds in a kept block too.
    bool target = assignmentTarget, keep = keepWritten;
    assignmentTarget = false;
    keepWritten = false;
    visit(e->right, "right");
    assignmentTarget = target;
    keepWritten = keep;
    prune();

    if (!typesKnown || keepWritten) return e;
    const auto* orig = getOriginal<IR::ArrayIndex>();
    const IR::Type* type = typeMap->getType(orig->left, true);
    if (const auto* literal = e->left->to<IR::HeaderStackExpression>())
        return stackLiteralElement(e, literal);
    if (!type->is<IR::Type_BaseList>()) return e;
    const IR::Expression* indexExpr = getConstant(e->right);
    if (indexExpr == nullptr) {
        error(ErrorType::ERR_INVALID, "%1%: Index must evaluate to a constant", e->right);
        return e;
    }
    const auto* index = indexExpr->to<IR::Constant>();
    if (index == nullptr) return e;
    if (index->value < INT_MIN || index->value > INT_MAX) {
        // Where the expression names it, when a named constant gave it.
        Util::errorAtConstant(
            ErrorType::ERR_INVALID, "Index too large: %1%%2%%3%", index,
            Util::writtenConstantName(index->srcInfo, e->srcInfo,
                                      Util::writtenInBrackets(e->srcInfo)));
        return e;
    }
    int n = static_cast<int>(index->value);
    if (n < 0) {
        error(ErrorType::ERR_INVALID, "Tuple index %1% must be constant", e->right);
        return e;
    }
    const IR::Expression* left = getConstant(e->left);
    if (left == nullptr) return e;
    const auto* list = left->to<IR::ListExpression>();
    if (list == nullptr) return e;
    if (static_cast<size_t>(n) >= list->components.size()) {
        error(ErrorType::ERR_INVALID, "Tuple index %1% out of bounds", e->right);
        return e;
    }
    return CloneConstants::clone(list->components.at(static_cast<size_t>(n)), this);
}

// ---- Declarations and statements ----

// A constant declared in a kept block has its value: typing may need it.
const IR::Node* DoConstantFolding::preorder(IR::Declaration_Constant* d) {
    return visitFolded(d) ? postorder(d) : d;
}

const IR::Node* DoConstantFolding::postorder(IR::Declaration_Constant* d) {
    const IR::Expression* init = getConstant(d->initializer);
    if (init == nullptr) {
        // An assertion left undecided (StaticAssert excluded) is no value.
        if (typesKnown && callsStaticAssert(d->initializer))
            error(ErrorType::ERR_UNSUPPORTED,
                  "%1%: a constant set by a static_assert has its value only once StaticAssert "
                  "has decided it, which cannot be excluded here",
                  d->initializer);
        else if (typesKnown)
            // Quoted as written: by now the initializer holds the compiler's
            // forms of its values ("InvalidHeader" for "{#}").
            Util::errorAsWritten(ErrorType::ERR_INVALID,
                                 "%1%%2%: Cannot evaluate initializer for constant",
                                 d->initializer);
        return d;
    }
    if (!typesKnown) {
        if (const auto* c = init->to<IR::Constant>()) {
            if (const auto* declared = d->type->to<IR::Type_Bits>()) {
                const auto* ct = c->type->to<IR::Type_Bits>();
                if (ct != nullptr && (ct->size != declared->size ||
                                      ct->isSigned != declared->isSigned)) {
                    error(ErrorType::ERR_TYPE_ERROR, "%1%: initializer has wrong type %2%", d,
                          c->type);
                } else if (c->type->is<IR::Type_InfInt>()) {
                    init = new IR::Constant(d->initializer->srcInfo, d->type, c->value, c->base);
                }
            } else if (d->type->is<IR::Type_InfInt>()) {
                if (!c->type->is<IR::Type_InfInt>())
                    init = new IR::Constant(c->srcInfo, IR::Type_InfInt::get(), c->value, c->base);
            } else {
                return d;
            }
        }
    }
    const IR::Declaration_Constant* result = d;
    // A cast comes back as a fresh copy; an equal one keeps the declaration,
    // or the repeated folding groups would never settle.
    if (init != d->initializer && init->equiv(*d->initializer)) init = d->initializer;
    if (init != d->initializer)
        result = new IR::Declaration_Constant(d->srcInfo, d->name, d->annotations, d->type, init);
    if (!typesKnown && (init->is<IR::StructExpression>() || init->is<IR::Cast>())) return result;
    LOG3("Constant " << result << " set to " << init);
    const auto* orig = getOriginal<IR::Declaration_Constant>();
    constants.emplace(orig, init);
    constantNames.insert(orig->name.name);
    return result;
}

const IR::Constant* DoConstantFolding::serEnumValue(const IR::Expression* expression) const {
    const IR::Expression* value = nullptr;
    if (const auto* cast = expression->to<IR::Cast>()) {
        const auto* type = typeMap->getType(cast, false);
        if (type != nullptr && type->is<IR::Type_SerEnum>()) value = getConstant(cast->expr);
    } else if (expression->is<IR::Member>()) {
        value = getNumber(expression);
    }
    return value ? value->to<IR::Constant>() : nullptr;
}

bool DoConstantFolding::structLeaves(const IR::Expression* value, const IR::Type* type,
                                     std::vector<const IR::Expression*>& leaves) const {
    const auto* st = type ? type->to<IR::Type_Struct>() : nullptr;
    if (st == nullptr) {
        leaves.push_back(value);
        return true;
    }
    while (const auto* cast = value->to<IR::Cast>()) value = cast->expr;
    const auto* structValue = value->to<IR::StructExpression>();
    const auto* listValue = value->to<IR::ListExpression>();
    if (structValue == nullptr && listValue == nullptr) return false;
    if (listValue != nullptr && listValue->components.size() != st->fields.size()) return false;
    size_t index = 0;
    for (const auto* field : st->fields) {
        const IR::Expression* leaf = nullptr;
        if (structValue != nullptr) {
            const auto* component =
                structValue->components.getDeclaration<IR::NamedExpression>(field->name.name);
            if (component == nullptr) return false;
            leaf = component->expression;
        } else {
            leaf = listValue->components.at(index++);
        }
        if (!structLeaves(leaf, typeMap->getTypeType(field->type, false), leaves)) return false;
    }
    return true;
}

DoConstantFolding::Result DoConstantFolding::setContains(const IR::Expression* keySet,
                                                         const IR::Expression* constant,
                                                         const IR::Type* keySetType) const {
    if (keySet->is<IR::DefaultExpression>()) return Result::Yes;
    // A struct value as a keyset is one label per key, its leaves taken in
    // the struct's field order.
    if (keySetType != nullptr && keySetType->is<IR::Type_Struct>()) {
        std::vector<const IR::Expression*> leaves;
        if (!structLeaves(keySet, keySetType, leaves)) return Result::DontKnow;
        const auto* list = constant->to<IR::ListExpression>();
        std::vector<const IR::Expression*> keys;
        if (list != nullptr)
            keys.assign(list->components.begin(), list->components.end());
        else
            keys.push_back(constant);
        if (keys.size() != leaves.size()) return Result::DontKnow;
        for (size_t i = 0; i < keys.size(); ++i) {
            Result r = setContains(leaves.at(i), keys.at(i));
            if (r != Result::Yes) return r;
        }
        return Result::Yes;
    }
    // A value set's members are the control plane's: whatever the key, a
    // tuple or a single value, it may match.
    if (const auto* path = keySet->to<IR::PathExpression>(); path != nullptr && refMap) {
        const auto* declaration = refMap->getDeclaration(path->path, false);
        if (declaration != nullptr && declaration->is<IR::P4ValueSet>()) return Result::DontKnow;
    }
    // A serializable enum's members are values of its underlying type: two
    // names may share one, and a cast names one too.
    if (const auto* value = serEnumValue(constant)) {
        if (const auto* label = getConstant(keySet)) {
            if (const auto* labelValue = serEnumValue(label))
                return labelValue->value == value->value ? Result::Yes : Result::No;
        }
        if (keySet->is<IR::Range>() || keySet->is<IR::Mask>()) return setContains(keySet, value);
        return Result::DontKnow;
    }
    if (const auto* list = constant->to<IR::ListExpression>()) {
        if (const auto* klist = keySet->to<IR::ListExpression>()) {
            if (list->components.size() != klist->components.size())
                INTERNAL_BUG("%1% and %2% size mismatch", list, klist);
            for (size_t i = 0; i < list->components.size(); ++i) {
                Result r = setContains(klist->components.at(i), list->components.at(i));
                if (r != Result::Yes) return r;
            }
            return Result::Yes;
        }
        if (list->components.size() != 1) INTERNAL_BUG("%1%: mismatch in list size", list);
        return setContains(keySet, list->components.at(0));
    }
    if (const auto* b = constant->to<IR::BoolLiteral>()) {
        const IR::Expression* k = getConstant(keySet);
        if (k == nullptr) {
            error(ErrorType::ERR_TYPE_ERROR, "%1%: expression must evaluate to a constant",
                  keySet);
            return Result::No;
        }
        const auto* kb = k->to<IR::BoolLiteral>();
        if (kb == nullptr) INTERNAL_BUG("%1%: expected a boolean", k);
        return kb->value == b->value ? Result::Yes : Result::No;
    }
    if (constant->is<IR::Member>()) {
        const IR::Expression* k = getConstant(keySet);
        if (k == nullptr) {
            error(ErrorType::ERR_TYPE_ERROR, "%1%: expression must evaluate to a constant",
                  keySet);
            return Result::No;
        }
        const IR::Expression* cv = getConstant(constant);
        if (cv == nullptr) INTERNAL_BUG("%1%: expected a constant expression", constant);
        return k->equiv(*cv) ? Result::Yes : Result::No;
    }
    if (const auto* cv = constant->to<IR::Constant>()) {
        if (const auto* kc = keySet->to<IR::Constant>())
            return kc->value == cv->value ? Result::Yes : Result::No;
        // Both bounds of a range or a mask must be known numbers.
        auto bounds = [this](const IR::Expression* a, const IR::Expression* b,
                             const IR::Constant*& ca, const IR::Constant*& cb) {
            const IR::Expression* fa = getConstant(a);
            if (fa == nullptr) {
                error(ErrorType::ERR_INVALID, "%1%: expression must evaluate to a constant", a);
                return false;
            }
            const IR::Expression* fb = getConstant(b);
            if (fb == nullptr) {
                error(ErrorType::ERR_INVALID, "%1%: expression must evaluate to a constant", b);
                return false;
            }
            ca = fa->to<IR::Constant>();
            cb = fb->to<IR::Constant>();
            return ca != nullptr && cb != nullptr;
        };
        const IR::Constant* first = nullptr;
        const IR::Constant* second = nullptr;
        if (const auto* range = keySet->to<IR::Range>()) {
            if (!bounds(range->left, range->right, first, second)) return Result::DontKnow;
            if (first->value > cv->value || second->value < cv->value) return Result::No;
            return Result::Yes;
        }
        if (const auto* mask = keySet->to<IR::Mask>()) {
            if (!bounds(mask->left, mask->right, first, second)) return Result::DontKnow;
            return (first->value & second->value) == (cv->value & second->value) ? Result::Yes
                                                                                 : Result::No;
        }
        return Result::DontKnow;
    }
    // Any other form is left to run time.
    return Result::DontKnow;
}

namespace {

/// Where a node's source starts, which all copies of it share; none for
/// a node the compiler made.
bool sourceStart(const IR::Node* node, std::pair<unsigned, unsigned>& start) {
    if (!node->srcInfo.isValid()) return false;
    const auto position = node->srcInfo.getStart();
    start = {position.getLineNumber(), position.getColumnNumber()};
    return true;
}

}  // namespace

Visitor::profile_t DoConstantFolding::init_apply(const IR::Node* root) {
    pendingSelectWarnings.clear();
    reachedCases.clear();
    reachedSelects.clear();
    return Transform::init_apply(root);
}

void DoConstantFolding::reportSelectWarning(const IR::Node* node, bool noCaseMatches) {
    if (noCaseMatches) {
        // Quoted as written, a select whose cases run over many lines by
        // its selector: a select prints as its class.
        cstring text = Util::writtenText(node->srcInfo);
        if (const auto* select = node->to<IR::SelectExpression>(); select && text.isNullOrEmpty())
            if (cstring selector = Util::writtenText(select->select->srcInfo);
                !selector.isNullOrEmpty())
                text = cstring("select(" + selector.string() + ")");
        Util::warningQuoting(ErrorType::WARN_PARSER_TRANSITION, "%1%%2%: no case matches", node,
                             node->srcInfo, text);
    } else if (const auto* selectCase = node->to<IR::SelectCase>())
        // Quoted as written: a case prints as its class.
        Util::warningQuoting(ErrorType::WARN_PARSER_TRANSITION, "%1%%2%: unreachable case",
                             selectCase->keyset, selectCase->srcInfo,
                             Util::writtenText(selectCase->srcInfo));
    else
        warning(ErrorType::WARN_PARSER_TRANSITION, "%1%: unreachable case", node);
}

void DoConstantFolding::selectWarning(const IR::Node* node, bool noCaseMatches) {
    std::pair<unsigned, unsigned> start;
    if (sourceStart(node, start))
        pendingSelectWarnings.push_back({node, start, noCaseMatches});
    else if (noCaseMatches)
        reportSelectWarning(node, noCaseMatches);
    // A case without a position is the compiler's (the branches of an `if`
    // in a parser): the user wrote no case to remove, and a warning with no
    // place naming it would not help.
}

void DoConstantFolding::end_apply(const IR::Node* root) {
    for (const auto& pending : pendingSelectWarnings) {
        const auto& reached = pending.noCaseMatches ? reachedSelects : reachedCases;
        if (!reached.count(pending.start)) reportSelectWarning(pending.node, pending.noCaseMatches);
    }
    pendingSelectWarnings.clear();
    Transform::end_apply(root);
}

const IR::Node* DoConstantFolding::postorder(IR::SelectExpression* e) {
    if (keepWritten) return e;
    if (!typesKnown) return e;
    const IR::Expression* key = getConstant(e->select);
    std::pair<unsigned, unsigned> start;
    if (key == nullptr) {
        // Every case of a select decided at run time may be taken.
        if (sourceStart(e, start)) reachedSelects.insert(start);
        for (const auto* c : e->selectCases)
            if (sourceStart(c, start)) reachedCases.insert(start);
        return e;
    }

    IR::Vector<IR::SelectCase> kept;
    const IR::Node* result = e;
    bool changes = false, someUndecided = false, finished = false;
    bool warn = warnings && warning_enabled(ErrorType::WARN_PARSER_TRANSITION);
    // The cases as typed: a keyset folded into a struct value is a new node.
    const auto* original = getOriginal<IR::SelectExpression>();
    size_t index = 0;
    for (const auto* c : e->selectCases) {
        const IR::Type* keySetType = typeMap->getType(c->keyset, false);
        if (keySetType == nullptr && original->selectCases.size() == e->selectCases.size())
            keySetType = typeMap->getType(original->selectCases.at(index)->keyset, false);
        ++index;
        if (finished) {
            if (warn) selectWarning(c, false);
            continue;
        }
        switch (setContains(c->keyset, key, keySetType)) {
            case Result::No:
                changes = true;
                break;
            case Result::DontKnow:
                if (sourceStart(c, start)) reachedCases.insert(start);
                kept.push_back(c);
                someUndecided = true;
                break;
            case Result::Yes:
                if (sourceStart(c, start)) reachedCases.insert(start);
                if (someUndecided) {
                    // Reached only when no undecided case before it matches.
                    kept.push_back(new IR::SelectCase(
                        c->srcInfo, new IR::DefaultExpression(e->select->type), c->state));
                    if (!c->keyset->is<IR::DefaultExpression>()) changes = true;
                } else {
                    result = c->state;
                }
                finished = true;
                break;
        }
    }
    if ((!kept.empty() || result != e) && sourceStart(e, start)) reachedSelects.insert(start);
    if (changes) {
        if (kept.empty() && result == e && warn) selectWarning(e, true);
        e->selectCases = kept;
    }
    return result;
}

const IR::Node* DoConstantFolding::postorder(IR::IfStatement* statement) {
    if (keepWritten) return statement;
    const auto* cond = statement->condition->to<IR::BoolLiteral>();
    if (cond == nullptr) return statement;
    // A `likely` hint on the branch that never runs was wrong.
    auto reportLikely = [](const IR::Statement* dropped) {
        const auto* block = dropped ? dropped->to<IR::BlockStatement>() : nullptr;
        if (block == nullptr) return;
        for (const auto* a : block->annotations)
            if (a->name.name == IR::Annotation::likelyAnnotation) {
                warning(ErrorType::WARN_BRANCH_HINT, "ignoring %1% on never taken statement", a);
                return;
            }
    };
    FilterLikelyAnnot filter;
    if (cond->value) {
        reportLikely(statement->ifFalse);
        return statement->ifTrue->apply(filter);
    }
    reportLikely(statement->ifTrue);
    if (statement->ifFalse == nullptr) return new IR::EmptyStatement(statement->srcInfo);
    return statement->ifFalse->apply(filter);
}

bool DoConstantFolding::foldsNothing(const IR::Expression* e) const {
    // Each case mirrors the handler of its class.
    if (const auto* path = e->to<IR::PathExpression>())
        return defaultPolicy &&
               (refMap == nullptr || constantNames.count(path->path->name.name) == 0);
    if (const auto* member = e->to<IR::Member>())
        return member->member.name != IR::Type_Array::arraySize &&
               (!typesKnown || !mayBeConstant(member->expr) || getConstant(member->expr) == nullptr);
    if (const auto* element = e->to<IR::ArrayIndex>())
        return !typesKnown || (!element->left->is<IR::HeaderStackExpression>() &&
                               !typeMap->getType(element->left, true)->is<IR::Type_BaseList>());
    if (const auto* constant = e->to<IR::Constant>()) {
        const auto* bits = constant->type->to<IR::Type_Bits>();
        return bits == nullptr || bits->expression == nullptr;
    }
    return e->is<IR::MethodCallExpression>() || e->is<IR::BoolLiteral>();
}

bool DoConstantFolding::foldsNothingBelow(const IR::Node* node) const {
    auto accept = [this](const IR::Expression* e) { return foldsNothing(e); };
    // The type arguments that type inference writes: `pkt.extract<h_t>(hdr.h)`.
    auto acceptType = [](const IR::Type* type) { return type->is<IR::Type_Name>(); };
    if (const auto* e = node->to<IR::Expression>()) {
        if (e->is<IR::Literal>()) return foldsNothing(e);
        if (isPlainReference(e, accept)) return true;
        if (const auto* call = e->to<IR::MethodCallExpression>())
            return isCallOnPlainReferences(call, accept, acceptType);
        // A cast of what can be no compile-time value, to a type of known
        // width: `(bit<32>)hdr.h.f`.
        if (const auto* cast = e->to<IR::Cast>())
            return !mayBeConstant(cast->expr) && foldsNothingBelow(cast->destType) &&
                   foldsNothingBelow(cast->expr);
        return false;
    }
    if (const auto* type = node->to<IR::Type_Bits>()) return type->expression == nullptr;
    if (const auto* type = node->to<IR::Type_Varbits>()) return type->expression == nullptr;
    if (const auto* statement = node->to<IR::MethodCallStatement>())
        return isCallOnPlainReferences(statement->methodCall, accept, acceptType);
    if (const auto* statement = node->to<IR::BaseAssignmentStatement>())
        return isPlainReference(statement->left, accept) && foldsNothingBelow(statement->right);
    if (const auto* block = node->to<IR::BlockStatement>()) {
        // Annotations may hold expressions. A nested block is not looked
        // into, so that blocks nested deep are not searched again at each
        // level.
        if (!block->annotations.empty()) return false;
        for (const auto* component : block->components)
            if (component->is<IR::BlockStatement>() || !foldsNothingBelow(component))
                return false;
        return true;
    }
    return false;
}

// Most of a program folds nothing: the names, members and calls on them of
// table keys and action lists, copies between fields, field types. Their
// subtrees are left as they are, with no working copy of each node.
const IR::Node* DoConstantFolding::apply_visitor(const IR::Node* n, const char* name) {
    if (n != nullptr && foldsNothingBelow(n)) return leftAsIs(n, name);
    return Transform::apply_visitor(n, name);
}

const IR::Node* DoConstantFolding::preorder(IR::MethodCallStatement* statement) {
    // The walk below a call that can fold nothing is skipped: a reset of
    // every element of a large stack is one such call per element.
    auto accept = [this](const IR::Expression* e) { return foldsNothing(e); };
    if (isCallOnPlainReferences(statement, accept)) prune();
    return statement;
}

const IR::Node* DoConstantFolding::preorder(IR::BaseAssignmentStatement* statement) {
    auto accept = [this](const IR::Expression* e) { return foldsNothing(e); };
    if (isPlainReference(statement->left, accept) &&
        (statement->right->is<IR::Literal>() ? foldsNothing(statement->right)
                                             : isPlainReference(statement->right, accept))) {
        // A copy between names, members and constant elements, or of a
        // literal into one, folds nothing.
        prune();
        return statement;
    }
    assignmentTarget = true;
    visit(statement->left, "left");
    assignmentTarget = false;
    visit(statement->right, "right");
    prune();
    return statement;
}

const IR::Node* DoConstantFolding::preorder(IR::SwitchCase* c) {
    // The labels of a switch on a table's action are action names.
    const auto* sw = findContext<IR::SwitchStatement>();
    if (sw != nullptr && refMap != nullptr) {
        const auto* run = sw->expression->to<IR::Member>();
        if (run != nullptr && run->member.name == IR::Type_Table::action_run.name) {
            const auto* call = run->expr->to<IR::MethodCallExpression>();
            const auto* apply = call ? call->method->to<IR::Member>() : nullptr;
            if (apply != nullptr && apply->member.name == applyName) {
                if (const auto* path = apply->expr->to<IR::PathExpression>()) {
                    const IR::IDeclaration* decl = refMap->getDeclaration(path->path, false);
                    if (decl != nullptr && decl->is<IR::P4Table>()) {
                        if (c->statement != nullptr) visit(c->statement, "statement");
                        prune();
                    }
                }
            }
        }
    }
    return c;
}

// A block annotated `disable_optimization` keeps its expressions as
// written; only what typing needs known folds there (see keepWritten).
const IR::Node* DoConstantFolding::preorder(IR::BlockStatement* block) {
    if (keepWritten ||
        !hasAnnotation(block->annotations, IR::Annotation::disableOptimizationAnnotation))
        return block;
    keepWritten = true;
    block->visit_children(*this, nullptr);
    keepWritten = false;
    prune();
    return block;
}

// ---- The pass ----

ConstantFolding::ConstantFolding(TypeMap* typeMap, bool warnings, TypeChecking* typeChecking,
                                 ConstantFoldingPolicy* policy) {
    setName("ConstantFolding");
    if (typeMap != nullptr) {
#ifdef QZM_HAVE_TYPE_CHECKING
        if (typeChecking == nullptr) typeChecking = new TypeChecking(nullptr, typeMap, false);
        addPasses({typeChecking});
#else
        (void)typeChecking;
        INTERNAL_BUG("Folding with types needs type checking, which is not built");
#endif
    }
    addPasses({new DoConstantFolding(typeMap, warnings, policy)});
    if (typeMap != nullptr) addPasses({new ClearTypeMap(typeMap, false)});
}

}  // namespace P4
