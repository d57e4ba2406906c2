#ifndef FRONTENDS_P4_VALIDATEPARSEDPROGRAM_H_
#define FRONTENDS_P4_VALIDATEPARSEDPROGRAM_H_

#include <utility>

#include "absl/container/flat_hash_map.h"
#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4 {

/// Rejects what the grammar accepts but the language forbids, on the freshly
/// parsed tree: no reference or type map is used and nothing is changed.
/// Every rule runs in postorder, so diagnostics follow the tree bottom-up.
class ValidateParsedProgram final : public Inspector {
    /// (annotated node, annotation name) -> structured flag of the first one.
    absl::flat_hash_map<std::pair<const IR::Node*, cstring>, bool> annotationsSeen;

    /// The program has been through the front end and the mid end (it was
    /// read from an IR file): the built-in states are in its parsers.
    bool compiled;

    void container(const IR::IContainer* type);
    void distinctParameters(const IR::TypeParameters* typeParams, const IR::ParameterList* apply,
                            const IR::ParameterList* constr);

 public:
    explicit ValidateParsedProgram(bool compiled = false) : compiled(compiled) {
        setName("ValidateParsedProgram");
    }

    void postorder(const IR::Annotation* annotation) override;
    void postorder(const IR::Type_Bits* type) override;
    void postorder(const IR::Type_Varbits* type) override;
    void postorder(const IR::StructField* field) override;
    void postorder(const IR::Type_Package* package) override;
    void postorder(const IR::Method* m) override;
    void postorder(const IR::Dots* dots) override;
    void postorder(const IR::Constant* c) override;
    void postorder(const IR::ConstructorCallExpression* expression) override;
    void postorder(const IR::ParserState* s) override;
    void postorder(const IR::P4Parser* p) override;
    void postorder(const IR::P4Control* control) override;
    void postorder(const IR::EntriesList* l) override;
    void postorder(const IR::P4Table* t) override;
    void postorder(const IR::Declaration_Variable* decl) override;
    void postorder(const IR::Declaration_Constant* decl) override;
    void postorder(const IR::Declaration_Instance* decl) override;
    void postorder(const IR::P4Program* program) override;
    void postorder(const IR::ExitStatement* statement) override;
    void postorder(const IR::ReturnStatement* statement) override;
    void postorder(const IR::BreakStatement* statement) override;
    void postorder(const IR::ContinueStatement* statement) override;
    void postorder(const IR::SwitchStatement* statement) override;
    void end_apply(const IR::Node* node) override;
};

}  // namespace P4

#endif  // FRONTENDS_P4_VALIDATEPARSEDPROGRAM_H_
