/*
 * Ties numeric diagnostic codes to short names and answers questions about both. The two lookups
 * read one static table, where an error and a warning may share a name, so a name alone does not
 * identify a code.
 */
#include "lib/error_catalog.h"

#include "lib/error_reporter.h"

namespace P4 {

// A code added to ErrorType needs a row here, or getName falls back to its placeholder and
// isErrorOnlyName does not count it. Names may repeat, as "keys" does for 17 and 1027, but of two
// rows with the same code the map keeps just one.
std::map<int, cstring> ErrorCatalog::errorCatalog = {
    {ErrorType::LEGACY_ERROR, "legacy"_cs},
    {ErrorType::ERR_UNKNOWN, "unknown"_cs},
    {ErrorType::ERR_UNSUPPORTED, "unsupported"_cs},
    {ErrorType::ERR_UNEXPECTED, "unexpected"_cs},
    {ErrorType::ERR_UNINITIALIZED, "uninitialized"_cs},
    {ErrorType::ERR_EXPECTED, "expected"_cs},
    {ErrorType::ERR_NOT_FOUND, "not-found"_cs},
    {ErrorType::ERR_INVALID, "invalid"_cs},
    {ErrorType::ERR_EXPRESSION, "expr"_cs},
    {ErrorType::ERR_OVERLIMIT, "overlimit"_cs},
    {ErrorType::ERR_INSUFFICIENT, "insufficient"_cs},
    {ErrorType::ERR_TYPE_ERROR, "type-error"_cs},
    {ErrorType::ERR_UNSUPPORTED_ON_TARGET, "target-error"_cs},
    {ErrorType::ERR_DUPLICATE, "duplicate"_cs},
    {ErrorType::ERR_IO, "I/O error"_cs},
    {ErrorType::ERR_UNREACHABLE, "unreachable"_cs},
    {ErrorType::ERR_MODEL, "Target model error"_cs},
    {ErrorType::ERR_TABLE_KEYS, "keys"_cs},
    {ErrorType::ERR_RESERVED, "reserved"_cs},

    {ErrorType::LEGACY_WARNING, "legacy"_cs},
    {ErrorType::WARN_FAILED, "failed"_cs},
    {ErrorType::WARN_UNKNOWN, "unknown"_cs},
    {ErrorType::WARN_INVALID, "invalid"_cs},
    {ErrorType::WARN_UNSUPPORTED, "unsupported"_cs},
    {ErrorType::WARN_DEPRECATED, "deprecated"_cs},
    {ErrorType::WARN_UNINITIALIZED, "uninitialized"_cs},
    {ErrorType::WARN_UNUSED, "unused"_cs},
    {ErrorType::WARN_MISSING, "missing"_cs},
    {ErrorType::WARN_ORDERING, "ordering"_cs},
    {ErrorType::WARN_MISMATCH, "mismatch"_cs},
    {ErrorType::WARN_OVERFLOW, "overflow"_cs},
    {ErrorType::WARN_IGNORE_PROPERTY, "ignore-prop"_cs},
    {ErrorType::WARN_TYPE_INFERENCE, "type-inference"_cs},
    {ErrorType::WARN_PARSER_TRANSITION, "parser-transition"_cs},
    {ErrorType::WARN_UNREACHABLE, "unreachable"_cs},
    {ErrorType::WARN_SHADOWING, "shadow"_cs},
    {ErrorType::WARN_IGNORE, "ignore"_cs},
    {ErrorType::WARN_UNINITIALIZED_OUT_PARAM, "uninitialized-out-param"_cs},
    {ErrorType::WARN_UNINITIALIZED_USE, "uninitialized-use"_cs},
    {ErrorType::WARN_INVALID_HEADER, "invalid-header"_cs},
    {ErrorType::WARN_DUPLICATE_PRIORITIES, "duplicate-priorities"_cs},
    {ErrorType::WARN_ENTRIES_OUT_OF_ORDER, "entries-out-of-priority-order"_cs},
    {ErrorType::WARN_MULTI_HDR_EXTRACT, "multi-header-extract"_cs},
    {ErrorType::WARN_EXPRESSION, "expr"_cs},
    {ErrorType::WARN_DUPLICATE, "duplicate"_cs},
    {ErrorType::WARN_BRANCH_HINT, "branch"_cs},
    {ErrorType::WARN_TABLE_KEYS, "keys"_cs},

    {ErrorType::INFO_INFERRED, "inferred"_cs},
    {ErrorType::INFO_PROGRESS, "progress"_cs},
    {ErrorType::INFO_REMOVED, "removed"_cs},
};

ErrorCatalog &ErrorCatalog::getCatalog() {
    static ErrorCatalog instance;
    return instance;
}

cstring ErrorCatalog::getName(int errorCode) const {
    // Using find leaves the shared table unchanged, where operator[] would insert an entry for an
    // unknown code.
    auto it = errorCatalog.find(errorCode);
    if (it != errorCatalog.end()) return it->second;
    return "--unknown--"_cs;
}

// The literal has to stay equal to the table's name for WARN_BRANCH_HINT, or the default would
// apply to a name that no code carries.
void ErrorCatalog::initReporter(ErrorReporter &reporter) const {
    // Branch hints are too chatty to be on by default.
    reporter.setDiagnosticAction("branch"_cs, DiagnosticAction::Ignore);
}

bool ErrorCatalog::isErrorOnlyName(cstring name) const {
    bool seenError = false;
    for (const auto &[code, codeName] : errorCatalog) {
        if (codeName != name) continue;
        // One match outside 0 to 999 settles it: "unknown" matches 1, then 1002, and gives false,
        // while "expected" matches only 5 and gives true. The cast makes a negative code a large
        // value, so it counts as a non-error too.
        if (static_cast<unsigned>(code) > 999) return false;
        seenError = true;
    }
    // Still false if no code has the name.
    return seenError;
}

}  // namespace P4
