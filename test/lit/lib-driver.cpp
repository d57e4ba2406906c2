// A small command that exercises the support library from the outside: the
// option registry, the error reporter and the JSON printer. It stands in for
// the compiler in end-to-end tests of those pieces.
#include <iostream>
#include <vector>

#include "lib/compile_context.h"
#include "lib/error.h"
#include "lib/error_catalog.h"
#include "lib/error_reporter.h"
#include "lib/exceptions.h"
#include "lib/json.h"
#include "lib/nullstream.h"
#include "lib/options.h"

using namespace P4;

namespace {

// Collects the command line into plain fields; nothing is reported or written until run reads
// them, so the order of different options does not matter.
class DriverOptions : public Util::Options {
 public:
    // Repeated options add up in the order given. The pointers are stored without copying the
    // text, so the text must outlive this object.
    std::vector<const char *> errors, warnings, labels;
    // Stays null without -o, and then no document is written. A repeated -o keeps the last name.
    const char *outputFile = nullptr;

    DriverOptions() : Util::Options("Support library test driver") {
        registerOption(
            "--error", "text",
            [this](const char *arg) {
                errors.push_back(arg);
                return true;
            },
            "Report an error with this text");
        registerOption(
            "--warning", "text",
            [this](const char *arg) {
                warnings.push_back(arg);
                return true;
            },
            "Report a warning with this text");
        registerOption(
            "--label", "text",
            [this](const char *arg) {
                labels.push_back(arg);
                return true;
            },
            "Add a label to the JSON document");
        registerOption(
            "-o", "file",
            [this](const char *arg) {
                outputFile = arg;
                return true;
            },
            "Write the JSON document to this file");
    }
    cstring getIncludePath() const override { return cstring::empty; }
};

int run(int argc, char *const argv[]) {
    DriverOptions options;
    // A null result ends the run before anything is reported or written.
    if (options.process(argc, argv) == nullptr) return 1;

    // Errors first, so that a warning given with an error shows the drop rule.
    for (auto *text : options.errors) error(ErrorType::ERR_UNKNOWN, "%1%", text);
    for (auto *text : options.warnings) warning(ErrorType::WARN_UNUSED, "%1%", text);

    auto *doc = new Util::JsonObject();
    auto *labels = new Util::JsonArray();
    // Each label goes in twice: --label a --label b gives the members a and b, each holding its
    // own name, and then labels with the list of both.
    for (auto *text : options.labels) {
        labels->append(cstring(text));
        doc->emplace(text, new Util::JsonValue(cstring(text)));
    }
    doc->emplace("labels", labels);

    if (options.outputFile != nullptr) {
        std::ostream *out = openFile(options.outputFile, false);
        if (out != nullptr) {
            doc->serialize(*out);
            *out << std::endl;
            out->flush();
        }
    }
    // Warnings alone leave the exit code at 0 as long as the reporter does not count them as
    // errors.
    return BaseCompileContext::get().errorReporter().getErrorCount() > 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char *argv[]) {
    // The context must exist before run, which asks for the current one. Declared outside the try,
    // it is also still in place while the handler prints.
    AutoCompileContext context(new BaseCompileContext());
    try {
        return run(argc, argv);
    } catch (const Util::QZMExceptionBase &bug) {
        std::cerr << bug.what() << std::endl;
        return 1;
    }
}
