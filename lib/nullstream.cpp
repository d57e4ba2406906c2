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

}  // namespace P4
