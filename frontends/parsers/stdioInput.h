#ifndef FRONTENDS_PARSERS_STDIOINPUT_H_
#define FRONTENDS_PARSERS_STDIOINPUT_H_

#include <cstdio>
#include <istream>

#include <boost/iostreams/device/file_descriptor.hpp>
#include <boost/iostreams/stream.hpp>

namespace P4 {

/// Reads a stdio file through its descriptor, which it never closes: the
/// caller keeps the file. The file's own buffer is bypassed, so nothing may
/// have been read from it before.
class AutoStdioInputStream {
    boost::iostreams::stream<boost::iostreams::file_descriptor_source> stream;

 public:
    explicit AutoStdioInputStream(FILE *file)
        : stream(fileno(file), boost::iostreams::never_close_handle) {}
    std::istream &get() { return stream; }
};

}  // namespace P4

#endif  // FRONTENDS_PARSERS_STDIOINPUT_H_
