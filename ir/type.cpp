// The built-in types: shared leaf nodes, the canonical fixed-width types and
// the names of the members and methods that types carry.

#include <map>
#include <utility>

#include "ir/configuration.h"
#include "ir/ir.h"
#include "lib/error.h"

namespace P4::IR {

const cstring Type_Array::next = "next"_cs;
const cstring Type_Array::last = "last"_cs;
const cstring Type_Array::arraySize = "size"_cs;
const cstring Type_Array::lastIndex = "lastIndex"_cs;
const cstring Type_Array::push_front = "push_front"_cs;
const cstring Type_Array::pop_front = "pop_front"_cs;
const cstring Type_Header::isValid = "isValid"_cs;
const cstring Type_Header::setValid = "setValid"_cs;
const cstring Type_Header::setInvalid = "setInvalid"_cs;
const cstring Type::minSizeInBits = "minSizeInBits"_cs;
const cstring Type::minSizeInBytes = "minSizeInBytes"_cs;
const cstring Type::maxSizeInBits = "maxSizeInBits"_cs;
const cstring Type::maxSizeInBytes = "maxSizeInBytes"_cs;
const ID Type_Table::hit = ID("hit"_cs);
const ID Type_Table::miss = ID("miss"_cs);
const ID Type_Table::action_run = ID("action_run"_cs);

// The field-less leaf types exist once; a node with a position is always a
// new one, since positions must not leak between uses.
#define LEAF_TYPE_FACTORIES(T)                                   \
    const T* T::get() {                                          \
        static const T* singleton = new T();                     \
        return singleton;                                        \
    }                                                            \
    const T* T::get(const Util::SourceInfo& srcInfo) { return new T(srcInfo); }

LEAF_TYPE_FACTORIES(Type_Boolean)
LEAF_TYPE_FACTORIES(Type_String)
LEAF_TYPE_FACTORIES(Type_Dontcare)
LEAF_TYPE_FACTORIES(Type_State)
LEAF_TYPE_FACTORIES(Type_Void)
LEAF_TYPE_FACTORIES(Type_MatchKind)
#undef LEAF_TYPE_FACTORIES

// Type_Unknown::get() is written with its class.
const Type_Unknown* Type_Unknown::get(const Util::SourceInfo& srcInfo) {
    return new Type_Unknown(srcInfo);
}

// Each node is a type variable of its own: construction draws the next
// `declid` from the class's counter.
const Type_InfInt* Type_InfInt::get() { return new Type_InfInt(); }
const Type_InfInt* Type_InfInt::get(const Util::SourceInfo& srcInfo) {
    return new Type_InfInt(srcInfo);
}
const Type_Any* Type_Any::get() { return new Type_Any(); }
const Type_Any* Type_Any::get(const Util::SourceInfo& srcInfo) { return new Type_Any(srcInfo); }

namespace {

/// Canonical nodes let passes compare fixed-width types by identity.
const Type_Bits* sharedBits(int width, bool isSigned, const Node* where) {
    if (width < 0) {
        // A caller with a position reports it there; this is the backstop.
        error(ErrorType::ERR_INVALID, "Width %1% of type cannot be negative", width);
        width = 1024;
    }
    static std::map<std::pair<int, bool>, const Type_Bits*>* type_map = nullptr;
    if (type_map == nullptr) type_map = new std::map<std::pair<int, bool>, const Type_Bits*>();
    const Type_Bits*& result = (*type_map)[{width, isSigned}];
    if (result == nullptr) result = new Type_Bits(width, nullptr, isSigned);
    int limit = targetConfiguration().maximumWidthSupported();
    if (width > limit)
        error(ErrorType::ERR_UNSUPPORTED, "%1%: Compiler only supports widths up to %2%",
              where != nullptr ? where : result, limit);
    return result;
}

}  // namespace

const Type_Bits* Type_Bits::get(int width, bool isSigned) {
    return sharedBits(width, isSigned, nullptr);
}

const Type_Bits* canonicalBits(const Type_Bits* written) {
    return sharedBits(written->size, written->isSigned, written);
}

// A refused width still yields a usable type, so that checking can go on.
const Type_Bits* Type_Bits::get(const Util::SourceInfo& srcInfo, int width, bool isSigned) {
    if (width < 0) {
        error(ErrorType::ERR_INVALID, "%1%Width %2% of type cannot be negative", srcInfo, width);
        return new Type_Bits(srcInfo, 1024, nullptr, isSigned);
    }
    if (width == 0 && isSigned) {
        error(ErrorType::ERR_INVALID, "%1%Width of signed type cannot be zero", srcInfo);
        return new Type_Bits(srcInfo, 1024, nullptr, true);
    }
    return new Type_Bits(srcInfo, width, nullptr, isSigned);
}

const Type_Bits* Type_Bits::get(const Util::SourceInfo& srcInfo,
                                const Expression* widthExpression, bool isSigned) {
    return new Type_Bits(srcInfo, 0, widthExpression, isSigned);
}

const Type_Varbits* Type_Varbits::get() { return new Type_Varbits(0, nullptr); }
const Type_Varbits* Type_Varbits::get(int width) { return new Type_Varbits(width, nullptr); }

const Type_Varbits* Type_Varbits::get(const Util::SourceInfo& srcInfo, int width) {
    const auto* result = new Type_Varbits(srcInfo, width, nullptr);
    if (width < 0) {
        error(ErrorType::ERR_INVALID, "%1%: Width cannot be negative or zero", result);
        return new Type_Varbits(srcInfo, 1024, nullptr);
    }
    return result;
}

const Type_Varbits* Type_Varbits::get(const Util::SourceInfo& srcInfo,
                                      const Expression* widthExpression) {
    return new Type_Varbits(srcInfo, 0, widthExpression);
}

bool Type_ActionEnum::contains(cstring name) const {
    for (const ActionListElement* a : actionList->actionList)
        if (a->getName().name == name) return true;
    return false;
}

}  // namespace P4::IR
