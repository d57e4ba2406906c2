#ifndef FRONTENDS_COMMON_CONSTANTFOLDING_H_
#define FRONTENDS_COMMON_CONSTANTFOLDING_H_

#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_set.h>

#include "frontends/common/resolveReferences/resolveReferences.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"
#include "ir/visitor.h"
#include "lib/big_int.h"
#include "lib/ordered_map.h"

namespace P4 {

class TypeChecking;

/// Lets a target replace path expressions its own way while folding.
class ConstantFoldingPolicy {
 public:
    virtual ~ConstantFoldingPolicy() = default;
    /// A replacement for `expression`, or null to let the folder decide.
    /// Returning `expression` itself keeps the name unfolded.
    virtual const IR::Node* hook(Visitor&, IR::PathExpression*) { return nullptr; }
};

/// Copies an expression so that each of its constants (and their types) is
/// a node of its own: a value placed somewhere new never shares a constant
/// or an `int` type variable with another place.
class CloneConstants : public Transform {
 public:
    CloneConstants() { setName("CloneConstants"); }
    const IR::Node* postorder(IR::Constant* constant) override;
    static const IR::Expression* clone(const IR::Expression* expression,
                                       const Visitor* calledBy);
};

/// The validity of a header literal: true for a list of its fields, false
/// for {#}, nothing for any other expression.
std::optional<bool> headerLiteralValidity(const IR::Expression* expression);

/// Removes the branch hints from the block of a branch that folding made
/// unconditional; an `unlikely` there was wrong and is reported.
class FilterLikelyAnnot : public Transform {
 public:
    FilterLikelyAnnot() { setName("FilterLikelyAnnot"); }
    const IR::Node* preorder(IR::Annotation* annotation) override;
    const IR::Node* preorder(IR::Statement* statement) override;
    const IR::Node* preorder(IR::BlockStatement* block) override;
};

/// Replaces each expression whose value is known at compile time by that
/// value, with exact arithmetic and P4's width and sign rules. Without a
/// type map it works on syntax alone.
class DoConstantFolding : public Transform, public ResolutionContext {
 protected:
    ConstantFoldingPolicy* policy;
    const DeclarationLookup* refMap;
    TypeMap* typeMap;
    bool typesKnown;
    bool warnings;
    /// The policy is the one that replaces no name.
    bool defaultPolicy;
    /// The folded value of every constant declaration met, keyed by the
    /// declaration as it was before the walk; the first value stays.
    ordered_map<const IR::Declaration_Constant*, const IR::Expression*> constants;
    /// The names of the declarations in `constants`.
    absl::flat_hash_set<cstring> constantNames;
    bool assignmentTarget = false;
    /// Inside a block annotated `disable_optimization`: the expressions
    /// there stay as written, but for what typing needs known (a width, a
    /// slice bound, an index, a constant's value), which still folds.
    bool keepWritten = false;
    /// In a kept block, visits `node`'s children with everything folded and
    /// prunes the walk; false, visiting nothing, elsewhere.
    bool visitFolded(IR::Node* node);

    /// A select that folded may be one copy of several: a sub-parser
    /// inlined at each of its applications. Its unreachable cases are
    /// reported at the end of the walk, and only those that no other copy
    /// of the same source reaches.
    struct PendingSelectWarning {
        const IR::Node* node;
        std::pair<unsigned, unsigned> start;  // where its source starts
        bool noCaseMatches;
    };
    std::vector<PendingSelectWarning> pendingSelectWarnings;
    /// Source starts of the cases and selects that some copy may reach.
    std::set<std::pair<unsigned, unsigned>> reachedCases, reachedSelects;
    void selectWarning(const IR::Node* node, bool noCaseMatches);
    void reportSelectWarning(const IR::Node* node, bool noCaseMatches);

    enum class Result { Yes, No, DontKnow };

    const IR::Constant* cast(const IR::Constant* value, unsigned base, const IR::Type_Bits* type,
                             bool noWarning) const;
    const IR::Node* binary(const IR::Operation_Binary* e,
                           std::function<big_int(const big_int&, const big_int&)> op,
                           bool saturating = false);
    const IR::Node* compare(const IR::Operation_Binary* e);
    const IR::Node* shift(const IR::Operation_Binary* e);
    /// `e`, a shift by zero, as the value of its left operand in the shift's
    /// type.
    const IR::Node* unshifted(const IR::Operation_Binary* e);
    /// Whether the value `keySet` (of type `keySetType`, when known) matches
    /// the select key `constant`.
    Result setContains(const IR::Expression* keySet, const IR::Expression* constant,
                       const IR::Type* keySetType = nullptr) const;
    /// Appends the scalar leaves of the struct value `value` of type `type`
    /// in field order (nested structs flattened); false when its form is
    /// not one known here.
    bool structLeaves(const IR::Expression* value, const IR::Type* type,
                      std::vector<const IR::Expression*>& leaves) const;
    /// Whether `expr` is a member of `error` written on the type.
    bool isErrorMember(const IR::Expression* expr) const;
    /// `getConstant`, with a serializable enum's member as its value.
    const IR::Expression* getNumber(const IR::Expression* expr) const;
    /// The value of a member of a serializable enum, or of a constant cast
    /// to one; null for anything else.
    const IR::Constant* serEnumValue(const IR::Expression* expression) const;
    /// Whether folding leaves the node `e` as it is, whatever its children
    /// become; false when unsure.
    bool foldsNothing(const IR::Expression* e) const;
    /// Whether folding leaves the whole subtree of `node` as it is, in any
    /// context: then it is neither walked nor copied. False when unsure.
    bool foldsNothingBelow(const IR::Node* node) const;
    const IR::Expression* stackLiteralElement(const IR::ArrayIndex* e,
                                              const IR::HeaderStackExpression* literal);

 public:
    DoConstantFolding(const DeclarationLookup* refMap, TypeMap* typeMap, bool warnings = true,
                      ConstantFoldingPolicy* policy = nullptr);
    /// Looks names up itself, in the scopes around the visited node.
    explicit DoConstantFolding(TypeMap* typeMap, bool warnings = true,
                               ConstantFoldingPolicy* policy = nullptr);

    /// `expression` (or a copy of it) when it is a compile-time value, else null.
    const IR::Expression* getConstant(const IR::Expression* expression) const;
    /// False when getConstant refuses `expression` by its kind alone.
    static bool mayBeConstant(const IR::Expression* expression);

    const IR::Node* postorder(IR::Type_Bits* type) override;
    const IR::Node* postorder(IR::Type_Varbits* type) override;
    const IR::Node* postorder(IR::Neg* e) override;
    const IR::Node* postorder(IR::UPlus* e) override;
    const IR::Node* postorder(IR::Cmpl* e) override;
    const IR::Node* postorder(IR::LNot* e) override;
    const IR::Node* postorder(IR::Mul* e) override;
    const IR::Node* preorder(IR::BaseAssignmentStatement* statement) override;
    const IR::Node* preorder(IR::MethodCallStatement* statement) override;
    const IR::Node* postorder(IR::Div* e) override;
    const IR::Node* postorder(IR::Mod* e) override;
    const IR::Node* postorder(IR::Add* e) override;
    const IR::Node* postorder(IR::Sub* e) override;
    const IR::Node* postorder(IR::AddSat* e) override;
    const IR::Node* postorder(IR::SubSat* e) override;
    const IR::Node* postorder(IR::Shl* e) override { return shift(e); }
    const IR::Node* postorder(IR::Shr* e) override { return shift(e); }
    const IR::Node* postorder(IR::Equ* e) override { return compare(e); }
    const IR::Node* postorder(IR::Neq* e) override { return compare(e); }
    const IR::Node* postorder(IR::Lss* e) override;
    const IR::Node* postorder(IR::Leq* e) override;
    const IR::Node* postorder(IR::Grt* e) override;
    const IR::Node* postorder(IR::Geq* e) override;
    const IR::Node* postorder(IR::BAnd* e) override;
    const IR::Node* postorder(IR::BOr* e) override;
    const IR::Node* postorder(IR::BXor* e) override;
    const IR::Node* postorder(IR::LAnd* e) override;
    const IR::Node* postorder(IR::LOr* e) override;
    const IR::Node* postorder(IR::PathExpression* e) override;
    const IR::Node* preorder(IR::Type_Bits* type) override;
    const IR::Node* preorder(IR::Type_Varbits* type) override;
    const IR::Node* preorder(IR::Type_Array* type) override;
    const IR::Node* preorder(IR::Slice* e) override;
    const IR::Node* preorder(IR::PlusSlice* e) override;
    const IR::Node* postorder(IR::Slice* e) override;
    const IR::Node* postorder(IR::PlusSlice* e) override;
    const IR::Node* postorder(IR::Member* e) override;
    const IR::Node* postorder(IR::MethodCallExpression* e) override;
    const IR::Node* postorder(IR::Concat* e) override;
    const IR::Node* preorder(IR::ArrayIndex* e) override;
    const IR::Node* postorder(IR::Mux* e) override;
    const IR::Node* postorder(IR::Cast* e) override;
    const IR::Node* postorder(IR::SelectExpression* e) override;
    const IR::Node* apply_visitor(const IR::Node* n, const char* name = nullptr) override;
    profile_t init_apply(const IR::Node* root) override;
    using Transform::end_apply;
    void end_apply(const IR::Node* root) override;
    const IR::Node* preorder(IR::Declaration_Constant* d) override;
    const IR::Node* postorder(IR::Declaration_Constant* d) override;
    const IR::Node* postorder(IR::IfStatement* statement) override;
    const IR::Node* preorder(IR::BlockStatement* block) override;
    const IR::Node* preorder(IR::SwitchCase* c) override;
};

/// Re-types the program (when types are wanted), folds it, and forgets the
/// types when the folding changed it.
class ConstantFolding : public PassManager {
 public:
    ConstantFolding(TypeMap* typeMap, bool warnings = true, TypeChecking* typeChecking = nullptr,
                    ConstantFoldingPolicy* policy = nullptr);
    explicit ConstantFolding(ConstantFoldingPolicy* policy = nullptr)
        : ConstantFolding(nullptr, true, nullptr, policy) {}
};

}  // namespace P4

#endif  // FRONTENDS_COMMON_CONSTANTFOLDING_H_
