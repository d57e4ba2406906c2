#include "lib/nullstream.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "lib/error.h"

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

bool closeOutputFile(std::ostream *stream, const std::filesystem::path &name) {
    if (stream == nullptr) return true;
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
    if (!failed) return true;
    error(ErrorType::ERR_IO, "Error writing output to file %1%: %2%", name,
          reason != 0 ? std::strerror(reason) : "write failed");
    return false;
}

}  // namespace P4
