#ifndef BACKENDS_VESKA_COMMON_CONTROL_H_
#define BACKENDS_VESKA_COMMON_CONTROL_H_

#include <utility>
#include <vector>

#include "backends/veska/common/controlFlowGraph.h"
#include "backends/veska/common/helpers.h"
#include "backends/veska/common/sharedActionSelectorCheck.h"
#include "frontends/p4/coreLibrary.h"
#include "ir/ir.h"
#include "ir/visitor.h"
#include "lib/json.h"

namespace P4::VESKA {

/// Writes one control as a "pipelines" entry: its tables, conditionals and
/// action profiles laid out after the control-flow graph of its body, then
/// the extern instances it declares.
template <Standard::Arch arch>
class ControlConverter : public Inspector {
    ConversionContext *ctx;
    cstring name;
    P4CoreLibrary &corelib;
    const bool emitExterns;
    /// A table of the control being converted that runs a direct meter.
    struct MeteredTable {
        const IR::P4Table *source;
        Util::JsonObject *json;
        const IR::IDeclaration *meter;
    };
    std::vector<MeteredTable> meteredTables;

 public:
    ControlConverter(ConversionContext *ctx, cstring name, bool emitExterns);
    ~ControlConverter() override = default;

    bool preorder(const IR::P4Control *control) override;
    Util::JsonObject *convertIf(const CFG::IfNode *node);
    Util::JsonObject *convertTable(const CFG::TableNode *node, Util::JsonArray *actionProfiles);
    bool handleTableImplementation(const IR::P4Table *p4table, const IR::Property *implementation,
                                   const IR::Key *key, Util::JsonObject *table,
                                   Util::JsonArray *actionProfiles);
    cstring getKeyMatchType(const IR::KeyElement *element);
    void convertTableEntries(const IR::P4Table *table, Util::JsonObject *tableObject);

 private:
    /// False when the table's conversion must end here.
    bool convertCounters(const IR::P4Table *table, Util::JsonObject *result);
    bool convertMeters(const IR::P4Table *table, Util::JsonObject *result);
    void convertTimeout(const IR::P4Table *table, Util::JsonObject *result);
    unsigned tableSize(const IR::P4Table *table);
    Util::JsonObject *keyValue(const IR::KeyElement *element, const IR::Expression *k);
};

}  // namespace P4::VESKA

#endif  // BACKENDS_VESKA_COMMON_CONTROL_H_
