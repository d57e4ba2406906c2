#ifndef FRONTENDS_P4_RESETHEADERS_H_
#define FRONTENDS_P4_RESETHEADERS_H_

#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"
#include "ir/visitor.h"

namespace P4 {

/// Invalidates every header that a local variable without initializer
/// holds, where the variable comes into existence: after a declaration
/// among statements, at the start of a control's body, or at the start of
/// a parser's "start" state. A parser's locals are invalid once per
/// invocation: when a transition enters "start" again, the resets go into
/// a new first state that then goes on to the old one, renamed.
class DoResetHeaders : public Transform {
    const TypeMap* typeMap;
    /// Only the declarations among the statements of parsers.
    bool parserStatementsOnly;
    /// Resets for the locals of the control or parser being visited.
    IR::IndexedVector<IR::StatOrDecl> pendingResets;
    /// Whether a transition of the parser being visited enters "start".
    bool reentersStart = false;
    /// The program, for fresh state names; names are read when first needed.
    const IR::Node* root = nullptr;
    MinimalNameGenerator* nameGen = nullptr;

 public:
    explicit DoResetHeaders(const TypeMap* typeMap, bool parserStatementsOnly = false);
    /// Appends to `resets` one `setInvalid()` call for every header that
    /// `expr` (of type `type`) holds, depth first in declaration order.
    static void generateResets(const TypeMap* typeMap, const IR::Type* type,
                               const IR::Expression* expr, IR::Vector<IR::StatOrDecl>* resets);
    profile_t init_apply(const IR::Node* node) override;
    const IR::Node* postorder(IR::Declaration_Variable* decl) override;
    const IR::Node* preorder(IR::P4Parser* parser) override;
    const IR::Node* postorder(IR::ParserState* state) override;
    const IR::Node* postorder(IR::P4Parser* parser) override;
    const IR::Node* postorder(IR::P4Control* control) override;
};

/// Header resets over the typed program.
class ResetHeaders : public PassManager {
 public:
    explicit ResetHeaders(TypeMap* typeMap, bool parserStatementsOnly = false) {
        passes.push_back(new TypeChecking(nullptr, typeMap, false));
        passes.push_back(new DoResetHeaders(typeMap, parserStatementsOnly));
        setName("ResetHeaders");
    }
};

}  // namespace P4

#endif  // FRONTENDS_P4_RESETHEADERS_H_
