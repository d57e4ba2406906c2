#ifndef FRONTENDS_P4_EVALUATOR_EVALUATOR_H_
#define FRONTENDS_P4_EVALUATOR_EVALUATOR_H_

#include <memory>
#include <vector>

#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"
#include "ir/visitor.h"
#include "lib/ordered_map.h"

namespace P4 {

/// Whatever can hand out the instantiated program.
class IHasBlock {
 public:
    virtual const IR::ToplevelBlock* getToplevelBlock() const = 0;
};

/// Instantiates a type-checked program at compile time: one block for every
/// instantiation reached from the top level, each with the compile-time
/// values of its constructor parameters and of what was evaluated in it.
class Evaluator final : public Inspector, public IHasBlock {
    ReferenceMap* refMap;
    TypeMap* typeMap;
    /// The blocks under evaluation, innermost last.
    std::vector<IR::Block*> blockStack;
    IR::ToplevelBlock* toplevelBlock = nullptr;
    /// The struct expression each struct value was evaluated from.
    ordered_map<const IR::Node*, const IR::StructExpression*> structSources;

    friend class EvaluatorPass;

    /// Visits the components, then binds `expression` to a `Value` of their
    /// values when every one has a value.
    template <class Value>
    void evaluateComponents(const IR::Expression* expression,
                            const std::vector<const IR::Expression*>& components);

 public:
    Evaluator(ReferenceMap* refMap, TypeMap* typeMap);

    const IR::ToplevelBlock* getToplevelBlock() const override { return toplevelBlock; }

    using Inspector::init_apply;
    profile_t init_apply(const IR::Node* root) override;

    bool preorder(const IR::P4Program* program) override;
    bool preorder(const IR::Declaration_Constant* decl) override;
    bool preorder(const IR::Declaration_Instance* inst) override;
    bool preorder(const IR::ConstructorCallExpression* inst) override;
    bool preorder(const IR::P4Table* table) override;
    bool preorder(const IR::Property* prop) override;
    bool preorder(const IR::PathExpression* expression) override;
    bool preorder(const IR::Member* expression) override;
    bool preorder(const IR::MethodCallExpression* expression) override;
    bool preorder(const IR::ListExpression* expression) override;
    bool preorder(const IR::P4ListExpression* expression) override;
    bool preorder(const IR::StructExpression* expression) override;
    bool preorder(const IR::Cast* expression) override;
    bool preorder(const IR::Constant* expression) override;
    bool preorder(const IR::BoolLiteral* expression) override;
    bool preorder(const IR::StringLiteral* expression) override;
    bool preorder(const IR::Declaration_ID* decl) override;
    bool preorder(const IR::ListCompileTimeValue* value) override;
    bool preorder(const IR::StructCompileTimeValue* value) override;

    /// The new block of `type` instantiated by `node` with `arguments`.
    IR::Block* processConstructor(const IR::Node* node, const IR::Type* type,
                                  const IR::Type* instanceType,
                                  const IR::Vector<IR::Argument>* arguments);
    /// One value per parameter, evaluated in `context`; null when an
    /// argument has no compile-time value (reported).
    std::vector<const IR::CompileTimeValue*>* evaluateArguments(
        const IR::ParameterList* parameters, const IR::Vector<IR::Argument>* arguments,
        IR::Block* context);

    void pushBlock(IR::Block* block);
    void popBlock(IR::Block* block);
    IR::Block* currentBlock() const;

    /// Lookups search the blocks under evaluation from the innermost out, so
    /// that a constructor call in a table property sees the parameters of
    /// the control around the table.
    bool hasValue(const IR::Node* node) const;
    const IR::CompileTimeValue* getValue(const IR::Node* node) const;
    void setValue(const IR::Node* node, const IR::CompileTimeValue* value);
    /// The value of the parameter `expression` names, if any.
    const IR::CompileTimeValue* valueOf(const IR::PathExpression* expression) const;
    /// The value of `field` of the struct-valued parameter `expression`
    /// names, if known.
    const IR::CompileTimeValue* fieldValue(const IR::PathExpression* expression,
                                           cstring field) const;
};

/// Type checking, then the evaluator; hands on the evaluated program.
class EvaluatorPass final : public PassManager, public IHasBlock {
    Evaluator* evaluator;
    std::unique_ptr<ReferenceMap> ownRefMap;
    /// Set when errors had been reported by the end of the latest run.
    bool failed = false;

 public:
    EvaluatorPass(ReferenceMap* refMap, TypeMap* typeMap);
    ~EvaluatorPass() override = default;

    /// The program of the latest run; null before any and after one that
    /// ended with errors reported, never an earlier run's tree.
    const IR::ToplevelBlock* getToplevelBlock() const override {
        return failed ? nullptr : evaluator->getToplevelBlock();
    }
    const IR::Node* apply_visitor(const IR::Node* tree, const char* name = nullptr) override;
};

}  // namespace P4

#endif  // FRONTENDS_P4_EVALUATOR_EVALUATOR_H_
