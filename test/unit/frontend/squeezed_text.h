#ifndef TEST_UNIT_FRONTEND_SQUEEZED_TEXT_H_
#define TEST_UNIT_FRONTEND_SQUEEZED_TEXT_H_

#include <string>

namespace P4::Test {

/// The text with each run of blanks and line ends made one blank, none at
/// either end: printed P4 compared without its layout.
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

#endif  // TEST_UNIT_FRONTEND_SQUEEZED_TEXT_H_
