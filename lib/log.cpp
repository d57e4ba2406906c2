/*
 * Decides, for each source file, how detailed its log is and which stream takes it, from the added
 * specs and a verbosity count. addDebugSpec and increaseVerbosity change these settings and then
 * call invalidateCaches, so the next log statement works out its file's level and output again.
 * Results are kept in logLevelCache, with a shortcut to the entry last used, while opened log
 * files live in logfiles and outlast that cache. A prefix's width is kept in a word on the stream
 * until clearPrefix resets it, so that indent can align continuation lines.
 */
#include "lib/log.h"

#include <time.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <iostream>

#include "lib/indent.h"

namespace P4::Log {
namespace Detail {

int verbosity = 0;
int maximumLogLevel = 0;
bool enableLoggingGlobally = true;
bool enableLoggingInContext = false;
std::vector<std::string> debugSpecs;
std::unordered_map<const char *, LevelAndOutput> logLevelCache;
const char *mostRecentFile = nullptr;
// Points into logLevelCache. Inserting into an unordered_map leaves pointers to its elements
// valid, but clearing the map does not, so the two must be reset together.
LevelAndOutput *mostRecentInfo = nullptr;
std::unordered_map<std::string, std::unique_ptr<std::ostream>> logfiles;
std::vector<void (*)()> invalidateCallbacks;
int64_t initTime = 0;
int OutputLogPrefix::ostream_xalloc = -1;

namespace {

// This module's own file: its level switches the line prefixes on.
const char *const thisFile = __FILE__;

int64_t monotonicNanos() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void startClock() {
    // Zero means not started, so later calls keep the first start time.
    if (initTime == 0) initTime = monotonicNanos();
}

// Cutting negatives to 0 also keeps a computed level from being -1, which marks an empty cache
// entry: "parser:-1" gives 0.
int clampLevel(long l) { return int(std::clamp(l, 0L, long(INT_MAX))); }

/// Parses the class starting at `p` (on its "["); returns the text past its
/// "]" (or the end of the text) and sets `*member` to whether `ch` matches.
/// The end of a name (ch 0) matches no class, negated or not.
const char *parseClass(const char *p, char ch, bool *member) {
    ++p;
    bool negate = false;
    if (*p == '^') {
        negate = true;
        ++p;
    }
    bool found = false;
    // Both sides of the comparisons are signed char, so bytes above 127 order the same way whether
    // or not plain char is signed.
    auto c = static_cast<signed char>(ch);
    while (*p && *p != ']') {
        auto lo = static_cast<signed char>(*p);
        // A "-" forms a range only with a character on both sides: "[a-c]" accepts b, while in
        // "[a-]" the "-" stands for itself.
        if (p[1] == '-' && p[2] && p[2] != ']') {
            auto hi = static_cast<signed char>(p[2]);
            if (c >= lo && c <= hi) found = true;
            p += 3;
        } else {
            if (c == lo) found = true;
            ++p;
        }
    }
    if (*p == ']') ++p;
    *member = ch != 0 && found != negate;
    return p;
}

/// The end of the pattern starting at `p`: the first "," or ":" outside a
/// class.
const char *patternEnd(const char *p) {
    // Only the returned position matters here. Skipping whole classes keeps the comma in
    // "[a,b]x:2" from ending the pattern early.
    bool unused;
    while (*p && *p != ',' && *p != ':') p = *p == '[' ? parseClass(p, 0, &unused) : p + 1;
    return p;
}

bool isSourceSuffix(const char *rest) {
    return !*rest || !strcmp(rest, ".cpp") || !strcmp(rest, ".h");
}

/// Glob match of [p, pend) against a file's base name; the name may carry a
/// ".cpp" or ".h" that the pattern leaves out. A star that fails backs up
/// and takes one more character, so "*r" matches "parser".
bool matches(const char *p, const char *pend, const char *f) {
    const char *starP = nullptr, *starF = nullptr;
    for (;;) {
        if (p == pend) {
            if (isSourceSuffix(f)) return true;
        } else if (*p == '*') {
            while (p < pend && *p == '*') ++p;
            if (p == pend) return true;  // a trailing star takes the extension too
            // Remembering the latest star is enough: the text before it has already matched, and
            // this star can absorb whatever an earlier one could have taken.
            starP = p;
            starF = f;
            continue;
        } else if (*f) {
            if (*p == '[') {
                bool member;
                const char *next = parseClass(p, *f, &member);
                if (member) {
                    p = next;
                    ++f;
                    continue;
                }
            } else if (*p == *f) {
                ++p;
                ++f;
                continue;
            }
        }
        // Reached on a mismatch or when the name goes on too long. For "*r" against "parser.cpp",
        // the first r leaves "ser.cpp", so the star grows until the last r leaves ".cpp". Each
        // retry advances starF, so the loop ends.
        if (!starP || !*starF) return false;
        p = starP;
        f = ++starF;
    }
}

}  // namespace

const char *uncachedFileLogSpec(const char *file) {
    const char *name = strrchr(file, '/');
    name = name ? name + 1 : file;
    // Specs are tried in the order added and the first match wins, so a later spec does not
    // override an earlier one for the same file.
    for (auto &spec : debugSpecs) {
        const char *item = spec.c_str();
        while (*item) {
            while (*item == ',') ++item;
            if (!*item) break;
            const char *pend = patternEnd(item);
            if (matches(item, pend, name)) {
                // An item without a level of its own shares the next one's.
                if (const char *colon = strchr(pend, ':')) return colon + 1;
            }
            const char *comma = strchr(pend, ',');
            if (!comma) break;
            item = comma + 1;
        }
    }
    return nullptr;
}

int uncachedFileLogLevel(const char *file) {
    if (const char *spec = uncachedFileLogSpec(file)) return clampLevel(strtol(spec, nullptr, 10));
    // Verbosity does not raise this module's own level, so line prefixes appear only when a spec
    // matches this file.
    if (!strcmp(file, thisFile)) return 0;
    return std::max(verbosity - 1, 0);
}

std::ostream &uncachedFileLogOutput(const char *file) {
    const char *spec = uncachedFileLogSpec(file);
    if (!spec) return std::clog;
    char *digitsEnd;
    strtol(spec, &digitsEnd, 10);
    const char *p = digitsEnd;
    if (*p != '>') return std::clog;
    auto mode = std::ios_base::out | std::ios_base::trunc;
    if (*++p == '>') {
        mode = std::ios_base::out | std::ios_base::app;
        ++p;
    }
    const char *end = strchr(p, ',');
    std::string name = end ? std::string(p, end) : std::string(p);
    // One stream per name, opened once, in the mode of the first spec naming
    // it. A file that cannot be opened stays a failed stream that drops lines.
    auto &stream = logfiles[name];
    // Clearing the level cache leaves this map alone, so looking the output up again continues the
    // open stream instead of truncating the file a second time.
    if (!stream) stream = std::make_unique<std::ofstream>(name, mode);
    return *stream;
}

LevelAndOutput &cachedFileLogInfo(const char *file) {
    if (file != mostRecentFile || !mostRecentInfo) {
        mostRecentFile = file;
        mostRecentInfo = &logLevelCache[file];
    }
    return *mostRecentInfo;
}

int fileLogLevel(const char *file) {
    LevelAndOutput &info = cachedFileLogInfo(file);
    if (info.level == -1) info.level = uncachedFileLogLevel(file);
    return info.level;
}

std::ostream &fileLogOutput(const char *file) {
    LevelAndOutput &info = cachedFileLogInfo(file);
    if (!info.output) info.output = &uncachedFileLogOutput(file);
    return *info.output;
}

void invalidateCaches(int newLevel) {
    logLevelCache.clear();
    mostRecentFile = nullptr;
    mostRecentInfo = nullptr;
    // The bound only rises. Too high a value merely costs a cache lookup, while too low a one
    // would suppress log statements that should print.
    maximumLogLevel = std::max(maximumLogLevel, newLevel);
    // Callbacks run last, so a level they ask for is computed from the new settings.
    for (auto cb : invalidateCallbacks) cb();
}

void addInvalidateCallback(void (*cb)()) { invalidateCallbacks.push_back(cb); }

int OutputLogPrefix::setup_ostream_xalloc(std::ostream &) {
    if (ostream_xalloc < 0) ostream_xalloc = std::ios_base::xalloc();
    return ostream_xalloc;
}

std::ostream &operator<<(std::ostream &out, const OutputLogPrefix &pfx) {
    std::string prefix;
    bool enabled = enableLoggingGlobally || enableLoggingInContext;
    // Level 1 for this module gives "file:level:" and level 2 adds the time. Testing the bound
    // first skips the lookup in the usual case.
    if (enabled && maximumLogLevel > 1 && fileLogLevel(thisFile) > 1) {
        int64_t elapsed = monotonicNanos() - initTime;
        char buf[40];
        // Seconds and milliseconds: 1234567890 ns prints as "1.234:".
        snprintf(buf, sizeof buf, "%lld.%03d:", static_cast<long long>(elapsed / 1000000000),
                 static_cast<int>(elapsed / 1000000 % 1000));
        prefix += buf;
    }
    if (enabled && maximumLogLevel > 0 && fileLogLevel(thisFile) > 0) {
        const char *base = strrchr(pfx.fileName, '/');
        base = base ? base + 1 : pfx.fileName;
        const char *dot = strrchr(base, '.');
        prefix.append(base, dot ? size_t(dot - base) : strlen(base));
        prefix += ':';
        prefix += std::to_string(pfx.level);
        prefix += ':';
    }
    if (!prefix.empty()) {
        // The prefix is built as a string first so that its full width is known; "1.234:parser:3:"
        // stores 15.
        out.iword(OutputLogPrefix::setup_ostream_xalloc(out)) = long(prefix.size());
        out << prefix;
    }
    return out << indent_t::getindent(out);
}

std::ostream &OutputLogPrefix::indent(std::ostream &out) {
    if (ostream_xalloc >= 0) {
        // A word never set reads as 0, meaning no prefix and so no colon. With 15 stored, the
        // colon is padded to land in column 15, under the prefix's last one.
        if (long width = out.iword(ostream_xalloc)) out << std::setw(int(width)) << ":";
    }
    return out << indent_t::getindent(out);
}

std::ostream &clearPrefix(std::ostream &out) {
    if (OutputLogPrefix::ostream_xalloc >= 0) out.iword(OutputLogPrefix::ostream_xalloc) = 0;
    return out;
}

}  // namespace Detail

void addDebugSpec(const char *spec) {
    using namespace Detail;
    startClock();
    if (!spec) spec = "";
    const char *colon = strchr(spec, ':');
    bool valid = colon != nullptr;
    long maxLevel = LONG_MIN;
    while (valid && colon) {
        char *end;
        long level = strtol(colon + 1, &end, 10);
        // Every level must run up to the end, a comma or a ">", so "parser:2x" is refused before
        // anything is stored.
        if (*end && *end != ',' && *end != '>') valid = false;
        maxLevel = std::max(maxLevel, level);
        colon = strchr(end, ':');
    }
    if (!valid) {
        std::cerr << "Invalid debug trace spec '" << spec << "'" << std::endl;
        return;
    }
    debugSpecs.emplace_back(spec);
    // Passes the highest level in the spec: "parser,lexer:2,type*:1" raises the bound to at least
    // 2.
    invalidateCaches(clampLevel(maxLevel));
}

std::vector<std::string> logFileNames(const char *spec) {
    // Read as uncachedFileLogOutput reads the text after a level.
    std::vector<std::string> names;
    for (const char *p = strchr(spec, ':'); p != nullptr; p = strchr(p, ':')) {
        char *digitsEnd;
        strtol(p + 1, &digitsEnd, 10);
        p = digitsEnd;
        if (*p != '>') continue;
        if (*++p == '>') ++p;
        const char *end = strchr(p, ',');
        if (end == nullptr) end = p + strlen(p);
        names.emplace_back(p, end);
        // Resumes after the name, so a colon within it is not taken for the start of another
        // level.
        p = end;
    }
    return names;
}

std::vector<std::string> logFileNames() {
    std::vector<std::string> names;
    for (const auto &spec : Detail::debugSpecs)
        for (auto &name : logFileNames(spec.c_str()))
            if (std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(std::move(name));
    return names;
}

void increaseVerbosity() {
    Detail::startClock();
    ++Detail::verbosity;
    // The second call makes verbosity 2 and the bound at least 1, which lets LOG1 print in files
    // that no spec matches.
    Detail::invalidateCaches(Detail::verbosity - 1);
}

}  // namespace P4::Log
