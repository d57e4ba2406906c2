#ifndef CONTROL_PLANE_P4RUNTIMEARCHHANDLER_H_
#define CONTROL_PLANE_P4RUNTIMEARCHHANDLER_H_

#include <google/protobuf/util/json_util.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "control-plane/externInstance.h"
#include "control-plane/p4RuntimeSymbolTable.h"
#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/p4/methodInstance.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "lib/exceptions.h"
#include "lib/ordered_set.h"
#include "p4/config/v1/p4info.pb.h"
#include "p4/v1/p4runtime.pb.h"

namespace P4::ControlPlaneAPI {

/// The JSON printer options of protobuf 3.21, the library's record of them.
using JsonPrintOptions = google::protobuf::util::JsonPrintOptions;

/// Everything of the P4Runtime description that depends on the program's
/// architecture.
class P4RuntimeArchHandlerIface {
 public:
    virtual ~P4RuntimeArchHandlerIface() = default;

    /// The control-plane name of the declaration the block instantiates.
    virtual cstring getControlPlaneName(const IR::Block *block) const {
        const auto *container = block->getContainer();
        return container ? container->controlPlaneName() : cstring::empty;
    }

    // The collect phase, while the symbol table is built.
    virtual void collectTableProperties(P4RuntimeSymbolTableIface *symbols,
                                        const IR::TableBlock *tableBlock) = 0;
    virtual void collectExternInstance(P4RuntimeSymbolTableIface *symbols,
                                       const IR::ExternBlock *externBlock) = 0;
    virtual void collectAssignmentStatement(P4RuntimeSymbolTableIface *symbols,
                                            const IR::BaseAssignmentStatement *assignment) = 0;
    virtual void collectExternMethod(P4RuntimeSymbolTableIface *symbols,
                                     const ExternMethod *externMethod) = 0;
    virtual void collectExternFunction(P4RuntimeSymbolTableIface *symbols,
                                       const ExternFunction *externFunction) = 0;
    virtual void collectExtra(P4RuntimeSymbolTableIface *symbols) = 0;
    virtual void postCollect(const P4RuntimeSymbolTableIface &symbols) = 0;

    // The add phase, while P4Info is filled.
    virtual void addTableProperties(const P4RuntimeSymbolTableIface &symbols,
                                    p4::config::v1::P4Info *p4info, p4::config::v1::Table *table,
                                    const IR::TableBlock *tableBlock) = 0;
    virtual void addExternInstance(const P4RuntimeSymbolTableIface &symbols,
                                   p4::config::v1::P4Info *p4info,
                                   const IR::ExternBlock *externBlock) = 0;
    virtual void addExternFunction(const P4RuntimeSymbolTableIface &symbols,
                                   p4::config::v1::P4Info *p4info,
                                   const ExternFunction *externFunction) = 0;
    virtual void postAdd(const P4RuntimeSymbolTableIface &symbols,
                         p4::config::v1::P4Info *p4info) = 0;
    virtual void addExternEntries(const p4::v1::WriteRequest *entries,
                                  const P4RuntimeSymbolTableIface &symbols,
                                  const IR::ExternBlock *externBlock) = 0;
    /// True leaves the unstructured annotation `name` out of P4Info.
    virtual bool filterAnnotations(cstring name) = 0;
    virtual JsonPrintOptions getJsonPrintOptions() = 0;
};

/// Makes the handler of one architecture for one generation.
class P4RuntimeArchHandlerBuilderIface {
 public:
    virtual ~P4RuntimeArchHandlerBuilderIface() = default;
    virtual P4RuntimeArchHandlerIface *operator()(
        ReferenceMap *refMap, TypeMap *typeMap,
        const IR::ToplevelBlock *evaluatedProgram) const = 0;
};

namespace Helpers {

/// Calls `function` once for every block reachable from `root` through
/// constant values, breadth first, children in the order they were bound.
template <typename Func>
void forAllEvaluatedBlocks(const IR::Block *root, Func function) {
    std::set<const IR::Block *> visited;  // only looked up
    ordered_set<const IR::Block *> frontier{root};
    while (!frontier.empty()) {
        const IR::Block *block = *frontier.begin();
        frontier.erase(frontier.begin());
        visited.insert(block);
        function(block);
        for (const auto &entry : block->constantValue) {
            const IR::CompileTimeValue *value = entry.second;
            if (value == nullptr || !value->is<IR::Block>()) continue;
            const auto *child = value->to<IR::Block>();
            if (visited.count(child) == 0 && frontier.count(child) == 0) frontier.insert(child);
        }
    }
}

/// The table's property of that name, or null.
const IR::Property *getTableProperty(const IR::P4Table *table, cstring name);

/// The extern instance the table property names or constructs.
std::optional<ExternInstance> getExternInstanceFromProperty(const IR::P4Table *table,
                                                            cstring propertyName,
                                                            ReferenceMap *refMap, TypeMap *typeMap,
                                                            bool *isConstructedInPlace = nullptr);
bool isExternPropertyConstructedInPlace(const IR::P4Table *table, cstring propertyName);
int64_t getTableSize(const IR::P4Table *table);

/// Whether `text`, of `node`, is UTF-8, as protocol buffers hold text;
/// reported when not.
bool utf8Text(const IR::Node *node, std::string_view text);
/// How many texts `utf8Text` has refused so far: a P4Info that lost one is
/// not written.
size_t refusedTexts();
std::string serializeOneAnnotation(const IR::Annotation *annotation);
void serializeOneStructuredAnnotation(const IR::Annotation *annotation,
                                      p4::config::v1::StructuredAnnotation *structured);
void serializeStructuredExpression(const IR::Expression *expression,
                                   p4::config::v1::Expression *out);
void serializeStructuredKVPair(const IR::NamedExpression *pair, p4::config::v1::KeyValuePair *out);
/// The node's first annotation of that name, or null.
const IR::Annotation *findAnnotation(const IR::IAnnotated *node, cstring name);
/// The string literal an annotation holds first, or null when its body
/// holds none (a structured body may hold anything).
const IR::StringLiteral *firstStringLiteral(const IR::Annotation *annotation);
/// True for the names whose meaning reaches P4Info elsewhere.
bool isPreambleAnnotation(cstring name);

/// Copies the annotations into the message: structured ones as messages,
/// the others (but those `filter` accepts) as their source text.
template <typename Message, typename Filter>
void addAnnotations(Message *message, const IR::IAnnotated *annotated, Filter filter) {
    INTERNAL_CHECK(message != nullptr, "Null message");
    if (annotated == nullptr) return;
    for (const auto *annotation : annotated->getAnnotations()) {
        int kind = annotation->annotationKind();
        if (kind == 2 || kind == 3) {
            serializeOneStructuredAnnotation(annotation, message->add_structured_annotations());
            continue;
        }
        cstring name = annotation->name.name;
        if (isPreambleAnnotation(name) || filter(name)) continue;
        std::string text = serializeOneAnnotation(annotation);
        if (utf8Text(annotation, text)) message->add_annotations(text);
    }
}

template <typename Message>
void addAnnotations(Message *message, const IR::IAnnotated *annotated) {
    addAnnotations(message, annotated, [](cstring) { return false; });
}

/// The brief and description texts, or none when neither is given; a body
/// that is not a string is reported.
std::optional<p4::config::v1::Documentation> getDocumentation(const IR::IAnnotated *annotated);

template <typename Message>
void addDocumentation(Message *message, const IR::IAnnotated *annotated) {
    INTERNAL_CHECK(message != nullptr, "Null message");
    if (auto doc = getDocumentation(annotated)) *message->mutable_doc() = *doc;
}

template <typename Filter>
void setPreamble(p4::config::v1::Preamble *preamble, uint32_t id, cstring name, cstring alias,
                 const IR::IAnnotated *annotated, Filter filter) {
    INTERNAL_CHECK(preamble != nullptr, "Null preamble");
    preamble->set_id(id);
    preamble->set_name(name.isNull() ? std::string() : name.string());
    preamble->set_alias(alias.isNull() ? std::string() : alias.string());
    addAnnotations(preamble, annotated, filter);
    addDocumentation(preamble, annotated);
}

void setPreamble(p4::config::v1::Preamble *preamble, uint32_t id, cstring name, cstring alias,
                 const IR::IAnnotated *annotated);

}  // namespace Helpers

}  // namespace P4::ControlPlaneAPI

#endif  // CONTROL_PLANE_P4RUNTIMEARCHHANDLER_H_
