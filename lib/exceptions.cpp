/*
 * Builds the text around a failure message: `bug_helper` threads position and tail through
 * `getPositionTail` as it meets positioned arguments, and the exception constructors put
 * `failureHeading` in front.
 */
#include "lib/exceptions.h"

namespace P4::Util::detail {

std::pair<std::string_view, std::string> getPositionTail(const SourceInfo &info,
                                                         std::string_view position,
                                                         std::string_view tail) {
    // Position texts are interned, so the view stays valid after we return.
    std::string_view here = info.toPositionString().string_view();
    std::string newTail(tail);
    std::string_view resultPosition = position;
    // Empty means no earlier argument gave a position: with A then B, A heads the message and B's
    // position line joins the tail.
    if (position.empty()) {
        resultPosition = here;
    } else {
        newTail += here;
        if (!here.empty()) newTail += "\n";
    }
    newTail += info.toSourceFragment().string_view();
    return {resultPosition, newTail};
}

std::string failureHeading(int line, const char *file, const char *colour, const char *banner) {
    // Redirected output gets no escape sequences.
    bool plain = is_cerr_redirected();
    std::string heading = "In file: ";
    if (file != nullptr) heading += file;
    heading += ":" + std::to_string(line) + "\n";
    if (!plain) heading += colour;
    heading += banner;
    if (!plain) heading += ANSI_CLR;
    heading += ": ";
    return heading;
}

}  // namespace P4::Util::detail
