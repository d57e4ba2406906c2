// The P4_14 primitives that send a packet elsewhere (clones, resubmit,
// recirculate) or data to the control plane (generate_digest), converted to
// the v1model extern functions.

#include "frontends/p4-14/fromv1.0/converters.h"
#include "frontends/p4-14/fromv1.0/expressionConverter.h"
#include "frontends/p4-14/fromv1.0/primitiveConverter.h"
#include "frontends/p4-14/fromv1.0/programStructure.h"
#include "lib/error.h"
#include "lib/exceptions.h"

namespace P4::P4V1 {

namespace {

// The function a primitive becomes, named as the primitive was.
const IR::PathExpression *function(const IR::Primitive *primitive, cstring name) {
    // The new name is the one the call resolves by; the primitive's own name goes along as the
    // original name, so messages can still show what the P4_14 source said.
    return new IR::PathExpression(IR::ID(primitive->srcInfo, name, primitive->name));
}

// Wraps the method call in a statement, since a primitive stands as a statement of its own. Both
// nodes carry the primitive's source position. The default is an empty type argument list, made
// afresh for each call; generate_digest passes its own.
const IR::Statement *call(const IR::Primitive *primitive, const IR::Expression *method,
                          const IR::Vector<IR::Argument> *arguments,
                          const IR::Vector<IR::Type> *typeArguments = new IR::Vector<IR::Type>()) {
    return new IR::MethodCallStatement(
        primitive->srcInfo,
        new IR::MethodCallExpression(primitive->srcInfo, method, typeArguments, arguments));
}

// resubmit and recirculate: the preserved list's index, or 0 for none.
const IR::Statement *convertPreserving(ProgramStructure *structure,
                                       const IR::Primitive *primitive, cstring name) {
    // The count is settled first because the branches below treat anything other than one operand
    // as none.
    if (primitive->operands.size() > 1)
        INTERNAL_BUG("Expected 0 or 1 operands for %1%", primitive);
    auto *arguments = new IR::Vector<IR::Argument>();
    if (primitive->operands.size() == 1) {
        // The operand names a field list, so it is looked up as one and not run through the
        // expression converter. A null result adds no argument, not even the 0 used below.
        if (const auto *index = structure->listIndex(primitive->operands.at(0)))
            arguments->push_back(new IR::Argument(index));
    } else {
        // With no operand the call still takes one argument: resubmit() passes an unsigned 8-bit
        // 0.
        arguments->push_back(new IR::Argument(new IR::Constant(IR::Type_Bits::get(8, false), 0)));
    }
    return call(primitive, function(primitive, name), arguments);
}

}  // namespace

// Builds the arguments in the order kind, session, then list index. For example, clone_i2e(5, fl)
// becomes a call of the model's cloneWithFieldList function with the i2e kind, 5 cast to the
// session type, and the index found for fl; clone_i2e(5) calls the plain clone function with the
// first two only.
const IR::Statement *convertClone(ProgramStructure *structure, const IR::Primitive *primitive,
                                  Model::Elem kind) {
    const auto &model = structure->v1model.clone;
    auto size = primitive->operands.size();
    // This must come before operand 0 is read, and it leaves size == 2 as the only other case
    // below.
    if (size != 1 && size != 2) INTERNAL_BUG("Expected 1 or 2 operands for %1%", primitive);
    ExpressionConverter converter(structure);
    const auto *session = converter.convert(primitive->operands.at(0));
    auto *arguments = new IR::Vector<IR::Argument>();
    // The kind is a member of an enum type, so it is written as a member access on the type's
    // name.
    auto *cloneType =
        new IR::TypeNameExpression(new IR::Type_Name(new IR::Path(IR::ID(model.cloneType.name))));
    arguments->push_back(new IR::Argument(new IR::Member(cloneType, IR::ID(kind.name))));
    // The cast is explicit because P4_16 does not convert between bit widths implicitly, and the
    // session operand may have another width.
    arguments->push_back(new IR::Argument(
        new IR::Cast(primitive->operands.at(0)->srcInfo, model.sessionType, session)));
    cstring name = model.name;
    // The second operand changes the function called as well as the argument count, so name and
    // index are chosen together.
    if (size == 2) {
        name = model.cloneWithFieldList.name;
        if (const auto *index = structure->listIndex(primitive->operands.at(1)))
            arguments->push_back(new IR::Argument(index));
    }
    return call(primitive, function(primitive, name), arguments);
}

// One class per primitive, each with the instance that registers it.
#define CLONE_PRIMITIVE(NAME)                                                            \
    class PrimitiveConverter_##NAME##_ : public PrimitiveConverter {                     \
        PrimitiveConverter_##NAME##_() : PrimitiveConverter(#NAME, 0) {}                 \
        static PrimitiveConverter_##NAME##_ singleton;                                   \
                                                                                         \
     public:                                                                             \
        const IR::Statement *convert(ProgramStructure *structure,                        \
                                     const IR::Primitive *primitive) override;           \
    };                                                                                   \
    PrimitiveConverter_##NAME##_ PrimitiveConverter_##NAME##_::singleton;                \
    const IR::Statement *PrimitiveConverter_##NAME##_::convert(ProgramStructure *structure, \
                                                               const IR::Primitive *primitive)

// The macro ends with the signature of convert, so these braces are its body, and structure and
// primitive are its parameters.
CLONE_PRIMITIVE(recirculate) {
    return convertPreserving(structure, primitive, structure->v1model.recirculate.name);
}

// The long spelling and clone_e2e give the same call; they are separate classes because each
// registers under one primitive name.
CLONE_PRIMITIVE(clone_egress_pkt_to_egress) {
    return convertClone(structure, primitive, structure->v1model.clone.cloneType.e2e);
}

CLONE_PRIMITIVE(clone_e2e) {
    return convertClone(structure, primitive, structure->v1model.clone.cloneType.e2e);
}

CLONE_PRIMITIVE(clone_ingress_pkt_to_egress) {
    return convertClone(structure, primitive, structure->v1model.clone.cloneType.i2e);
}

CLONE_PRIMITIVE(clone_i2e) {
    return convertClone(structure, primitive, structure->v1model.clone.cloneType.i2e);
}

CLONE_PRIMITIVE(resubmit) {
    return convertPreserving(structure, primitive, structure->v1model.resubmit.name);
}

// Turns generate_digest(receiver, list) into a call with two values, the receiver and the list's
// fields, and one type argument, the struct made from that list.
CLONE_PRIMITIVE(generate_digest) {
    const auto &model = structure->v1model.digestReceiver;
    if (primitive->operands.size() != 2) INTERNAL_BUG("Expected 2 operands for %1%", primitive);
    ExpressionConverter converter(structure);
    const auto *receiver = primitive->operands.at(0);
    auto *arguments = new IR::Vector<IR::Argument>();
    // A signed field is cast in two steps, width then sign.
    arguments->push_back(new IR::Argument(ProgramStructure::castTo(
        model.receiverType, converter.convert(receiver), receiver->srcInfo)));
    const auto *list = primitive->operands.at(1);
    // Only an operand that is a plain name can be looked up among the field lists. The warning
    // does not stop the conversion: the fields are still sent.
    if (const auto *path = list->to<IR::PathExpression>()) {
        const auto *declared = structure->fieldLists.get(path->path->name.name);
        if (declared != nullptr && structure->takesPayload(declared))
            warning(ErrorType::WARN_UNSUPPORTED,
                    "%1%: the packet payload is left out of the digest: a digest sends fields only",
                    primitive);
    }
    // Both conversions run before either result is tested, so problems found by each are reported.
    const auto *data = structure->convertFieldList(list);
    const auto *type = structure->createFieldListType(list);
    // Without a struct there is no digest to send; both calls above have
    // said why, and a null result would have the primitive called unknown.
    if (type == nullptr) return new IR::EmptyStatement(primitive->srcInfo);
    // The type argument below refers to the struct by name only, so the struct itself has to be
    // among the program's declarations for that name to resolve.
    structure->declarations->push_back(type);
    if (data != nullptr) arguments->push_back(new IR::Argument(data));
    auto *typeArguments = new IR::Vector<IR::Type>();
    typeArguments->push_back(new IR::Type_Name(new IR::Path(type->name)));
    return call(primitive, function(primitive, model.name), arguments, typeArguments);
}

#undef CLONE_PRIMITIVE

}  // namespace P4::P4V1
