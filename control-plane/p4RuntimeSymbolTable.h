#ifndef CONTROL_PLANE_P4RUNTIMESYMBOLTABLE_H_
#define CONTROL_PLANE_P4RUNTIMESYMBOLTABLE_H_

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/p4/methodInstance.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "lib/cstring.h"

namespace P4::ControlPlaneAPI {

class P4RuntimeArchHandlerIface;

/// A kind of control-plane object, named by the 8-bit prefix of its ids.
class P4RuntimeSymbolType {
 public:
    virtual ~P4RuntimeSymbolType() = default;

    static P4RuntimeSymbolType P4RT_ACTION() { return P4RuntimeSymbolType(0x01); }
    static P4RuntimeSymbolType P4RT_TABLE() { return P4RuntimeSymbolType(0x02); }
    static P4RuntimeSymbolType P4RT_VALUE_SET() { return P4RuntimeSymbolType(0x03); }
    static P4RuntimeSymbolType P4RT_CONTROLLER_HEADER() { return P4RuntimeSymbolType(0x04); }
    static P4RuntimeSymbolType P4RT_ACTION_PROFILE() { return P4RuntimeSymbolType(0x11); }
    static P4RuntimeSymbolType P4RT_COUNTER() { return P4RuntimeSymbolType(0x12); }
    static P4RuntimeSymbolType P4RT_DIRECT_COUNTER() { return P4RuntimeSymbolType(0x13); }
    static P4RuntimeSymbolType P4RT_METER() { return P4RuntimeSymbolType(0x14); }
    static P4RuntimeSymbolType P4RT_DIRECT_METER() { return P4RuntimeSymbolType(0x15); }
    static P4RuntimeSymbolType P4RT_REGISTER() { return P4RuntimeSymbolType(0x16); }
    static P4RuntimeSymbolType P4RT_DIGEST() { return P4RuntimeSymbolType(0x17); }

    uint32_t prefix() const { return id; }
    bool operator==(const P4RuntimeSymbolType &other) const { return id == other.id; }
    bool operator!=(const P4RuntimeSymbolType &other) const { return id != other.id; }
    bool operator<(const P4RuntimeSymbolType &other) const { return id < other.id; }

 protected:
    explicit constexpr P4RuntimeSymbolType(uint32_t id) : id(id) {}

 private:
    uint32_t id;
};

/// The symbol table as every writer of P4Info and every architecture
/// handler sees it.
class P4RuntimeSymbolTableIface {
 public:
    virtual ~P4RuntimeSymbolTableIface() = default;
    virtual void add(P4RuntimeSymbolType type, const IR::IDeclaration *declaration) = 0;
    virtual void add(P4RuntimeSymbolType type, cstring name,
                     std::optional<uint32_t> id = std::nullopt) = 0;
    virtual uint32_t getId(P4RuntimeSymbolType type, const IR::IDeclaration *declaration) const = 0;
    virtual uint32_t getId(P4RuntimeSymbolType type, cstring name) const = 0;
    virtual cstring getAlias(cstring name) const = 0;
    /// Where a name given to several objects of one kind was given again:
    /// the second declaration added under it, else the first; nowhere for a
    /// name added without one.
    virtual Util::SourceInfo repeatedAt(P4RuntimeSymbolType, cstring) const { return {}; }
    /// Where an object added by name alone (an extern constructed in a
    /// table property) gets its name, for `repeatedAt`.
    virtual void notePlace(P4RuntimeSymbolType, cstring, Util::SourceInfo) {}
};

/// The names recorded for aliases, as a tree of their dot-separated
/// components read from the last one.
class P4SymbolSuffixSet {
 public:
    P4SymbolSuffixSet();
    void addSymbol(const cstring &symbol);
    /// The shortest run of trailing components that no other name shares.
    cstring shortestUniqueSuffix(const cstring &symbol) const;

 private:
    struct SuffixTreeNode {
        uint32_t instanceCount = 0;
        std::map<cstring, SuffixTreeNode *> children;
    };
    std::set<cstring> symbolNames;
    SuffixTreeNode *suffixTreeRoot;
};

/// Control-plane names with their ids, by kind.
class P4RuntimeSymbolTable : public P4RuntimeSymbolTableIface {
 public:
    /// Collects every control-plane object of the program and gives each
    /// its id.
    static P4RuntimeSymbolTable *generateSymbols(const IR::P4Program *program,
                                                 const IR::ToplevelBlock *evaluatedProgram,
                                                 ReferenceMap *refMap, TypeMap *typeMap,
                                                 P4RuntimeArchHandlerIface *archHandler);

    void add(P4RuntimeSymbolType type, const IR::IDeclaration *declaration) override;
    void add(P4RuntimeSymbolType type, cstring name,
             std::optional<uint32_t> id = std::nullopt) override;
    /// Adds `declaration` under `name`, with its explicit id.
    void add(P4RuntimeSymbolType type, cstring name, const IR::IDeclaration *declaration);
    uint32_t getId(P4RuntimeSymbolType type, const IR::IDeclaration *declaration) const override;
    uint32_t getId(P4RuntimeSymbolType type, cstring name) const override;
    cstring getAlias(cstring name) const override;
    Util::SourceInfo repeatedAt(P4RuntimeSymbolType type, cstring name) const override;
    void notePlace(P4RuntimeSymbolType type, cstring name, Util::SourceInfo at) override;

    /// Gives hashed ids to the names of one kind that have none yet.
    void computeIdsForSymbols(P4RuntimeSymbolType type);
    static uint32_t jenkinsOneAtATimeHash(const char *key, size_t length);

 private:
    void addSymbol(P4RuntimeSymbolType type, cstring name, std::optional<uint32_t> id,
                   Util::SourceInfo idAt);
    /// `idAt` places the report of an id already given.
    uint32_t tryToAssignId(std::optional<uint32_t> id, Util::SourceInfo idAt);

    std::set<uint32_t> idsInUse;
    /// Name to id; 0 until an id is given.
    std::map<P4RuntimeSymbolType, std::map<cstring, uint32_t>> symbolsByKind;
    P4SymbolSuffixSet suffixSet;
    /// The declarations added under each name, by kind, each once.
    std::map<P4RuntimeSymbolType, std::map<cstring, std::vector<const IR::IDeclaration *>>>
        declarationsByKind;
    /// The places noted for names added without a declaration, by kind.
    std::map<P4RuntimeSymbolType, std::map<cstring, std::vector<Util::SourceInfo>>> placesByKind;
};

extern const cstring controllerHeaderAnnotation;
extern const cstring idAnnotation;

/// The value of the node's first `id` annotation, when it is a valid one.
std::optional<uint32_t> getIdAnnotation(const IR::IAnnotated *node);
/// What a message about `node`'s annotations shows: a key element by its
/// expression, as written, not by its node class.
const IR::Node *annotatedShown(const IR::Node *node);
/// The explicit id of `declaration` for kind `type`: its `id` annotation
/// with the kind's prefix; a wrong prefix is reported and gives none.
std::optional<uint32_t> externalId(P4RuntimeSymbolType type, const IR::IDeclaration *declaration);
/// Where the declaration's `id` annotation stands; none without one.
Util::SourceInfo idPosition(const IR::IDeclaration *declaration);
bool isControllerHeader(const IR::Type_Header *type);
bool isHidden(const IR::IAnnotated *node);

/// Hands `visit` the resolved instance of every method call under `node`,
/// and of the calls in the bodies of the functions called there (each body
/// once); its second argument tells the latter.
void forAllCalls(const IR::Node *node, ReferenceMap *refMap, TypeMap *typeMap,
                 const std::function<void(const MethodInstance *, bool)> &visit);

void collectControlSymbols(P4RuntimeSymbolTable &symbols, P4RuntimeArchHandlerIface *archHandler,
                           const IR::ControlBlock *controlBlock, ReferenceMap *refMap,
                           TypeMap *typeMap);
void collectExternSymbols(P4RuntimeSymbolTable &symbols, P4RuntimeArchHandlerIface *archHandler,
                          const IR::ExternBlock *externBlock);
void collectTableSymbols(P4RuntimeSymbolTable &symbols, P4RuntimeArchHandlerIface *archHandler,
                         const IR::TableBlock *tableBlock);
void collectParserSymbols(P4RuntimeSymbolTable &symbols, P4RuntimeArchHandlerIface *archHandler,
                          const IR::ParserBlock *parserBlock, ReferenceMap *refMap,
                          TypeMap *typeMap);

}  // namespace P4::ControlPlaneAPI

#endif  // CONTROL_PLANE_P4RUNTIMESYMBOLTABLE_H_
