#ifndef FRONTENDS_PARSERS_P4_SYMBOL_TABLE_H_
#define FRONTENDS_PARSERS_P4_SYMBOL_TABLE_H_

#include <cstdio>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "ir/ir.h"
#include "lib/castable.h"
#include "lib/cstring.h"
#include "lib/rtti.h"
#include "lib/source_file.h"

namespace P4::Util {

class Namespace;

/// A name the parser has seen declared; only its kind matters to the lexer.
class NamedSymbol : public ICastable {
 protected:
    Util::SourceInfo sourceInfo;
    Namespace *parent = nullptr;
    cstring name;
    bool isTemplate = false;

    friend class ProgramStructure;

 public:
    NamedSymbol(cstring name, Util::SourceInfo si) : sourceInfo(si), name(name) {}
    ~NamedSymbol() override = default;

    virtual cstring toString() const { return name; }
    virtual void dump(std::stringstream &into, unsigned indent) const;
    /// Both of exactly the same class.
    virtual bool sameType(const NamedSymbol *other) const;
    /// The members reached through a "." after this name.
    virtual Namespace *symNamespace() const;

    cstring getName() const { return name; }
    Util::SourceInfo getSourceInfo() const { return sourceInfo; }
    Namespace *getParent() const { return parent; }
    bool getIsTemplate() const { return isTemplate; }

    DECLARE_TYPEINFO(NamedSymbol);
};

class Namespace : public NamedSymbol {
 protected:
    // Keyed by the interned name; the dump order is not observable elsewhere.
    std::unordered_map<cstring, NamedSymbol *> symbols;
    bool allowDuplicates;

    friend class ProgramStructure;

 public:
    static Namespace empty;

    Namespace(cstring name, Util::SourceInfo si, bool allowDuplicates)
        : NamedSymbol(name, si), allowDuplicates(allowDuplicates) {}
    cstring toString() const override;
    void dump(std::stringstream &into, unsigned indent) const override;
    /// The symbol declared here under `name`, or null.
    NamedSymbol *lookup(cstring name) const;
    bool getAllowDuplicates() const { return allowDuplicates; }

    DECLARE_TYPEINFO(Namespace, NamedSymbol);
};

/// A type with members of its own: struct, header, parser, extern, state, ...
class ContainerType : public Namespace {
 public:
    ContainerType(cstring name, Util::SourceInfo si, bool allowDuplicates)
        : Namespace(name, si, allowDuplicates) {}
    cstring toString() const override;

    DECLARE_TYPEINFO(ContainerType, Namespace);
};

class SimpleType : public NamedSymbol {
 public:
    SimpleType(cstring name, Util::SourceInfo si) : NamedSymbol(name, si) {}
    cstring toString() const override;

    DECLARE_TYPEINFO(SimpleType, NamedSymbol);
};

/// Anything that is not a type: instances, variables, functions, ...
class Object : public NamedSymbol {
    Namespace *typeNamespace = &Namespace::empty;

    friend class ProgramStructure;

 public:
    Object(cstring name, Util::SourceInfo si) : NamedSymbol(name, si) {}
    cstring toString() const override;
    Namespace *symNamespace() const override { return typeNamespace; }

    DECLARE_TYPEINFO(Object, NamedSymbol);
};

/// The P4_16 parser's scoped table of declared names, which tells the lexer
/// whether an identifier names a type and whether it takes type arguments.
class ProgramStructure {
    bool debug = false;
    FILE *debugStream = stderr;
    Namespace *rootNamespace;
    Namespace *currentNamespace;
    NamedSymbol *lastIdentifier = nullptr;
    Namespace *currentPath = nullptr;
    /// Name -> its declarations in the open namespaces, innermost last, so
    /// that a lookup does not walk every enclosing scope.
    std::unordered_map<cstring, std::vector<NamedSymbol *>> visible;

    void push(Namespace *ns);
    void declare(NamedSymbol *symbol);

 public:
    enum class NameCategory { NonType = 0, GenericNonType = 1, TypeName = 2, GenericTypeName = 3 };

    ProgramStructure();

    void setDebug(bool flag) { debug = flag; }
    bool isDebug() const { return debug; }
    void setDebugStream(FILE *stream) { debugStream = stream; }

    void pushNamespace(Util::SourceInfo srcInfo, bool allowDuplicates);
    void pushContainerType(IR::ID id, bool allowDuplicates);
    void pop();
    void declareType(IR::ID id);
    void declareTypes(const IR::IndexedVector<IR::Type_Var> *typeVars);
    void declareObject(IR::ID id, cstring type);
    void declareParameters(const IR::IndexedVector<IR::Parameter> *params);
    void markAsTemplate(IR::ID id);
    void startAbsolutePath();
    void relativePathFromLastSymbol();
    void clearPath();

    NamedSymbol *lookup(cstring name);
    NameCategory lookupIdentifier(cstring name);

    void endParse();
    void clear();
    cstring toString() const;
};

}  // namespace P4::Util

#endif  // FRONTENDS_PARSERS_P4_SYMBOL_TABLE_H_
