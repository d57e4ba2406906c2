/*
 * Takes the intrinsic and queueing metadata fields out of the user metadata struct and redirects
 * accesses through them to the standard metadata. The program's preorder has to run first: it
 * looks up the structs and fields and keeps their addresses, and the later visits recognise their
 * nodes by comparing the originals with these addresses. No field is added to the standard
 * metadata; a field missing there is reported instead.
 */
#include "frontends/p4-14/fromv1.0/moveIntrinsic.h"

#include "frontends/p4-14/fromv1.0/fixupSupport.h"
#include "lib/enumerator.h"
#include "lib/error.h"
#include "lib/exceptions.h"

namespace P4::P4V1 {

MoveIntrinsicMetadata::MoveIntrinsicMetadata(ProgramStructure *structure) : structure(structure) {
    INTERNAL_CHECK(structure != nullptr, "Null structure");
    setName("MoveIntrinsicMetadata");
}

// Counts the declarations of the name before using one, because a missing or doubled struct here
// is an error of the conversion and not of the user's program.
const IR::Type_Struct *MoveIntrinsicMetadata::onlyStruct(const IR::P4Program *program,
                                                         cstring name) const {
    const IR::IDeclaration *found = nullptr;
    unsigned count = 0;
    for (const auto *declaration : *program->getDeclsByName(name)) {
        found = declaration;
        ++count;
    }
    // The generated program declares each of these exactly once.
    if (count != 1)
        INTERNAL_BUG("expected one declaration of %1% in the converted program, found %2%", name,
                     count);
    const auto *type = found->getNode()->to<IR::Type_Struct>();
    INTERNAL_CHECK(type != nullptr, "%1%: expected a struct type", name);
    return type;
}

// Follows the field's type name to its first declaration. An undeclared name and a declaration
// that is no struct end alike, in a user error and null.
const IR::Type_Struct *MoveIntrinsicMetadata::fieldStruct(const IR::P4Program *program,
                                                          const IR::StructField *field) const {
    const auto *typeName = field->type->to<IR::Type_Name>();
    INTERNAL_CHECK(typeName != nullptr, "%1%: expected a Type_Name", field->type);
    const IR::Type_Struct *result = nullptr;
    for (const auto *declaration : *program->getDeclsByName(typeName->path->name.name)) {
        result = declaration->getNode()->to<IR::Type_Struct>();
        break;
    }
    if (result == nullptr) error(ErrorType::ERR_INVALID, "%1%: expected a structure", typeName);
    return result;
}

const IR::Node *MoveIntrinsicMetadata::preorder(IR::P4Program *program) {
    const auto &v1model = structure->v1model;
    stdType = onlyStruct(program, v1model.standardMetadataType.name);
    userType = onlyStruct(program, v1model.metadataType.name);
    // A program need not declare this field; null then means that there is nothing to move, and
    // the same holds for the queueing field below.
    intrinsicMetadataField =
        userType->fields.getDeclaration<IR::StructField>(v1model.intrinsicMetadata.name);
    if (intrinsicMetadataField != nullptr) {
        intrinsicMetadataType = fieldStruct(program, intrinsicMetadataField);
        // After the error the queueing metadata is not looked up, so its pointers stay null.
        if (intrinsicMetadataType == nullptr) return program;
        LOG_CONVERTERS(2, "Intrinsic metadata type " << intrinsicMetadataType);
    }
    queueingMetadataField =
        userType->fields.getDeclaration<IR::StructField>(v1model.queueingMetadata.name);
    if (queueingMetadataField == nullptr) return program;
    queueingMetadataType = fieldStruct(program, queueingMetadataField);
    if (queueingMetadataType != nullptr)
        LOG_CONVERTERS(2, "Queueing metadata type " << queueingMetadataType);
    return program;
}

const IR::Node *MoveIntrinsicMetadata::postorder(IR::Type_Struct *type) {
    // Only the standard metadata struct is examined. A moved field f is later read as a field of
    // that struct, so it must already be declared there under the same name.
    if (getOriginal() != stdType) return type;
    for (const auto *moved : {intrinsicMetadataType, queueingMetadataType}) {
        if (moved == nullptr) continue;
        for (const auto *field : moved->fields) {
            if (type->fields.getDeclaration(field->name.name) != nullptr) continue;
            error(ErrorType::ERR_NOT_FOUND, "%1%: no such field in standard_metadata", field->name);
            LOG_CONVERTERS(2, "standard_metadata: " << type);
        }
    }
    return type;
}

const IR::Node *MoveIntrinsicMetadata::postorder(IR::StructField *field) {
    const auto *original = getOriginal();
    // Comparing addresses and not names keeps a field of the same name in another struct. The null
    // test is needed because an undeclared field is null too and would otherwise match. Returning
    // null removes the field.
    if (original != nullptr &&
        (original == intrinsicMetadataField || original == queueingMetadataField))
        return nullptr;
    return field;
}

// Replaces just the inner part of an access: with a user metadata parameter meta,
// meta.intrinsic_metadata.f has its first two names turned into the standard metadata path, and
// the outer member f stays in place.
const IR::Node *MoveIntrinsicMetadata::postorder(IR::Member *member) {
    const auto &v1model = structure->v1model;
    cstring name = member->member.name;
    if (name != v1model.intrinsicMetadata.name && name != v1model.queueingMetadata.name)
        return member;
    // The base must be the metadata parameter itself; a longer expression or a path with a leading
    // dot is something else that happens to have a member of this name.
    const auto *base = member->expr->to<IR::PathExpression>();
    if (base == nullptr || base->path->absolute ||
        base->path->name.name != v1model.parser.metadata.name)
        return member;
    cstring standard = v1model.standardMetadata.name;
    // The checksum controls have no standard metadata to reach: a field
    // calculated into intrinsic metadata is reported at its declaration.
    if (const auto *control = findContext<IR::P4Control>();
        control != nullptr && control->getApplyParameters()->getDeclByName(standard) == nullptr) {
        // Climbs to the nearest enclosing node with a valid source position, so that the message
        // can point into the program; failing that, the member's own position is used.
        const Visitor_Context *c = getContext();
        while (c != nullptr && !(c->node != nullptr && c->node->srcInfo.isValid())) c = c->parent;
        error(ErrorType::ERR_UNSUPPORTED,
              "%1%a calculated field of %2% is not supported: control %3% has no standard "
              "metadata",
              c != nullptr ? c->node->srcInfo : member->srcInfo, name, control->name);
        return member;
    }
    LOG_CONVERTERS(2, "Renaming reference " << member);
    // The new path keeps the source positions of the old one, so later messages still point at the
    // access as it was written.
    return new IR::PathExpression(
        new IR::Path(base->srcInfo, IR::ID(base->path->name.srcInfo, standard, standard)));
}

}  // namespace P4::P4V1
