#ifndef FRONTENDS_P4_CHECKNAMEDARGS_H_
#define FRONTENDS_P4_CHECKNAMEDARGS_H_

#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4 {

/// The argument and parameter rules that need no types: all or none of the
/// arguments of a list named, no name twice, no `optional` where it cannot
/// be bound, default values only on `in` or directionless parameters.
class CheckNamedArgs final : public Inspector {
 public:
    CheckNamedArgs() { setName("CheckNamedArgs"); }
    bool checkArguments(const IR::Vector<IR::Argument>* arguments);
    bool checkOptionalParameters(const IR::ParameterList* parameters);
    bool preorder(const IR::MethodCallExpression* call) override {
        return checkArguments(call->arguments);
    }
    bool preorder(const IR::Declaration_Instance* instance) override {
        return checkArguments(instance->arguments);
    }
    bool preorder(const IR::P4Parser* parser) override {
        return checkOptionalParameters(parser->constructorParams);
    }
    bool preorder(const IR::P4Control* control) override {
        return checkOptionalParameters(control->constructorParams);
    }
    bool preorder(const IR::Function* function) override {
        return checkOptionalParameters(function->type->parameters);
    }
    bool preorder(const IR::Parameter* parameter) override;
};

}  // namespace P4

#endif  // FRONTENDS_P4_CHECKNAMEDARGS_H_
