#ifndef TEST_UNIT_FRONTEND_SQUEEZED_H_
#define TEST_UNIT_FRONTEND_SQUEEZED_H_

#include <string>

namespace P4::Test {

/// Printed P4 on one line: every run of blanks and line ends becomes one
/// blank, none at the ends, so expectations do not spell indentation.
inline std::string squeezed(const std::string &text) {
    std::string out;
    bool space = false;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\t') {
            space = true;
            continue;
        }
        if (space && !out.empty()) out += ' ';
        space = false;
        out += c;
    }
    return out;
}

}  // namespace P4::Test

#endif  // TEST_UNIT_FRONTEND_SQUEEZED_H_
