/*
 * Answers run-time type queries for VectorBase: an id is first compared with the class's own, and
 * one that does not match is handed on to Node.
 */
#include "ir/vector.h"

namespace P4::IR {

cstring VectorBase::static_type_name() {
    static const cstring name = cstring::literal("VectorBase");
    return name;
}

RTTI::TypeId VectorBase::typeId() const noexcept { return static_typeId(); }

bool VectorBase::isA(RTTI::TypeId id) const noexcept {
    return id == TypeIds::VectorBase || Node::isA(id);
}

const void* VectorBase::toImpl(RTTI::TypeId id) const noexcept {
    if (id == TypeIds::VectorBase) return this;
    return Node::toImpl(id);
}

}  // namespace P4::IR
