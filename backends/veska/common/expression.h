#ifndef BACKENDS_VESKA_COMMON_EXPRESSION_H_
#define BACKENDS_VESKA_COMMON_EXPRESSION_H_

#include <absl/container/flat_hash_map.h>

#include <optional>

#include "backends/common/portableProgramStructure.h"
#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/p4/coreLibrary.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "ir/visitor.h"
#include "lib/json.h"
#include "lib/ordered_map.h"

namespace P4::VESKA {

/// Makes the truncation of bit-vector arithmetic to its result width an
/// explicit operation: `& mask` for bit<w>, a two's-complement reduction for
/// int<w>. Types of every node made are recorded in the type map.
class ArithmeticFixup : public Transform {
    TypeMap *typeMap;

 public:
    explicit ArithmeticFixup(TypeMap *typeMap);
    const IR::Expression *fix(const IR::Expression *e, const IR::Type_Bits *type);
    const IR::Expression *updateType(const IR::Expression *e);
    const IR::Node *postorder(IR::Expression *e) override;
    const IR::Node *postorder(IR::Neg *e) override;
    const IR::Node *postorder(IR::Cmpl *e) override;
    const IR::Node *postorder(IR::Operation_Binary *e) override;
    const IR::Node *postorder(IR::Cast *e) override;
};

/// The code of the error constant `member` names (`error.X`); none when it
/// names no error constant.
std::optional<unsigned> errorConstantCode(const IR::Member *member, TypeMap *typeMap,
                                          const ProgramStructure *structure);

/// Whether `json` is an operand ({"type": ..., "value": ...}) of the kind
/// `type`.
bool isOperand(const Util::IJson *json, const char *type);

/// Encodes the lowered program's expressions as the target's operands
/// ({"type": ..., "value": ...}). One converter per program; the JSON of a
/// node, once recorded, stays for the whole run.
class ExpressionConverter : public Inspector {
 protected:
    ReferenceMap *refMap;
    TypeMap *typeMap;
    PortableProgramStructure *structure;
    P4CoreLibrary &corelib;
    cstring scalarsName;
    cstring scalarsTypeName;
    // One entry per converted node for the whole run: kept compact, and
    // only looked up (the log lists it by node id).
    absl::flat_hash_map<const IR::Expression *, Util::IJson *> resultMap;
    // The operands of action parameters of a signed type, with their widths.
    // Action data carries no sign (a parameter has only a width), so such an
    // operand is reinterpreted before an operation uses it. Only looked up.
    absl::flat_hash_map<const Util::IJson *, unsigned> signedParams;

 public:
    bool leftValue = false;
    bool withConstantWidths = false;
    /// Operands only: operations are reported as too complex.
    bool simpleExpressionsOnly = false;

    ExpressionConverter(ReferenceMap *refMap, TypeMap *typeMap,
                        PortableProgramStructure *structure, cstring scalarsName,
                        cstring scalarsTypeName);
    ~ExpressionConverter() override = default;

    /// The instance that holds the locals and the flattened metadata.
    cstring scalarsInstance() const { return scalarsName; }
    /// Its header type.
    cstring scalarsType() const { return scalarsTypeName; }

    /// The target's encoding of a reference to a parser or control parameter
    /// (or to its field `fieldName`); null for the general rules.
    virtual Util::IJson *convertParam(const IR::Parameter *param, cstring fieldName) = 0;

    Util::IJson *convert(const IR::Expression *e, bool doFixup, bool wrap, bool convertBool);
    Util::IJson *convertLeftValue(const IR::Expression *e);
    /// An action selector's input: the NIC takes a field there, a boolean
    /// one as its bit.
    Util::IJson *convertSelectorInput(const IR::Expression *e);
    /// A target reached through a run-time index: an expression, in the
    /// wrapped form of an operand, naming the bits written (a boolean field
    /// too, which a read would convert).
    Util::IJson *convertRuntimeTarget(const IR::Expression *e);
    /// A destination of "assign": `convertRuntimeTarget` where it is reached
    /// through a run-time index, else `convertLeftValue`.
    Util::IJson *convertWriteTarget(const IR::Expression *e);
    Util::IJson *convertWithConstantWidths(const IR::Expression *e);
    Util::IJson *get(const IR::Expression *e) const;
    void mapExpression(const IR::Expression *e, Util::IJson *json);
    Util::IJson *fixLocal(Util::IJson *json) const;
    static bool isArrayIndexRuntime(const IR::Expression *e);
    /// Whether `e` is reached through a run-time index: a stack element
    /// picked at run time, or a field of one.
    static bool isRuntimeTarget(const IR::Expression *e);
    const IR::Parameter *enclosingParamReference(const IR::Expression *e);

    void binary(const IR::Operation_Binary *e);
    /// The JSON of the value `e`.
    Util::JsonObject *literal(const IR::Constant *e) const;
    void saturated_binary(const IR::Operation_Binary *e);

    void postorder(const IR::Expression *e) override;
    void postorder(const IR::Operation_Unary *e) override;
    void postorder(const IR::Operation_Binary *e) override;
    void postorder(const IR::AddSat *e) override { saturated_binary(e); }
    void postorder(const IR::SubSat *e) override { saturated_binary(e); }
    void postorder(const IR::Constant *e) override;
    void postorder(const IR::BoolLiteral *e) override;
    void postorder(const IR::StringLiteral *e) override;
    void postorder(const IR::PathExpression *e) override;
    void postorder(const IR::TypeNameExpression *) override {}
    void postorder(const IR::Slice *e) override;
    void postorder(const IR::Member *e) override;
    bool preorder(const IR::ArrayIndex *e) override;
    void postorder(const IR::ArrayIndex *e) override;
    void postorder(const IR::Mux *e) override;
    void postorder(const IR::Cast *e) override;
    void postorder(const IR::MethodCallExpression *e) override;
    void postorder(const IR::ListExpression *e) override;
    void postorder(const IR::StructExpression *e) override;
    void postorder(const IR::IntMod *e) override;

 private:
    /// Records {"type": "expression", "value": {"op": op}} for `e` and
    /// returns its "value"; null when only simple operands are accepted.
    Util::JsonObject *startOperation(const IR::Expression *e, cstring op);
    void dumpRecorded() const;
    /// Whether the stack element `element` (being visited) is only the
    /// object of one of its fields or union members.
    bool namesElementField(const IR::Member *element) const;
    void listOf(const IR::Expression *e, const std::vector<const IR::Expression *> &elements);
};

}  // namespace P4::VESKA

#endif  // BACKENDS_VESKA_COMMON_EXPRESSION_H_
