#ifndef LIB_LOG_H_
#define LIB_LOG_H_

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

/// Debugging log, organised by source file. A log statement of level N in a
/// file prints only when the file's level (from the "-T" specs, else the
/// number of "-v" minus one) is at least N. Files are keyed by the address of
/// their __FILE__ constant; specs match the file's base name.
namespace P4::Log {

/// Validates and adds a comma-separated spec of file patterns and levels,
/// e.g. "parser,lexer:2,type*:1>types.log"; a bad one is reported on the
/// standard error stream and ignored.
void addDebugSpec(const char *spec);
/// One more "-v": files that no spec names get level verbosity - 1.
void increaseVerbosity();
/// The names a spec sends its logs to (">name" or ">>name" after a level),
/// as written, an empty one included.
std::vector<std::string> logFileNames(const char *spec);
/// The names all added specs send logs to, each name once.
std::vector<std::string> logFileNames();

namespace Detail {

extern int verbosity;
/// Upper bound of every file's level; tested first by every log statement.
extern int maximumLogLevel;
extern bool enableLoggingGlobally;
/// Set while visiting inside a node that asks for debug logging.
extern bool enableLoggingInContext;

struct LevelAndOutput {
    int level = -1;                  // -1: not computed yet
    std::ostream *output = nullptr;  // null: not computed yet
};

extern std::vector<std::string> debugSpecs;
extern std::unordered_map<const char *, LevelAndOutput> logLevelCache;
extern const char *mostRecentFile;
extern LevelAndOutput *mostRecentInfo;
extern std::unordered_map<std::string, std::unique_ptr<std::ostream>> logfiles;
extern std::vector<void (*)()> invalidateCallbacks;
/// Monotonic nanoseconds when logging was first switched on; 0 before.
extern int64_t initTime;

int fileLogLevel(const char *file);
std::ostream &fileLogOutput(const char *file);
LevelAndOutput &cachedFileLogInfo(const char *file);
/// The text after the ":" of the first spec item matching the file, or null.
const char *uncachedFileLogSpec(const char *file);
int uncachedFileLogLevel(const char *file);
std::ostream &uncachedFileLogOutput(const char *file);
/// Forgets every cached level and output and raises maximumLogLevel to at
/// least newLevel; then runs the registered callbacks.
void invalidateCaches(int newLevel);
void addInvalidateCallback(void (*cb)());

/// The start of a log line: time stamp and "file:level:" when the logging
/// module itself has a level, then the stream's indentation.
class OutputLogPrefix {
    const char *fileName;
    int level;
    static int ostream_xalloc;
    friend std::ostream &operator<<(std::ostream &out, const OutputLogPrefix &pfx);
    friend std::ostream &clearPrefix(std::ostream &out);

 public:
    OutputLogPrefix(const char *fileName, int level) : fileName(fileName), level(level) {}
    /// The per-stream word that holds the current line's prefix width.
    static int setup_ostream_xalloc(std::ostream &);
    /// Starts a continuation line: ":" under the end of the prefix, if one
    /// was written for the current line, then the indentation.
    static std::ostream &indent(std::ostream &out);
};

std::ostream &operator<<(std::ostream &out, const OutputLogPrefix &pfx);
/// Forgets the stream's prefix width; every log line ends with it.
std::ostream &clearPrefix(std::ostream &out);

}  // namespace Detail
}  // namespace P4::Log

/// Whether a log statement of level N in this file would print.
#define LOGGING(N)                                                   \
    (::P4::Log::Detail::maximumLogLevel >= (N) &&                    \
     ::P4::Log::Detail::fileLogLevel(__FILE__) >= (N) &&             \
     (::P4::Log::Detail::enableLoggingGlobally || ::P4::Log::Detail::enableLoggingInContext))

/// This file's log level.
#define LOGGING_LEVEL() (::P4::Log::Detail::fileLogLevel(__FILE__))

/// A log line of level N; X is a `<<` chain, evaluated only when it prints.
#define LOGN(N, X)                                                                               \
    (LOGGING(N) ? static_cast<void>(::P4::Log::Detail::fileLogOutput(__FILE__)                   \
                                    << ::P4::Log::Detail::OutputLogPrefix(__FILE__, N) << X      \
                                    << ::P4::Log::Detail::clearPrefix << std::endl)             \
                : static_cast<void>(0))

#define LOG1(X) LOGN(1, X)
#define LOG2(X) LOGN(2, X)
#define LOG3(X) LOGN(3, X)
#define LOG4(X) LOGN(4, X)
#define LOG5(X) LOGN(5, X)
#define LOG6(X) LOGN(6, X)
#define LOG7(X) LOGN(7, X)
#define LOG8(X) LOGN(8, X)

#endif  // LIB_LOG_H_
