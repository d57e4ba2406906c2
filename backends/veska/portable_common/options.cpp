/*
 * Fills the back end's option fields through handlers that the constructor registers and that run
 * later, while the command line is parsed. A file handler given an empty value returns false
 * before it changes any field.
 */
#include "backends/veska/portable_common/options.h"

namespace P4::VESKA {

VESKAOptions::VESKAOptions() : CompilerOptions("Compile a P4 program") {
    registerOption(
        "--emit-externs", nullptr,
        [this](const char *) {
            emitExterns = true;
            return true;
        },
        "[Veska back-end] Force externs be emitted by the backend.\n"
        "The generated code follows the Veska JSON specification.");
    registerFileOption(
        "-o", "outfile",
        [this](const char *arg) {
            if (!nonEmptyValue("-o", "file", arg)) return false;
            outputFile = arg;
            return true;
        },
        "Write output to outfile");
    registerFileOption(
        "--fromJSON", "file",
        [this](const char *arg) {
            if (!nonEmptyValue("--fromJSON", "file", arg)) return false;
            // Set together with `inputFile`: the flag tells that the path names dumped IR, not P4
            // source.
            loadFromIrJson = true;
            inputFile = arg;
            return true;
        },
        "Use IR representation from JsonFile dumped previously,"
        "the compilation starts with reduced midEnd.");
}

// Adds no step of its own, so portable back ends parse exactly as `VESKAOptions` does.
std::vector<const char *> *PortableOptions::process(int argc, char *const argv[]) {
    return VESKAOptions::process(argc, argv);
}

}  // namespace P4::VESKA
