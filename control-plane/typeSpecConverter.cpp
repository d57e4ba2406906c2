/*
 * Turns P4 types into P4Runtime type specs by a visitor whose preorder methods each record a
 * result in the shared `specs` map, keyed by the IR type. Anonymous types such as bits or tuples
 * get a complete spec there, while a named type yields only a reference by name. The body of a
 * named declaration goes into `typeInfo`, once per control-plane name, and its own entry in
 * `specs` is null. Recursion runs through `specOf`, which visits a part and then reads its spec
 * back, so a part must be visited before its spec can be copied into the enclosing one.
 */
#include "control-plane/typeSpecConverter.h"

#include "control-plane/bytestrings.h"
#include "control-plane/flattenHeader.h"
#include "control-plane/p4RuntimeArchHandler.h"
#include "lib/error.h"
#include "lib/exceptions.h"

namespace P4::ControlPlaneAPI {

namespace p4configv1 = ::p4::config::v1;

// `typeInfo` may be null, and it is not checked here as the two maps are: specs are still built,
// but no declaration is described.
TypeSpecConverter::TypeSpecConverter(const ReferenceMap *refMap, TypeMap *typeMap,
                                     p4configv1::P4TypeInfo *typeInfo)
    : refMap(refMap), typeMap(typeMap), typeInfo(typeInfo) {
    INTERNAL_CHECK(refMap != nullptr, "Null refMap");
    INTERNAL_CHECK(typeMap != nullptr, "Null typeMap");
    setName("TypeSpecConverter");
}

// Uses a fresh converter per call, so `specs` is not shared between calls; what lasts is the
// returned spec and the entries added to `typeInfo`. The result is null when `type` is itself a
// declaration, such as a struct or header, since those record null and matter only for their
// effect on `typeInfo`.
const p4configv1::P4DataTypeSpec *TypeSpecConverter::convert(const ReferenceMap *refMap,
                                                             TypeMap *typeMap, const IR::Type *type,
                                                             p4configv1::P4TypeInfo *typeInfo) {
    TypeSpecConverter converter(refMap, typeMap, typeInfo);
    type->apply(converter);
    auto it = converter.specs.find(type);
    return it == converter.specs.end() ? nullptr : it->second;
}

// Requires a part that has a spec of its own. A missing entry and a recorded null both end in the
// internal check, so passing a struct declaration here aborts, whereas passing a `Type_Name` that
// refers to it works. `role` only labels the message.
const p4configv1::P4DataTypeSpec *TypeSpecConverter::specOf(const IR::Type *part,
                                                            const char *role) {
    visit(part);
    auto it = specs.find(part);
    const p4configv1::P4DataTypeSpec *spec = it == specs.end() ? nullptr : it->second;
    INTERNAL_CHECK(spec != nullptr, "Null %1%", role);
    return spec;
}

// Fallback for type classes without an overload here. The empty spec it records is not null, so an
// enclosing `specOf` can carry on after the error and further problems are still reported.
bool TypeSpecConverter::preorder(const IR::Type *type) {
    error(ErrorType::ERR_UNEXPECTED, "Unexpected type %1%", type);
    specs[type] = new p4configv1::P4DataTypeSpec();
    return false;
}

bool TypeSpecConverter::preorder(const IR::Type_Boolean *type) {
    auto *spec = new p4configv1::P4DataTypeSpec();
    // The bool spec has nothing to fill in; calling the mutable accessor is what selects this
    // alternative of the message.
    spec->mutable_bool_();
    specs[type] = spec;
    return false;
}

// Signedness picks the alternative: `int<8>` becomes `int` with bitwidth 8, `bit<8>` becomes `bit`
// with bitwidth 8.
bool TypeSpecConverter::preorder(const IR::Type_Bits *type) {
    auto *spec = new p4configv1::P4DataTypeSpec();
    auto *bitstring = spec->mutable_bitstring();
    if (type->isSigned)
        bitstring->mutable_int_()->set_bitwidth(type->width_bits());
    else
        bitstring->mutable_bit()->set_bitwidth(type->width_bits());
    specs[type] = spec;
    return false;
}

bool TypeSpecConverter::preorder(const IR::Type_Varbits *type) {
    auto *spec = new p4configv1::P4DataTypeSpec();
    // The size of a varbit is an upper bound, so it is recorded as a maximum, not as an exact
    // width.
    spec->mutable_bitstring()->mutable_varbit()->set_max_bitwidth(type->size);
    specs[type] = spec;
    return false;
}

bool TypeSpecConverter::preorder(const IR::Type_BaseList *type) {
    auto *spec = new p4configv1::P4DataTypeSpec();
    auto *tuple = spec->mutable_tuple();
    // Members are added in component order, which is their only identity, as tuple members have no
    // names.
    for (const auto *component : type->components)
        *tuple->add_members() = *specOf(component, "cTypeSpec");
    specs[type] = spec;
    return false;
}

// Builds the reference to a declared type, then visits the declaration so that `typeInfo` holds
// the entry the reference names. A typedef leaves no trace of its own: its target's spec pointer
// is stored for this name too.
bool TypeSpecConverter::preorder(const IR::Type_Name *type) {
    const auto *decl = refMap->getDeclaration(type->path, true);
    cstring name = decl->controlPlaneName();
    auto *spec = new p4configv1::P4DataTypeSpec();
    if (decl->is<IR::Type_Struct>()) {
        spec->mutable_struct_()->set_name(name.string());
    } else if (decl->is<IR::Type_Header>()) {
        spec->mutable_header()->set_name(name.string());
    } else if (decl->is<IR::Type_HeaderUnion>()) {
        spec->mutable_header_union()->set_name(name.string());
    } else if (decl->is<IR::Type_Enum>()) {
        spec->mutable_enum_()->set_name(name.string());
    } else if (decl->is<IR::Type_SerEnum>()) {
        spec->mutable_serializable_enum()->set_name(name.string());
    } else if (decl->is<IR::Type_Error>()) {
        // Errors are referred to without a name, because `typeInfo` holds a single error
        // description.
        spec->mutable_error();
    } else if (const auto *typedefDecl = decl->to<IR::Type_Typedef>()) {
        // The typedef's target stands for it, the very same spec.
        specs[type] = specOf(typedefDecl->type, "typeSpec");
        return false;
    } else if (decl->is<IR::Type_Newtype>()) {
        spec->mutable_new_type()->set_name(name.string());
    } else {
        INTERNAL_BUG("Unexpected named type %1%", type);
    }
    // The declaration's visit records null under the declaration node; the reference is recorded
    // under the `Type_Name` node, so the two don't collide.
    visit(decl->to<IR::Node>());
    specs[type] = spec;
    return false;
}

bool TypeSpecConverter::preorder(const IR::Type_Array *type) {
    // The element may be named through a typedef: its target decides.
    const IR::Node *element = type->elementType;
    // Follows names and typedefs in turn until something else is reached. With `typedef H h_t;
    // typedef h_t g_t;`, an array of `g_t` goes from `g_t` to `h_t` to `H`, and stops at the
    // header declaration.
    while (const auto *elementName = element->to<IR::Type_Name>()) {
        element = refMap->getDeclaration(elementName->path, true)->getNode();
        if (const auto *typedefDecl = element->to<IR::Type_Typedef>()) element = typedefDecl->type;
    }
    auto *spec = new p4configv1::P4DataTypeSpec();
    // Recorded before the element is checked, so that the unsupported case below still leaves a
    // non-null, empty spec and an enclosing `specOf` doesn't abort after the reported error.
    specs[type] = spec;
    // P4Runtime has stacks of headers and of header unions only.
    if (!element->is<IR::Type_Header>() && !element->is<IR::Type_HeaderUnion>()) {
        error(ErrorType::ERR_UNSUPPORTED,
              "%1%: the control plane has no form for an array of %2%; P4Runtime describes "
              "arrays of headers and of header unions only",
              type, type->elementType);
        return false;
    }
    const auto *decl = element->to<IR::IDeclaration>();
    cstring name = decl->controlPlaneName();
    const auto *size = type->size->to<IR::Constant>();
    INTERNAL_CHECK(size != nullptr && size->value >= 0, "%1%: invalid header stack size",
                   type->size);
    auto stackSize = static_cast<int32_t>(static_cast<uint32_t>(size->value & 0xffffffffu));
    if (element->is<IR::Type_Header>()) {
        auto *stack = spec->mutable_header_stack();
        stack->mutable_header()->set_name(name.string());
        stack->set_size(stackSize);
    } else {
        auto *stack = spec->mutable_header_union_stack();
        stack->mutable_header_union()->set_name(name.string());
        stack->set_size(stackSize);
    }
    // The stack spec carries only the element's name; this visit puts the header or union itself
    // into `typeInfo`.
    visit(element);
    return false;
}

bool TypeSpecConverter::preorder(const IR::Type_Struct *type) {
    cstring name = type->controlPlaneName();
    // The entry is tested by control-plane name, so a struct reached through several fields is
    // described once. It is stored only after its fields are converted, which puts the types they
    // name into `typeInfo` first.
    if (typeInfo != nullptr && typeInfo->structs().count(name.string()) == 0) {
        p4configv1::P4StructTypeSpec structSpec;
        for (const auto *field : type->fields) {
            auto *member = structSpec.add_members();
            member->set_name(field->controlPlaneName().string());
            *member->mutable_type_spec() = *specOf(field->type, "fTypeSpec");
        }
        (*typeInfo->mutable_structs())[name.string()] = structSpec;
    }
    // Null marks a declaration: users get at it by the name reference built for `Type_Name`, not
    // by a spec of its own.
    specs[type] = nullptr;
    return false;
}

bool TypeSpecConverter::preorder(const IR::Type_Header *type) {
    // Works on the flattened header, so the members listed are leaf fields, while the entry keeps
    // the name of the original type.
    const auto *flat = FlattenHeader::flatten(typeMap, type);
    cstring name = type->controlPlaneName();
    if (typeInfo != nullptr && typeInfo->headers().count(name.string()) == 0) {
        p4configv1::P4HeaderTypeSpec headerSpec;
        for (const auto *field : flat->fields) {
            // Only bit strings reach the controller as header fields; any
            // other leaf is the program's, so it is reported and left out.
            const auto *leaf = typeMap->getType(field);
            // The type map may hold no type for a field; the type written on the field then
            // serves.
            if (leaf == nullptr) leaf = field->type;
            auto bits = headerFieldBits(leaf);
            if (!bits) {
                // A field made by flattening stands at the header's field it
                // comes from; the header's place is the fallback.
                Util::SourceInfo at = field->srcInfo.isValid() ? field->srcInfo : type->srcInfo;
                error(ErrorType::ERR_UNSUPPORTED,
                      "%1%Only bitstring fields expected in flattened header type %2%, but field "
                      "%3% has type %4%, which has no bit-string form for the controller",
                      at, type->name.name, field->controlPlaneName(), leaf->toString());
                // Only this field is dropped; the fields after it are still checked and the header
                // still gets its entry.
                continue;
            }
            auto *member = headerSpec.add_members();
            member->set_name(field->controlPlaneName().string());
            *member->mutable_type_spec() = *bits;
        }
        (*typeInfo->mutable_headers())[name.string()] = headerSpec;
    }
    specs[type] = nullptr;
    return false;
}

// Gives the bit-string form of a header leaf, or nothing when there is none, which the caller
// reports. As a side effect, serializable enums and new types met here are described in
// `typeInfo`.
std::optional<p4configv1::P4BitstringLikeTypeSpec> TypeSpecConverter::headerFieldBits(
    const IR::Type *leaf) {
    if (leaf->is<IR::Type_Bits>() || leaf->is<IR::Type_Varbits>())
        return specOf(leaf, "fTypeSpec")->bitstring();
    // A serializable enum's member is its underlying type's bits, as for a
    // controller header's field; the enum is described too.
    if (const auto *serEnum = leaf->to<IR::Type_SerEnum>()) {
        visit(serEnum);
        return specOf(typeMap->getTypeType(serEnum->type, true), "typeSpec")->bitstring();
    }
    const auto *newtype = leaf->to<IR::Type_Newtype>();
    if (newtype == nullptr) return std::nullopt;
    // A new type is the controller's bits, as everywhere else: those of its
    // translation, else those of the type under it. Its own description
    // goes into the type information too.
    visit(newtype);
    TranslationAnnotation translation;
    if (hasTranslationAnnotation(newtype, &translation)) {
        // A translation to a string has no bit width, so such a field has no bit-string form even
        // when its underlying type is `bit<W>`.
        if (translation.controllerType.kind != ControllerType::Type::SdnBitwidth)
            return std::nullopt;
        // The controller's width replaces the data plane's: a new type over `bit<9>` translated to
        // 32 bits gives `bit` with bitwidth 32.
        p4configv1::P4BitstringLikeTypeSpec bits;
        bits.mutable_bit()->set_bitwidth(translation.controllerType.width);
        return bits;
    }
    // Unwraps nested new types: with `type bit<9> A_t; type A_t B_t;`, starting at `B_t` ends at
    // `bit<9>`. A chain ending in something else, such as bool, gives nothing.
    const IR::Type *underlying = newtype;
    while (const auto *inner = underlying->to<IR::Type_Newtype>())
        underlying = typeMap->getTypeType(inner->type, true);
    if (!underlying->is<IR::Type_Bits>() && !underlying->is<IR::Type_Varbits>())
        return std::nullopt;
    return specOf(underlying, "typeSpec")->bitstring();
}

bool TypeSpecConverter::preorder(const IR::Type_HeaderUnion *type) {
    cstring name = type->controlPlaneName();
    if (typeInfo != nullptr && typeInfo->header_unions().count(name.string()) == 0) {
        p4configv1::P4HeaderUnionTypeSpec unionSpec;
        for (const auto *field : type->fields) {
            const auto *spec = specOf(field->type, "fTypeSpec");
            // A union entry can only hold header references, so any other member spec stops the
            // conversion here.
            INTERNAL_CHECK(spec->has_header(),
                           "Only header fields expected in header union declaration %1%", type);
            auto *member = unionSpec.add_members();
            member->set_name(field->controlPlaneName().string());
            *member->mutable_header() = spec->header();
        }
        (*typeInfo->mutable_header_unions())[name.string()] = unionSpec;
    }
    specs[type] = nullptr;
    return false;
}

// Plain enum members are described by name alone, as they have no values in the program.
bool TypeSpecConverter::preorder(const IR::Type_Enum *type) {
    cstring name = type->controlPlaneName();
    if (typeInfo != nullptr && typeInfo->enums().count(name.string()) == 0) {
        p4configv1::P4EnumTypeSpec enumSpec;
        for (const auto *member : type->members)
            enumSpec.add_members()->set_name(member->controlPlaneName().string());
        (*typeInfo->mutable_enums())[name.string()] = enumSpec;
    }
    specs[type] = nullptr;
    return false;
}

bool TypeSpecConverter::preorder(const IR::Type_SerEnum *type) {
    cstring name = type->controlPlaneName();
    if (typeInfo != nullptr && typeInfo->serializable_enums().count(name.string()) == 0) {
        p4configv1::P4SerializableEnumTypeSpec enumSpec;
        // The underlying type may be a typedef's name: the width is its target's.
        int width = typeMap->getTypeType(type->type, true)->width_bits();
        enumSpec.mutable_underlying_type()->set_bitwidth(width);
        for (const auto *member : type->members) {
            auto *memberSpec = enumSpec.add_members();
            memberSpec->set_name(member->controlPlaneName().string());
            const auto *value = member->value->to<IR::Constant>();
            // The member's name is already in the entry at this point, so a member without a
            // constant value stays listed with its value unset.
            if (value == nullptr) {
                error(ErrorType::ERR_UNSUPPORTED, "%1% unsupported SerEnum member value",
                      member->value);
                continue;
            }
            // The value is encoded for the enum's underlying width; when no encoding comes back,
            // the value is left unset.
            if (auto bytes = stringRepr(value, width)) memberSpec->set_value(*bytes);
        }
        (*typeInfo->mutable_serializable_enums())[name.string()] = enumSpec;
    }
    specs[type] = nullptr;
    return false;
}

bool TypeSpecConverter::preorder(const IR::Type_Error *type) {
    // The error description is one message and not a map entry, so its presence takes the place of
    // the lookup by name used for the other kinds.
    if (typeInfo != nullptr && !typeInfo->has_error()) {
        auto *errorSpec = typeInfo->mutable_error();
        for (const auto *member : type->members)
            errorSpec->add_members(member->controlPlaneName().string());
    }
    specs[type] = nullptr;
    return false;
}

bool TypeSpecConverter::preorder(const IR::Type_Newtype *type) {
    cstring name = type->controlPlaneName();
    if (typeInfo != nullptr && typeInfo->new_types().count(name.string()) == 0) {
        // Looks through all new types to the one at the bottom, so an untranslated type over
        // another new type gets that bottom type as its `original_type`, not the intermediate
        // name.
        const IR::Type *underlying = type;
        while (const auto *newtype = underlying->to<IR::Type_Newtype>())
            underlying = typeMap->getTypeType(newtype->type, true);

        TranslationAnnotation translation;
        bool translated = hasTranslationAnnotation(type, &translation);
        // The error does not end the method: the entry is still written, so references to this new
        // type find it.
        if (translated && !underlying->is<IR::Type_Bits>()) {
            error(ErrorType::ERR_INVALID,
                  "%1%: P4Runtime requires the underlying type for a user-defined type with the "
                  "@p4runtime_translation annotation to be bit<W>; it cannot be '%2%'",
                  type, underlying);
        }
        const auto *underlyingSpec = specOf(underlying, "typeSpec");

        p4configv1::P4NewTypeSpec newTypeSpec;
        Helpers::addAnnotations(&newTypeSpec, type,
                                [](cstring n) { return n == "p4runtime_translation"_cs; });
        // An entry has either a translated type or an original one. With a translation, the
        // underlying spec is not copied, and the controller sees only the URI with a width or a
        // string.
        if (translated) {
            auto *translatedType = newTypeSpec.mutable_translated_type();
            translatedType->set_uri(translation.uri);
            switch (translation.controllerType.kind) {
                case ControllerType::Type::SdnBitwidth:
                    translatedType->set_sdn_bitwidth(translation.controllerType.width);
                    break;
                case ControllerType::Type::SdnString:
                    translatedType->mutable_sdn_string();
                    break;
            }
        } else {
            *newTypeSpec.mutable_original_type() = *underlyingSpec;
        }
        (*typeInfo->mutable_new_types())[name.string()] = newTypeSpec;
    }
    specs[type] = nullptr;
    return false;
}

// Returns the control-plane name of a new type and a null `cstring` for anything else, including a
// type the type map doesn't know.
cstring getTypeName(const IR::Type *type, TypeMap *typeMap) {
    INTERNAL_CHECK(type != nullptr, "Null type");
    // Callers pass either a type as written or a canonical one; a canonical
    // new type is its own declaration.
    const IR::Type *canonical = type;
    // For a type as written, the type map answers with a `Type_Type` wrapping the canonical type,
    // which is unwrapped here. Any other answer leaves `type` itself to be tested.
    if (!type->is<IR::Type_Newtype>()) {
        const auto *typeType = typeMap->getType(type);
        if (typeType != nullptr && typeType->is<IR::Type_Type>())
            canonical = typeType->to<IR::Type_Type>()->type;
    }
    // The key of the type's entry in `new_types`, so that it can be found.
    if (const auto *newtype = canonical->to<IR::Type_Newtype>()) return newtype->controlPlaneName();
    return cstring();
}

}  // namespace P4::ControlPlaneAPI
