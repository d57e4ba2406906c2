#ifndef BACKENDS_VESKA_PNA_NIC_CHECKUNSUPPORTED_H_
#define BACKENDS_VESKA_PNA_NIC_CHECKUNSUPPORTED_H_

#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4::VESKA {

/// Rejects what the target cannot run: loops, and, given the maps (the mid
/// end does so under "-O0"), the direct action calls that only the front
/// end's removal of action parameters makes runnable, and the calls of P4
/// functions and the nested parsers and controls that only its inlining
/// removes.
class CheckUnsupported : public Inspector {
    const DeclarationLookup *refMap;
    TypeMap *typeMap;
    /// Whether the program's main instance is of the PNA_NIC package.
    bool pnaPackage = false;

 public:
    explicit CheckUnsupported(const DeclarationLookup *refMap = nullptr,
                              TypeMap *typeMap = nullptr)
        : refMap(refMap), typeMap(typeMap) {}
    bool preorder(const IR::P4Program *program) override;
    bool preorder(const IR::ActionListElement *element) override;
    bool preorder(const IR::ForStatement *statement) override;
    bool preorder(const IR::ForInStatement *statement) override;
    bool preorder(const IR::MethodCallStatement *statement) override;
    bool preorder(const IR::MethodCallExpression *call) override;
};

}  // namespace P4::VESKA

#endif  // BACKENDS_VESKA_PNA_NIC_CHECKUNSUPPORTED_H_
