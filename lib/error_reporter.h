#ifndef LIB_ERROR_REPORTER_H_
#define LIB_ERROR_REPORTER_H_

#include <cstdio>
#include <iostream>
#include <set>
#include <tuple>
#include <sstream>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include <boost/format.hpp>

#include "lib/cstring.h"
#include "lib/error_catalog.h"
#include "lib/error_message.h"
#include "lib/exceptions.h"
#include "lib/source_file.h"

namespace P4 {

template <typename T, typename = void>
struct has_toString : std::false_type {};
template <typename T>
struct has_toString<T, std::void_t<decltype(std::declval<const T &>().toString())>>
    : std::true_type {};
template <typename T>
inline constexpr bool has_toString_v = has_toString<T>::value;

namespace priv {

inline void addLocation(ErrorMessage &msg, const Util::SourceInfo &info) {
    if (info.isValid()) msg.locations.push_back(info);
}

/// One argument of a diagnostic: fills the next placeholder and, for
/// positioned objects and ranges, adds the position to the message.
template <typename T>
void error_helper(boost::format &f, ErrorMessage &msg, const T &arg) {
    if constexpr (std::is_pointer_v<T> &&
                  Util::detail::has_getSourceInfo_v<std::remove_pointer_t<T>>) {
        // A null object prints like a null node would in a debug print,
        // rather than taking the compiler down while it reports.
        if (arg == nullptr) {
            f % "<null>";
            return;
        }
        addLocation(msg, arg->getSourceInfo());
        f % arg->toString();
    } else if constexpr (std::is_pointer_v<T> && has_toString_v<std::remove_pointer_t<T>>) {
        if (arg == nullptr) {
            f % "<null>";
            return;
        }
        f % arg->toString();
    } else if constexpr (Util::detail::has_getSourceInfo_v<T>) {
        addLocation(msg, arg.getSourceInfo());
        f % arg.toString();
    } else if constexpr (std::is_same_v<T, Util::SourceInfo>) {
        // A range shows up as a position of the message, not in the text.
        addLocation(msg, arg);
        f % "";
    } else {
        f % arg;
    }
}

}  // namespace priv

/// Feeds the arguments into `f` in order and sets the message text.
template <typename... Args>
ErrorMessage error_helper(boost::format &f, ErrorMessage msg, const Args &...args) {
    (priv::error_helper(f, msg, args), ...);
    msg.message = f.str();
    return msg;
}

/// Counts, filters and prints the diagnostics of one compile context.
class ErrorReporter {
 protected:
    unsigned infoCount = 0;
    unsigned warningCount = 0;
    /// Parser errors included.
    unsigned errorCount = 0;
    unsigned maxErrorCount = 20;
    std::ostream *outputStream = &std::cerr;
    /// (code, range) of diagnostics about positioned objects already seen;
    /// ranges compare by start position only.
    std::set<std::pair<int, Util::SourceInfo>> reportedDiagnostics;
    /// Full texts of the diagnostics given here, and of those given by the
    /// earlier stages of the same compilation; only looked up.
    std::set<std::string> givenTexts;
    std::set<std::string> earlierStageTexts;
    /// (code, range) of the warnings given, or silenced by the program's
    /// annotations, here and in the earlier stages: a check made again on
    /// code the compiler moved asks whether its place has had its say.
    std::set<std::pair<int, Util::SourceInfo>> warnedPlaces;
    /// (code, place, place) of diagnostics about one thing seen from
    /// another place (a callee's access, at a call).
    std::set<std::tuple<int, Util::SourceInfo, Util::SourceInfo>> reportedPairs;
    /// (code, cloned-from id) of the written nodes warned about: the copies
    /// the compiler makes of one (inlining it, propagating it into a use at
    /// another place) keep that id, and their mistake is the original's.
    std::set<std::pair<int, int>> warnedOriginals;
    DiagnosticAction defaultInfoDiagnosticAction = DiagnosticAction::Info;
    DiagnosticAction defaultWarningDiagnosticAction = DiagnosticAction::Warn;
    /// Keyed by interned name; only looked up, never iterated.
    std::unordered_map<cstring, DiagnosticAction> actionsByName;
    /// Where a diagnostic that names no positioned object is placed, when
    /// valid: the program text that gave the words being checked.
    Util::SourceInfo unpositionedAt;

 public:
    ErrorReporter() = default;
    virtual void emit_message(const ErrorMessage &msg);
    virtual void emit_message(const ParserErrorMessage &msg);
    virtual ~ErrorReporter() = default;

    unsigned getErrorCount() const { return errorCount; }
    unsigned getWarningCount() const { return warningCount; }
    unsigned getInfoCount() const { return infoCount; }
    unsigned getMaxErrorCount() const { return maxErrorCount; }
    void setMaxErrorCount(unsigned value) { maxErrorCount = value; }
    void setUnpositionedAt(const Util::SourceInfo &position) { unpositionedAt = position; }

    DiagnosticAction getDefaultInfoDiagnosticAction() const { return defaultInfoDiagnosticAction; }
    void setDefaultInfoDiagnosticAction(DiagnosticAction action) {
        defaultInfoDiagnosticAction = action;
    }
    DiagnosticAction getDefaultWarningDiagnosticAction() const {
        return defaultWarningDiagnosticAction;
    }
    void setDefaultWarningDiagnosticAction(DiagnosticAction action) {
        defaultWarningDiagnosticAction = action;
    }
    void setDiagnosticAction(cstring diagnosticName, DiagnosticAction action) {
        actionsByName[diagnosticName] = action;
    }
    /// Takes over the defaults, per-name actions and error limit of another
    /// reporter, and the texts of the diagnostics it and its own earlier
    /// stages gave; counts and remembered positions stay as they are.
    void inheritDiagnosticActions(const ErrorReporter &other) {
        defaultInfoDiagnosticAction = other.defaultInfoDiagnosticAction;
        defaultWarningDiagnosticAction = other.defaultWarningDiagnosticAction;
        actionsByName = other.actionsByName;
        maxErrorCount = other.maxErrorCount;
        earlierStageTexts = other.earlierStageTexts;
        earlierStageTexts.insert(other.givenTexts.begin(), other.givenTexts.end());
        warnedPlaces = other.warnedPlaces;
        reportedPairs = other.reportedPairs;
        warnedOriginals = other.warnedOriginals;
    }
    void noteWarnedPlace(int errorCode, const Util::SourceInfo &position) {
        if (position.isValid()) warnedPlaces.emplace(errorCode, position);
    }
    bool warnedAt(int errorCode, const Util::SourceInfo &position) const {
        return warnedPlaces.count({errorCode, position}) != 0;
    }
    void noteWarnedOriginal(int errorCode, int cloneId) {
        warnedOriginals.emplace(errorCode, cloneId);
    }
    bool warnedOriginal(int errorCode, int cloneId) const {
        return warnedOriginals.count({errorCode, cloneId}) != 0;
    }

    /// The final action: error codes stay errors; otherwise the action set
    /// for the name, else the defaults.
    DiagnosticAction getDiagnosticAction(int errorCode, cstring diagnosticName,
                                         DiagnosticAction defaultAction) const;
    /// Records the pair; true when it was already there. Invalid ranges are
    /// never recorded.
    bool alreadyReported(int errorCode, const Util::SourceInfo &position);
    /// The same for a diagnostic at `position` about what is at `about`.
    bool alreadyReported(int errorCode, const Util::SourceInfo &position,
                         const Util::SourceInfo &about) {
        if (!position.isValid()) return false;
        return !reportedPairs.emplace(errorCode, position, about).second;
    }

    /// The common path of every diagnostic; the name may be null.
    template <typename... Args>
    void diagnose(DiagnosticAction action, const char *diagnosticName, const char *format,
                  const char *suffix, const Args &...args) {
        ErrorMessage::MessageType type;
        unsigned *count;
        switch (action) {
            case DiagnosticAction::Ignore:
                return;
            case DiagnosticAction::Info:
                // After an error, infos and warnings only add noise.
                if (errorCount > 0) return;
                count = &infoCount;
                type = ErrorMessage::MessageType::Info;
                break;
            case DiagnosticAction::Warn:
                if (errorCount > 0) return;
                count = &warningCount;
                type = ErrorMessage::MessageType::Warning;
                break;
            case DiagnosticAction::Error:
            default:
                count = &errorCount;
                type = ErrorMessage::MessageType::Error;
                break;
        }
        boost::format fmt(format);
        ErrorMessage msg = error_helper(
            fmt, ErrorMessage(type, diagnosticName ? diagnosticName : "", suffix ? suffix : ""),
            args...);
        if (msg.locations.empty() && unpositionedAt.isValid())
            msg.locations.push_back(unpositionedAt);
        // A later stage checks nodes of the earlier ones again, and two
        // checks of one stage can find one fault: what was said already, at
        // the same place, is not said twice.
        std::string text = msg.toString();
        if (earlierStageTexts.count(text) != 0) return;
        bool positioned = !msg.locations.empty() && msg.locations.front().isValid();
        if (!givenTexts.insert(std::move(text)).second && positioned) return;
        ++*count;
        emit_message(msg);
        if (errorCount > maxErrorCount)
            throw Util::CompilationError("Number of errors exceeded set maximum of %1%",
                                         maxErrorCount);
    }

    /// Looks up the name and the final action of the code. A diagnostic
    /// about a positioned object is given once per code and start position,
    /// and not at all for a null object.
    template <typename T, typename... Args>
    void diagnose(DiagnosticAction action, int errorCode, const char *format, const char *suffix,
                  const T &first, const Args &...args) {
        if constexpr (std::is_pointer_v<T> &&
                      Util::detail::has_getSourceInfo_v<std::remove_pointer_t<T>>) {
            if (first == nullptr) return;
            if (alreadyReported(errorCode, first->getSourceInfo())) return;
        }
        cstring name = ErrorCatalog::getCatalog().getName(errorCode);
        diagnose(getDiagnosticAction(errorCode, name, action), name.c_str(), format, suffix,
                 first, args...);
    }
    void diagnose(DiagnosticAction action, int errorCode, const char *format, const char *suffix) {
        cstring name = ErrorCatalog::getCatalog().getName(errorCode);
        diagnose(getDiagnosticAction(errorCode, name, action), name.c_str(), format, suffix);
    }

    /// A syntax error at `location`; always an error, never filtered.
    template <typename T>
    void reportParserError(const Util::SourceInfo &location, const T &message) {
        ++errorCount;
        std::ostringstream text;
        text << message;
        emit_message(ParserErrorMessage(location, text.str()));
    }

    /// A syntax error at the parser's current position (one column back),
    /// with a printf-style text.
    template <typename... Args>
    void reportParserError(const Util::InputSources *sources, const char *format,
                           const Args &...args) {
        ++errorCount;
        Util::SourcePosition position = sources->getCurrentPosition();
        if (position.getColumnNumber() > 0)
            position = Util::SourcePosition(position.getLineNumber(),
                                            position.getColumnNumber() - 1);
        std::string text = formatPrintf(format, printfArg(args)...);
        emit_message(ParserErrorMessage(Util::SourceInfo(sources, position), text));
    }

 private:
    static const char *printfArg(cstring s) { return s.c_str(); }
    static const char *printfArg(const std::string &s) { return s.c_str(); }
    template <typename T>
    static T printfArg(T value) {
        static_assert(std::is_arithmetic_v<T> || std::is_pointer_v<T>,
                      "printf-style arguments must be numbers or texts");
        return value;
    }

    template <typename... Args>
    static std::string formatPrintf(const char *format, Args... args) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
        int length = format ? std::snprintf(nullptr, 0, format, args...) : -1;
        if (length < 0) INTERNAL_BUG("Failed to format string %s", format ? format : "<null>");
        std::string text(static_cast<std::size_t>(length) + 1, '\0');
        std::snprintf(text.data(), text.size(), format, args...);
#pragma GCC diagnostic pop
        text.resize(static_cast<std::size_t>(length));
        return text;
    }
};

}  // namespace P4

#endif  // LIB_ERROR_REPORTER_H_
