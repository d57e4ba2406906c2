#ifndef FRONTENDS_COMMON_QZM_CONTEXT_H_
#define FRONTENDS_COMMON_QZM_CONTEXT_H_

#include <type_traits>

#include "frontends/common/parser_options.h"
#include "ir/configuration.h"
#include "lib/compile_context.h"
#include "lib/cstring.h"

namespace P4 {

/// The compiler's compile context: a reporter and a set of options.
class QZMContext : public BaseCompileContext {
 public:
    /// The innermost context; internal error when it is none or another kind.
    static QZMContext &get();
    /// The configuration of the current compilation; the default one when
    /// no context is pushed.
    static const QZMConfiguration &getConfig();
    /// Whether the program being compiled was written in P4_14; false
    /// outside a compilation.
    static bool inputIsP4_14();

    DiagnosticAction getDefaultInfoDiagnosticAction() override;
    DiagnosticAction getDefaultWarningDiagnosticAction() override;
    virtual ParserOptions &options() = 0;
    virtual bool isRecognizedDiagnostic(cstring name);

 protected:
    QZMContext() = default;
    /// A context made from another starts with that context's diagnostic
    /// actions and error limit (not its counts), so that the command line's
    /// and the program's diagnostic settings hold for every stage, and with
    /// the texts it reported, so that no stage repeats an earlier one.
    QZMContext(const QZMContext &other);
    virtual const QZMConfiguration &getConfigImpl();
};

/// A context that owns its options object.
template <typename OptionsType>
class QZMContextWithOptions final : public QZMContext, public IHasTargetConfiguration {
    OptionsType optionsInstance;

 public:
    /// What the IR layer, which cannot name this class, checks against.
    const QZMConfiguration *getConfig() const override {
        return &const_cast<QZMContextWithOptions *>(this)->getConfigImpl();
    }

    QZMContextWithOptions() = default;

    /// A snapshot for a later stage: fresh counts, the same diagnostic
    /// settings, and a member-wise copy of the other context's options.
    template <typename OtherOptions,
              typename = std::enable_if_t<std::is_base_of_v<OptionsType, OtherOptions>>>
    explicit QZMContextWithOptions(QZMContextWithOptions<OtherOptions> &other)
        : QZMContext(other) {
        static_cast<OptionsType &>(optionsInstance) =
            static_cast<const OptionsType &>(other.options());
    }

    static QZMContextWithOptions &get() {
        return CompileContextStack::top<QZMContextWithOptions>();
    }

    OptionsType &options() override { return optionsInstance; }
};

}  // namespace P4

#endif  // FRONTENDS_COMMON_QZM_CONTEXT_H_
