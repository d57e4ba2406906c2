#ifndef BACKENDS_VESKA_PNA_NIC_BINDADDENTRYDATA_H_
#define BACKENDS_VESKA_PNA_NIC_BINDADDENTRYDATA_H_

#include <map>
#include <utility>
#include <vector>

#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/p4/methodInstance.h"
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
///
/// Each call is checked against the tables it adds to: it must run only as
/// the default action of tables, none of which sets `add_on_miss = false`;
/// the action name must be one of each such table's actions, and the data
/// must fit that action's parameters.
class BindAddEntryData : public Transform {
    const DeclarationLookup *refMap;
    TypeMap *typeMap;
    MinimalNameGenerator names;
    /// One entry per statement (or declaration in a list of statements)
    /// being walked: the locals and assignments to put before it, or null
    /// where nothing can be put before it.
    std::vector<IR::IndexedVector<IR::StatOrDecl> *> before;
    /// For each action, the tables whose default action it is.
    std::map<const IR::P4Action *, std::vector<const IR::P4Table *>> defaultOf;
    /// For each action, its direct calls, each with the action it is in (null
    /// outside actions).
    std::map<const IR::P4Action *,
             std::vector<std::pair<const IR::MethodCallExpression *, const IR::P4Action *>>>
        calledFrom;

    /// The call of add_entry or add_entry_if, resolved, or null.
    const ExternFunction *addEntry(const IR::MethodCallExpression *call) const;
    /// The data argument of a call of add_entry or add_entry_if, or null.
    const IR::Argument *dataArgument(const ExternFunction *function) const;
    void findActionUses(const IR::Node *root);
    /// Adds to `tables` those on whose miss `action` runs; false, after an
    /// error at `call`, where it may run otherwise.
    bool missTables(const IR::MethodCallExpression *call, cstring function,
                    const IR::P4Action *action, std::vector<const IR::P4Table *> &tables) const;
    /// False, after an error at `data`, when a value of `type` is not data
    /// for `action`.
    bool fits(const IR::Argument *data, const IR::Type *type, const IR::P4Action *action) const;
    void check(const IR::MethodCallExpression *call, const ExternFunction *function,
               const IR::P4Action *action) const;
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
