#ifndef TEST_UNIT_MIDEND_MIDEND_PROGRAM_H_
#define TEST_UNIT_MIDEND_MIDEND_PROGRAM_H_

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "frontends/common/compiler_options.h"
#include "frontends/p4/frontend.h"
#include "frontends/p4/toP4/toP4.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "frontends/parsers/parserDriver.h"
#include "test/unit/frontend/p4_text.h"
#include "test/unit/ir/diagnostics_capture.h"

namespace P4::Test {

/// The name of a parameterised case: its index and its text's letters and
/// digits (the rest "_"), the same on every run.
inline std::string caseName(size_t index, const char* text) {
    std::string name = std::to_string(index) + "_";
    for (const char* c = text; *c; c++)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

/// A small program taken through the front end, ready for one mid-end pass.
struct MidendProgram {
    Diagnostics diag;
    TypeMap typeMap;
    const IR::P4Program* program = nullptr;

    /// Parses `text` (core.p4 is included) and runs the front end; without
    /// `inlining` the inliners stay out, so top-level actions stay where
    /// they are.
    explicit MidendProgram(const std::string& text, bool inlining = true) {
        auto run = preprocessProgram("#include <core.p4>\n" + text);
        std::istringstream in(run.out);
        program = P4ParserDriver::parse(in, "test.p4");
        if (program == nullptr) return;
        CompilerOptions options("test");
        // Dead writes and redundant parsers would take the tested code away.
        options.excludeFrontendPasses = true;
        options.frontendPassesToExclude = {cstring("RemoveRedundantParsers"),
                                           cstring("SimplifyDefUse"),
                                           // The tested expressions reach the mid end as written.
                                           cstring("SideEffectOrdering"),
                                           cstring("P4::PassRepeated"), cstring("SpecializeAll")};
        if (!inlining) {
            for (const char* name : {"Inline", "InlineActions", "LocalizeAllActions",
                                     "RemoveActionParameters", "InlineFunctions"})
                options.frontendPassesToExclude.push_back(cstring(name));
        }
        program = FrontEnd().run(options, program);
    }

    /// Applies `pass` to the program; null when it stopped.
    const IR::P4Program* apply(Visitor& pass) {
        if (program != nullptr) program = program->apply(pass);
        return program;
    }

    /// The program as P4 source, without the include file.
    std::string print() const {
        std::string text = program == nullptr ? std::string() : toP4(program);
        auto start = text.find("#include <core.p4>\n");
        return start == std::string::npos ? text : text.substr(start + 19);
    }
};

/// Fails unless every part stands in `text`, each after the one before.
inline void expectInOrder(const std::string& text, const std::vector<const char*>& parts) {
    size_t at = 0;
    for (const char* part : parts) {
        auto found = text.find(part, at);
        ASSERT_NE(found, std::string::npos) << part << "\n" << text;
        at = found;
    }
}

}  // namespace P4::Test

#endif  // TEST_UNIT_MIDEND_MIDEND_PROGRAM_H_
