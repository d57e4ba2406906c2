#ifndef LIB_ERROR_H_
#define LIB_ERROR_H_

#include <utility>

#include "lib/compile_context.h"
#include "lib/error_catalog.h"
#include "lib/error_reporter.h"

namespace P4 {

// The entry points for user-facing problems. `kind` is an ErrorType code,
// `format` a Boost.Format text ("%1%", ...). A node argument prints as its
// toString() and adds its position; a Util::SourceInfo adds its position
// and prints nothing in its placeholder.

template <typename... Args>
void error(int kind, const char *format, const Args &...args) {
    auto &context = BaseCompileContext::get();
    auto action = context.getDefaultErrorDiagnosticAction();
    context.errorReporter().diagnose(action, kind, format, "", args...);
}

template <typename... Args>
void warning(int kind, const char *format, const Args &...args) {
    auto &context = BaseCompileContext::get();
    auto action = context.getDefaultWarningDiagnosticAction();
    context.errorReporter().diagnose(action, kind, format, "", args...);
}

template <typename... Args>
void info(int kind, const char *format, const Args &...args) {
    auto &context = BaseCompileContext::get();
    auto action = context.getDefaultInfoDiagnosticAction();
    context.errorReporter().diagnose(action, kind, format, "", args...);
}

/// Errors counted so far by the innermost context's reporter.
inline unsigned errorCount() { return BaseCompileContext::get().errorReporter().getErrorCount(); }

}  // namespace P4

#endif  // LIB_ERROR_H_
