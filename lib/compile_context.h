#ifndef LIB_COMPILE_CONTEXT_H_
#define LIB_COMPILE_CONTEXT_H_

#include <cstdint>
#include <typeinfo>
#include <vector>

#include "lib/error_catalog.h"
#include "lib/error_reporter.h"

namespace P4 {

/// The state of one compilation that deep code needs without being handed
/// it. Only the innermost context on the stack is ever consulted.
class ICompileContext {
 public:
    virtual ~ICompileContext() = default;
};

/// The process-wide stack of compile contexts; it does not own them.
class CompileContextStack final {
 public:
    CompileContextStack() = delete;

    /// The innermost context as a T; no lower context is searched.
    template <typename T>
    static T &top() {
        if (getStack().empty()) reportNoContext();
        T *context = tryTop<T>();
        if (context == nullptr) reportContextMismatch(typeid(T).name());
        return *context;
    }

    /// The innermost context as a T, or null when there is none or it is
    /// no T.
    template <typename T>
    static T *tryTop() {
        // Deep code asks for the same context over and over: the cast is
        // made again only once the stack has changed.
        static uint64_t castAt = 0;
        static T *cast = nullptr;
        if (castAt == changes) return cast;
        auto &stack = getStack();
        cast = stack.empty() ? nullptr : dynamic_cast<T *>(stack.back());
        castAt = changes;
        return cast;
    }

    static void push(ICompileContext *context);
    static void pop();

    [[noreturn]] static void reportNoContext();
    [[noreturn]] static void reportContextMismatch(const char *desiredContextType);

    using StackType = std::vector<ICompileContext *>;
    static StackType &getStack();

 private:
    /// Counts the pushes and pops.
    static inline uint64_t changes = 1;
};

/// A context with its own reporter; every diagnostic goes to the reporter
/// of the innermost one.
class BaseCompileContext : public ICompileContext {
    ErrorReporter errorReporterInstance;

 public:
    BaseCompileContext();
    /// A context built from another one starts with a fresh reporter: the
    /// counts, defaults and per-name actions belong to one compilation stage.
    BaseCompileContext(const BaseCompileContext &other);
    BaseCompileContext &operator=(const BaseCompileContext &) = delete;
    ~BaseCompileContext() override = default;

    static BaseCompileContext &get();

    virtual ErrorReporter &errorReporter();
    virtual DiagnosticAction getDefaultInfoDiagnosticAction();
    virtual DiagnosticAction getDefaultWarningDiagnosticAction();
    virtual DiagnosticAction getDefaultErrorDiagnosticAction();
};

/// Pushes a context for the lifetime of the guard.
class AutoCompileContext final {
 public:
    explicit AutoCompileContext(ICompileContext *context) { CompileContextStack::push(context); }
    ~AutoCompileContext() { CompileContextStack::pop(); }
    AutoCompileContext(const AutoCompileContext &) = delete;
    AutoCompileContext &operator=(const AutoCompileContext &) = delete;
};

}  // namespace P4

#endif  // LIB_COMPILE_CONTEXT_H_
