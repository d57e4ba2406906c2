/*
 * Turns diagnostics into their final text, joining positions, a kind marker, the message and
 * source fragments.
 */
#include "lib/error_message.h"

namespace P4 {

std::string ErrorMessage::getPrefix() const {
    switch (type) {
        case MessageType::Error:
            return prefix.empty() ? "error: " : "[--Werror=" + prefix + "] error: ";
        case MessageType::Warning:
            return prefix.empty() ? "warning: " : "[--Wwarn=" + prefix + "] warning: ";
        case MessageType::Info:
            return prefix.empty() ? "info: " : "[--Winfo=" + prefix + "] info: ";
        case MessageType::None:
            break;
    }
    // Reached for None: the bare prefix, with no marker or separator added.
    return prefix;
}

std::string ErrorMessage::toString() const {
    std::string result;
    // Only the first location can lead the message line. If it is invalid the text starts with the
    // marker, yet valid later locations still print below.
    bool positioned = !locations.empty() && locations.front().isValid();
    if (positioned) result += locations.front().toPositionString().string() + ": ";
    result += getPrefix();
    result += message;
    result += "\n";
    if (positioned) result += locations.front().toSourceFragment().string();
    for (std::size_t i = 1; i < locations.size(); ++i) {
        const auto &location = locations[i];
        if (!location.isValid()) continue;
        result += location.toPositionString().string() + "\n";
        result += location.toSourceFragment().string();
    }
    result += suffix;
    return result;
}

std::string ParserErrorMessage::toString() const {
    // Parser errors carry no kind marker, and no space follows the colon.
    return location.toPositionString().string() + ":" + message + "\n" +
           location.toSourceFragment().string();
}

}  // namespace P4
