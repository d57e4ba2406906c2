#ifndef BACKENDS_VESKA_PNA_NIC_PNANIC_H_
#define BACKENDS_VESKA_PNA_NIC_PNANIC_H_

#include <set>

#include "backends/veska/common/JsonObjects.h"
#include "backends/veska/common/expression.h"
#include "backends/veska/pna_nic/options.h"
#include "backends/veska/pna_nic/pnaProgramStructure.h"
#include "backends/veska/portable_common/portable.h"
#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "ir/visitor.h"
#include "midend/actionSynthesis.h"
#include "midend/convertEnums.h"
#include "midend/removeComplexExpressions.h"

namespace P4 {

/// Maps each parser and control of the main package to its evaluated
/// block, and each value bound inside them to that value.
class BuildResourceMap : public Inspector {
    ordered_map<const IR::Node *, const IR::CompileTimeValue *> *resourceMap;

    /// Records the block's values; with `nested`, walks the blocks among
    /// them too.
    void addValues(const IR::InstantiatedBlock *block, bool nested);

 public:
    explicit BuildResourceMap(
        ordered_map<const IR::Node *, const IR::CompileTimeValue *> *resourceMap)
        : resourceMap(resourceMap) {}

    bool preorder(const IR::ToplevelBlock *toplevel) override;
    bool preorder(const IR::PackageBlock *package) override;
    bool preorder(const IR::ParserBlock *parser) override;
    bool preorder(const IR::ControlBlock *control) override;
};

}  // namespace P4

namespace P4::VESKA {

/// Actions are synthesized in every control not named in the set.
class SkipControls : public ActionSynthesisPolicy {
    const std::set<cstring> *skip;

 public:
    explicit SkipControls(const std::set<cstring> *skip) : skip(skip) {}
    bool convert(const Visitor_Context *, const IR::P4Control *control) override {
        return skip->count(control->name.name) == 0;
    }
};

/// Complex expressions are removed in the controls named in the set only.
class ProcessControls : public RemoveComplexExpressionsPolicy {
    const std::set<cstring> *process;

 public:
    explicit ProcessControls(const std::set<cstring> *process) : process(process) {}
    bool convert(const IR::P4Control *control) const override {
        return process->count(control->name.name) != 0;
    }
};

/// The target's encoding of the fields of the PNA standard-metadata
/// parameters and of counter-type members.
class PnaNicExpressionConverter : public ExpressionConverter {
 public:
    using ExpressionConverter::ExpressionConverter;
    Util::IJson *convertParam(const IR::Parameter *param, cstring fieldName) override;

 private:
    /// The NIC's instance of the standard metadata that `param` is bound to,
    /// or empty when it is none.
    cstring standardMetadataInstance(const IR::Parameter *param) const;
};

/// The portable generator with the PNA package's three main blocks.
class PnaCodeGenerator : public PortableCodeGenerator {
 public:
    using PortableCodeGenerator::PortableCodeGenerator;
    void createParsers(ConversionContext *ctxt, PortableProgramStructure *structure);
    void createControls(ConversionContext *ctxt, PortableProgramStructure *structure);
    void createDeparsers(ConversionContext *ctxt, PortableProgramStructure *structure);
};

/// Fills the document from the index, once the walk is done.
class ConvertPnaToJson : public Inspector {
    ReferenceMap *refMap;
    TypeMap *typeMap;
    const IR::ToplevelBlock *toplevel;
    JsonObjects *json;
    PortableProgramStructure *structure;
    PnaCodeGenerator *codeGenerator;

 public:
    ConvertPnaToJson(ReferenceMap *refMap, TypeMap *typeMap, const IR::ToplevelBlock *toplevel,
                     JsonObjects *json, PortableProgramStructure *structure);
    void postorder(const IR::P4Program *program) override;
};

/// A back end of the VESKA target: the mid end's maps in, the pipeline
/// description out.
class Backend {
 public:
    ReferenceMap *refMap;
    TypeMap *typeMap;
    const EnumMap *enumMap;
    JsonObjects *json;
    /// The program after the back end's own passes; null until `convert`
    /// has evaluated it.
    const IR::ToplevelBlock *toplevel = nullptr;

    Backend(const VESKAOptions &options, ReferenceMap *refMap, TypeMap *typeMap,
            const EnumMap *enumMap);
    virtual void convert(const IR::ToplevelBlock *tlb) = 0;
    const Util::JsonObject *getJson() const { return json->toplevel_object; }
};

class PnaNicBackend : public Backend {
    const PnaNicOptions &options;

 public:
    PnaNicBackend(const PnaNicOptions &options, ReferenceMap *refMap, TypeMap *typeMap,
                  const EnumMap *enumMap)
        : Backend(options, refMap, typeMap, enumMap), options(options) {}
    void convert(const IR::ToplevelBlock *tlb) override;
};

}  // namespace P4::VESKA

#endif  // BACKENDS_VESKA_PNA_NIC_PNANIC_H_
