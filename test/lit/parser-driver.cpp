// A small command that runs the P4_16 parser alone: it parses one file
// ("-" for standard input) and can dump the IR it gives. It stands in for
// the compiler in end-to-end tests of the parser.
#include <cstdio>
#include <cstring>
#include <iostream>

#include "frontends/parsers/parserDriver.h"
#include "ir/dump.h"
#include "lib/compile_context.h"
#include "lib/exceptions.h"

using namespace P4;

int main(int argc, char **argv) {
    bool dumpIR = false;
    const char *file = nullptr;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--dump") == 0)
            dumpIR = true;
        else
            file = argv[i];
    }
    if (file == nullptr) {
        std::cerr << "usage: qzm-parser-driver [--dump] file.p4|-" << std::endl;
        return 1;
    }
    BaseCompileContext context;
    AutoCompileContext guard(&context);
    const IR::P4Program *program = nullptr;
    try {
        if (std::strcmp(file, "-") == 0) {
            program = P4ParserDriver::parse(stdin, "<stdin>");
        } else {
            FILE *in = std::fopen(file, "r");
            if (in == nullptr) {
                std::cerr << file << ": cannot open" << std::endl;
                return 1;
            }
            program = P4ParserDriver::parse(in, file);
            std::fclose(in);
        }
    } catch (const Util::CompilerBug &bug) {
        std::cerr << bug.what() << std::endl;
        return 1;
    }
    unsigned errors = context.errorReporter().getErrorCount();
    if (errors > 0 || program == nullptr) {
        std::cerr << errors << " errors encountered, aborting compilation" << std::endl;
        return 1;
    }
    if (dumpIR) dump(std::cout, program);
    return 0;
}
