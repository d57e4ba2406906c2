#include "midend/removeLeftSlices.h"

#include "lib/big_int.h"
#include "lib/exceptions.h"
#include "lib/log.h"

namespace P4 {

DoRemoveLeftSlices::DoRemoveLeftSlices(const TypeMap *typeMap) : typeMap(typeMap) {
    INTERNAL_CHECK(typeMap != nullptr, "Null typeMap");
    setName("DoRemoveLeftSlices");
}

const IR::Node *DoRemoveLeftSlices::postorder(IR::AssignmentStatement *statement) {
    const auto *slice = statement->left->to<IR::Slice>();
    if (slice == nullptr) return statement;
    const IR::Expression *whole = slice->e0;
    unsigned high = slice->getH();
    unsigned low = slice->getL();
    // The type map knows the sliced expression as it was before this walk.
    const auto *original = getOriginal<IR::AssignmentStatement>()->left->to<IR::Slice>();
    const IR::Type *type = typeMap->getType(original->e0, true);
    const IR::Expression *value = statement->right;

    // e = (e & ~M) | (((T)v << l) & M)
    const auto *bits = type->to<IR::Type_Bits>();
    bool isSigned = bits != nullptr && bits->isSigned;
    // Of a signed whole, the mask and the value's bits may reach the sign
    // bit: they stand for those bits, which is no overflow to warn of.
    auto *mask =
        new IR::Constant(slice->srcInfo, type, Util::maskFromSlice(high, low), 16, isSigned);
    auto *keep = new IR::BAnd(slice->srcInfo, whole, new IR::Cmpl(slice->srcInfo, mask));
    const IR::Expression *insert = nullptr;
    if (const auto *constant = value->to<IR::Constant>(); constant != nullptr && isSigned) {
        insert = new IR::Constant(value->srcInfo, type,
                                  (constant->value << low) & Util::maskFromSlice(high, low),
                                  16, true);
    } else {
        const IR::Expression *cast = value;
        // P4 changes width and signedness in separate casts: a signed whole
        // takes the value as unsigned bits of its width first.
        if (isSigned)
            cast = new IR::Cast(value->srcInfo, IR::Type_Bits::get(bits->size, false), cast);
        cast = new IR::Cast(value->srcInfo, type, cast);
        auto *shifted =
            new IR::Shl(value->srcInfo, cast, new IR::Constant(IR::Type_InfInt::get(), low));
        insert = new IR::BAnd(value->srcInfo, shifted, mask);
    }
    auto *result = new IR::AssignmentStatement(statement->srcInfo, whole,
                                               new IR::BOr(value->srcInfo, keep, insert));
    LOG1("Replaced " << statement << " with " << result);
    return result;
}

RemoveLeftSlices::RemoveLeftSlices(TypeMap *typeMap) {
    addPasses({new TypeChecking(nullptr, typeMap), new DoRemoveLeftSlices(typeMap)});
    setName("RemoveLeftSlices");
}

}  // namespace P4
