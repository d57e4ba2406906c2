// The primitives that address indexed counters, meters and registers:
// count, execute_meter, register_read and register_write become method
// calls on the v1model instances, the index cast to the object's index type.

#include "frontends/p4-14/fromv1.0/expressionConverter.h"
#include "frontends/p4-14/fromv1.0/logAs.h"
#include "frontends/p4-14/fromv1.0/primitiveConverter.h"
#include "frontends/p4-14/fromv1.0/programStructure.h"
#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/log.h"

namespace P4::P4V1 {

namespace {

/// Reports `result`, the operand `primitive` writes, when it is a whole
/// header, metadata instance or stack; whether it did.
bool refusedResult(const IR::Primitive *primitive, const IR::Expression *result) {
    if (result->type == nullptr ||
        !(result->type->is<IR::Type_StructLike>() || result->type->is<IR::Type_Array>()))
        return false;
    error(ErrorType::ERR_TYPE_ERROR, "%1%: the result %2% is not a field", primitive, result);
    return true;
}

/// The object operand `at` names; null, after `message` about the operand,
/// when it names none of kind T.
template <typename T>
const T *statefulObject(const IR::Primitive *primitive, size_t at,
                        const NamedObjectTable<T> &table, const char *message) {
    const auto *operand = primitive->operands.at(at);
    const T *object = table.named(operand);
    if (object == nullptr) error(ErrorType::ERR_EXPECTED, message, operand);
    return object;
}

template <typename T>
const IR::PathExpression *instanceOf(const T *object, const NamedObjectTable<T> &table) {
    return new IR::PathExpression(IR::ID(table.get(object)));
}

/// The bit type of a register's cells, as its declaration makes it: its own
/// width, else the default width it was declared with; null for a layout.
const IR::Type_Bits *cellType(const ProgramStructure *structure, const IR::Register *reg) {
    if (reg->width >= 1) return IR::Type_Bits::get(reg->srcInfo, reg->width, reg->signed_);
    if (!reg->layout.name.isNullOrEmpty()) return nullptr;
    return IR::Type_Bits::get(static_cast<int>(structure->defaultRegisterWidth), false);
}

const IR::Expression *castIndex(const IR::Stateful *object, const IR::Expression *index) {
    return new IR::Cast(IR::Type_Bits::get(object->index_width(), false), index);
}

/// False, after an error, when the index operand is a constant past the last
/// cell: its cast to the index type would address another cell, or none. The
/// primitive then becomes an empty statement, reported once.
bool constantIndexInRange(const IR::Stateful *object, const IR::Expression *operand) {
    const auto *constant = operand->to<IR::Constant>();
    if (constant == nullptr || object->instance_count < 1) return true;
    if (constant->value >= 0 && constant->value < object->instance_count) return true;
    // The constant may carry the index type already: the message says the
    // value as written.
    error(ErrorType::ERR_INVALID, "index %2% is out of range for %3%, which has %4% instances",
          operand, constant->value, object->name, object->instance_count);
    return false;
}

/// The method named after its v1model name but remembering the primitive.
const IR::Member *methodOf(const IR::Expression *instance, cstring method,
                           const IR::Primitive *primitive) {
    return new IR::Member(instance, IR::ID(primitive->srcInfo, method, primitive->name));
}

const IR::Statement *callStatement(const IR::Primitive *primitive, const IR::Expression *method,
                                   std::initializer_list<const IR::Expression *> values) {
    auto *args = new IR::Vector<IR::Argument>();
    for (const auto *value : values) args->push_back(new IR::Argument(value));
    return new IR::MethodCallStatement(
        new IR::MethodCallExpression(primitive->srcInfo, method, args));
}

}  // namespace

class PrimitiveConverter_count_ : public PrimitiveConverter {
    PrimitiveConverter_count_() : PrimitiveConverter("count", 0) {}

 public:
    static PrimitiveConverter_count_ singleton;
    const IR::Statement *convert(ProgramStructure *structure,
                                 const IR::Primitive *primitive) override {
        INTERNAL_CHECK(primitive->operands.size() == 2, "Expected 2 operands for %1%", primitive);
        ExpressionConverter converter(structure);
        const auto *counter = statefulObject(primitive, 0, structure->counters,
                                             "Expected a counter reference %1%");
        if (counter == nullptr) return nullptr;
        if (!constantIndexInRange(counter, primitive->operands.at(1)))
            return new IR::EmptyStatement(primitive->srcInfo);
        const auto *index = converter.convert(primitive->operands.at(1));
        const auto *method = new IR::Member(instanceOf(counter, structure->counters),
                                            IR::ID(structure->v1model.counter.increment.name));
        return callStatement(primitive, method, {castIndex(counter, index)});
    }
};
PrimitiveConverter_count_ PrimitiveConverter_count_::singleton;

class PrimitiveConverter_execute_meter_ : public PrimitiveConverter {
    PrimitiveConverter_execute_meter_() : PrimitiveConverter("execute_meter", 0) {}

 public:
    static PrimitiveConverter_execute_meter_ singleton;
    const IR::Statement *convert(ProgramStructure *structure,
                                 const IR::Primitive *primitive) override {
        LOG_PROGRAM_STRUCTURE(3, "convert execute meter " << primitive);
        // The pre-colour operand P4_14 allows has no place in a v1model
        // meter: the call is left for the caller to report as unsupported.
        if (primitive->operands.size() == 4) return nullptr;
        INTERNAL_CHECK(primitive->operands.size() == 3, "Expected 3 operands for %1%", primitive);
        ExpressionConverter converter(structure);
        const auto *meter = statefulObject(primitive, 0, structure->meters,
                                           "Expected a meter reference %1%");
        if (meter == nullptr) return nullptr;
        if (!meter->implementation.name.isNullOrEmpty()) {
            IR::ID meterName(meter->srcInfo, meter->name.name);
            warning(ErrorType::WARN_IGNORE_PROPERTY,
                    "Ignoring `implementation' field of meter %1%", &meterName);
        }
        if (!constantIndexInRange(meter, primitive->operands.at(1)))
            return new IR::EmptyStatement(primitive->srcInfo);
        // The colour goes into a field: the v1model method, generic in its
        // result, would take a whole header, metadata instance or stack.
        const auto *result = primitive->operands.at(2);
        if (refusedResult(primitive, result)) return new IR::EmptyStatement(primitive->srcInfo);
        const auto *index = converter.convert(primitive->operands.at(1));
        const auto *destination = converter.convert(result);
        const auto *method = methodOf(instanceOf(meter, structure->meters),
                                      structure->v1model.meter.executeMeter.name, primitive);
        return callStatement(primitive, method, {castIndex(meter, index), destination});
    }
};
PrimitiveConverter_execute_meter_ PrimitiveConverter_execute_meter_::singleton;

class PrimitiveConverter_register_read_ : public PrimitiveConverter {
    PrimitiveConverter_register_read_() : PrimitiveConverter("register_read", 0) {}

 public:
    static PrimitiveConverter_register_read_ singleton;
    const IR::Statement *convert(ProgramStructure *structure,
                                 const IR::Primitive *primitive) override {
        INTERNAL_CHECK(primitive->operands.size() == 3, "Expected 3 operands for %1%", primitive);
        ExpressionConverter converter(structure);
        const auto *destination = converter.convert(primitive->operands.at(0));
        const auto *reg = statefulObject(primitive, 1, structure->registers,
                                         "Expected a register reference %1%");
        if (reg == nullptr) return nullptr;
        if (!constantIndexInRange(reg, primitive->operands.at(2)))
            return new IR::EmptyStatement(primitive->srcInfo);
        // The P4_16 check would quote the call the conversion made.
        if (refusedResult(primitive, primitive->operands.at(0)))
            return new IR::EmptyStatement(primitive->srcInfo);
        const auto *index = converter.convert(primitive->operands.at(2));
        const auto *method = methodOf(instanceOf(reg, structure->registers),
                                      structure->v1model.registers.read.name, primitive);
        // The read's out argument has the register's element type: a
        // destination of another bit type reads into a temporary first, then
        // takes it with the casts that a write makes the other way.
        const auto *destinationType =
            destination->type ? destination->type->to<IR::Type_Bits>() : nullptr;
        const auto *elementType = cellType(structure, reg);
        if (elementType == nullptr || destinationType == nullptr ||
            (destinationType->width_bits() == elementType->width_bits() &&
             destinationType->isSigned == elementType->isSigned))
            return callStatement(primitive, method, {destination, castIndex(reg, index)});
        cstring name = structure->makeActionTemporaryName("tmp"_cs);
        auto *block = new IR::BlockStatement(primitive->srcInfo);
        block->push_back(new IR::Declaration_Variable(IR::ID(name), elementType));
        const auto *temporary = new IR::PathExpression(elementType, new IR::Path(IR::ID(name)));
        block->push_back(callStatement(primitive, method, {temporary, castIndex(reg, index)}));
        block->push_back(ProgramStructure::assign(primitive->srcInfo, destination,
                                                  temporary->clone(), destinationType));
        return block;
    }
};
PrimitiveConverter_register_read_ PrimitiveConverter_register_read_::singleton;

class PrimitiveConverter_register_write_ : public PrimitiveConverter {
    PrimitiveConverter_register_write_() : PrimitiveConverter("register_write", 0) {}

 public:
    static PrimitiveConverter_register_write_ singleton;
    const IR::Statement *convert(ProgramStructure *structure,
                                 const IR::Primitive *primitive) override {
        INTERNAL_CHECK(primitive->operands.size() == 3, "Expected 3 operands for %1%", primitive);
        ExpressionConverter converter(structure);
        const auto *reg = statefulObject(primitive, 0, structure->registers,
                                         "Expected a register reference %1%");
        if (reg == nullptr) return nullptr;
        const auto *indexOperand = primitive->operands.at(1);
        const auto *valueOperand = primitive->operands.at(2);
        if (!constantIndexInRange(reg, indexOperand))
            return new IR::EmptyStatement(primitive->srcInfo);
        // Only a register with a layout holds a whole instance.
        const auto *elementType = cellType(structure, reg);
        if (elementType != nullptr && refusedInstance(primitive, valueOperand))
            return new IR::EmptyStatement(primitive->srcInfo);
        const IR::Expression *index = new IR::Cast(
            indexOperand->srcInfo, IR::Type_Bits::get(reg->index_width(), false),
            converter.convert(indexOperand));
        const IR::Expression *value = converter.convert(valueOperand);
        // The value takes the register's element type, int<n> for a signed
        // register, or the write would not type-check; a change of both
        // width and signedness is two casts in P4_16.
        if (elementType != nullptr) {
            value = ProgramStructure::widthOfPlace(elementType, value);
            const auto *valueType = value->type ? value->type->to<IR::Type_Bits>() : nullptr;
            if (valueType != nullptr && valueType->isSigned != elementType->isSigned &&
                valueType->width_bits() != elementType->width_bits())
                value = new IR::Cast(IR::Type_Bits::get(elementType->width_bits(),
                                                        valueType->isSigned),
                                     value);
            value = new IR::Cast(valueOperand->srcInfo, elementType, value);
        }
        const auto *method = methodOf(instanceOf(reg, structure->registers),
                                      structure->v1model.registers.write.name, primitive);
        return callStatement(primitive, method, {index, value});
    }
};
PrimitiveConverter_register_write_ PrimitiveConverter_register_write_::singleton;

}  // namespace P4::P4V1
