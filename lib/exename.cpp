/*
 * Finds the running executable by resolving a list of links in order, then a suggested path;
 * failure travels as an empty path until `exename` turns it into null.
 */
#include "lib/exename.h"

#include <cstring>
#include <system_error>

namespace P4 {

namespace {

// Linux first; the others are where BSDs and Solaris keep the same link.
const std::vector<std::filesystem::path> &selfLinks() {
    static const std::vector<std::filesystem::path> links = {
        "/proc/self/exe",
        "/proc/curproc/file",
        "/proc/curproc/exe",
        "/proc/self/path/a.out",
    };
    return links;
}

// Failures are expected here (missing links), so nothing may throw.
std::filesystem::path canonicalOrEmpty(const std::filesystem::path &path) {
    if (path.empty()) return {};
    std::error_code ec;
    // This overload reports filesystem failures through `ec` instead of throwing.
    auto result = std::filesystem::canonical(path, ec);
    if (ec) return {};
    return result;
}

}  // namespace

namespace Detail {
std::filesystem::path resolveExecutable(const std::vector<std::filesystem::path> &links,
                                        const std::filesystem::path &suggestion) {
    for (const auto &link : links) {
        auto result = canonicalOrEmpty(link);
        if (!result.empty()) return result;
    }
    // Reached only when no link resolves, so a working link wins over the suggestion.
    return canonicalOrEmpty(suggestion);
}
}  // namespace Detail

std::filesystem::path getExecutablePath() { return Detail::resolveExecutable(selfLinks(), {}); }

std::filesystem::path getExecutablePath(const std::filesystem::path &suggestion) {
    return Detail::resolveExecutable(selfLinks(), suggestion);
}

const char *exename(const char *argv0) {
    // A null `argv0` must not reach the path constructor, which reads it as a C string.
    auto path = getExecutablePath(argv0 ? std::filesystem::path(argv0) : std::filesystem::path());
    if (path.empty()) return nullptr;
    // The copy outlives the local `path`; each call allocates a new one.
    return strdup(path.c_str());
}

}  // namespace P4
