#include "lib/nullstream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "lib/error.h"
#include "lib/scratch_files.h"

namespace P4 {

std::ostream *openFile(const std::filesystem::path &name, bool nullOnError) {
    if (name.empty()) {
        if (nullOnError) return new onullstream<char>();
        error(ErrorType::ERR_INVALID, "Empty name for openFile");
        return nullptr;
    }
    errno = 0;
    auto *file = new std::ofstream(name, std::ios_base::out | std::ios_base::trunc);
    if (!file->good()) {
        // Taken before anything else can touch errno.
        const int reason = errno;
        delete file;
        // A path prints in its quoted form.
        error(ErrorType::ERR_IO, "Error writing output to file %1%: %2%", name,
              std::strerror(reason));
        if (nullOnError) return new onullstream<char>();
        return nullptr;
    }
    return file;
}

namespace {

namespace fs = std::filesystem;

/// A result being written to `hidden`, to take the place of `target`.
struct HeldFile {
    fs::path name;  // as the user wrote it, for messages
    fs::path target;
    fs::path hidden;
    std::ostream *stream;
};

struct HeldFiles {
    bool holding = false;
    std::vector<HeldFile> files;
};

HeldFiles &held() {
    static HeldFiles files;
    return files;
}

/// Whether `name` lies among the system's special files (/dev, /proc),
/// such as /dev/stdout: what it reaches is an open descriptor of the run
/// (a file opened for appending, say) and is written through as it is.
bool isSystemName(const fs::path &name) {
    auto first = name.begin();
    if (first == name.end() || *first != "/") return false;
    ++first;
    return first != name.end() && (*first == "dev" || *first == "proc");
}

/// The file a rename must replace, or empty when there is none to rename
/// over: a device, a pipe, a folder, a dangling link or a special file
/// take the plain route, which writes to them (or reports why it cannot)
/// as always.
fs::path renameTarget(const fs::path &name) {
    fs::path target = writtenPath(name, false);
    if (target.empty()) return {};
    std::error_code ec;
    auto status = fs::status(target, ec);
    // A file that may not be written is not replaced either.
    if (fs::exists(status))
        return fs::is_regular_file(status) && access(target.c_str(), W_OK) == 0 ? target
                                                                                : fs::path();
    return status.type() == fs::file_type::not_found ? target : fs::path();
}

/// The permissions a new file gets from the process's mask.
mode_t newFileMode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

std::filesystem::path writtenPath(const std::filesystem::path &name, bool throughSystem) {
    std::error_code ec;
    fs::path path = fs::absolute(name, ec);
    if (ec) return {};
    for (int links = 0; fs::is_symlink(fs::symlink_status(path, ec)); ++links) {
        if (links == 40 || (!throughSystem && isSystemName(path))) return {};
        fs::path to = fs::read_symlink(path, ec);
        if (ec) return {};
        path = to.is_absolute() ? to : path.parent_path() / to;
    }
    path = fs::weakly_canonical(path, ec);
    if (ec || (!throughSystem && isSystemName(path))) return {};
    return path;
}

bool sameFile(const std::filesystem::path &a, const std::filesystem::path &b) {
    std::error_code ec;
    auto status = fs::status(a, ec);
    if (fs::exists(status) && !fs::is_regular_file(status)) return false;
    if (fs::exists(status) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
    fs::path left = writtenPath(a);
    return !left.empty() && left == writtenPath(b);
}

void holdResultFiles() { held().holding = true; }

namespace {

/// `openFile`, or when not `report` the same without a message (and null
/// on failure).
std::ostream *openPlain(const fs::path &name, bool nullOnError, bool report) {
    if (report) return openFile(name, nullOnError);
    if (name.empty()) return nullptr;
    auto *file = new std::ofstream(name, std::ios_base::out | std::ios_base::trunc);
    if (file->good()) return file;
    delete file;
    return nullptr;
}

std::ostream *openHeld(const fs::path &name, bool nullOnError, bool report) {
    if (!held().holding || name.empty()) return openPlain(name, nullOnError, report);
    fs::path target = renameTarget(name);
    if (target.empty()) return openPlain(name, nullOnError, report);
    std::string pattern =
        (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    std::vector<char> hidden(pattern.begin(), pattern.end());
    hidden.push_back('\0');
    int fd = mkstemp(hidden.data());
    // A folder that takes no new file: the plain route writes in place, or
    // reports why it cannot.
    if (fd < 0) return openPlain(name, nullOnError, report);
    recordScratchFile(hidden.data());
    struct stat existing {};
    mode_t mode = stat(target.c_str(), &existing) == 0 ? existing.st_mode & 07777 : newFileMode();
    fchmod(fd, mode);
    close(fd);
    fs::path hiddenPath(hidden.data());
    auto *file = new std::ofstream(hiddenPath, std::ios_base::out | std::ios_base::trunc);
    if (!file->good()) {
        delete file;
        std::error_code ignored;
        fs::remove(hiddenPath, ignored);
        forgetScratchFile(hiddenPath.c_str());
        return openPlain(name, nullOnError, report);
    }
    held().files.push_back({name, target, hiddenPath, file});
    return file;
}

}  // namespace

std::ostream *openResultFile(const fs::path &name, bool nullOnError) {
    return openHeld(name, nullOnError, true);
}

std::ostream *openResultFileQuietly(const fs::path &name) { return openHeld(name, false, false); }

void abandonOutputFile(std::ostream *stream) {
    if (stream == nullptr) return;
    auto &files = held().files;
    for (auto it = files.begin(); it != files.end(); ++it) {
        if (it->stream != stream) continue;
        std::error_code ignored;
        fs::remove(it->hidden, ignored);
        forgetScratchFile(it->hidden.c_str());
        files.erase(it);
        break;
    }
    delete stream;
}

void dropUnfinishedResultFiles() {
    for (auto &file : held().files) {
        delete file.stream;
        std::error_code ignored;
        fs::remove(file.hidden, ignored);
        forgetScratchFile(file.hidden.c_str());
    }
    held().files.clear();
    held().holding = false;
}

bool closeOutputFile(std::ostream *stream, const std::filesystem::path &name) {
    if (stream == nullptr) return true;
    auto &files = held().files;
    auto heldFile = files.end();
    for (auto it = files.begin(); it != files.end(); ++it)
        if (it->stream == stream) heldFile = it;
    // A write that already failed left its errno, the likeliest reason.
    bool failed = stream->fail();
    if (!failed) errno = 0;
    stream->flush();
    if (auto *file = dynamic_cast<std::ofstream *>(stream)) {
        if (!file->fail()) file->close();
    }
    failed = failed || stream->fail();
    const int reason = errno;
    delete stream;
    if (heldFile != files.end()) {
        HeldFile file = *heldFile;
        files.erase(heldFile);
        std::error_code ec;
        if (!failed) {
            fs::rename(file.hidden, file.target, ec);
            if (!ec) {
                forgetScratchFile(file.hidden.c_str());
                return true;
            }
            const int renameReason = ec.value();
            fs::remove(file.hidden, ec);
            forgetScratchFile(file.hidden.c_str());
            error(ErrorType::ERR_IO, "Error writing output to file %1%: %2%", name,
                  std::strerror(renameReason));
            return false;
        }
        fs::remove(file.hidden, ec);
        forgetScratchFile(file.hidden.c_str());
    }
    if (!failed) return true;
    error(ErrorType::ERR_IO, "Error writing output to file %1%: %2%", name,
          reason != 0 ? std::strerror(reason) : "write failed");
    return false;
}

}  // namespace P4
