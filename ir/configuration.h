#ifndef IR_CONFIGURATION_H_
#define IR_CONFIGURATION_H_

namespace P4 {

/// What the target lets a program use; the IR checks types against it.
class QZMConfiguration {
 public:
    virtual ~QZMConfiguration() = default;
    /// The widest `bit<W>`/`int<W>` the target handles.
    virtual int maximumWidthSupported() const { return 2048; }
    /// The largest header stack or array size the target handles.
    virtual int maximumArraySize() const { return 256; }
};

/// The limits when no context brings its own.
class DefaultQZMConfiguration : public QZMConfiguration {
 public:
    static const DefaultQZMConfiguration& get();
};

/// A compile context that carries a target configuration. The driver's
/// context implements it; the IR layer cannot name that class, which lives
/// above it.
class IHasTargetConfiguration {
 public:
    virtual ~IHasTargetConfiguration() = default;
    /// The context's own configuration, or null when it has none.
    virtual const QZMConfiguration* getConfig() const = 0;
};

namespace IR {

/// The configuration of the innermost compile context when it has one, else
/// the default; contexts that know no target (tools, tests) get the default.
const QZMConfiguration& targetConfiguration();

class Type_Bits;

/// The shared node of the width and signedness of `written`, a type with a
/// source position: a width beyond the target's limit is reported there.
/// (`Type_Bits::get` has no position to report at.)
const Type_Bits* canonicalBits(const Type_Bits* written);

}  // namespace IR

}  // namespace P4

#endif  // IR_CONFIGURATION_H_
