#ifndef LIB_ERROR_CATALOG_H_
#define LIB_ERROR_CATALOG_H_

#include <cstdint>
#include <map>

#include "lib/cstring.h"

namespace P4 {

class ErrorReporter;

/// Diagnostic codes. 0 to 999 are errors and are always reported as errors;
/// whether any other code is a warning or an info depends on the reporting
/// function and on the options.
class ErrorType {
 public:
    static constexpr int LEGACY_ERROR = 0;
    static constexpr int ERR_UNKNOWN = 1;
    static constexpr int ERR_UNSUPPORTED = 2;
    static constexpr int ERR_UNEXPECTED = 3;
    static constexpr int ERR_UNINITIALIZED = 4;
    static constexpr int ERR_EXPECTED = 5;
    static constexpr int ERR_NOT_FOUND = 6;
    static constexpr int ERR_INVALID = 7;
    static constexpr int ERR_EXPRESSION = 8;
    static constexpr int ERR_OVERLIMIT = 9;
    static constexpr int ERR_INSUFFICIENT = 10;
    static constexpr int ERR_TYPE_ERROR = 11;
    static constexpr int ERR_UNSUPPORTED_ON_TARGET = 12;
    static constexpr int ERR_DUPLICATE = 13;
    static constexpr int ERR_IO = 14;
    static constexpr int ERR_UNREACHABLE = 15;
    static constexpr int ERR_MODEL = 16;
    static constexpr int ERR_TABLE_KEYS = 17;
    static constexpr int ERR_RESERVED = 18;

    static constexpr int LEGACY_WARNING = 1000;
    static constexpr int WARN_FAILED = 1001;
    static constexpr int WARN_UNKNOWN = 1002;
    static constexpr int WARN_INVALID = 1003;
    static constexpr int WARN_UNSUPPORTED = 1004;
    static constexpr int WARN_DEPRECATED = 1005;
    static constexpr int WARN_UNINITIALIZED = 1006;
    static constexpr int WARN_UNUSED = 1007;
    static constexpr int WARN_MISSING = 1008;
    static constexpr int WARN_ORDERING = 1009;
    static constexpr int WARN_MISMATCH = 1010;
    static constexpr int WARN_OVERFLOW = 1011;
    static constexpr int WARN_IGNORE_PROPERTY = 1012;
    static constexpr int WARN_TYPE_INFERENCE = 1013;
    static constexpr int WARN_PARSER_TRANSITION = 1014;
    static constexpr int WARN_UNREACHABLE = 1015;
    static constexpr int WARN_SHADOWING = 1016;
    static constexpr int WARN_IGNORE = 1017;
    static constexpr int WARN_UNINITIALIZED_OUT_PARAM = 1018;
    static constexpr int WARN_UNINITIALIZED_USE = 1019;
    static constexpr int WARN_INVALID_HEADER = 1020;
    static constexpr int WARN_DUPLICATE_PRIORITIES = 1021;
    static constexpr int WARN_ENTRIES_OUT_OF_ORDER = 1022;
    static constexpr int WARN_MULTI_HDR_EXTRACT = 1023;
    static constexpr int WARN_EXPRESSION = 1024;
    static constexpr int WARN_DUPLICATE = 1025;
    static constexpr int WARN_BRANCH_HINT = 1026;
    static constexpr int WARN_TABLE_KEYS = 1027;

    static constexpr int INFO_INFERRED = 2142;
    static constexpr int INFO_PROGRESS = 2143;
    static constexpr int INFO_REMOVED = 2144;
};

/// What is done with one diagnostic.
enum class DiagnosticAction : std::uint32_t {
    Ignore = 0,
    Info = 1,
    Warn = 2,
    Error = 3,
};

/// The table from code to the name that options and the `diagnostic`
/// annotation use. Filled before main and never changed.
class ErrorCatalog {
 public:
    static ErrorCatalog &getCatalog();

    /// The code's name, or "--unknown--"; never null.
    cstring getName(int errorCode) const;
    /// Applies the catalogue's defaults to a fresh reporter: "branch" hints
    /// stay silent unless asked for.
    void initReporter(ErrorReporter &reporter) const;
    /// True when some code has the name and all codes with it are errors,
    /// so the name must not be demoted.
    bool isErrorOnlyName(cstring name) const;

    static std::map<int, cstring> errorCatalog;

 private:
    ErrorCatalog() = default;
};

}  // namespace P4

#endif  // LIB_ERROR_CATALOG_H_
