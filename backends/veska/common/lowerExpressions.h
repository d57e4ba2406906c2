#ifndef BACKENDS_VESKA_COMMON_LOWEREXPRESSIONS_H_
#define BACKENDS_VESKA_COMMON_LOWEREXPRESSIONS_H_

#include "frontends/common/resolveReferences/resolveReferences.h"
#include "frontends/p4/cloner.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4::VESKA {

/// Rewrites what the target cannot run, negations, narrowing casts, casts
/// between booleans and bit strings, slices and concatenations, into
/// arithmetic, masks, comparisons and selections; splits constant shifts
/// past the target's limit and checks the width of run-time shift amounts;
/// a scalar field of a struct or header literal becomes the literal's
/// component; the name of a constant other than a number in a block
/// annotated `disable_optimization` becomes its value. Every node made is
/// typed in the type map.
class LowerExpressions : public CodeTransform, public P4WriteContext, public ResolutionContext {
    TypeMap *typeMap;
    /// How many blocks annotated `disable_optimization` enclose the node
    /// visited.
    unsigned keptBlocks = 0;
    /// The widest shift amount the target takes, in bits.
    int shiftWidthLimit = 8;

    /// `expression`, or the shifts the target runs in its place: a constant
    /// amount past the target's limit is split into a chain of shifts. A
    /// refused amount is reported on `written`, the shift (or the `+:`
    /// slice it reads) as it was written.
    const IR::Expression *shift(const IR::Operation_Binary *expression,
                                const IR::Expression *written) const;
    /// The value of a shift amount known at compile time: a literal, or the
    /// name of a constant that a block annotated `disable_optimization`
    /// left unfolded; else null.
    const IR::Constant *constantAmount(const IR::Expression *amount) const;
    /// The chain for a constant `amount` over the limit, or null when the
    /// width of the shifted value is not known.
    const IR::Expression *splitShift(const IR::Operation_Binary *expression,
                                     big_int amount) const;
    /// `expression` of `from` as a value of `to`, through casts that each
    /// change either the width or the signedness, never both: the type
    /// checker takes no other cast between bit strings.
    const IR::Expression *castTo(const IR::Expression *expression, const IR::Type_Bits *from,
                                 const IR::Type_Bits *to) const;
    const IR::Type *typeOf(const IR::Node *node) const { return typeMap->getType(node, true); }
    /// `value` of `type`, typed in the map.
    const IR::Constant *constant(const IR::Type *type, big_int value, unsigned base = 10) const;
    template <class Node>
    const Node *typed(const Node *node, const IR::Type *type) const {
        typeMap->setType(node, type);
        return node;
    }

 public:
    using CodeTransform::preorder;
    explicit LowerExpressions(TypeMap *typeMap);

    const IR::Node *postorder(IR::Expression *expression) override;
    const IR::Node *postorder(IR::Neg *expression) override;
    const IR::Node *postorder(IR::Shl *expression) override;
    const IR::Node *postorder(IR::Shr *expression) override;
    const IR::Node *postorder(IR::Slice *expression) override;
    const IR::Node *postorder(IR::PlusSlice *expression) override;
    const IR::Node *postorder(IR::Concat *expression) override;
    const IR::Node *postorder(IR::Cast *expression) override;
    const IR::Node *postorder(IR::Member *expression) override;
    const IR::Node *postorder(IR::PathExpression *expression) override;
    const IR::Node *postorder(IR::MethodCallExpression *expression) override;
    const IR::Node *preorder(IR::BlockStatement *block) override;
    const IR::Node *postorder(IR::BlockStatement *block) override;
    // Keys and entries of a table are the table's, not expressions to run.
    const IR::Node *preorder(IR::P4Table *table) override {
        prune();
        return table;
    }
};

}  // namespace P4::VESKA

#endif  // BACKENDS_VESKA_COMMON_LOWEREXPRESSIONS_H_
