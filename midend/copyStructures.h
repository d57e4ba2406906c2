#ifndef MIDEND_COPYSTRUCTURES_H_
#define MIDEND_COPYSTRUCTURES_H_

#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/p4/cloner.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"

namespace P4 {

/// Splits copies of structured values into copies of their parts, one level
/// of nesting per walk.
class DoCopyStructures : public StatementTransform {
    TypeMap* typeMap;
    bool rejectCalls;
    bool splitHeaders;
    bool splitTuples;

   public:
    DoCopyStructures(TypeMap* typeMap, bool rejectCalls, bool splitHeaders, bool splitTuples);
    const IR::Node* postorder(IR::AssignmentStatement* statement) override;
};

/// Copies a struct-like value through a fresh temporary where the target
/// and the source may overlap, so that splitting the copy keeps its meaning.
class RemoveAliases : public StatementTransform {
    MinimalNameGenerator usedNames;
    TypeMap* typeMap;
    IR::IndexedVector<IR::Declaration> pendingDeclarations;
    /// Temporaries of copies outside every parser and control: they go to
    /// the front of the enclosing action or function body.
    IR::IndexedVector<IR::Declaration> pendingBodyDeclarations;

    const IR::Node* declareInBody(IR::Node* node, const IR::BlockStatement* body);

   public:
    explicit RemoveAliases(TypeMap* typeMap);
    Visitor::profile_t init_apply(const IR::Node* root) override;
    const IR::Node* postorder(IR::AssignmentStatement* statement) override;
    const IR::Node* postorder(IR::P4Parser* parser) override;
    const IR::Node* postorder(IR::P4Control* control) override;
    const IR::Node* postorder(IR::P4Action* action) override;
    const IR::Node* postorder(IR::Function* function) override;
};

class CopyStructures : public PassRepeated {
   public:
    CopyStructures(TypeMap* typeMap, bool rejectCalls = true, bool splitHeaders = false,
                   bool splitTuples = false, TypeChecking* typeChecking = nullptr);
};

}  // namespace P4

#endif  // MIDEND_COPYSTRUCTURES_H_
