/*
 * Keeps a make dependency rule away from its destination until the files it names are known. The
 * constructor creates a scratch file and stores its path in the shared ParserOptions, from which
 * preprocess directs the rule there. After the preprocessor has ended, publish reads the rule
 * back, splits it with dependencyRuleFiles and writes it to the target unless a listed file is
 * that target. Both publish and the destructor remove the scratch file and clear its path in the
 * options; an empty scratch path marks an object with nothing left to do.
 */
#include "frontends/common/dependencyRule.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "frontends/common/parser_options.h"
#include "lib/error.h"
#include "lib/nullstream.h"
#include "lib/scratch_files.h"

namespace P4 {

std::vector<std::string> dependencyRuleFiles(std::string_view rule) {
    std::vector<std::string> files;
    std::string word;
    bool inWord = false;
    // The words up to the first one ending in a colon are the targets.
    bool inTargets = true;
    // Ends the open word, if there is one. In "a.o: a.p4 b.p4" the word "a.o:" ends the targets
    // and the other two are stored; a later "b.p4:" from a phony rule is stored without its colon.
    auto endWord = [&] {
        if (!inWord) return;
        bool colon = word.back() == ':';
        if (colon) word.pop_back();
        if (!inTargets && !word.empty()) files.push_back(word);
        if (colon) inTargets = false;
        word.clear();
        inWord = false;
    };
    // The preprocessor doubles the backslashes before a blank and adds one,
    // puts one before '#', doubles '$', and continues a long line with a
    // backslash at its end.
    for (size_t i = 0; i < rule.size();) {
        char c = rule[i];
        if (c == '\\') {
            size_t run = 1;
            while (i + run < rule.size() && rule[i + run] == '\\') ++run;
            char next = i + run < rule.size() ? rule[i + run] : '\0';
            if (next == '\n') {
                // The last backslash of the run joins the lines and is dropped; the ones before it
                // belong to the word.
                word.append(run - 1, '\\');
                inWord = inWord || run > 1;
                endWord();
                i += run + 1;
            } else if (next == ' ' || next == '\t') {
                // Three backslashes before a blank give one backslash and a blank inside the word.
                // Two give one backslash, and the blank is left for the next round, where it ends
                // the word.
                word.append(run / 2, '\\');
                inWord = true;
                if (run % 2 == 1) {
                    word += next;
                    i += run + 1;
                } else {
                    i += run;
                }
            } else if (next == '#') {
                word.append(run - 1, '\\');
                word += '#';
                inWord = true;
                i += run + 1;
            } else {
                word.append(run, '\\');
                inWord = true;
                i += run;
            }
        } else if (c == '$' && i + 1 < rule.size() && rule[i + 1] == '$') {
            word += '$';
            inWord = true;
            i += 2;
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            endWord();
            ++i;
        } else {
            word += c;
            inWord = true;
            ++i;
        }
    }
    endWord();
    return files;
}

HeldDependencyRule::HeldDependencyRule(ParserOptions &options, cstring option,
                                       std::filesystem::path target)
    : options(options), option(option), target(std::move(target)) {
    if (this->target.empty()) return;
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    if (ec) folder = "/tmp";
    std::string pattern = (folder / "qzm-rule.XXXXXX").string();
    // mkstemp writes the final name over the X characters, so it needs a writable buffer with its
    // own terminator.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) {
        const int reason = errno;
        error(ErrorType::ERR_IO, "%1% %2% cannot be checked: no scratch file in %3%: %4%", option,
              this->target, folder, std::strerror(reason));
        return;
    }
    close(fd);
    recordScratchFile(name.data());
    scratch = name.data();
    options.dependencyScratch = scratch;
}

HeldDependencyRule::~HeldDependencyRule() {
    if (scratch.empty()) return;
    std::error_code ignored;
    std::filesystem::remove(scratch, ignored);
    forgetScratchFile(scratch.c_str());
    options.dependencyScratch.clear();
}

void HeldDependencyRule::publish() {
    if (scratch.empty()) return;
    std::string rule;
    {
        std::ifstream in(scratch, std::ios::binary);
        rule.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The rule is in memory by now, so the scratch file goes before the early returns below.
    std::error_code ignored;
    std::filesystem::remove(scratch, ignored);
    forgetScratchFile(scratch.c_str());
    scratch.clear();
    options.dependencyScratch.clear();
    // A preprocessor stopped by a fatal error writes no rule at all.
    if (rule.empty()) return;
    for (const auto &file : dependencyRuleFiles(rule)) {
        if (!sameFile(target, file)) continue;
        error(ErrorType::ERR_INVALID, "%1% %2% would write over the input file %3%", option, target,
              std::filesystem::path(file));
        return;
    }
    if (std::ostream *out = openResultFile(target, false)) {
        out->write(rule.data(), static_cast<std::streamsize>(rule.size()));
        closeOutputFile(out, target);
    }
}

}  // namespace P4
