/*
 * Runs type checking and then one rewrite of the assignment statements. Overloads of postorder map
 * each handled statement class to an op_t and hand the statement to the shared process method. The
 * rewrite reads types from the TypeMap that the checking pass fills, so that pass must come first.
 */
#ifndef MIDEND_TABLEHIT_H_
#define MIDEND_TABLEHIT_H_

#include "frontends/common/resolveReferences/resolveReferences.h"
#include "frontends/p4/cloner.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"

namespace P4 {

/// Turns a stored hit test (`x = t.apply().hit`, also `&=`, `|=`, `^=`,
/// negated or not) into an if statement on the test.
class DoTableHit : public StatementTransform, public ResolutionContext {
    TypeMap* typeMap;

 public:
    // The operator that combines the target with the test; Plain is a simple store without one.
    enum op_t { Plain = 0, And = 1, Or = 2, Xor = 3 };

    explicit DoTableHit(TypeMap* typeMap);
    const IR::Node* process(IR::BaseAssignmentStatement* statement, op_t op);
    const IR::Node* postorder(IR::BaseAssignmentStatement* statement) override {
        return process(statement, Plain);
    }
    const IR::Node* postorder(IR::BAndAssign* statement) override {
        return process(statement, And);
    }
    const IR::Node* postorder(IR::BOrAssign* statement) override {
        return process(statement, Or);
    }
    const IR::Node* postorder(IR::BXorAssign* statement) override {
        return process(statement, Xor);
    }
    // Other compound assignments are never rewritten.
    const IR::Node* postorder(IR::OpAssignmentStatement* statement) override {
        return statement;
    }
};

class TableHit : public PassManager {
 public:
    // A checker passed in must fill the same typeMap, since DoTableHit looks types up there.
    explicit TableHit(TypeMap* typeMap, TypeChecking* typeChecking = nullptr) {
        if (typeChecking == nullptr) typeChecking = new TypeChecking(nullptr, typeMap, false);
        addPasses({typeChecking, new DoTableHit(typeMap)});
        setName("TableHit");
    }
};

}  // namespace P4

#endif  // MIDEND_TABLEHIT_H_
