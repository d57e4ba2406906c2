/*
 * Answers questions about the current compilation from the innermost context on
 * CompileContextStack: its configuration, its input language and its default diagnostic actions.
 * Copying a context hands the diagnostic actions to the new one's reporter, which the
 * default-action getters then read.
 */
#include "frontends/common/qzm_context.h"

#include <set>

namespace P4 {

QZMContext::QZMContext(const QZMContext &other) : BaseCompileContext(other) {
    // errorReporter() is virtual but not overridden below this class, so
    // calling it from the constructor is safe.
    errorReporter().inheritDiagnosticActions(const_cast<QZMContext &>(other).errorReporter());
}

QZMContext &QZMContext::get() { return CompileContextStack::top<QZMContext>(); }

const QZMConfiguration &QZMContext::getConfig() {
    // The stack is tested first because get() raises an internal error when no context is pushed.
    if (CompileContextStack::getStack().empty()) return DefaultQZMConfiguration::get();
    return get().getConfigImpl();
}

bool QZMContext::inputIsP4_14() {
    auto *context = CompileContextStack::tryTop<QZMContext>();
    return context != nullptr && context->options().isv1();
}

const QZMConfiguration &QZMContext::getConfigImpl() { return DefaultQZMConfiguration::get(); }

DiagnosticAction QZMContext::getDefaultInfoDiagnosticAction() {
    return errorReporter().getDefaultInfoDiagnosticAction();
}

DiagnosticAction QZMContext::getDefaultWarningDiagnosticAction() {
    return errorReporter().getDefaultWarningDiagnosticAction();
}

bool QZMContext::isRecognizedDiagnostic(cstring name) {
    // Built on the first call and kept; names must match exactly.
    static const std::set<cstring> recognized = {
        "uninitialized-out-param"_cs, "uninitialized-use"_cs, "unknown_diagnostic"_cs};
    return recognized.count(name) != 0;
}

}  // namespace P4
