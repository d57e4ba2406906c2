#include "midend/orderArguments.h"

#include "frontends/p4/methodInstance.h"
#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/written_text.h"

namespace P4 {

IR::Vector<IR::Argument> *reorder(const ParameterSubstitution &substitution,
                                  const IR::Node *call) {
    auto *result = new IR::Vector<IR::Argument>();
    const IR::ParameterList *parameters = substitution.getParameterList();
    if (parameters == nullptr) return result;
    const IR::Parameter *leftOut = nullptr;
    for (const auto *parameter : parameters->parameters) {
        const IR::Argument *argument = substitution.lookupByName(parameter->name.name);
        if (argument == nullptr) {
            if (leftOut == nullptr) leftOut = parameter;
        } else if (leftOut != nullptr) {
            // Legal P4, but a positional list cannot leave a hole. A call is
            // quoted as written, not with its folded arguments; an instance
            // is named.
            constexpr int kind = ErrorType::ERR_UNSUPPORTED_ON_TARGET;
            cstring written =
                call->is<IR::Expression>() ? Util::writtenText(call->srcInfo) : cstring::empty;
            if (written.isNullOrEmpty() || !Util::reportedAt(kind, call->srcInfo))
                Util::errorQuoting(kind,
                                   "%1%%2%: optional parameter %3% left out before a later "
                                   "argument is not supported on this target",
                                   call, call->srcInfo, written, leftOut);
            return nullptr;
        } else {
            result->push_back(argument);
        }
    }
    return result;
}

namespace {

/// Whether a reordered list is to replace `current`: arguments already in
/// order keep their list, so that the call stays the same node.
bool replaces(const IR::Vector<IR::Argument> *reordered, const IR::Vector<IR::Argument> *current) {
    return reordered != nullptr && !(*reordered == *current);
}

/// Arguments given by position bind to the parameters in order, and
/// positions cannot leave a hole before a later argument: only a list
/// that names an argument can change.
bool namesAnArgument(const IR::Vector<IR::Argument> *arguments) {
    for (const auto *argument : *arguments)
        if (!argument->name.name.isNullOrEmpty()) return true;
    return false;
}

}  // namespace

DoOrderArguments::DoOrderArguments(TypeMap *typeMap) : typeMap(typeMap) {
    INTERNAL_CHECK(typeMap != nullptr, "Null typeMap");
    setName("DoOrderArguments");
}

const IR::Node *DoOrderArguments::postorder(IR::MethodCallExpression *expression) {
    if (!namesAnArgument(expression->arguments)) return expression;
    const auto *instance = MethodInstance::resolve(expression, this, typeMap);
    if (instance == nullptr) return expression;
    auto *arguments = reorder(instance->substitution, getOriginal());
    if (replaces(arguments, expression->arguments)) expression->arguments = arguments;
    return expression;
}

const IR::Node *DoOrderArguments::postorder(IR::ConstructorCallExpression *expression) {
    if (!namesAnArgument(expression->arguments)) return expression;
    const auto *call = ConstructorCall::resolve(expression, this, typeMap);
    auto *arguments = reorder(call->substitution, getOriginal());
    if (replaces(arguments, expression->arguments)) expression->arguments = arguments;
    return expression;
}

const IR::Node *DoOrderArguments::postorder(IR::Declaration_Instance *instance) {
    if (!namesAnArgument(instance->arguments)) return instance;
    const auto *instantiation = Instantiation::resolve(instance, this, typeMap);
    auto *arguments = reorder(instantiation->substitution, getOriginal());
    if (replaces(arguments, instance->arguments)) instance->arguments = arguments;
    return instance;
}

OrderArguments::OrderArguments(TypeMap *typeMap, TypeChecking *typeChecking) {
    if (typeChecking == nullptr) typeChecking = new TypeChecking(nullptr, typeMap);
    addPasses({typeChecking, new DoOrderArguments(typeMap)});
    setName("OrderArguments");
}

}  // namespace P4
