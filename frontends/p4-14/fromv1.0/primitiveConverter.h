#ifndef FRONTENDS_P4_14_FROMV1_0_PRIMITIVECONVERTER_H_
#define FRONTENDS_P4_14_FROMV1_0_PRIMITIVECONVERTER_H_

#include <map>
#include <string_view>
#include <vector>

#include "ir/ir.h"
#include "lib/cstring.h"
#include "lib/safe_vector.h"

namespace P4::P4V1 {

class ProgramStructure;

/// Annotation names read by the conversion of P4_14 programs.
extern const cstring parserValueSetSizeAnnotation;
extern const cstring modeAnnotation;
extern const cstring typeAnnotation;
extern const cstring saturatingAnnotation;

/// Turns calls of one P4_14 primitive into P4_16 statements. Each converter
/// registers itself at construction; among the converters of one name the
/// one of higher priority is asked first and may leave a call to the next
/// by returning null.
class PrimitiveConverter {
    static std::map<cstring, std::vector<PrimitiveConverter *>> *all_converters;

 protected:
    cstring primitiveName;
    int priority;

    PrimitiveConverter(std::string_view name, int priority);
    /// The P4_16 form of each operand, in order. A whole header or metadata
    /// instance is refused as an operand unless `instances` (modify_field
    /// copies one).
    safe_vector<const IR::Expression *> convertArgs(ProgramStructure *structure,
                                                    const IR::Primitive *primitive,
                                                    bool instances = false);

 public:
    /// Reports `operand` of `primitive` when it is a whole header or
    /// metadata instance where a field is expected; whether it did.
    static bool refusedInstance(const IR::Primitive *primitive, const IR::Expression *operand);

    PrimitiveConverter(const PrimitiveConverter &) = delete;
    PrimitiveConverter &operator=(const PrimitiveConverter &) = delete;
    virtual ~PrimitiveConverter();
    /// The statement for the call; null when this converter leaves it.
    virtual const IR::Statement *convert(ProgramStructure *structure,
                                         const IR::Primitive *primitive) = 0;

    /// The first statement a converter of the primitive's name gives; null
    /// when none is registered or all decline.
    static const IR::Statement *cvtPrimitive(ProgramStructure *structure,
                                             const IR::Primitive *primitive);
    /// Reports each operand of the registered primitive `primitive` that is
    /// a whole header or metadata instance, or a condition (a comparison,
    /// valid()), where it takes a field or a value; whether there was one.
    static bool refusedOperands(const IR::Primitive *primitive);
    /// Reports `operand` of `primitive` when it is a condition that would be
    /// cast to the type of the field the primitive writes, which only a
    /// bit<1> field can take; whether it did.
    static bool refusedCondition(const IR::Primitive *primitive, const IR::Expression *operand);
    /// The registered converters by name, highest priority first.
    static const std::map<cstring, std::vector<PrimitiveConverter *>> &registry();
};

/// Converts P4_14 extern types, instances and method calls. An
/// architecture may register its own converter for an extern type; every
/// other type goes through the default one.
class ExternConverter {
    static std::map<cstring, ExternConverter *> *cvtForType;

 public:
    ExternConverter() = default;
    ExternConverter(const ExternConverter &) = delete;
    ExternConverter &operator=(const ExternConverter &) = delete;

    virtual const IR::Type_Extern *convertExternType(ProgramStructure *structure,
                                                     const IR::Type_Extern *type, cstring name);
    virtual const IR::Declaration_Instance *convertExternInstance(
        ProgramStructure *structure, const IR::Declaration_Instance *ext, cstring name,
        IR::IndexedVector<IR::Declaration> *scope);
    virtual const IR::Statement *convertExternCall(ProgramStructure *structure,
                                                   const IR::Declaration_Instance *ext,
                                                   const IR::Primitive *primitive);
    /// Whether the instance is declared once at the top level rather than
    /// in each control that uses it.
    virtual bool convertAsGlobal(ProgramStructure *structure,
                                 const IR::Declaration_Instance *ext);
    virtual ~ExternConverter() = default;

    /// The converter for extern type `type`, or the default one.
    static ExternConverter *get(cstring type);
    /// Installs `cvt` for `type`, replacing any earlier one; never owns it.
    static void addConverter(cstring type, ExternConverter *cvt);
};

}  // namespace P4::P4V1

#endif  // FRONTENDS_P4_14_FROMV1_0_PRIMITIVECONVERTER_H_
