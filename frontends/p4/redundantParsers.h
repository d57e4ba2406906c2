#ifndef FRONTENDS_P4_REDUNDANTPARSERS_H_
#define FRONTENDS_P4_REDUNDANTPARSERS_H_

#include <set>

#include "frontends/common/resolveReferences/resolveReferences.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "frontends/p4/unusedDeclarations.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"
#include "ir/visitor.h"

namespace P4 {

/// Collects the parsers without out parameters whose start state holds
/// nothing and goes straight to accept: applying one does nothing.
class FindRedundantParsers : public Inspector {
    std::set<const IR::P4Parser*>* redundantParsers;

 public:
    explicit FindRedundantParsers(std::set<const IR::P4Parser*>* redundantParsers)
        : redundantParsers(redundantParsers) {
        setName("FindRedundantParsers");
    }
    bool preorder(const IR::P4Parser* parser) override;
};

/// Removes the `apply` calls of instances of redundant parsers from
/// parser states.
class EliminateSubparserCalls : public Transform, public ResolutionContext {
    const std::set<const IR::P4Parser*>* redundantParsers;
    TypeMap* typeMap;

 public:
    EliminateSubparserCalls(const std::set<const IR::P4Parser*>* redundantParsers,
                            TypeMap* typeMap)
        : redundantParsers(redundantParsers), typeMap(typeMap) {
        setName("EliminateSubparserCalls");
    }
    const IR::Node* postorder(IR::MethodCallStatement* statement) override;
};

/// Drops applications of sub-parsers that do nothing, then the
/// declarations left unused.
class RemoveRedundantParsers : public PassManager {
    // Parsers are compared by identity; the order never reaches output.
    std::set<const IR::P4Parser*> redundantParsers;

 public:
    RemoveRedundantParsers(TypeMap* typeMap, const RemoveUnusedPolicy& policy);
};

}  // namespace P4

#endif  // FRONTENDS_P4_REDUNDANTPARSERS_H_
