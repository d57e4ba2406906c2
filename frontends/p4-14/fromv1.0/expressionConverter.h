#ifndef FRONTENDS_P4_14_FROMV1_0_EXPRESSIONCONVERTER_H_
#define FRONTENDS_P4_14_FROMV1_0_EXPRESSIONCONVERTER_H_

#include <functional>
#include <map>

#include "frontends/p4-14/fromv1.0/programStructure.h"
#include "frontends/p4/coreLibrary.h"
#include "ir/ir.h"
#include "ir/visitor.h"
#include "lib/ordered_set.h"

namespace P4::P4V1 {

/// The bits of a mask for a field of `width` bits: typed after a signed
/// field, a mask with its top bit set is negative, and its bits of that width
/// are what it keeps. Other masks, and any mask when `width` is not
/// positive, stay as they are.
big_int maskBits(const big_int &mask, int width);

/// Rewrites one type-checked P4_14 expression into its P4_16 form.
class ExpressionConverter : public Transform {
 public:
    using Converter = std::function<const IR::Node *(const IR::Node *)>;

 protected:
    ProgramStructure *structure;
    const P4CoreLibrary &p4lib;
    static std::map<cstring, Converter> *cvtForType;

 public:
    /// While set, a stack element indexed by `next` means `last`.
    bool treatNextAsLast = false;

    explicit ExpressionConverter(ProgramStructure *structure);

    /// The converted expression; null when the result is no expression.
    const IR::Expression *convert(const IR::Node *node);
    /// The converter an architecture registered for a node class, or none.
    static Converter get(cstring name);
    static void addConverter(cstring name, Converter converter);
    static const IR::Type *getFieldType(const IR::Type_StructLike *type, cstring name);

    const IR::Node *preorder(IR::HeaderOrMetadata *instance) override;
    const IR::Node *postorder(IR::Equ *expression) override;
    const IR::Node *postorder(IR::Neq *expression) override;
    const IR::Node *postorder(IR::Constant *expression) override;
    const IR::Node *postorder(IR::PathExpression *expression) override;
    const IR::Node *postorder(IR::Member *expression) override;
    const IR::Node *postorder(IR::Mask *expression) override;
    const IR::Node *postorder(IR::ConcreteHeaderRef *expression) override;
    const IR::Node *postorder(IR::HeaderStackItemRef *expression) override;
    const IR::Node *postorder(IR::Primitive *primitive) override;
    const IR::Node *postorder(IR::FieldList *list) override;
    const IR::Node *postorder(IR::ActionArg *argument) override;
    const IR::Node *preorder(IR::GlobalRef *reference) override;
    const IR::Node *postorder(IR::GlobalRef *reference) override;
};

/// Converts a P4_14 header or struct type: varbit sizes, field lengths,
/// field-list marks, no length annotations on the type.
class TypeConverter : public ExpressionConverter {
 public:
    using ExpressionConverter::postorder;
    explicit TypeConverter(ProgramStructure *structure) : ExpressionConverter(structure) {}
    const IR::Node *postorder(IR::Type_Varbits *type) override;
    const IR::Node *postorder(IR::StructField *field) override;
    const IR::Node *postorder(IR::Type_StructLike *type) override;
};

/// A header length may only read fields placed before the varbit field.
class ValidateLenExpr : public Inspector {
    ordered_set<cstring> priorFields;
    const IR::StructField *varbitField;

 public:
    ValidateLenExpr(ordered_set<cstring> priorFields, const IR::StructField *varbitField)
        : priorFields(std::move(priorFields)), varbitField(varbitField) {
        setName("ValidateLenExpr");
    }
    void postorder(const IR::PathExpression *expression) override;
};

/// Turns a P4_14 extern type into a P4_16 extern type named `newName`.
class FixupExtern : public Modifier {
    ProgramStructure *structure;
    cstring oldName;
    cstring newName;
    /// The type parameters being built for the method type now visited.
    IR::TypeParameters *typeParams = nullptr;

 public:
    FixupExtern(ProgramStructure *structure, cstring newName)
        : structure(structure), newName(newName) {
        setName("FixupExtern");
    }
    bool preorder(IR::Parameter *parameter) override;
    bool preorder(IR::Type_MethodBase *type) override;
    void postorder(IR::Type_MethodBase *type) override;
    void postorder(IR::Method *method) override;
    bool preorder(IR::Type_Extern *type) override;
    void postorder(IR::Type_Extern *type) override;
};

/// Names inside a length annotation become bit<32> values.
class AdjustLengths : public Transform {
 public:
    AdjustLengths() { setName("AdjustLengths"); }
    const IR::Node *postorder(IR::PathExpression *expression) override;
};

}  // namespace P4::P4V1

namespace P4 {

/// Deletes every "length" annotation of the P4_16 program.
class RemoveLengthAnnotations : public Transform {
 public:
    const IR::Node *postorder(IR::Annotation *annotation) override;
};

}  // namespace P4

#endif  // FRONTENDS_P4_14_FROMV1_0_EXPRESSIONCONVERTER_H_
