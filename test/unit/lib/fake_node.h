#ifndef TEST_UNIT_LIB_FAKE_NODE_H_
#define TEST_UNIT_LIB_FAKE_NODE_H_

#include <ostream>

#include "lib/cstring.h"
#include "lib/dbprint.h"
#include "lib/source_file.h"

namespace P4::Test {

/// Stands in for an IR node in the diagnostics tests: a name and a range,
/// with distinct texts for toString and the debug print.
class FakeNode : public IHasDbPrint, public Util::IHasSourceInfo {
    Util::SourceInfo srcInfo;
    cstring name;

 public:
    FakeNode(Util::SourceInfo srcInfo, cstring name) : srcInfo(srcInfo), name(name) {}
    Util::SourceInfo getSourceInfo() const override { return srcInfo; }
    cstring toString() const override { return name; }
    void dbprint(std::ostream &out) const override { out << "dbp(" << name << ")"; }
};

}  // namespace P4::Test

#endif  // TEST_UNIT_LIB_FAKE_NODE_H_
