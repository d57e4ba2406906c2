#include "frontends/p4/sameExpression.h"

#include <optional>

#include "lib/exceptions.h"

namespace P4 {

namespace {

/// The value of an integer constant, also under the implicit cast that
/// gives a literal the type of its parameter, fitted to that type.
std::optional<big_int> constantValue(const IR::Expression* e, const TypeMap* typeMap) {
    if (const auto* c = e->to<IR::Constant>()) return c->value;
    const auto* cast = e->to<IR::Cast>();
    if (cast == nullptr || !cast->implicit) return std::nullopt;
    const auto* c = cast->expr->to<IR::Constant>();
    if (c == nullptr) return std::nullopt;
    const IR::Type* type = typeMap->getType(cast, false);
    const auto* bits = type != nullptr ? type->to<IR::Type_Bits>() : nullptr;
    if (bits == nullptr) return std::nullopt;
    return IR::Constant(bits, c->value, 10, true).value;
}

/// Whether `left` and `right` are copies of one generic function, made for
/// two calls that were found the same before the copies were made (with the
/// same arguments and type arguments): each call has a copy of its own, named
/// apart but keeping the name the program wrote, of an equivalent type.
bool copiesOfOneFunction(const IR::IDeclaration* left, const IR::IDeclaration* right,
                         const TypeMap* typeMap) {
    const auto* lf = left != nullptr ? left->to<IR::Function>() : nullptr;
    const auto* rf = right != nullptr ? right->to<IR::Function>() : nullptr;
    if (lf == nullptr || rf == nullptr) return false;
    const IR::ID& ln = lf->name;
    const IR::ID& rn = rf->name;
    if (ln.originalName.isNullOrEmpty() || ln.originalName != rn.originalName ||
        ln.name == ln.originalName || rn.name == rn.originalName)
        return false;
    const IR::Type* lt = typeMap->getType(lf, false);
    const IR::Type* rt = typeMap->getType(rf, false);
    return lt != nullptr && rt != nullptr && typeMap->equivalent(lt, rt, false);
}

}  // namespace

/// The type a cast converts to. A type written as a keyword (`bool`) may
/// have no entry of its own; the cast's type is that type too. A type as
/// written maps to the type of a type (Type(bit<8>)), one whose width was
/// folded from a constant expression (bit<(W)>) to the type itself: both
/// compare by the type they name.
const IR::Type* SameExpression::castType(const IR::Expression* cast) const {
    if (const auto* type = typeMap->getType(cast->type, false)) {
        if (const auto* tt = type->to<IR::Type_Type>()) return tt->type;
        return type;
    }
    return typeMap->getType(cast, true);
}

SameExpression::SameExpression(const DeclarationLookup* lookup, const TypeMap* typeMap)
    : lookup(lookup), typeMap(typeMap) {
    INTERNAL_CHECK(typeMap != nullptr, "Null typeMap");
}

bool SameExpression::sameType(const IR::Type* left, const IR::Type* right) const {
    return typeMap->equivalent(typeMap->getType(left, true), typeMap->getType(right, true), false);
}

bool SameExpression::sameExpressions(const IR::Vector<IR::Expression>* left,
                                     const IR::Vector<IR::Expression>* right) const {
    if (left->size() != right->size()) return false;
    for (size_t i = 0; i < left->size(); ++i)
        if (!sameExpression(left->at(i), right->at(i))) return false;
    return true;
}

bool SameExpression::sameExpressions(const IR::Vector<IR::Argument>* left,
                                     const IR::Vector<IR::Argument>* right) const {
    if (left->size() != right->size()) return false;
    for (size_t i = 0; i < left->size(); ++i)
        if (!sameExpression(left->at(i)->expression, right->at(i)->expression)) return false;
    return true;
}

bool SameExpression::sameExpression(const IR::Expression* left, const IR::Expression* right) const {
    INTERNAL_CHECK(left != nullptr, "Null left");
    INTERNAL_CHECK(right != nullptr, "Null right");
    if (auto lv = constantValue(left, typeMap)) {
        if (auto rv = constantValue(right, typeMap)) return *lv == *rv;
    }
    if (left->node_type_name() != right->node_type_name()) return false;

    if (const auto* lu = left->to<IR::Operation_Unary>()) {
        const auto* ru = right->to<IR::Operation_Unary>();
        if (const auto* lm = left->to<IR::Member>()) {
            if (lm->member.name != right->to<IR::Member>()->member.name) return false;
        } else if (left->is<IR::Cast>()) {
            if (!typeMap->equivalent(castType(left), castType(right), false)) return false;
        }
        return sameExpression(lu->expr, ru->expr);
    }
    if (const auto* lb = left->to<IR::Operation_Binary>()) {
        const auto* rb = right->to<IR::Operation_Binary>();
        return sameExpression(lb->left, rb->left) && sameExpression(lb->right, rb->right);
    }
    if (const auto* lt = left->to<IR::Operation_Ternary>()) {
        const auto* rt = right->to<IR::Operation_Ternary>();
        return sameExpression(lt->e0, rt->e0) && sameExpression(lt->e1, rt->e1) &&
               sameExpression(lt->e2, rt->e2);
    }
    if (const auto* lc = left->to<IR::Constant>())
        return lc->value == right->to<IR::Constant>()->value;
    if (left->is<IR::Literal>()) return *left == *right;
    if (const auto* lp = left->to<IR::PathExpression>()) {
        const auto* rp = right->to<IR::PathExpression>();
        const auto* ld = lookup->getDeclaration(lp->path, true);
        const auto* rd = lookup->getDeclaration(rp->path, true);
        return ld == rd || copiesOfOneFunction(ld, rd, typeMap);
    }
    if (const auto* ln = left->to<IR::TypeNameExpression>())
        return sameType(ln->typeName, right->to<IR::TypeNameExpression>()->typeName);
    if (const auto* ll = left->to<IR::ListExpression>())
        return sameExpressions(&ll->components, &right->to<IR::ListExpression>()->components);
    if (const auto* lm = left->to<IR::MethodCallExpression>()) {
        const auto* rm = right->to<IR::MethodCallExpression>();
        if (!sameExpression(lm->method, rm->method)) return false;
        if (lm->typeArguments->size() != rm->typeArguments->size()) return false;
        for (size_t i = 0; i < lm->typeArguments->size(); ++i)
            if (!sameType(lm->typeArguments->at(i), rm->typeArguments->at(i))) return false;
        return sameExpressions(lm->arguments, rm->arguments);
    }
    if (const auto* lc = left->to<IR::ConstructorCallExpression>()) {
        const auto* rc = right->to<IR::ConstructorCallExpression>();
        return sameType(lc->constructedType, rc->constructedType) &&
               sameExpressions(lc->arguments, rc->arguments);
    }
    if (const auto* ls = left->to<IR::StructExpression>()) {
        const auto* rs = right->to<IR::StructExpression>();
        if (ls->structType != nullptr && rs->structType != nullptr &&
            !sameType(ls->structType, rs->structType))
            return false;
        if (ls->components.size() != rs->components.size()) return false;
        for (const IR::NamedExpression* component : ls->components) {
            const auto* other =
                rs->components.getDeclaration<IR::NamedExpression>(component->name.name);
            if (other == nullptr || !sameExpression(component->expression, other->expression))
                return false;
        }
        return true;
    }
    // Invalid values and header-stack values are the same when their types
    // are and, for stacks, their elements pairwise.
    if (left->is<IR::InvalidHeader>() || left->is<IR::InvalidHeaderUnion>() ||
        left->is<IR::HeaderStackExpression>()) {
        if (!typeMap->equivalent(typeMap->getType(left, true), typeMap->getType(right, true),
                                 false))
            return false;
        if (const auto* ls = left->to<IR::HeaderStackExpression>())
            return sameExpressions(&ls->components,
                                   &right->to<IR::HeaderStackExpression>()->components);
        return true;
    }
    // `_` stands for no value: a don't-care argument matches a don't-care.
    if (left->is<IR::DefaultExpression>()) return true;
    // The `...` of a struct-valued expression gives the fields it leaves out
    // their default values: the same ones in two values of one struct type
    // that name the same fields.
    if (left->is<IR::Dots>()) return true;
    INTERNAL_BUG("%1%: Unexpected expression", left);
}

}  // namespace P4
