/*
 * Prints finished messages and settles, for the header's `diagnose` templates, which action a
 * diagnostic gets and whether it repeats.
 */
#include "lib/error_reporter.h"

namespace P4 {

void ErrorReporter::emit_message(const ErrorMessage &msg) {
    *outputStream << msg.toString();
    outputStream->flush();
}

void ErrorReporter::emit_message(const ParserErrorMessage &msg) {
    *outputStream << msg.toString();
    outputStream->flush();
}

DiagnosticAction ErrorReporter::getDiagnosticAction(int errorCode, cstring diagnosticName,
                                                    DiagnosticAction defaultAction) const {
    // Errors cannot be demoted, whatever reported them.
    if (errorCode >= ErrorType::LEGACY_ERROR && errorCode <= 999) return DiagnosticAction::Error;
    auto it = actionsByName.find(diagnosticName);
    if (it != actionsByName.end()) return it->second;
    // With no action set for the name, a default of Warn gives way to the reporter-wide one.
    if (defaultAction == DiagnosticAction::Warn) return defaultWarningDiagnosticAction;
    return defaultAction;
}

bool ErrorReporter::alreadyReported(int errorCode, const Util::SourceInfo &position) {
    if (!position.isValid()) return false;
    // `second` is false for a pair already present, so the first call returns false and a repeat
    // true.
    return !reportedDiagnostics.emplace(errorCode, position).second;
}

}  // namespace P4
