#ifndef LIB_ERROR_MESSAGE_H_
#define LIB_ERROR_MESSAGE_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "lib/source_file.h"

namespace P4 {

/// One diagnostic, formatted and ready to print.
struct ErrorMessage {
    enum class MessageType : std::uint64_t { None = 0, Error = 1, Warning = 2, Info = 3 };

    MessageType type = MessageType::None;
    /// The catalogue name, or empty for a diagnostic without one.
    std::string prefix;
    /// The formatted text, without positions.
    std::string message;
    /// Ranges supplied by the arguments, in argument order.
    std::vector<Util::SourceInfo> locations;
    std::string suffix;

    ErrorMessage() = default;
    ErrorMessage(MessageType type, std::string prefix, std::string suffix)
        : type(type), prefix(std::move(prefix)), suffix(std::move(suffix)) {}

    /// The kind marker before the text, e.g. "[--Wwarn=shadow] warning: ".
    std::string getPrefix() const;
    /// Exactly what goes to the output stream.
    std::string toString() const;
};

/// A syntax error of the parsers: one position and the parser's text.
struct ParserErrorMessage {
    Util::SourceInfo location;
    std::string message;

    ParserErrorMessage(Util::SourceInfo location, std::string message)
        : location(location), message(std::move(message)) {}

    std::string toString() const;
};

}  // namespace P4

#endif  // LIB_ERROR_MESSAGE_H_
