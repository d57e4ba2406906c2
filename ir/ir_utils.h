#ifndef IR_IR_UTILS_H_
#define IR_IR_UTILS_H_

#include <initializer_list>
#include <vector>

#include "ir/ir.h"
#include "lib/big_int.h"

namespace P4 {
class Transform;
}  // namespace P4

namespace P4::IR {

/// The narrowest `bit<W>` that holds `value` (a non-negative number).
const Type_Bits* getBitTypeToFit(int value);
/// The boolean as a `bit<1>` constant.
const Constant* convertBoolLiteral(const BoolLiteral* lit);

// Bounds of `bit<W>`, `int<W>` and `bool`.
big_int getMinBvVal(const Type* type);
big_int getMaxBvVal(const Type* type);
/// 2^bitWidth - 1.
big_int getMaxBvVal(int bitWidth);
const Constant* getMaxValueConstant(const Type* type, const Util::SourceInfo& srcInfo = {});

/// Whether `type`, the type of an instance declared at the program's top
/// level (maybe specialised, maybe a typedef's name there), names the
/// top-level type `name`.
bool namesPackage(const P4Program* program, const Type* type, cstring name);

/// The value of an integer or boolean literal.
big_int getBigIntFromLiteral(const Literal* lit);
int getIntFromLiteral(const Literal* lit);

/// The leaf expressions of a struct, list or tuple initializer, in the order
/// of the type's fields or the list's components; nested initializers are
/// flattened too.
std::vector<const Expression*> flattenStructExpression(const StructExpression* expr);
std::vector<const Expression*> flattenListExpression(const BaseListExpression* expr);
std::vector<const Expression*> flattenListOrStructExpression(const Expression* expr);

/// The value a variable of `type` starts from. Without `valueRequired` a type
/// with no default is reported as an error and the result is null.
const Expression* getDefaultValue(const Type* type, const Util::SourceInfo& srcInfo = {},
                                  bool valueRequired = false);

/// What a Transform handler returns to put `statements` in the place of the
/// current statement: the one statement itself, the statements to splice
/// into the enclosing block, or a new block.
const Node* inlineBlock(const Transform& t, std::initializer_list<const StatOrDecl*> statements);
const Node* inlineBlock(const Transform& t, const IndexedVector<StatOrDecl>& statements);
const Node* inlineBlock(const Transform& t, IndexedVector<StatOrDecl>&& statements);

}  // namespace P4::IR

#endif  // IR_IR_UTILS_H_
