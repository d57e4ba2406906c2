#ifndef FRONTENDS_PARSERS_READAHEAD_H_
#define FRONTENDS_PARSERS_READAHEAD_H_

#include <cstddef>
#include <istream>
#include <string>

#include "lib/source_file.h"

namespace P4 {

/// The input of a scanner engine: read from the stream in pieces that grow
/// with the text held, and handed to the engine as whole buffers, so that
/// refills (and rescans of a long token) stay rare. It knows what the engine
/// has not matched yet, so that the line being read can be quoted whole.
class ReadAheadInput {
    std::istream &in;
    /// Read from the stream and not yet matched, from offset `consumed`; the
    /// engine has been given it up to offset `served`.
    std::string text;
    std::size_t served = 0;
    std::size_t consumed = 0;

    /// Reads the next piece onto `text`; false at the stream's end or on a
    /// failure.
    bool readMore();

 public:
    explicit ReadAheadInput(std::istream &in) : in(in) {}

    /// The engine's read: at most `maxSize` bytes into `buf`; 0 at the end
    /// of the stream, -1 when it failed.
    int read(char *buf, int maxSize);
    /// The engine matched `length` more bytes.
    void matched(std::size_t length) { consumed += length; }
    /// The text not matched yet through the end of its line, reading on as
    /// far as that (the engine gets it in turn); it stops short at a NUL
    /// byte and is cut at 64 KiB.
    std::string restOfLine();
};

/// While it lives, a line that `sources` quotes before all of it has been
/// matched is completed from `input`.
class CompleteQuotedLines {
    Util::InputSources *sources;

 public:
    CompleteQuotedLines(Util::InputSources *sources, ReadAheadInput &input) : sources(sources) {
        sources->setLineRest([&input] { return input.restOfLine(); });
    }
    ~CompleteQuotedLines() { sources->setLineRest(nullptr); }
    CompleteQuotedLines(const CompleteQuotedLines &) = delete;
    CompleteQuotedLines &operator=(const CompleteQuotedLines &) = delete;
};

}  // namespace P4

#endif  // FRONTENDS_PARSERS_READAHEAD_H_
