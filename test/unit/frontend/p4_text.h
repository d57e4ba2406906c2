#ifndef TEST_UNIT_FRONTEND_P4_TEXT_H_
#define TEST_UNIT_FRONTEND_P4_TEXT_H_

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

namespace P4::Test {

inline std::string includeDir() { return QZM_P4INCLUDE_DIR; }

inline std::string readFile(const std::string &path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct CppRun {
    int status = -1;
    std::string out;
    std::string err;
};

/// Runs the preprocessor over `file` the way the compiler does (no shell,
/// one word per argument), with `extra` words before the file name.
inline CppRun preprocess(const std::string &file, const std::vector<std::string> &extra = {}) {
    std::vector<std::string> words = {"cpp", "-C", "-undef", "-nostdinc", "-x",
                                      "assembler-with-cpp", "-I" + includeDir()};
    words.insert(words.end(), extra.begin(), extra.end());
    words.push_back(file);
    std::vector<char *> argv;
    for (auto &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    char outName[] = "/tmp/qzm-cpp-out-XXXXXX";
    char errName[] = "/tmp/qzm-cpp-err-XXXXXX";
    int outFd = mkstemp(outName), errFd = mkstemp(errName);
    CppRun run;
    if (outFd < 0 || errFd < 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    pid_t pid;
    if (posix_spawnp(&pid, "cpp", &actions, nullptr, argv.data(), environ) == 0) {
        int wstatus = 0;
        waitpid(pid, &wstatus, 0);
        run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(outFd);
    close(errFd);
    run.out = readFile(outName);
    run.err = readFile(errName);
    unlink(outName);
    unlink(errName);
    return run;
}

/// Preprocesses a small program given as text.
inline CppRun preprocessProgram(const std::string &program) {
    char name[] = "/tmp/qzm-program-XXXXXX.p4";
    int fd = mkstemps(name, 3);
    CppRun run;
    if (fd < 0) return run;
    bool written = write(fd, program.data(), program.size()) ==
                   static_cast<ssize_t>(program.size());
    close(fd);
    if (written) run = preprocess(name);
    unlink(name);
    return run;
}

/// A parameter as written: direction (may be empty), type, name.
struct Param {
    std::string direction, type, name;
};

/// A rough reader of declarations in P4 text: enough to find what an include
/// file declares by kind and name, not a parser.
class P4Text {
    std::string text;

    static std::string trim(const std::string &s) {
        auto b = s.find_first_not_of(" \t\n");
        auto e = s.find_last_not_of(" \t\n");
        return b == std::string::npos ? "" : s.substr(b, e - b + 1);
    }

    /// The text between the bracket at `open` and its match.
    std::string enclosed(size_t open) const {
        char o = text[open], c = o == '{' ? '}' : ')';
        int depth = 0;
        for (size_t i = open; i < text.size(); i++) {
            if (text[i] == o) depth++;
            if (text[i] == c && --depth == 0) return text.substr(open + 1, i - open - 1);
        }
        return "";
    }

    /// Every match of `pattern`, whose last character is the opening
    /// bracket: the bracketed text, and the first capture group if any.
    std::vector<std::pair<std::string, std::string>> all(const std::string &pattern,
                                                         const std::string &within) const {
        std::vector<std::pair<std::string, std::string>> result;
        std::regex re(pattern);
        P4Text scope(within, true);
        for (auto it = std::sregex_iterator(scope.text.begin(), scope.text.end(), re);
             it != std::sregex_iterator(); ++it) {
            size_t open = it->position(0) + it->length(0) - 1;
            result.push_back({scope.enclosed(open), it->size() > 1 ? (*it)[1].str() : ""});
        }
        return result;
    }

    P4Text(std::string raw, bool) : text(std::move(raw)) {}

 public:
    /// Comments and preprocessor lines are dropped.
    explicit P4Text(const std::string &source) {
        std::string noComments;
        for (size_t i = 0; i < source.size(); i++) {
            if (source.compare(i, 2, "//") == 0) {
                i = source.find('\n', i);
                if (i == std::string::npos) break;
            } else if (source.compare(i, 2, "/*") == 0) {
                i = source.find("*/", i);
                if (i == std::string::npos) break;
                i++;
                continue;
            }
            noComments += source[i];
        }
        std::istringstream lines(noComments);
        std::string line;
        while (std::getline(lines, line))
            if (trim(line).rfind('#', 0) != 0) text += line + "\n";
    }

    const std::string &str() const { return text; }

    static std::vector<std::string> splitTopLevel(const std::string &list, char sep) {
        std::vector<std::string> parts;
        std::string cur;
        int depth = 0;
        for (char ch : list) {
            if (ch == '<' || ch == '(') depth++;
            if (ch == '>' || ch == ')') depth--;
            if (ch == sep && depth == 0) {
                parts.push_back(trim(cur));
                cur.clear();
            } else {
                cur += ch;
            }
        }
        if (!trim(cur).empty()) parts.push_back(trim(cur));
        return parts;
    }

    static std::vector<Param> params(const std::string &list) {
        std::vector<Param> result;
        for (auto &piece : splitTopLevel(list, ',')) {
            Param p;
            auto lastSpace = piece.find_last_of(" \t\n");
            p.name = piece.substr(lastSpace + 1);
            std::string rest = trim(piece.substr(0, lastSpace));
            for (const char *dir : {"inout ", "in ", "out "}) {
                if (rest.rfind(dir, 0) == 0) {
                    p.direction = trim(dir);
                    rest = trim(rest.substr(p.direction.size()));
                }
            }
            p.type = rest;
            result.push_back(p);
        }
        return result;
    }

    static std::vector<std::string> names(const std::vector<Param> &ps) {
        std::vector<std::string> result;
        for (auto &p : ps) result.push_back(p.name);
        return result;
    }

    /// The body of `kind name [<...>] {`, e.g. of an extern object or enum.
    std::optional<std::string> body(const std::string &kind, const std::string &name) const {
        auto found = all("\\b" + kind + "\\s+(?:bit<\\d+>\\s+)?" + name +
                             "\\s*(?:<[^>]*>)?\\s*\\{",
                         text);
        if (found.empty()) return std::nullopt;
        return found.front().first;
    }

    /// The type parameters of an extern object ("" when it has none).
    std::optional<std::string> externTypeParams(const std::string &name) const {
        std::smatch m;
        if (!std::regex_search(text, m,
                               std::regex("\\bextern\\s+" + name + "\\s*(?:<([^>]*)>)?\\s*\\{")))
            return std::nullopt;
        return m[1].str();
    }

    /// Members of an enum, error or match_kind body, in order.
    static std::vector<std::string> members(const std::string &body) {
        return splitTopLevel(body, ',');
    }

    std::vector<std::string> enumMembers(const std::string &name) const {
        auto b = body("enum", name);
        return b ? members(*b) : std::vector<std::string>{};
    }

    std::vector<std::string> errorMembers() const {
        std::vector<std::string> result;
        for (auto &[b, _] : all("\\berror\\s*\\{", text))
            for (auto &m : members(b)) result.push_back(m);
        return result;
    }

    std::vector<std::string> matchKinds() const {
        std::vector<std::string> result;
        for (auto &[b, _] : all("\\bmatch_kind\\s*\\{", text))
            for (auto &m : members(b)) result.push_back(m);
        return result;
    }

    /// Parameter lists of every overload of method `method` of extern object
    /// `ext` (the constructor when both names are equal).
    std::vector<std::vector<Param>> methods(const std::string &ext,
                                            const std::string &method) const {
        std::vector<std::vector<Param>> result;
        auto b = body("extern", ext);
        if (!b) return result;
        for (auto &[list, _] : all("\\b" + method + "\\s*(?:<[^>]*>)?\\s*\\(", *b))
            result.push_back(params(list));
        return result;
    }

    /// Parameter lists of every overload of extern function `name`, with
    /// the return type as written.
    std::vector<std::pair<std::string, std::vector<Param>>> functions(
        const std::string &name) const {
        std::vector<std::pair<std::string, std::vector<Param>>> result;
        for (auto &[list, ret] :
             all("\\bextern\\s+([A-Za-z_]\\w*(?:<[^>]*>)?)\\s+" + name + "\\s*(?:<[^>]*>)?\\s*\\(",
                 text))
            result.push_back({ret, params(list)});
        return result;
    }

    /// Parameters of a parser type, control type or package.
    std::optional<std::vector<Param>> block(const std::string &kind, const std::string &name) const {
        auto found = all("\\b" + kind + "\\s+" + name + "\\s*(?:<[^>]*>)?\\s*\\(", text);
        if (found.empty()) return std::nullopt;
        return params(found.front().first);
    }

    /// Field names of a struct, in order.
    std::vector<std::string> structFields(const std::string &name) const {
        std::vector<std::string> result;
        if (auto b = body("struct", name))
            for (auto &field : splitTopLevel(*b, ';')) result.push_back(params(field).front().name);
        return result;
    }

    bool contains(const std::string &pattern) const {
        return std::regex_search(text, std::regex(pattern));
    }
};

/// The declarations of an include file after preprocessing, as the compiler
/// reads them.
inline P4Text preprocessed(const std::string &name, const std::vector<std::string> &extra = {}) {
    return P4Text(preprocess(includeDir() + "/" + name, extra).out);
}

}  // namespace P4::Test

#endif  // TEST_UNIT_FRONTEND_P4_TEXT_H_
