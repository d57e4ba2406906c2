/*
 * Gives a test case its own compile context and a buffer that takes over std::cerr, so that error
 * counts and message texts can be checked together. The redirection lasts as long as the
 * Diagnostics object. position() supplies source positions on a shared, sealed input for such
 * messages to point at.
 */
#ifndef TEST_UNIT_IR_DIAGNOSTICS_CAPTURE_H_
#define TEST_UNIT_IR_DIAGNOSTICS_CAPTURE_H_

#include <iostream>
#include <sstream>
#include <string>

#include "lib/compile_context.h"
#include "lib/source_file.h"

namespace P4::Test {

/// A fresh compile context for one case, with standard error captured.
class Diagnostics {
    BaseCompileContext context;
    AutoCompileContext guard{&context};
    std::ostringstream captured;
    // The destructor body puts this pointer back before the member `captured` is destroyed, so
    // std::cerr is never left pointing at a dead buffer.
    std::streambuf* saved;

 public:
    Diagnostics() : saved(std::cerr.rdbuf(captured.rdbuf())) {}
    ~Diagnostics() { std::cerr.rdbuf(saved); }
    Diagnostics(const Diagnostics&) = delete;
    Diagnostics& operator=(const Diagnostics&) = delete;

    unsigned errors() { return context.errorReporter().getErrorCount(); }
    unsigned warnings() { return context.errorReporter().getWarningCount(); }
    std::string text() const { return captured.str(); }
    bool says(const std::string& part) const {
        return captured.str().find(part) != std::string::npos;
    }
};

/// A valid source position on line `line` of a small made-up input.
inline Util::SourceInfo position(unsigned line = 1) {
    static Util::InputSources* sources = [] {
        auto* s = new Util::InputSources();
        for (int i = 0; i < 9; i++) s->appendText("x = y + z;\n");
        s->seal();
        return s;
    }();
    return Util::SourceInfo(sources, Util::SourcePosition(line, 0), Util::SourcePosition(line, 9));
}

}  // namespace P4::Test

#endif  // TEST_UNIT_IR_DIAGNOSTICS_CAPTURE_H_
