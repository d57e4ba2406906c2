/*
 * Expands == and != on structs, headers, stacks and lists into a tree of boolean operators whose
 * leaves are plain equalities. Comparisons are handled on the way back up the program tree:
 * postorder looks up the operand types, explode recurses along those types to build the
 * replacement, and a != becomes the negation of the expanded equality. The lookup needs types
 * recorded for the same program, so SimplifyComparisons runs type checking first. Nothing is
 * carried over from one comparison to the next.
 */
#include "midend/complexComparison.h"

#include <vector>

namespace P4 {

RemoveComplexComparisons::RemoveComplexComparisons(TypeMap* typeMap) : typeMap(typeMap) {
    INTERNAL_CHECK_NULL(typeMap);
    setName("RemoveComplexComparisons");
}

namespace {

/// The terms from `begin` to `end` joined by `&&` in a balanced tree: a
/// stack of thousands of elements must not become an expression (and a
/// JSON) thousands of levels deep. Up to three terms the tree is the
/// left-nested chain ((t0 && t1) && t2).
const IR::Expression* conjunction(const Util::SourceInfo& srcInfo,
                                  const std::vector<const IR::Expression*>& terms, size_t begin,
                                  size_t end) {
    // The range must hold at least one term: an empty one would split into itself and recurse
    // without end.
    if (end - begin == 1) return terms[begin];
    // Rounds up, so the left half takes the odd term. Five terms split into 3 and 2, then the 3
    // into 2 and 1, and the depth grows with the logarithm of the count.
    size_t middle = begin + (end - begin + 1) / 2;
    return new IR::LAnd(srcInfo, IR::Type_Boolean::get(),
                        conjunction(srcInfo, terms, begin, middle),
                        conjunction(srcInfo, terms, middle, end));
}

}  // namespace

// The types travel as parameters beside the expressions because the members and indexes built on
// the way down are new nodes, for which the type map has no entry.
const IR::Expression* RemoveComplexComparisons::explode(Util::SourceInfo srcInfo,
                                                        const IR::Type* leftType,
                                                        const IR::Expression* left,
                                                        const IR::Type* rightType,
                                                        const IR::Expression* right) {
    const auto* boolType = IR::Type_Boolean::get();
    bool rightIsList = rightType->is<IR::Type_BaseList>();
    // Puts a lone list on the right, so the struct branch has only one order to handle. Equality
    // is symmetric, and the swapped call has its list on the right, so it cannot swap back.
    if (leftType->is<IR::Type_BaseList>() && !rightIsList)
        return explode(srcInfo, rightType, right, leftType, left);

    // An operand of list or tuple type is only ever a list expression here.
    auto listOf = [](const IR::Expression* e) {
        const auto* list = e->to<IR::ListExpression>();
        INTERNAL_CHECK(list != nullptr, "%1%: expected a list expression", e);
        return list;
    };

    if (const auto* structLike = leftType->to<IR::Type_StructLike>()) {
        // Fields are matched by position against a list, by name against a
        // struct expression.
        auto addFields = [&](const IR::Expression* chain) {
            size_t position = 0;
            for (const auto* field : structLike->fields) {
                // A struct expression on the left (`{h, 6} != m.s`) gives its
                // components too: a header taken from one as a member would
                // be a computed value no later pass resolves.
                const IR::Expression* leftField = nullptr;
                if (const auto* se = left->to<IR::StructExpression>()) {
                    const auto* nf =
                        se->components.getDeclaration<IR::NamedExpression>(field->name.name);
                    INTERNAL_CHECK_NULL(nf);
                    leftField = nf->expression;
                } else {
                    leftField = new IR::Member(left, field->name);
                }
                // A list brings component types of its own, which replace the field type on the
                // right side. A nested list can then meet a nested struct in the recursive call.
                const IR::Type* rightFieldType = field->type;
                const IR::Expression* rightField = nullptr;
                if (rightIsList) {
                    rightField = listOf(right)->components.at(position);
                    rightFieldType = rightType->to<IR::Type_BaseList>()->components.at(position);
                } else if (const auto* se = right->to<IR::StructExpression>()) {
                    const auto* nf =
                        se->components.getDeclaration<IR::NamedExpression>(field->name.name);
                    INTERNAL_CHECK_NULL(nf);
                    rightField = nf->expression;
                } else {
                    rightField = new IR::Member(right, field->name);
                }
                // Each field joins on the right of the chain, so earlier tests shield later ones:
                // a header's validity is tested before its fields are read. For fields a and b the
                // result is ((start && l.a == r.a) && l.b == r.b).
                chain = new IR::LAnd(
                    srcInfo, boolType, chain,
                    explode(srcInfo, field->type, leftField, rightFieldType, rightField));
                position++;
            }
            return chain;
        };
        // Without a validity test the chain starts from true, so two structs with no fields are
        // equal.
        if (!leftType->is<IR::Type_Header>()) return addFields(new IR::BoolLiteral(boolType, true));
        // A value written out by its fields counts as valid, so a literal true takes the place of
        // an isValid() call on it.
        auto validity = [&](const IR::Expression* e, bool known) -> const IR::Expression* {
            if (known) return new IR::BoolLiteral(srcInfo, boolType, true);
            return new IR::MethodCallExpression(srcInfo, boolType,
                                                new IR::Member(e, IR::ID(IR::Type_Header::isValid)),
                                                new IR::Vector<IR::Argument>());
        };
        const auto* lv = validity(left, left->is<IR::StructExpression>());
        const auto* rv = validity(right, rightIsList || right->is<IR::StructExpression>());
        // Two invalid headers are equal whatever their fields hold. If just one is valid, this
        // term is false and so is the start of the field chain, which makes the whole comparison
        // false.
        const auto* bothInvalid =
            new IR::LAnd(srcInfo, boolType, new IR::LNot(srcInfo, boolType, lv),
                         new IR::LNot(srcInfo, boolType, rv));
        return new IR::LOr(srcInfo, boolType, bothInvalid,
                           addFields(new IR::LAnd(srcInfo, boolType, lv, rv)));
    }
    if (const auto* stack = leftType->to<IR::Type_Array>()) {
        INTERNAL_CHECK(rightType->is<IR::Type_Array>(), "%1%: comparing stack with %2%", left,
                       rightType);
        size_t size = stack->getSize();
        // A stack written out in place is compared element by element: an
        // element of it taken by index would be a header no later pass
        // knows how to test.
        auto element = [size](const IR::Expression* e, size_t i) -> const IR::Expression* {
            if (const auto* literal = e->to<IR::HeaderStackExpression>()) {
                INTERNAL_CHECK(literal->components.size() == size, "%1%: %2% elements expected",
                               literal, size);
                return literal->components.at(i);
            }
            return new IR::ArrayIndex(
                e, new IR::Constant(IR::Type_InfInt::get(), static_cast<big_int>(i)));
        };
        // The leading true gives an empty stack one term to join, so it compares equal. A stack of
        // two yields (true && e0) && e1.
        std::vector<const IR::Expression*> terms{new IR::BoolLiteral(boolType, true)};
        for (size_t i = 0; i < size; i++)
            terms.push_back(explode(srcInfo, stack->elementType, element(left, i),
                                    stack->elementType, element(right, i)));
        return conjunction(srcInfo, terms, 0, terms.size());
    }
    if (const auto* leftList = leftType->to<IR::Type_BaseList>()) {
        // A list on the left with anything else on the right was swapped at the top, so both types
        // are lists here.
        const auto* rightList = rightType->to<IR::Type_BaseList>();
        const auto* le = listOf(left);
        const auto* re = listOf(right);
        const IR::Expression* chain = new IR::BoolLiteral(boolType, true);
        for (size_t i = 0; i < le->components.size(); i++)
            chain = new IR::LAnd(srcInfo, boolType, chain,
                                 explode(srcInfo, leftList->components.at(i), le->components.at(i),
                                         rightList->components.at(i), re->components.at(i)));
        return chain;
    }
    // The recursion ends here, with operands that have no parts to compare.
    return new IR::Equ(srcInfo, boolType, left, right);
}

const IR::Node* RemoveComplexComparisons::postorder(IR::Operation_Binary* expression) {
    if (!expression->is<IR::Equ>() && !expression->is<IR::Neq>()) return expression;
    // The type map knows the nodes that type checking saw. An operand already rewritten below this
    // one is a new node, so the types come from the original while the rewritten operands go into
    // the result.
    const auto* original = getOriginal<IR::Operation_Binary>();
    const auto* leftType = typeMap->getType(original->left, true);
    const auto* rightType = typeMap->getType(original->right, true);
    if (!leftType->is<IR::Type_StructLike>() && !leftType->is<IR::Type_Array>() &&
        !leftType->is<IR::Type_BaseList>())
        return expression;
    const auto* result =
        explode(expression->srcInfo, leftType, expression->left, rightType, expression->right);
    if (expression->is<IR::Equ>()) return result;
    // Negating the whole result keeps the header rules intact: a valid and an invalid header give
    // false above, and so differ.
    return new IR::LNot(expression->srcInfo, IR::Type_Boolean::get(), result);
}

SimplifyComparisons::SimplifyComparisons(TypeMap* typeMap, TypeChecking* typeChecking) {
    setName("SimplifyComparisons");
    if (typeChecking == nullptr) typeChecking = new TypeChecking(nullptr, typeMap);
    addPasses({typeChecking, new RemoveComplexComparisons(typeMap)});
}

}  // namespace P4
