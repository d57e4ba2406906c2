#ifndef LIB_WRITTEN_TEXT_H_
#define LIB_WRITTEN_TEXT_H_

#include <string_view>

#include "lib/cstring.h"
#include "lib/source_file.h"

namespace P4::Util {

/// The text of `position` as the program wrote it, when the range lies on
/// one line of the input; empty otherwise. Diagnostics quote it where the
/// compiler's own form of the node would show what the program did not
/// write (a lowered constant, a temporary).
inline cstring writtenText(const SourceInfo &position) {
    if (!position.isValid() || position.getSources() == nullptr) return cstring::empty;
    SourcePosition start = position.getStart();
    SourcePosition end = position.getEnd();
    if (start.getLineNumber() != end.getLineNumber()) return cstring::empty;
    std::string_view line = position.getSources()->getLine(start.getLineNumber());
    unsigned from = start.getColumnNumber();
    unsigned to = end.getColumnNumber();
    if (from >= to || to > line.size()) return cstring::empty;
    return cstring(line.substr(from, to - from));
}

}  // namespace P4::Util

#endif  // LIB_WRITTEN_TEXT_H_
