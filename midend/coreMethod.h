#ifndef MIDEND_COREMETHOD_H_
#define MIDEND_COREMETHOD_H_

#include "frontends/common/model.h"
#include "frontends/p4/methodInstance.h"

namespace P4 {

/// The call as a method `method` of the core library's extern `type`
/// (packet_in.lookahead, packet_out.emit), or null.
inline const ExternMethod* coreExternMethod(const IR::MethodCallExpression* call,
                                            const DeclarationLookup* lookup, TypeMap* typeMap,
                                            const Model::Elem& type, const Model::Elem& method) {
    // An extern method is called through a member of that name: other calls
    // (a table's `apply()`, a validity test) need no resolution.
    const auto* member = call->method->to<IR::Member>();
    if (member == nullptr || member->member.name != method.name) return nullptr;
    auto* mi = MethodInstance::resolve(call, lookup, typeMap);
    const auto* em = mi == nullptr ? nullptr : mi->to<ExternMethod>();
    if (em == nullptr || em->originalExternType->name.name != type.name ||
        em->method->name.name != method.name)
        return nullptr;
    return em;
}

}  // namespace P4

#endif  // MIDEND_COREMETHOD_H_
