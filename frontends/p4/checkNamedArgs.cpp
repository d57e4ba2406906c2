/*
 * Checks argument lists and parameter declarations by names, annotations and directions alone.
 * Calls and instantiations share one check, and constructor and function parameter lists share
 * another, while default values are checked parameter by parameter. Each check returns true, so
 * that nested calls and parameters are still visited after an error.
 */
#include "frontends/p4/checkNamedArgs.h"

#include <unordered_map>

#include "lib/compile_context.h"
#include "lib/error.h"
#include "lib/written_text.h"

namespace P4 {

namespace {

// An argument given by position has an empty name.
bool isNamed(const IR::Argument* argument) { return !argument->name.name.isNullOrEmpty(); }

bool isOptional(const IR::Parameter* parameter) {
    for (const IR::Annotation* a : parameter->annotations)
        if (a->name.name == IR::Annotation::optionalAnnotation) return true;
    return false;
}

}  // namespace

bool CheckNamedArgs::checkArguments(const IR::Vector<IR::Argument>* arguments) {
    if (arguments->empty()) return true;
    // The first argument sets the style that the others are held to: in `f(1, b = 2)` the error
    // falls on `b = 2`.
    bool named = isNamed(arguments->at(0));
    // Only looked up, never iterated: its order reaches no message.
    std::unordered_map<cstring, const IR::Argument*> first;
    // One error of a kind for each place, as for any positioned object.
    auto& reporter = BaseCompileContext::get().errorReporter();
    for (const IR::Argument* argument : *arguments) {
        bool thisNamed = isNamed(argument);
        if (thisNamed != named &&
            !reporter.alreadyReported(ErrorType::ERR_INVALID, argument->srcInfo))
            error(ErrorType::ERR_INVALID,
                  "%1%%2%: either all or none of the arguments of a call must be named",
                  argument->srcInfo, Util::writtenArgument(argument));
        if (!thisNamed) continue;
        // `emplace` keeps the first holder of a name, so later duplicates are compared with that
        // one. In `f(a = 1, a = 2, a = 3)` both errors would stand at `a = 1`, and the test on
        // reported places lets one through.
        auto [it, inserted] = first.emplace(argument->name.name, argument);
        if (!inserted && !reporter.alreadyReported(ErrorType::ERR_DUPLICATE, it->second->srcInfo))
            error(ErrorType::ERR_DUPLICATE, "%1%%2% and %3%%4%: same argument name",
                  it->second->srcInfo, Util::writtenArgument(it->second), argument->srcInfo,
                  Util::writtenArgument(argument));
    }
    return true;
}

bool CheckNamedArgs::checkOptionalParameters(const IR::ParameterList* parameters) {
    for (const IR::Parameter* parameter : parameters->parameters)
        if (isOptional(parameter))
            error(ErrorType::ERR_INVALID, "%1%: optional parameter not allowed here", parameter);
    return true;
}

// The two tests are independent: an optional `out` parameter with a default value breaks both
// rules.
bool CheckNamedArgs::preorder(const IR::Parameter* parameter) {
    if (parameter->defaultValue == nullptr) return true;
    if (isOptional(parameter))
        error(ErrorType::ERR_INVALID, "%1%: optional parameters cannot have default values",
              parameter);
    if (parameter->direction == IR::Direction::Out || parameter->direction == IR::Direction::InOut)
        error(ErrorType::ERR_INVALID, "%1%: out parameters cannot have default values",
              parameter);
    return true;
}

}  // namespace P4
