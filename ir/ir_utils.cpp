// Free helpers shared by many passes: bounds and widths of types, literal
// values, flattening of initializers, default values and statement splicing.

#include "ir/ir_utils.h"

#include "ir/visitor.h"
#include "lib/enumerator.h"
#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/written_text.h"

namespace P4::IR {

// Stateless helpers that work out their results from the types, literals and expressions handed to
// them, mostly by testing for one node class after another until the first match decides. The
// bounds functions share one width check and one failure path. The two flatteners call each other,
// so struct and list initializers may nest in any mix. Default values are built by recursion over
// fields, components and elements, and a null from any depth is passed up to the caller. The
// inlineBlock overloads all meet in one function, which picks the form of its result from the
// parent node in the visitor's context.
const Type_Bits* getBitTypeToFit(int value) {
    // Counted in integers: value + 1 overflows at the top of the range, and
    // a floating-point logarithm rounds near powers of two.
    if (value < 0) INTERNAL_BUG("%1%: a negative value fits no unsigned bit type", value);
    // One shift per significant bit: 5 (binary 101) gives width 3 and 8 gives width 4. For 0 the
    // loop never runs, so the result is bit<0>.
    int width = 0;
    for (unsigned v = static_cast<unsigned>(value); v != 0; v >>= 1) width++;
    return Type_Bits::get(width, false);
}

const Constant* convertBoolLiteral(const BoolLiteral* lit) {
    return Constant::get(Type_Bits::get(1, false), lit->value ? 1 : 0, lit->getSourceInfo());
}

namespace {

/// The width of a fixed-width type whose bounds are asked for.
int boundsWidth(const Type_Bits* bits) {
    int width = bits->width_bits();
    // Stops a negative width before the callers use it as a shift count. Width 0 passes, and the
    // signed cases below have to deal with it before they shift by width - 1.
    if (width < 0) INTERNAL_BUG("%1%: type with a negative width has no bounds", bits);
    return width;
}

// Being noreturn, it lets functions that return a value end with this call and no return statement
// after it.
[[noreturn]] void noBounds(const Type* type) {
    INTERNAL_UNIMPLEMENTED("Maximum value calculation for type %1% not implemented.", type);
}

}  // namespace

big_int getMaxBvVal(int bitWidth) {
    if (bitWidth < 0) INTERNAL_BUG("%1%: a negative width has no bounds", bitWidth);
    // The 1 is a big_int before the shift, so wide types do not overflow a machine integer. Width
    // 8 gives 255 and width 0 gives 0.
    return (big_int(1) << bitWidth) - 1;
}

// int<0> has no bits, so its only value is 0.
big_int getMinBvVal(const Type* type) {
    if (const auto* bits = type->to<Type_Bits>()) {
        int width = boundsWidth(bits);
        // Width 0 has to leave here, since the next line would shift by -1.
        if (!bits->isSigned || width == 0) return 0;
        // Two's complement lower bound: int<8> gives -(1 << 7) = -128.
        return -(big_int(1) << (width - 1));
    }
    if (type->is<Type_Boolean>()) return 0;
    noBounds(type);
}

big_int getMaxBvVal(const Type* type) {
    if (const auto* bits = type->to<Type_Bits>()) {
        int width = boundsWidth(bits);
        if (!bits->isSigned) return getMaxBvVal(width);
        if (width == 0) return 0;
        // One bit goes to the sign, so int<8> gives 127, where bit<8> gives 255 through the width
        // overload.
        return (big_int(1) << (width - 1)) - 1;
    }
    if (type->is<Type_Boolean>()) return 1;
    noBounds(type);
}

const Constant* getMaxValueConstant(const Type* type, const Util::SourceInfo& srcInfo) {
    if (type->is<Type_Bits>()) return Constant::get(type, getMaxBvVal(type), srcInfo);
    // For bool the result is a bit<1> constant 1, not a BoolLiteral, so its type differs from the
    // type passed in.
    if (type->is<Type_Boolean>()) return Constant::get(Type_Bits::get(1, false), 1, srcInfo);
    noBounds(type);
}

bool namesPackage(const P4Program* program, const Type* type, cstring name) {
    // A chain of typedefs ends at the named type; a loop of them cannot
    // type-check, so the bound only guards against one.
    for (int depth = 0; depth < 64 && type != nullptr; ++depth) {
        // Type arguments are dropped in every round, because a typedef may itself stand for a
        // specialized type.
        if (const auto* specialized = type->to<Type_Specialized>()) type = specialized->baseType;
        const auto* typeName = type->to<Type_Name>();
        if (typeName == nullptr) return false;
        // The name is compared before any typedef is followed, so a typedef's own name matches as
        // well. With B a typedef of A, a type written B matches "B" in the first round and "A" in
        // the second.
        if (typeName->path->name.name == name) return true;
        const Type_Typedef* alias = nullptr;
        // Among the program's declarations of this name the first typedef wins. If none is a
        // typedef, alias ends up null, which ends the outer loop and gives false.
        for (const auto* decl : *program->getDeclsByName(typeName->path->name.name))
            if ((alias = decl->template to<Type_Typedef>()) != nullptr) break;
        type = alias != nullptr ? alias->type : nullptr;
    }
    return false;
}

big_int getBigIntFromLiteral(const Literal* lit) {
    if (const auto* c = lit->to<Constant>()) return c->value;
    if (const auto* b = lit->to<BoolLiteral>()) return b->value ? 1 : 0;
    INTERNAL_UNIMPLEMENTED("Literal %1% of type %2% not supported.", lit, lit->node_type_name());
}

int getIntFromLiteral(const Literal* lit) {
    if (const auto* c = lit->to<Constant>()) {
        // The range is tested on the big integer, before the cast could lose bits. Both limits are
        // accepted; 2147483648 stops here.
        if (c->value < INT32_MIN || c->value > INT32_MAX)
            INTERNAL_BUG("Value %1% too large for Int.", lit);
        return static_cast<int>(c->value);
    }
    // Constants have already returned, so a boolean arrives here and yields 0 or 1, which always
    // fits. Other literals stop inside the call.
    return static_cast<int>(getBigIntFromLiteral(lit));
}

std::vector<const Expression*> flattenStructExpression(const StructExpression* expr) {
    // The field order comes from the type stored on the expression itself, so that type must
    // already be struct-like, for nested struct initializers too.
    const auto* structType = expr->type->to<Type_StructLike>();
    if (structType == nullptr)
        INTERNAL_BUG("%1%: expected a struct-like type, received %2%", expr->type,
                     expr->node_type_name());
    std::vector<const Expression*> result;
    // In the order of the type's fields, whatever the order of the
    // initializer's components.
    for (const StructField* field : structType->fields) {
        // Looked up by name: for fields a, b and the initializer {b = 2, a = {3, 4}} the result is
        // 3, 4, 2. A field without a component is an internal error, not a gap in the result, so
        // leaves keep their positions.
        const IDeclaration* decl = expr->components.getDeclaration(field->name.name);
        const auto* component = decl ? decl->to<NamedExpression>() : nullptr;
        if (component == nullptr)
            INTERNAL_BUG("%1%: no component for field %2%", expr, field->name);
        const Expression* value = component->expression;
        if (const auto* s = value->to<StructExpression>()) {
            auto inner = flattenStructExpression(s);
            result.insert(result.end(), inner.begin(), inner.end());
        } else if (const auto* l = value->to<BaseListExpression>()) {
            auto inner = flattenListExpression(l);
            result.insert(result.end(), inner.begin(), inner.end());
        } else {
            result.push_back(value);
        }
    }
    return result;
}

std::vector<const Expression*> flattenListExpression(const BaseListExpression* expr) {
    std::vector<const Expression*> result;
    // Components keep their written order: {1, {2, 3}, 4} gives 1, 2, 3, 4. An empty nested list
    // adds nothing.
    for (const Expression* component : expr->components) {
        if (const auto* l = component->to<BaseListExpression>()) {
            auto inner = flattenListExpression(l);
            result.insert(result.end(), inner.begin(), inner.end());
        } else if (const auto* s = component->to<StructExpression>()) {
            auto inner = flattenStructExpression(s);
            result.insert(result.end(), inner.begin(), inner.end());
        } else {
            result.push_back(component);
        }
    }
    return result;
}

// Only the outermost expression has to be a list or struct; a plain value is not taken as a list
// of one and stops with an internal error.
std::vector<const Expression*> flattenListOrStructExpression(const Expression* expr) {
    if (const auto* l = expr->to<BaseListExpression>()) return flattenListExpression(l);
    if (const auto* s = expr->to<StructExpression>()) return flattenStructExpression(s);
    INTERNAL_UNIMPLEMENTED("Unsupported list-like expression %1% of type %2%.", expr,
                           expr->node_type_name());
}

namespace {

/// `Name.member`, as in the defaults of enums and errors.
const Expression* memberOfType(const Util::SourceInfo& srcInfo, const ID& typeName,
                               const ID& member) {
    // The reference to the type carries the position of the type's name, while the Member around
    // it carries the position the caller gave.
    auto* typeRef = new Type_Name(typeName.srcInfo, new Path(typeName.srcInfo, typeName, false));
    return new Member(srcInfo, new TypeNameExpression(typeName.srcInfo, typeRef), member);
}

// With valueRequired this does not return; otherwise it reports an error and hands back null,
// which callers must check for.
const Expression* noDefault(const Type* type, const Util::SourceInfo& srcInfo, bool valueRequired) {
    if (valueRequired)
        INTERNAL_UNIMPLEMENTED("%1%: No default value for type %2% (%3%).", srcInfo, type,
                               type->node_type_name());
    // Quoted as written: a position alone would print as an empty text.
    error(ErrorType::ERR_INVALID, "%1%%2%: No default value for type %3% (%4%)", srcInfo,
          Util::writtenText(srcInfo), type, type->node_type_name());
    return nullptr;
}

}  // namespace

// The order of the tests matters, as the first match returns. valueRequired governs only the
// outermost type: a struct with a varbit field still gives a reported error and null when it is
// true, so callers must be ready for null either way.
const Expression* getDefaultValue(const Type* type, const Util::SourceInfo& srcInfo,
                                  bool valueRequired) {
    if (type->is<Type_Bits>()) return Constant::get(type, 0, srcInfo);
    if (type->is<Type_Boolean>()) return BoolLiteral::get(false, srcInfo);
    if (type->is<Type_InfInt>()) return Constant::get(type, 0, srcInfo);
    if (const auto* e = type->to<Type_Enum>()) {
        // An enum without members has no first member to start from.
        if (e->members.empty()) return noDefault(type, srcInfo, valueRequired);
        return memberOfType(srcInfo, e->name, e->members.at(0)->getName());
    }
    if (const auto* se = type->to<Type_SerEnum>()) {
        const Type* p4Type = se->getP4Type();
        // The underlying type's 0 is cast to the enum, whether or not a member has that value.
        return new Cast(srcInfo, p4Type, Constant::get(se->type, 0, srcInfo));
    }
    if (const auto* err = type->to<Type_Error>())
        return memberOfType(srcInfo, err->name, ID("NoError"));
    if (type->is<Type_String>())
        return new StringLiteral(srcInfo, Type_Unknown::get(), cstring::empty);
    if (type->is<Type_Varbits>()) {
        if (valueRequired)
            INTERNAL_UNIMPLEMENTED("%1%: No default value for varbit types.", srcInfo);
        error(ErrorType::ERR_UNSUPPORTED, "%1% default values for varbit types", srcInfo);
        return nullptr;
    }
    // Headers and header unions are settled before the struct-like case below, so they start as
    // invalid and not with a default for each field.
    if (type->is<Type_Header>())
        return new InvalidHeader(Util::SourceInfo(), Type_Unknown::get(), type->getP4Type());
    if (type->is<Type_HeaderUnion>())
        return new InvalidHeaderUnion(Util::SourceInfo(), Type_Unknown::get(), type->getP4Type());
    // Nested defaults never require a value: a missing one is reported and
    // makes the whole default null.
    auto structDefault = [&srcInfo](const Type_StructLike* st,
                                    const Type* p4Type) -> const Expression* {
        IndexedVector<NamedExpression> components;
        for (const StructField* field : st->fields) {
            const Expression* value = getDefaultValue(field->type, srcInfo, false);
            // Gives up at the first field without a default, so later fields are not examined or
            // reported.
            if (value == nullptr) return nullptr;
            components.push_back(new NamedExpression(field->name.srcInfo, field->name, value));
        }
        return new StructExpression(srcInfo, p4Type, p4Type, components);
    };
    if (const auto* st = type->to<Type_StructLike>()) return structDefault(st, st->getP4Type());
    // A generic struct or header given its type arguments (S<bit<16>>):
    // the fields are those of the substituted type, the value of the
    // specialized one.
    if (const auto* sc = type->to<Type_SpecializedCanonical>()) {
        const Type* p4Type = sc->getP4Type();
        // A substituted type that is neither a header nor a struct falls through to the cases
        // below.
        if (sc->substituted->is<Type_Header>())
            return new InvalidHeader(Util::SourceInfo(), Type_Unknown::get(), p4Type);
        if (const auto* st = sc->substituted->to<Type_Struct>()) return structDefault(st, p4Type);
    }
    if (const auto* f = type->to<Type_Fragment>()) return getDefaultValue(f->type, srcInfo, false);
    if (const auto* list = type->to<Type_BaseList>()) {
        Vector<Expression> components;
        for (const Type* t : list->components) {
            const Expression* value = getDefaultValue(t, srcInfo, false);
            if (value == nullptr) return nullptr;
            components.push_back(value);
        }
        return new ListExpression(srcInfo, components);
    }
    if (const auto* array = type->to<Type_Array>()) {
        Vector<Expression> components;
        size_t size = array->getSize();
        // The default is asked for anew at each index. With size 0 the element type is never
        // examined, so an element type without a default goes unreported.
        for (size_t i = 0; i < size; i++) {
            const Expression* value = getDefaultValue(array->elementType, srcInfo, false);
            if (value == nullptr) return nullptr;
            components.push_back(value);
        }
        const Type* p4Type = array->getP4Type();
        return new HeaderStackExpression(srcInfo, p4Type, components, p4Type);
    }
    return noDefault(type, srcInfo, valueRequired);
}

namespace {

const Node* inlineStatements(const Transform& t, IndexedVector<StatOrDecl>&& statements) {
    const Visitor_Context* parentContext = t.getContext();
    const Node* parent = parentContext ? parentContext->node : nullptr;
    // A lone statement replaces the current one directly, except under a switch case, where it is
    // wrapped in a block. A lone declaration is not a Statement and goes on to be spliced or
    // wrapped.
    if (statements.size() == 1 && (parent == nullptr || !parent->is<SwitchCase>()))
        if (const auto* stmt = statements.at(0)->to<Statement>()) return stmt;
    // The enclosing block splices a returned vector into its components.
    if (parent != nullptr && parent->is<BlockStatement>())
        return new IndexedVector<StatOrDecl>(std::move(statements));
    Util::SourceInfo position;
    // The new block takes the first statement's position; an empty one keeps the default position.
    if (!statements.empty()) position = statements.at(0)->srcInfo;
    return new BlockStatement(position, std::move(statements));
}

}  // namespace

const Node* inlineBlock(const Transform& t, std::initializer_list<const StatOrDecl*> statements) {
    IndexedVector<StatOrDecl> list;
    for (const StatOrDecl* s : statements) list.push_back(s);
    return inlineStatements(t, std::move(list));
}

const Node* inlineBlock(const Transform& t, const IndexedVector<StatOrDecl>& statements) {
    // Works on a copy, since the list may be moved from; the caller's vector stays intact.
    return inlineStatements(t, IndexedVector<StatOrDecl>(statements));
}

const Node* inlineBlock(const Transform& t, IndexedVector<StatOrDecl>&& statements) {
    // The caller's vector is given up: its contents move into the result when they are spliced or
    // wrapped.
    return inlineStatements(t, std::move(statements));
}

}  // namespace P4::IR
