#ifndef FRONTENDS_P4_SHAREDINSTANCENAMES_H_
#define FRONTENDS_P4_SHAREDINSTANCENAMES_H_

#include <vector>

#include "lib/cstring.h"
#include "lib/source_file.h"

namespace P4 {

/// Two instances in one block under one control-plane name (every direct
/// call of a control names its instance after the control) give their
/// copies of each declaration one name; so do any two instances for a
/// declaration whose name is global (begins with "."). Inlining records
/// the pair for the declarations copied, so that the check that later finds
/// the two names equal can point at the instances, which the copies no
/// longer show.
class SharedInstanceNames {
    struct Record {
        Util::SourceInfo declaration;
        Util::SourceInfo first;
        Util::SourceInfo second;
        /// The name the copies share, as inlining gave it; global when it
        /// begins with ".".
        cstring name;
        /// The instance whose name, beginning with ".", made the name
        /// global; invalid when the declaration gives it itself.
        Util::SourceInfo prefixedBy;
        bool reported = false;
    };
    static std::vector<Record>& records();
    /// Copies that took a global name from an instance: the declaration,
    /// the name, the instance.
    struct Prefixed {
        Util::SourceInfo declaration;
        cstring name;
        Util::SourceInfo instance;
    };
    static std::vector<Prefixed>& prefixed();
    /// The record of the copies of the declaration at `declaration` that
    /// share `name` (a control-plane name, which may have more in front);
    /// the first for the declaration when none names it; null when none.
    static Record* recordFor(const Util::SourceInfo& declaration, cstring name);

 public:
    /// Forgets the records of an earlier compilation.
    static void clear();
    /// The copy of the declaration at `declaration` is named `name`, which
    /// begins with "." because the name of `instance`, which it is copied
    /// for, does.
    static void notePrefixed(const Util::SourceInfo& declaration, cstring name,
                             const Util::SourceInfo& instance);
    /// `name`: the one the copies share; when it begins with "." they share
    /// it whatever the instances are named. One declaration may have copies
    /// sharing several names, each recorded.
    static void record(const Util::SourceInfo& declaration, const Util::SourceInfo& first,
                       const Util::SourceInfo& second, cstring name);
    /// Reports, once, that the copies of the `kind` declared at
    /// `declaration` share `name` because of two instances, when recorded;
    /// false when not recorded.
    static bool report(const Util::SourceInfo& declaration, const char* kind, cstring name);
};

}  // namespace P4

#endif  // FRONTENDS_P4_SHAREDINSTANCENAMES_H_
