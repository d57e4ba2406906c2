/*
 * Keeps the process-wide stack of compile contexts and the base context that carries an error
 * reporter. Push and pop both go through getStack and both raise the changes counter, while misuse
 * such as a null context or an unmatched pop ends in an internal error. BaseCompileContext::get
 * looks up the context on top, so one must have been pushed before.
 */
#include "lib/compile_context.h"

#include <typeinfo>

#include "lib/exceptions.h"

namespace P4 {

namespace {

/// The raw type name; some platforms mark local types with a leading '*'.
const char *plainTypeName(const char *name) { return name[0] == '*' ? name + 1 : name; }

}  // namespace

// The function-local static is built on the first call, so the stack exists even when a static
// initialiser elsewhere asks for it.
CompileContextStack::StackType &CompileContextStack::getStack() {
    static StackType stack;
    return stack;
}

void CompileContextStack::push(ICompileContext *context) {
    INTERNAL_CHECK(context != nullptr, "Pushing a null CompileContext");
    getStack().push_back(context);
    ++changes;
}

void CompileContextStack::pop() {
    auto &stack = getStack();
    INTERNAL_CHECK(!stack.empty(), "Popping an empty CompileContextStack");
    stack.pop_back();
    ++changes;
}

void CompileContextStack::reportNoContext() {
    INTERNAL_BUG("CompileContextStack has an empty CompileContext stack");
}

void CompileContextStack::reportContextMismatch(const char *desiredContextType) {
    auto &stack = getStack();
    // An empty stack is handled apart because back() needs an element.
    if (stack.empty())
        INTERNAL_BUG("Reporting a CompileContext type mismatch, but the CompileContext stack is "
                     "empty");
    const ICompileContext &topContext = *stack.back();
    INTERNAL_BUG(
        "The top of the CompileContextStack has type %1% but we attempted to find a context of "
        "type %2%",
        plainTypeName(typeid(topContext).name()), plainTypeName(desiredContextType));
}

BaseCompileContext::BaseCompileContext() {
    ErrorCatalog::getCatalog().initReporter(errorReporterInstance);
}

// Delegates to the default constructor, so a copy gets a reporter freshly set up from the catalog
// and takes nothing from its source.
BaseCompileContext::BaseCompileContext(const BaseCompileContext &) : BaseCompileContext() {}

BaseCompileContext &BaseCompileContext::get() {
    return CompileContextStack::top<BaseCompileContext>();
}

ErrorReporter &BaseCompileContext::errorReporter() { return errorReporterInstance; }

DiagnosticAction BaseCompileContext::getDefaultInfoDiagnosticAction() {
    return DiagnosticAction::Info;
}

DiagnosticAction BaseCompileContext::getDefaultWarningDiagnosticAction() {
    return DiagnosticAction::Warn;
}

DiagnosticAction BaseCompileContext::getDefaultErrorDiagnosticAction() {
    return DiagnosticAction::Error;
}

}  // namespace P4
