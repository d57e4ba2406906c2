#ifndef IR_ID_H_
#define IR_ID_H_

#include <ostream>

#include "lib/cstring.h"
#include "lib/dbprint.h"
#include "lib/source_file.h"

namespace P4::IR {

/// A name with the place it was written: declaration names, member names,
/// paths. `originalName` keeps what the user wrote when a pass renames.
class ID : public Util::IHasSourceInfo, public IHasDbPrint {
 public:
    Util::SourceInfo srcInfo;
    cstring name;
    cstring originalName;

    /// The absent name (a positional argument has one).
    ID() = default;
    ID(const char* name);  // NOLINT(runtime/explicit)
    ID(cstring name);      // NOLINT(runtime/explicit)
    ID(Util::SourceInfo srcInfo, cstring name);
    ID(cstring name, cstring originalName);
    ID(Util::SourceInfo srcInfo, cstring name, cstring originalName);

    Util::SourceInfo getSourceInfo() const override { return srcInfo; }
    /// The name as the user wrote it, when known.
    cstring toString() const override;
    /// The name, then "/" and the original name when they differ.
    void dbprint(std::ostream& out) const override;

    // Names compare by their text alone.
    bool operator==(const ID& a) const { return name == a.name; }
    bool operator!=(const ID& a) const { return name != a.name; }
};

}  // namespace P4::IR

#endif  // IR_ID_H_
