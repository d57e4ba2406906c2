#include "backends/veska/pna_nic/checkUnsupported.h"

#include "frontends/p4/methodInstance.h"
#include "lib/error.h"
#include "lib/written_text.h"
#include "ir/ir_utils.h"

namespace P4::VESKA {

namespace {

// The loop is not looked into: one error per outermost loop.
bool reportLoop(const IR::Statement *loop) {
    error(ErrorType::ERR_UNSUPPORTED, "%sVESKA does not support loops", loop->srcInfo);
    return false;
}

}  // namespace

bool CheckUnsupported::preorder(const IR::ForStatement *statement) { return reportLoop(statement); }

bool CheckUnsupported::preorder(const IR::ForInStatement *statement) {
    return reportLoop(statement);
}

// A direct call becomes a table whose default action carries the
// arguments: the target takes no argument for a parameter with a direction
// there, and a directionless one only as a constant. With optimisation the
// front end has moved every such argument into the action's body. Calls
// inside actions are the back end's to refuse.
bool CheckUnsupported::preorder(const IR::MethodCallStatement *statement) {
    if (refMap == nullptr || typeMap == nullptr || findContext<IR::P4Action>() != nullptr)
        return true;
    const auto *instance = MethodInstance::resolve(statement, refMap, typeMap);
    const auto *call = instance != nullptr ? instance->to<ActionCall>() : nullptr;
    if (call == nullptr) return true;
    cstring action = call->action->name.toString();
    for (const auto *parameter : call->substitution.getParametersInArgumentOrder()) {
        const auto *argument = call->substitution.lookup(parameter);
        // A default value the call left out stands at the parameter: the
        // call is what the program wrote.
        const auto &position = Util::writtenWithin(argument->srcInfo, statement->srcInfo)
                                   ? argument->srcInfo
                                   : statement->srcInfo;
        if (parameter->direction != IR::Direction::None) {
            error(ErrorType::ERR_UNSUPPORTED,
                  "%1%calling action %2% directly with an argument for its %3% parameter %4% "
                  "is not supported without optimisation (\"-O0\")",
                  position, action, IR::directionToString(parameter->direction),
                  parameter->name.toString());
        } else if (!typeMap->isCompileTimeConstant(argument->expression)) {
            error(ErrorType::ERR_UNSUPPORTED,
                  "%1%calling action %2% directly with a value for its parameter %3% that is "
                  "not a compile-time constant is not supported without optimisation (\"-O0\")",
                  position, action, parameter->name.toString());
        }
    }
    return false;
}

// The same refusal as the back end's, made before the mid end moves the
// variables such an argument names (a `_` one's) out of the table's reach.
// With optimisation the front end has removed every such argument.
bool CheckUnsupported::preorder(const IR::ActionListElement *element) {
    if (refMap == nullptr || typeMap == nullptr || !pnaPackage) return true;
    const auto *call = element->expression->to<IR::MethodCallExpression>();
    if (call != nullptr && !call->arguments->empty())
        error(ErrorType::ERR_UNSUPPORTED, "%1%: actions in action list with arguments not supported",
              element);
    return true;
}

bool CheckUnsupported::preorder(const IR::P4Program *program) {
    pnaPackage = false;
    for (const auto *decl : *program->getDeclsByName("main"_cs)) {
        const auto *instance = decl->to<IR::Declaration_Instance>();
        if (instance == nullptr) continue;
        pnaPackage = IR::namesPackage(program, instance->type, "PNA_NIC"_cs);
    }
    return true;
}

// Only the front end's optimisation inlines functions, and the target has no
// call of its own: without it every call of a P4 function is refused here,
// once, rather than by whichever converter meets it first. A call inside
// another function is left to the call of that one.
bool CheckUnsupported::preorder(const IR::MethodCallExpression *call) {
    if (refMap == nullptr || typeMap == nullptr || findContext<IR::Function>() != nullptr)
        return true;
    // A program for another package is the back end's to refuse as a whole.
    if (!pnaPackage) return true;
    const auto *instance = MethodInstance::resolve(call, refMap, typeMap);
    if (instance == nullptr) return true;
    if (instance->is<FunctionCall>()) {
        error(ErrorType::ERR_UNSUPPORTED,
              "%1%: calling a function is not supported without optimisation (\"-O0\" does "
              "not inline functions)",
              call->method);
        return true;
    }
    // Likewise a parser or a control applied inside another one: only the
    // front end's inlining turns it into states or tables of its caller.
    const auto *apply = instance->to<ApplyMethod>();
    if (apply == nullptr || apply->isTableApply()) return true;
    bool parser =
        apply->applyObject->is<IR::Type_Parser>() || apply->applyObject->is<IR::P4Parser>();
    error(ErrorType::ERR_UNSUPPORTED,
          "%1%: applying a %2% inside another one is not supported without optimisation "
          "(\"-O0\" does not inline parsers and controls)",
          call->method, parser ? "parser" : "control");
    return true;
}

}  // namespace P4::VESKA
