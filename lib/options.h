#ifndef LIB_OPTIONS_H_
#define LIB_OPTIONS_H_

#include <functional>
#include <iosfwd>
#include <map>
#include <string_view>
#include <vector>

#include "lib/cstring.h"

namespace P4::Util {

/// Registry and parser of command-line options. Option classes derive from
/// it, register their options in their constructors and then call
/// `process`; handlers usually store into fields of the derived object.
class Options {
 public:
    /// A bit set.
    enum OptionFlags {
        NoFlags = 0,
        /// Accepted but not listed by `usage`.
        HiddenFromUsage = 1,
        /// The value is given only as "--name=value" or joined to a
        /// two-character name ("-O2"); a following argument is never taken.
        ArgumentOptional = 2,
        /// A two-character option without a value of its own that also
        /// reads one joined to its name ("-O2"); any other such option
        /// followed by more characters is unknown.
        AttachedValue = 4,
    };
    friend OptionFlags operator|(OptionFlags a, OptionFlags b) {
        return static_cast<OptionFlags>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
    }

    struct Option {
        cstring name;                ///< as typed, dashes included
        const char *argumentName;    ///< null: the option takes no value
        const char *description;     ///< may span lines
        /// Receives the value (null when there is none); false rejects it.
        std::function<bool(const char *)> handler;
        OptionFlags flags;
    };

    virtual ~Options() = default;

    /// Checks combinations after parsing; a rejecting override reports its
    /// own errors.
    virtual bool validateOptions() const { return true; }

    /// Records the program name, command line and time, then parses.
    /// Returns the arguments that are not options, or null when rejected.
    virtual std::vector<const char *> *process(int argc, char *const argv[]);

    /// Parses argv[1..argc-1] only (argv[0] is skipped), so options taken
    /// from elsewhere can be parsed without touching the recorded command line.
    virtual std::vector<const char *> *process_options(int argc, char *const argv[]);

    /// Called before argv[index] is parsed, and with argc before the
    /// combination is checked.
    virtual void startWord(int /*index*/) {}

    /// Include options of the P4 system headers.
    virtual cstring getIncludePath() const = 0;

    /// Prints the help text to the output stream.
    virtual void usage();

    /// Points at the help text.
    void shortUsage();

    const char *getProgramName() const { return programName; }
    cstring getCommandLine() const { return commandLine; }
    cstring getCompileTime() const { return compileTime; }

 protected:
    explicit Options(std::string_view banner);

    /// Programming errors (null or malformed names, duplicates) throw
    /// std::logic_error.
    void registerOption(const char *name, const char *argumentName,
                        std::function<bool(const char *)> handler, const char *description,
                        OptionFlags flags = NoFlags);

    const char *programName = nullptr;
    cstring banner;
    cstring commandLine = cstring::empty;
    cstring compileTime;
    std::ostream *out;
    std::map<cstring, const Option *> optionsByName;  // ordered by text
    std::vector<cstring> registrationOrder;
    std::vector<const char *> extraUsageLines;
    std::vector<const char *> remainingArguments;

 private:
    /// Parses argv[i] (advancing i past a consumed value); false on failure.
    bool processOne(int argc, char *const argv[], int &i);
    /// Runs an option found under its exact name, taking its value from
    /// the next argument when it needs one.
    bool runExact(const Option *option, int argc, char *const argv[], int &i);
    /// Reports a value given to an option that takes none; false.
    bool refuseValue(const Option *option, std::string_view text);
    /// The option registered under `name`, or null.
    const Option *find(std::string_view name) const;
};

}  // namespace P4::Util

#endif  // LIB_OPTIONS_H_
