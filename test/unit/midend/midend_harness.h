#ifndef TEST_UNIT_MIDEND_MIDEND_HARNESS_H_
#define TEST_UNIT_MIDEND_MIDEND_HARNESS_H_

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "backends/veska/pna_nic/midend.h"
#include "backends/veska/pna_nic/options.h"
#include "frontends/common/compiler_options.h"
#include "frontends/common/qzm_context.h"
#include "frontends/p4/frontend.h"
#include "frontends/p4/toP4/toP4.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "frontends/parsers/parserDriver.h"
#include "ir/ir.h"
#include "lib/compile_context.h"

namespace P4::Test {

/// Whether `text` holds `part`, showing both when not.
inline ::testing::AssertionResult contains(const std::string& text, const std::string& part) {
    if (text.find(part) != std::string::npos) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\n  " << text << "\nholds no\n  " << part;
}

/// Parses a program after the shipped core library, runs the front end over
/// it and prints what a pass made of the program's own declarations.
class MidendTest : public ::testing::Test {
 protected:
    // The mid end reads its options from a context of the driver's kind.
    QZMContextWithOptions<VESKA::PnaNicOptions> context;
    AutoCompileContext guard{&context};
    CompilerOptions& options = context.options();
    TypeMap typeMap;
    std::stringstream captured;
    std::streambuf* saved = nullptr;
    size_t coreObjects = 0;

    void SetUp() override {
        saved = std::cerr.rdbuf(captured.rdbuf());
        options.excludeFrontendPasses = true;
        options.frontendPassesToExclude = {cstring("RemoveAllUnusedDeclarations"),
                                           cstring("WarnAboutUnusedDeclarations"),
                                           cstring("UniqueNames"), cstring("RemoveRedundantParsers"),
                                           cstring("SimplifyDefUse"), cstring("Inline"),
                                           cstring("InlineActions"), cstring("LocalizeAllActions"),
                                           cstring("RemoveActionParameters"),
                                           cstring("InlineFunctions"),
                                           // The tested expressions reach the mid end as written.
                                           cstring("SideEffectOrdering"),
                                           cstring("P4::PassRepeated"), cstring("SpecializeAll")};
    }
    void TearDown() override { std::cerr.rdbuf(saved); }

    static std::string coreText() {
        std::ifstream in(std::string(QZM_P4INCLUDE_DIR) + "/core.p4");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    /// The parsed program `text`, placed in `file` from line 1, after the
    /// core library.
    const IR::P4Program* parse(const std::string& text, const char* file = "t.p4") {
        std::istringstream core(coreText());
        const auto* coreOnly = P4ParserDriver::parse(core, "core.p4");
        if (coreOnly == nullptr) return nullptr;
        coreObjects = coreOnly->objects.size();
        std::istringstream in(coreText() + "\n# 1 \"" + file + "\"\n" + text);
        return P4ParserDriver::parse(in, "core.p4");
    }

    /// The front end's result for `text`.
    const IR::P4Program* frontEnd(const std::string& text, const char* file = "t.p4") {
        const auto* program = parse(text, file);
        if (program == nullptr) return nullptr;
        program = FrontEnd().run(options, program);
        return errorCount() == 0 ? program : nullptr;
    }

    /// The PNA NIC mid end's result for `text`; its maps serve the back
    /// end's passes.
    const IR::P4Program* midEnd(VESKA::PnaNicMidEnd& midEnd, const std::string& text,
                                const char* file = "t.p4") {
        const auto* program = frontEnd(text, file);
        if (program == nullptr) return nullptr;
        program = program->apply(midEnd);
        return errorCount() == 0 ? program : nullptr;
    }

    /// The program's own declarations (the core library's left out) as P4.
    std::string text(const IR::P4Program* program) const {
        std::string result;
        for (size_t i = coreObjects; i < program->objects.size(); ++i)
            result += toP4(program->objects[i]) + "\n";
        return result;
    }

    /// The printed declaration named `name`.
    static std::string text(const IR::P4Program* program, const char* name) {
        for (const auto* node : program->objects)
            if (const auto* decl = node->to<IR::IDeclaration>())
                if (decl->getName().name == name) return toP4(node);
        return "<no " + std::string(name) + ">";
    }

    /// `text` with every run of white space made one blank, so that
    /// expectations need not spell out the layout.
    static std::string squash(const std::string& text) {
        std::string result;
        bool blank = false;
        for (char c : text) {
            if (c == ' ' || c == '\n' || c == '\t') {
                blank = !result.empty();
                continue;
            }
            if (blank) result += ' ';
            blank = false;
            result += c;
        }
        return result;
    }

    /// Applies `pass` to the program, then prints the declaration `name`
    /// squashed.
    std::string after(const IR::P4Program*& program, Visitor& pass, const char* name) {
        program = program->apply(pass);
        return squash(text(program, name));
    }

    std::string diagnostics() const { return captured.str(); }
    unsigned errorCount() { return context.errorReporter().getErrorCount(); }
};

}  // namespace P4::Test

#endif  // TEST_UNIT_MIDEND_MIDEND_HARNESS_H_
