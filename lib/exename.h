#ifndef LIB_EXENAME_H_
#define LIB_EXENAME_H_

#include <filesystem>
#include <vector>

namespace P4 {

/// Canonical path of the running executable, found through the /proc links;
/// empty when none of them resolves.
std::filesystem::path getExecutablePath();

/// As above; when that fails, the canonical form of `suggestion` (usually
/// argv[0]), or an empty path when that cannot be resolved either.
std::filesystem::path getExecutablePath(const std::filesystem::path &suggestion);

/// The path found for `argv0` (may be null) as a NUL-terminated copy that is
/// never freed; null when no path was found.
const char *exename(const char *argv0 = nullptr);

namespace Detail {
/// The canonical path of the first of `links` that resolves, else that of
/// `suggestion`, else empty. Separate so that the fallback can be tested.
std::filesystem::path resolveExecutable(const std::vector<std::filesystem::path> &links,
                                        const std::filesystem::path &suggestion);
}  // namespace Detail

}  // namespace P4

#endif  // LIB_EXENAME_H_
