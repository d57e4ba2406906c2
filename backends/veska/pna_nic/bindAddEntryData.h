#ifndef BACKENDS_VESKA_PNA_NIC_BINDADDENTRYDATA_H_
#define BACKENDS_VESKA_PNA_NIC_BINDADDENTRYDATA_H_

#include <vector>

#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4::VESKA {

/// The NIC takes the action data of `add_entry` (and `add_entry_if`) as a
/// header instance: a variable of a struct type is one, an expression is
/// not. A struct value written in the call, `(E){...}`, is therefore given
/// a local of its type, assigned just before the statement that calls, and
/// the call passes that local, as if the program had declared it. A list,
/// or a structure without a type, has no type to declare one of: it is
/// refused at the argument. The mid end does it first (`beforeMidEnd`),
/// while the value is still the expression as written.
class BindAddEntryData : public Transform {
    const DeclarationLookup *refMap;
    TypeMap *typeMap;
    MinimalNameGenerator names;
    /// One entry per statement (or declaration in a list of statements)
    /// being walked: the locals and assignments to put before it, or null
    /// where nothing can be put before it.
    std::vector<IR::IndexedVector<IR::StatOrDecl> *> before;

    /// The data argument of a call of add_entry or add_entry_if, or null.
    const IR::Argument *dataArgument(const IR::MethodCallExpression *call) const;
    void enter(bool canPrecede);
    /// What replaces `node`: itself, or it after what was put before it.
    const IR::Node *leave(const IR::StatOrDecl *node, bool inList);

 public:
    BindAddEntryData(const DeclarationLookup *refMap, TypeMap *typeMap)
        : refMap(refMap), typeMap(typeMap) {
        setName("BindAddEntryData");
    }
    profile_t init_apply(const IR::Node *root) override;
    const IR::Node *preorder(IR::Statement *statement) override;
    const IR::Node *postorder(IR::Statement *statement) override;
    const IR::Node *preorder(IR::Declaration_Variable *declaration) override;
    const IR::Node *postorder(IR::Declaration_Variable *declaration) override;
    const IR::Node *postorder(IR::MethodCallExpression *call) override;

    static const IR::P4Program *beforeMidEnd(const IR::P4Program *program, ReferenceMap *refMap,
                                             TypeMap *typeMap);
};

}  // namespace P4::VESKA

#endif  // BACKENDS_VESKA_PNA_NIC_BINDADDENTRYDATA_H_
