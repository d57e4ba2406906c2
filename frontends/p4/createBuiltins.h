#ifndef FRONTENDS_P4_CREATEBUILTINS_H_
#define FRONTENDS_P4_CREATEBUILTINS_H_

#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4 {

/// Completes a parsed program with what the language leaves implicit: the
/// final parser states, explicit transitions to `reject`, the call form of
/// bare action names in tables, and `NoAction` as the default action of
/// tables that lack a usable one.
class CreateBuiltins final : public Transform {
    const IR::IDeclaration* noActionDecl = nullptr;
    bool tableNeedsNoAction = false;

    void checkGlobalAction();

 public:
    CreateBuiltins() { setName("CreateBuiltins"); }
    const IR::Node* preorder(IR::P4Program* program) override;
    const IR::Node* preorder(IR::P4Table* table) override;
    const IR::Node* postorder(IR::ParserState* state) override;
    const IR::Node* postorder(IR::P4Parser* parser) override;
    const IR::Node* postorder(IR::ActionListElement* element) override;
    const IR::Node* postorder(IR::Entry* entry) override;
    const IR::Node* postorder(IR::ExpressionValue* value) override;
    const IR::Node* postorder(IR::Property* property) override;
    const IR::Node* postorder(IR::ActionList* actions) override;
    const IR::Node* postorder(IR::TableProperties* properties) override;
};

}  // namespace P4

#endif  // FRONTENDS_P4_CREATEBUILTINS_H_
