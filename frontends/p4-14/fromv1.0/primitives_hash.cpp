// modify_field_with_hash_based_offset: a call of the v1model hash function.

#include "frontends/p4-14/fromv1.0/converters.h"
#include "frontends/p4-14/fromv1.0/expressionConverter.h"
#include "frontends/p4-14/fromv1.0/primitiveConverter.h"
#include "frontends/p4-14/fromv1.0/programStructure.h"
#include "lib/error.h"
#include "lib/exceptions.h"

namespace P4::P4V1 {

// The constructor is private, so the static singleton defined below is the one instance this class
// gets.
class PrimitiveConverter_modify_field_with_hash_based_offset_ : public PrimitiveConverter {
    PrimitiveConverter_modify_field_with_hash_based_offset_()
        : PrimitiveConverter("modify_field_with_hash_based_offset", 0) {}
    static PrimitiveConverter_modify_field_with_hash_based_offset_ singleton;

 public:
    const IR::Statement *convert(ProgramStructure *structure,
                                 const IR::Primitive *primitive) override;
};

PrimitiveConverter_modify_field_with_hash_based_offset_
    PrimitiveConverter_modify_field_with_hash_based_offset_::singleton;

// Operands arrive as destination, base, calculation, size, while the v1model call wants
// destination, algorithm, base, data, size, hence the reshuffling below. Null is returned when the
// calculation, its width, its lists or its algorithm is missing.
const IR::Statement *PrimitiveConverter_modify_field_with_hash_based_offset_::convert(
    ProgramStructure *structure, const IR::Primitive *primitive) {
    // A wrong operand count is treated as a compiler bug, not a user error, and the fixed at(0) to
    // at(3) accesses rely on it.
    if (primitive->operands.size() != 4) INTERNAL_BUG("Expected 4 operands for %1%", primitive);
    ExpressionConverter converter(structure);
    const auto *dest = converter.convert(primitive->operands.at(0));
    const auto *base = converter.convert(primitive->operands.at(1));
    const auto *size = primitive->operands.at(3);
    const auto *max = converter.convert(size);
    const auto *flc = structure->getFieldListCalculation(primitive->operands.at(2));
    if (flc == nullptr) {
        error(ErrorType::ERR_EXPECTED, "%1%: Expected a field_list_calculation",
              primitive->operands.at(2));
        return nullptr;
    }
    // The base and the size take their widths from the output width: with
    // none they would be bit<0>.
    int width = flc->output_width;
    if (width <= 0) {
        error(ErrorType::ERR_INVALID, "%1%: field_list_calculation without output_width",
              &flc->name);
        return nullptr;
    }
    // An empty result ends the conversion with no message from here.
    auto lists = structure->getFieldLists(flc);
    if (lists.empty()) return nullptr;
    if (structure->takesPayload(lists.front()))
        warning(ErrorType::WARN_UNSUPPORTED,
                "%1%: the packet payload is left out of the hash: v1model hashes fields only",
                primitive);
    // The hashed data comes from the first list, the same one the payload check looks at.
    const auto *data = converter.convert(lists.front());
    const auto *algorithm = structure->convertHashAlgorithms(flc->algorithm);
    if (algorithm == nullptr) {
        error(ErrorType::ERR_INVALID, "%1%: field_list_calculation without algorithm",
              &flc->name);
        return nullptr;
    }
    // The arguments are positional, so the pushes must keep the order of the hash parameters.
    auto *arguments = new IR::Vector<IR::Argument>();
    arguments->push_back(new IR::Argument(dest));
    arguments->push_back(new IR::Argument(algorithm));
    // Typed at the calculation, where a width past the limit is written.
    // A signed field is cast in two steps, width then sign.
    arguments->push_back(new IR::Argument(
        ProgramStructure::castTo(IR::Type_Bits::get(flc->srcInfo, width, false), base)));
    arguments->push_back(new IR::Argument(data));
    // The size gets twice the output width because it can exceed the largest hash value: with
    // output_width 16, a size of 65536 does not fit bit<16> but does fit bit<32>.
    arguments->push_back(new IR::Argument(ProgramStructure::castTo(
        IR::Type_Bits::get(flc->srcInfo, 2 * width, false), max, size->srcInfo)));
    // The call resolves by the v1model name, while the ID keeps the P4_14 primitive name as its
    // original name.
    auto *method = new IR::PathExpression(
        IR::ID(primitive->srcInfo, structure->v1model.hash.name, primitive->name));
    return new IR::MethodCallStatement(
        primitive->srcInfo, new IR::MethodCallExpression(primitive->srcInfo, method,
                                                         new IR::Vector<IR::Type>(), arguments));
}

}  // namespace P4::P4V1
