#ifndef FRONTENDS_COMMON_RESOLVEREFERENCES_PROGRAMMAP_H_
#define FRONTENDS_COMMON_RESOLVEREFERENCES_PROGRAMMAP_H_

#include "ir/ir.h"
#include "lib/cstring.h"
#include "lib/dbprint.h"

namespace P4 {

/// A map computed for one program: it remembers the program node so that a
/// pass can tell whether the map still describes the program it is given.
class ProgramMap : public IHasDbPrint {
 protected:
    /// Stands for "no program": a cleared map is up to date for nothing a
    /// pass can hand in.
    const IR::P4Program* emptyProgram = new IR::P4Program();
    const IR::Node* program = nullptr;
    cstring mapKind;

    explicit ProgramMap(cstring kind) : mapKind(kind) {}

 public:
    void dbprint(std::ostream& out) const override = 0;
    ~ProgramMap() override = default;

    /// True when the map was computed for this very node.
    bool checkMap(const IR::Node* node) const;
    /// Records that the map now describes `node`.
    void updateMap(const IR::Node* node);
    const IR::Node* getProgram() const { return program; }
};

}  // namespace P4

#endif  // FRONTENDS_COMMON_RESOLVEREFERENCES_PROGRAMMAP_H_
