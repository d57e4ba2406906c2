#ifndef MIDEND_ACTIONSYNTHESIS_H_
#define MIDEND_ACTIONSYNTHESIS_H_

#include <set>
#include <string>
#include <vector>

#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/p4/cloner.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"
#include "midend/hiddenAnnotation.h"

namespace P4 {

/// Which controls get synthesized actions, and which statements may share
/// one.
class ActionSynthesisPolicy {
 public:
    virtual ~ActionSynthesisPolicy() = default;
    virtual bool convert(const Visitor_Context* ctxt, const IR::P4Control* control) = 0;
    virtual bool can_combine(const Visitor_Context*, const IR::BlockStatement*,
                             const IR::StatOrDecl*) {
        return true;
    }
};

/// The base of a synthesized action's name for a statement at `position`:
/// the file's base name kept to letters, digits and underscores (an "l"
/// after a final digit), then the line; "act" without a usable position.
std::string actionNameBase(const Util::SourceInfo& position);

/// Gathers each run of assignments, calls and `exit`s of a control body
/// into a new action, called where the run stood.
class DoSynthesizeActions : public Transform {
    ReferenceMap* refMap;
    TypeMap* typeMap;
    std::vector<const IR::P4Action*> actions;
    bool changes = false;
    ActionSynthesisPolicy* policy;
    /// The variables declared in the blocks of the control's body, and those
    /// already refused: an action made at the control's level cannot name
    /// them.
    std::set<const IR::IDeclaration*> blockVariables;
    std::set<const IR::IDeclaration*> refused;

    bool mustMove(const IR::MethodCallStatement* statement);
    void refuseBlockVariables(const IR::Statement* statement);
    void refuseStoredHits(const IR::Statement* statement);
    bool mustMove(const IR::BaseAssignmentStatement*) { return true; }
    const IR::Statement* createAction(const IR::Statement* statement);

 public:
    DoSynthesizeActions(ReferenceMap* refMap, TypeMap* typeMap,
                        ActionSynthesisPolicy* policy = nullptr);
    const IR::Node* preorder(IR::P4Control* control) override;
    const IR::Node* postorder(IR::P4Control* control) override;
    const IR::Node* preorder(IR::BlockStatement* block) override;
    const IR::Node* preorder(IR::BaseAssignmentStatement* statement) override;
    const IR::Node* preorder(IR::MethodCallStatement* statement) override;
    const IR::Node* preorder(IR::ExitStatement* statement) override;
    const IR::Node* preorder(IR::P4Parser* parser) override {
        prune();
        return parser;
    }
    const IR::Node* preorder(IR::P4Action* action) override {
        prune();
        return action;
    }
    const IR::Node* preorder(IR::Function* function) override {
        prune();
        return function;
    }
};

class SynthesizeActions : public PassManager {
 public:
    SynthesizeActions(ReferenceMap* refMap, TypeMap* typeMap,
                      ActionSynthesisPolicy* policy = nullptr,
                      TypeChecking* typeChecking = nullptr) {
        if (typeChecking == nullptr) typeChecking = new TypeChecking(refMap, typeMap, false);
        addPasses({typeChecking, new DoSynthesizeActions(refMap, typeMap, policy)});
        setName("SynthesizeActions");
    }
};

/// Replaces every direct action call in a control body by the apply of a
/// new table whose only action, and constant default, is that call; in a
/// deparser, which applies no table, by the action's body.
class DoMoveActionsToTables : public StatementTransform {
    ReferenceMap* refMap;
    TypeMap* typeMap;
    std::vector<const IR::P4Table*> tables;
    TableControlPlaneNames programTables;
    /// Whether the control walked is a deparser (it takes a packet_out).
    bool inDeparser = false;

    const IR::Node* inlineCall(const IR::MethodCallStatement* statement,
                               const IR::P4Action* action);

 public:
    using StatementTransform::preorder;
    DoMoveActionsToTables(ReferenceMap* refMap, TypeMap* typeMap);
    profile_t init_apply(const IR::Node* root) override;
    const IR::Node* preorder(IR::P4Control* control) override;
    const IR::Node* preorder(IR::P4Parser* parser) override {
        prune();
        return parser;
    }
    const IR::Node* preorder(IR::P4Action* action) override {
        prune();
        return action;
    }
    const IR::Node* postorder(IR::MethodCallStatement* statement) override;
    const IR::Node* postorder(IR::P4Control* control) override;
};

class MoveActionsToTables : public PassManager {
 public:
    MoveActionsToTables(ReferenceMap* refMap, TypeMap* typeMap,
                        TypeChecking* typeChecking = nullptr) {
        if (typeChecking == nullptr) typeChecking = new TypeChecking(refMap, typeMap, false);
        addPasses({typeChecking, new DoMoveActionsToTables(refMap, typeMap)});
        setName("MoveActionsToTables");
    }
};

}  // namespace P4

#endif  // MIDEND_ACTIONSYNTHESIS_H_
