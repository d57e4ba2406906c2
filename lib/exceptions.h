#ifndef LIB_EXCEPTIONS_H_
#define LIB_EXCEPTIONS_H_

#include <exception>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <boost/format.hpp>

#include "lib/cstring.h"
#include "lib/source_file.h"

namespace P4::Util {

// Terminal colours of the internal-failure banners.
inline constexpr char ANSI_RED[] = "\033[31m";
inline constexpr char ANSI_BLUE[] = "\033[34m";
inline constexpr char ANSI_CLR[] = "\033[0m";

namespace detail {

/// Folds one more positioned argument into a message: the first valid
/// position heads the message; each later one goes into the tail with its
/// own position line. Every valid one adds its fragment to the tail.
std::pair<std::string_view, std::string> getPositionTail(const SourceInfo &info,
                                                         std::string_view position,
                                                         std::string_view tail);

template <typename T, typename = void>
struct has_getSourceInfo : std::false_type {};
template <typename T>
struct has_getSourceInfo<T, std::void_t<decltype(std::declval<const T &>().getSourceInfo())>>
    : std::true_type {};
template <typename T>
inline constexpr bool has_getSourceInfo_v = has_getSourceInfo<T>::value;

template <typename T, typename = void>
struct has_dbprint : std::false_type {};
template <typename T>
struct has_dbprint<T, std::void_t<decltype(std::declval<const T &>().dbprint(
                          std::declval<std::ostream &>()))>> : std::true_type {};

/// The debug text of an object, or its `toString` when it has no debug print.
template <typename T>
std::string debugText(const T &obj) {
    if constexpr (has_dbprint<T>::value) {
        std::ostringstream out;
        obj.dbprint(out);
        return out.str();
    } else {
        return std::string(obj.toString().string_view());
    }
}

inline std::string bug_helper(boost::format &f, std::string_view position,
                              std::string_view tail) {
    std::string result(position);
    if (!position.empty()) result += ": ";
    result += f.str();
    result += "\n";
    result += tail;
    return result;
}

/// Feeds the arguments into `f`: positioned objects print by their debug
/// text and add their position and fragment; a SourceInfo adds its position
/// and prints nothing; a null object pointer is skipped entirely.
template <typename T, typename... Rest>
std::string bug_helper(boost::format &f, std::string_view position, std::string_view tail,
                       T &&arg, Rest &&...rest) {
    using D = std::decay_t<T>;
    if constexpr (std::is_pointer_v<D> && has_getSourceInfo_v<std::remove_pointer_t<D>>) {
        if (arg == nullptr) return bug_helper(f, position, tail, std::forward<Rest>(rest)...);
        auto [pos, newTail] = getPositionTail(arg->getSourceInfo(), position, tail);
        f % debugText(*arg);
        return bug_helper(f, pos, newTail, std::forward<Rest>(rest)...);
    } else if constexpr (has_getSourceInfo_v<D>) {
        auto [pos, newTail] = getPositionTail(arg.getSourceInfo(), position, tail);
        f % debugText(arg);
        return bug_helper(f, pos, newTail, std::forward<Rest>(rest)...);
    } else if constexpr (std::is_same_v<D, SourceInfo>) {
        auto [pos, newTail] = getPositionTail(arg, position, tail);
        f % "";
        return bug_helper(f, pos, newTail, std::forward<Rest>(rest)...);
    } else {
        f % arg;
        return bug_helper(f, position, tail, std::forward<Rest>(rest)...);
    }
}

/// "In file: FILE:LINE\n" and the banner, coloured when stderr is a terminal.
std::string failureHeading(int line, const char *file, const char *colour, const char *banner);

}  // namespace detail

/// Common base of the compiler's own failures; the whole text is built at
/// construction, so `what()` is cheap and stable.
class QZMExceptionBase : public std::exception {
 protected:
    std::string message;

 public:
    template <typename... Args>
    explicit QZMExceptionBase(const char *format, Args &&...args) {
        boost::format fmt(format);
        message = detail::bug_helper(fmt, "", "", std::forward<Args>(args)...);
    }
    ~QZMExceptionBase() override = default;
    const char *what() const noexcept override { return message.c_str(); }
};

/// An internal consistency check failed.
class CompilerBug final : public QZMExceptionBase {
 public:
    template <typename... Args>
    CompilerBug(int line, const char *file, const char *format, Args &&...args)
        : QZMExceptionBase(format, std::forward<Args>(args)...) {
        message = detail::failureHeading(line, file, ANSI_RED, "Compiler Bug") + message;
    }
};

/// A construct the compiler knowingly does not support.
class CompilerUnimplemented final : public QZMExceptionBase {
 public:
    template <typename... Args>
    CompilerUnimplemented(int line, const char *file, const char *format, Args &&...args)
        : QZMExceptionBase(format, std::forward<Args>(args)...) {
        message = detail::failureHeading(line, file, ANSI_BLUE, "Unimplemented compiler support") +
                  message;
    }
};

/// Stops a compilation after user errors that were already reported.
class CompilationError final : public QZMExceptionBase {
 public:
    template <typename... Args>
    explicit CompilationError(const char *format, Args &&...args)
        : QZMExceptionBase(format, std::forward<Args>(args)...) {}
};

}  // namespace P4::Util

#define QZM_STRINGIFY_DETAIL(x) #x
#define QZM_STRINGIFY(x) QZM_STRINGIFY_DETAIL(x)

#define INTERNAL_CHECK(cond, ...) \
    (static_cast<bool>(cond) ? void(0) : throw ::P4::Util::CompilerBug(__LINE__, __FILE__, __VA_ARGS__))
#define INTERNAL_BUG(...) throw ::P4::Util::CompilerBug(__LINE__, __FILE__, __VA_ARGS__)
#define INTERNAL_CHECK_NULL(expr)                                                      \
    ((expr) != nullptr ? void(0)                                                       \
                       : throw ::P4::Util::CompilerBug(__LINE__, __FILE__,             \
                                                       __FILE__ ":" QZM_STRINGIFY(__LINE__) \
                                                                ": Null " #expr))
#define INTERNAL_UNIMPLEMENTED(...) \
    throw ::P4::Util::CompilerUnimplemented(__LINE__, __FILE__, __VA_ARGS__)

#endif  // LIB_EXCEPTIONS_H_
