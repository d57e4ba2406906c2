// Typing rules of type declarations and type expressions.

#include <cstdint>
#include <utility>
#include <vector>

#include "absl/container/flat_hash_map.h"
#include "frontends/p4/typeChecking/hiddenNode.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/log.h"

namespace P4 {

namespace {

/// The types of one class in a type tree, in the order a walk meets them.
class TypesOfClass : public Inspector {
    RTTI::TypeId typeClass;

 public:
    std::vector<const IR::Type*> found;

    explicit TypesOfClass(RTTI::TypeId typeClass) : typeClass(typeClass) {}
    bool preorder(const IR::Type* type) override {
        if (type->typeId() == typeClass) found.push_back(type);
        return true;
    }
};

/// Per type tree and class, its types of that class, hidden as the key is:
/// they live as long as the tree does, and are only read when it is asked
/// about, alive. A canonical type argument is asked about by every type
/// inference, and can be a chain of structs as long as the program.
std::vector<uintptr_t>& typesOfClass(const IR::Type* tree, RTTI::TypeId typeClass) {
    static auto* known =
        new absl::flat_hash_map<std::pair<HiddenNodeKey, RTTI::TypeId>, std::vector<uintptr_t>>();
    auto [it, added] = known->try_emplace({HiddenNodeKey(tree), typeClass});
    if (added) {
        TypesOfClass collect(typeClass);
        tree->apply(collect);
        for (const auto* type : collect.found) it->second.push_back(hideNode(type));
    }
    return it->second;
}

/// The last type of `tree`, in the order a walk meets them, equivalent to
/// `contained`, or null. Only a type of the same class can be equivalent.
const IR::Type* containedType(const IR::Type* tree, const IR::Type* contained,
                              const TypeMap* typeMap) {
    INTERNAL_CHECK_NULL(typeMap);
    const IR::Type* found = nullptr;
    for (uintptr_t hidden : typesOfClass(tree, contained->typeId())) {
        const auto* type = unhideNode(hidden)->checkedTo<IR::Type>();
        if (typeMap->equivalent(type, contained)) found = type;
    }
    return found;
}

/// Whether `type` (canonical) is that of an instance, an extern or a block,
/// or of an array of them.
bool isInstanceType(const IR::Type* type) {
    while (const auto* array = type->to<IR::Type_Array>()) type = array->elementType;
    if (const auto* sc = type->to<IR::Type_SpecializedCanonical>()) type = sc->baseType;
    return type->is<IR::IContainer>() || type->is<IR::Type_ArchBlock>() ||
           type->is<IR::Type_Extern>();
}

}  // namespace

bool holdsNoValues(const IR::Type* type) {
    return type->is<IR::Type_MatchKind>() || type->is<IR::Type_String>() ||
           type->is<IR::Type_Void>() || type->is<IR::Type_Dontcare>() ||
           type->is<IR::Type_P4List>() || isInstanceType(type);
}

bool holdsInfInt(const IR::Type* type) {
    if (type->is<IR::Type_InfInt>()) return true;
    if (const auto* list = type->to<IR::Type_BaseList>()) {
        for (const auto* component : list->components)
            if (holdsInfInt(component)) return true;
    }
    return false;
}

bool hasVarbitsOrUnions(const TypeMap* typeMap, const IR::Type* type) {
    if (type->is<IR::Type_HeaderUnion>() || type->is<IR::Type_Varbits>()) return true;
    if (const auto* st = type->to<IR::Type_StructLike>()) {
        const IR::StructField* varbit = nullptr;
        for (const auto* field : st->fields) {
            const IR::Type* ftype = typeMap->getType(field, false);
            if (ftype == nullptr || !ftype->is<IR::Type_Varbits>()) continue;
            if (varbit != nullptr) {
                error(ErrorType::ERR_TYPE_ERROR, "%1% and %2%: multiple varbit fields in a header",
                      varbit, field);
                return true;
            }
            varbit = field;
        }
        return varbit != nullptr;
    }
    if (const auto* array = type->to<IR::Type_Array>())
        return hasVarbitsOrUnions(typeMap, array->elementType);
    if (const auto* tuple = type->to<IR::Type_Tuple>()) {
        for (const auto* component : tuple->components)
            if (hasVarbitsOrUnions(typeMap, component)) return true;
    }
    return false;
}

bool hasWidth(const TypeMap* typeMap, const IR::Type* type) {
    if (type == nullptr) return false;
    if (const auto* tt = type->to<IR::Type_Type>()) type = tt->type;
    if (const auto* canon = typeMap->getTypeType(type, false)) type = canon;
    if (const auto* sc = type->to<IR::Type_SpecializedCanonical>()) type = sc->substituted;
    // A type variable is judged in the specialized copy, once it is bound;
    // an enum gets the width the target gives its members.
    if (type->is<IR::Type_Bits>() || type->is<IR::Type_Boolean>() ||
        type->is<IR::Type_Varbits>() || type->is<IR::Type_Var>() || type->is<IR::Type_Enum>())
        return true;
    if (const auto* serEnum = type->to<IR::Type_SerEnum>())
        return hasWidth(typeMap, serEnum->type);
    if (const auto* newtype = type->to<IR::Type_Newtype>())
        return hasWidth(typeMap, newtype->type);
    if (const auto* array = type->to<IR::Type_Array>())
        return hasWidth(typeMap, array->elementType);
    if (const auto* st = type->to<IR::Type_StructLike>()) {
        for (const auto* field : st->fields)
            if (!hasWidth(typeMap, field->type)) return false;
        return true;
    }
    if (const auto* tuple = type->to<IR::Type_Tuple>()) {
        for (const auto* component : tuple->components)
            if (!hasWidth(typeMap, component)) return false;
        return true;
    }
    return false;
}

bool TypeInferenceBase::onlyBitsOrBitStructs(const IR::Type* type) const {
    // No array, of whatever element: a header's fields are one flat run of
    // bits, and the back ends lay out only stacks of headers.
    if (type->is<IR::Type_Bits>() || type->is<IR::Type_Boolean>() || type->is<IR::Type_SerEnum>())
        return true;
    // A generic struct at type arguments holds what its fields hold at
    // those arguments (a type variable only inside a generic declaration,
    // which each use checks again); fields not typed yet leave the check to
    // the struct made for the use.
    const auto* specialized = type->to<IR::Type_SpecializedCanonical>();
    const auto* st = (specialized ? specialized->substituted : type)->to<IR::Type_Struct>();
    if (st == nullptr) return false;
    for (const auto* field : st->fields) {
        const IR::Type* ftype = typeMap->getType(field, false);
        if (ftype == nullptr) {
            if (specialized) return true;
            INTERNAL_BUG("onlyBitsOrBitStructs check could not find type for %1%", field);
        }
        if (specialized && ftype->is<IR::Type_Var>()) continue;
        if (!onlyBitsOrBitStructs(ftype)) return false;
    }
    return true;
}

bool TypeInferenceBase::validateFields(const IR::Type* type,
                                       std::function<bool(const IR::Type*)> checker) const {
    if (type == nullptr) return false;
    const auto* st = type->to<IR::Type_StructLike>();
    if (st == nullptr) INTERNAL_BUG("%1%; expected a Struct-like", type);
    bool result = true;
    for (const auto* field : st->fields) {
        const IR::Type* ftype = getType(field);
        if (ftype == nullptr) return false;
        if (!checker(ftype)) {
            error(ErrorType::ERR_TYPE_ERROR, "Field '%1%' of '%2%' cannot have type '%3%'", field,
                  type->toString(), field->type);
            result = false;
        }
    }
    return result;
}

const IR::Type_Bits* TypeInferenceBase::checkUnderlyingEnumType(const IR::Type* enumType) {
    const IR::Type* resolved = getTypeType(enumType);
    INTERNAL_CHECK_NULL(resolved);
    if (const auto* bits = resolved->to<IR::Type_Bits>()) return bits;
    std::string note;
    if (resolved->is<IR::Type_InfInt>())
        note = "; note that the used type is unsized integral type";
    else if (resolved->is<IR::Type_Newtype>())
        note = "; note that type-declared types are not allowed even if they are fixed-size";
    // The canonical copy of an enum, typed again at each of its uses, keeps
    // the enum's position but not that of its type: the declaration, typed
    // first, has been reported.
    const auto* serEnum = findContext<IR::Type_SerEnum>();
    bool copy = !enumType->srcInfo.isValid() && serEnum != nullptr && serEnum->srcInfo.isValid();
    if (!copy)
        error(ErrorType::ERR_TYPE_ERROR,
              "%1%: Illegal type for enum; only bit<> and int<> are allowed%2%", enumType, note);
    return nullptr;
}

#define QZM_TYPEINF_SET_TYPE_TYPE(T)                                 \
    const IR::Node* TypeInferenceBase::postorder(const IR::T* type) { \
        setTypeType(type);                                           \
        return type;                                                 \
    }
QZM_TYPEINF_SET_TYPE_TYPE(Type_Table)
QZM_TYPEINF_SET_TYPE_TYPE(Type_ArchBlock)
QZM_TYPEINF_SET_TYPE_TYPE(Type_SpecializedCanonical)
QZM_TYPEINF_SET_TYPE_TYPE(Type_ActionEnum)
QZM_TYPEINF_SET_TYPE_TYPE(Type_List)
QZM_TYPEINF_SET_TYPE_TYPE(Type_P4List)
QZM_TYPEINF_SET_TYPE_TYPE(Type_Set)
QZM_TYPEINF_SET_TYPE_TYPE(Type_Base)
#undef QZM_TYPEINF_SET_TYPE_TYPE

const IR::Node* TypeInferenceBase::postorder(const IR::Type_Array* type) {
    // Checked where the array is written, as a tuple's components are, so
    // that no later pass meets an element without values. Instances may
    // form an array that is declared as an instance: where one is taken for
    // a value is found where it is used as a field or a variable's type.
    if (const auto* element = typeMap->getType(type->elementType, false)) {
        if (const auto* tt = element->to<IR::Type_Type>()) element = tt->type;
        if (holdsNoValues(element) && !isInstanceType(element)) {
            error(ErrorType::ERR_TYPE_ERROR, "%1%: not supported as an array element",
                  type->elementType);
            return type;
        }
    }
    setTypeType(type);
    return type;
}

const IR::Node* TypeInferenceBase::postorder(const IR::Type_Extern* type) {
    if (done()) return type;
    setTypeType(type);
    return type;
}

const IR::Node* TypeInferenceBase::postorder(const IR::P4Control* control) {
    setTypeType(control, false);
    return control;
}

const IR::Node* TypeInferenceBase::postorder(const IR::P4Parser* parser) {
    setTypeType(parser, false);
    return parser;
}

const IR::Node* TypeInferenceBase::typeEnumMembers(
    const IR::Type* type, const IR::IndexedVector<IR::Declaration_ID>* members) {
    const IR::Type* canon = setTypeType(type);
    if (canon == nullptr) return type;
    for (const auto* member : *members) setType(member, canon);
    return type;
}

const IR::Node* TypeInferenceBase::postorder(const IR::Type_Error* decl) {
    setTypeType(decl);
    for (const auto* member : decl->members) setType(member, decl);
    return decl;
}

const IR::Node* TypeInferenceBase::postorder(const IR::Type_Enum* type) {
    return typeEnumMembers(type, &type->members);
}

TypeInferenceBase::PreorderResult TypeInferenceBase::preorder(const IR::Type_SerEnum* type) {
    const IR::Type* canon = setTypeType(type);
    if (canon != nullptr)
        for (const auto* member : type->members) setType(member, canon);
    return {type, false};
}

namespace {

/// A generic struct, header or union at type arguments; a generic extern
/// (Register<bit<32>, bit<8>>) is no data a field can hold.
bool specializedData(const IR::Type* type) {
    const auto* specialized = type->to<IR::Type_SpecializedCanonical>();
    return specialized != nullptr && specialized->substituted->is<IR::Type_StructLike>();
}

}  // namespace

const IR::Node* TypeInferenceBase::postorder(const IR::Type_Header* type) {
    const IR::Type* canon = setTypeType(type);
    validateFields(canon, [this](const IR::Type* t) {
        while (const auto* nt = t->to<IR::Type_Newtype>()) t = getTypeType(nt->type);
        return onlyBitsOrBitStructs(t) || t->is<IR::Type_Varbits>() || t->is<IR::Type_Var>();
    });
    return type;
}

const IR::Node* TypeInferenceBase::postorder(const IR::Type_Struct* type) {
    const IR::Type* canon = setTypeType(type);
    validateFields(canon, [this](const IR::Type* t) {
        while (const auto* nt = t->to<IR::Type_Newtype>()) t = getTypeType(nt->type);
        return t->is<IR::Type_Struct>() || t->is<IR::Type_Bits>() || t->is<IR::Type_Header>() ||
               t->is<IR::Type_HeaderUnion>() || t->is<IR::Type_Enum>() ||
               t->is<IR::Type_Error>() || t->is<IR::Type_Boolean>() ||
               (t->is<IR::Type_Array>() && !isInstanceType(t)) ||
               t->is<IR::Type_Varbits>() || t->is<IR::Type_ActionEnum>() ||
               (t->is<IR::Type_Tuple>() && !holdsInfInt(t)) || t->is<IR::Type_SerEnum>() ||
               t->is<IR::Type_Var>() || specializedData(t);
    });
    return type;
}

// The type of a struct initializer written without a type name stands in
// a type tree only when it has bound a type variable; it is then a type
// like any other, so that the call can be typed and reported on.
const IR::Node* TypeInferenceBase::postorder(const IR::Type_UnknownStruct* type) {
    setTypeType(type);
    return type;
}

const IR::Node* TypeInferenceBase::postorder(const IR::Type_HeaderUnion* type) {
    const IR::Type* canon = setTypeType(type);
    validateFields(canon, [](const IR::Type* t) {
        const auto* specialized = t->to<IR::Type_SpecializedCanonical>();
        return t->is<IR::Type_Header>() || t->is<IR::Type_Var>() ||
               (specialized != nullptr && specialized->substituted->is<IR::Type_Header>());
    });
    return type;
}

const IR::Node* TypeInferenceBase::postorder(const IR::StructField* field) {
    if (done()) return field;
    // The `...` of an initializer without a type name, in the type it gave
    // a type variable, stands for fields nothing names: it has no type of
    // its own to find.
    if (field->type->is<IR::Type_Any>()) {
        setTypes(getOriginal(), field, field->type);
        return field;
    }
    const IR::Type* canon = getTypeType(field->type);
    if (canon == nullptr) return field;
    setTypes(getOriginal(), field, canon);
    return field;
}

const IR::Node* TypeInferenceBase::postorder(const IR::Type_Type* type) {
    if (errorCount() == 0) INTERNAL_BUG("Should never be found in IR: %1%", type);
    return type;
}

const IR::Node* TypeInferenceBase::postorder(const IR::Type_Action* type) {
    setTypeType(type);
    INTERNAL_CHECK(type->typeParameters->parameters.empty(), "%1%: Generic action?", type);
    return type;
}

const IR::Node* TypeInferenceBase::postorder(const IR::Type_Package* type) {
    const IR::Type* canon = setTypeType(type);
    if (canon == nullptr) return type;
    for (const auto* parameter : type->constructorParams->parameters) {
        const IR::Type* ptype = getType(parameter);
        if (ptype == nullptr) return type;
        if (ptype->is<IR::P4Parser>() || ptype->is<IR::P4Control>())
            error(ErrorType::ERR_TYPE_ERROR, "%1%: Invalid package parameter type", parameter);
    }
    return type;
}

const IR::Node* TypeInferenceBase::postorder(const IR::Type_Name* typeName) {
    if (done()) return typeName;
    const IR::Type* type = nullptr;
    if (typeName->path->name.name == "_") {
        type = new IR::Type_Type(IR::Type_Dontcare::get());
    } else {
        const IR::IDeclaration* decl = getDeclaration(typeName->path, !reportUnresolved);
        if (decl == nullptr) {
            error(ErrorType::ERR_TYPE_ERROR, "%1%: Cannot resolve type", typeName);
            return typeName;
        }
        if (const auto* control = enclosing<IR::P4Control>()) {
            if (control->name.name == decl->getName().name) {
                error(ErrorType::ERR_TYPE_ERROR, "%1%: Cannot refer to control inside itself",
                      typeName);
                return typeName;
            }
        }
        if (const auto* parser = enclosing<IR::P4Parser>()) {
            if (parser->name.name == decl->getName().name) {
                error(ErrorType::ERR_TYPE_ERROR, "%1%: Cannot refer parser inside itself",
                      typeName);
                return typeName;
            }
        }
        type = getType(decl->getNode());
        if (type == nullptr) return typeName;
        if (!type->is<IR::Type_Type>()) INTERNAL_BUG("%1%: should be a Type_Type", type);
    }
    setType(typeName->path, type->to<IR::Type_Type>()->type);
    setTypes(getOriginal(), typeName, type);
    return typeName;
}

const IR::Node* TypeInferenceBase::postorder(const IR::Type_Specialized* type) {
    const IR::Type* baseType = getTypeType(type->baseType);
    if (baseType == nullptr) return type;
    for (const auto* argument : *type->arguments) {
        const IR::Type* arg = getTypeType(argument);
        if (arg == nullptr) return type;
        LOG3("Checking if " << arg << " contains " << baseType);
        if (const IR::Type* self = containedType(arg, baseType, typeMap)) {
            error(ErrorType::ERR_TYPE_ERROR, "%1%: contains self '%2%' as type argument",
                  type->baseType, self);
            throw Util::CompilationError("Compilation cannot continue due to type errors");
        }
        if (const auto* generic = arg->to<IR::IMayBeGenericType>()) {
            if (!generic->getTypeParameters()->parameters.empty()) {
                error(ErrorType::ERR_TYPE_ERROR, "%1%: generic type needs type arguments",
                      argument);
                return type;
            }
        }
    }
    setTypeType(type);
    return type;
}

const IR::Node* TypeInferenceBase::postorder(const IR::Type_Tuple* type) {
    for (const auto* component : type->components) {
        const IR::Type* ctype = getTypeType(component);
        if (ctype == nullptr) return type;
        if (const auto* sc = ctype->to<IR::Type_SpecializedCanonical>()) ctype = sc->baseType;
        if (holdsNoValues(ctype)) {
            error(ErrorType::ERR_TYPE_ERROR, "%1%: not supported as a tuple field", component);
            return type;
        }
    }
    setTypeType(type);
    return type;
}

const IR::Node* TypeInferenceBase::postorder(const IR::Type_Typedef* tdecl) {
    if (done()) return tdecl;
    const IR::Type* type = getType(tdecl->type);
    if (type == nullptr) return tdecl;
    const auto* tt = type->to<IR::Type_Type>();
    if (tt == nullptr) INTERNAL_BUG("%1%: expected a TypeType", type);
    if (const auto* generic = tt->type->to<IR::IMayBeGenericType>()) {
        if (!generic->getTypeParameters()->parameters.empty()) {
            error(ErrorType::ERR_TYPE_ERROR, "%1%: no type parameters supplied for generic type",
                  tdecl->type);
            return tdecl;
        }
    }
    setTypes(getOriginal(), tdecl, type);
    return tdecl;
}

const IR::Node* TypeInferenceBase::postorder(const IR::Type_Method* type) {
    const auto* ext = enclosing<IR::Type_Extern>();
    const auto* method = enclosing<IR::Method>();
    if (ext == nullptr || method == nullptr) {
        setTypeType(type);
        return type;
    }
    if (type->returnType != nullptr &&
        (type->returnType->is<IR::Type_InfInt>() || type->returnType->is<IR::Type_String>())) {
        // A return type substituted into a specialised extern has no
        // position of its own: the method's declaration is shown then.
        const auto* returned = method->type->returnType;
        error(ErrorType::ERR_TYPE_ERROR, "%1%: illegal return type for method%2%", returned,
              returned->srcInfo.isValid() ? Util::SourceInfo() : method->srcInfo);
    }
    if (method->name.name == ext->name.name) {
        if (calledBy == nullptr && !method->type->typeParameters->parameters.empty()) {
            error(ErrorType::ERR_TYPE_ERROR, "%1%: Constructors cannot have type parameters",
                  method->type->typeParameters);
            return type;
        }
        // A constructor takes the extern's own type parameters.
        auto* signature = new IR::Type_Method(type->srcInfo, ext->typeParameters,
                                              type->returnType, type->parameters,
                                              method->name.name);
        const IR::Type* canon = canonicalize(signature);
        if (canon == nullptr) return type;
        if (canon != signature && learn(canon, this, getChildContext())) return type;
        auto* tt = new IR::Type_Type(canon);
        setTypes(getOriginal(), type, tt);
        setType(signature, tt);
        return type;
    }
    setTypeType(type);
    return type;
}

const IR::Node* TypeInferenceBase::postorder(const IR::Type_Newtype* type) {
    setTypeType(type);
    const IR::Type* base = getTypeType(type->type);
    if (base == nullptr) return type;
    if (!base->is<IR::Type_Bits>() && !base->is<IR::Type_Boolean>() &&
        !base->is<IR::Type_Newtype>())
        error(ErrorType::ERR_TYPE_ERROR, "%1%: `type' can only be applied to base types", type);
    return type;
}

const IR::Node* TypeInferenceBase::postorder(const IR::Type_InfInt* type) {
    if (done()) return type;
    const IR::Node* original = getOriginal();
    setType(original, new IR::Type_Type(original->checkedTo<IR::Type>()));
    return type;
}

const IR::Node* TypeInferenceBase::postorder(const IR::Type_Var* typeVariable) {
    if (done()) return typeVariable;
    const IR::Type* type;
    if (typeVariable->name.name == "_")
        type = new IR::Type_Type(IR::Type_Dontcare::get());
    else
        type = new IR::Type_Type(getOriginal()->checkedTo<IR::Type>());
    setTypes(getOriginal(), typeVariable, type);
    return typeVariable;
}

}  // namespace P4
