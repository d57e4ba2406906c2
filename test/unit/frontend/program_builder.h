/*
 * Wraps the IR constructors in short functions so that a test can write a program as one nested
 * expression. The leaves supply positions, names and types, and the larger helpers gather them
 * into lists, bodies and declarations. Finished nodes are handed out as const pointers, so a tree
 * is built from the inside out, and a subtree is shared by passing the same pointer twice. Nothing
 * here resolves names or infers types.
 */
#ifndef TEST_UNIT_FRONTEND_PROGRAM_BUILDER_H_
#define TEST_UNIT_FRONTEND_PROGRAM_BUILDER_H_

// Small programs built by hand, with the positions a parser would give:
// each node is placed on a line and column of a made-up input.

#include <cctype>
#include <initializer_list>
#include <sstream>
#include <string>

#include "ir/ir.h"
#include "lib/source_file.h"

namespace P4::Test {

/// A test name made of a description: its letters and digits, the rest "_".
inline std::string caseName(const char* description) {
    // Replaced characters are not merged, so "named, in" becomes "named__in". Descriptions that
    // differ just in punctuation collide: "a b" and "a-b" both give "a_b".
    std::string name;
    for (const char* c = description; *c; c++)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

/// What `dbprint` writes.
inline std::string printed(const IHasDbPrint& object) {
    std::ostringstream out;
    object.dbprint(out);
    return out.str();
}

inline Util::SourceInfo at(unsigned line, unsigned column = 1) {
    // One set of sources is built on first use and serves all later calls, so positions from
    // different helpers belong to the same input. Its text is 99 blank lines, and tests should
    // stay within them.
    static Util::InputSources* sources = [] {
        auto* s = new Util::InputSources();
        for (int i = 0; i < 99; i++)
            s->appendText("                                                            \n");
        s->seal();
        return s;
    }();
    // The range is one column wide: at(2, 11) runs from column 11 to column 12.
    return Util::SourceInfo(sources, Util::SourcePosition(line, column),
                            Util::SourcePosition(line, column + 1));
}

inline IR::ID id(const char* name, unsigned line, unsigned column = 1) {
    return IR::ID(at(line, column), cstring(name));
}

/// A name used as an expression; line 0 gives it no position.
inline const IR::PathExpression* ref(const char* name, unsigned line, unsigned column = 1,
                                     bool absolute = false) {
    // The expression, its path and the identifier share this one position. Two calls with equal
    // arguments still make two separate paths, which matters where a declaration is bound to a
    // path node.
    Util::SourceInfo where = line ? at(line, column) : Util::SourceInfo();
    return new IR::PathExpression(
        where, new IR::Path(where, IR::ID(where, cstring(name)), absolute));
}

inline const IR::Type_Name* tname(const char* name, unsigned line, unsigned column = 1) {
    return new IR::Type_Name(at(line, column), new IR::Path(at(line, column), id(name, line, column)));
}

// The type is unsigned, so bits(8) is bit<8>.
inline const IR::Type* bits(int width) { return IR::Type_Bits::get(width); }

// There is no column to choose, so parameters given the same line also share their position. The
// direction is In unless the caller says otherwise.
inline const IR::Parameter* param(const char* name, unsigned line, const IR::Type* type,
                                  IR::Direction direction = IR::Direction::In) {
    return new IR::Parameter(at(line), id(name, line), IR::Vector<IR::Annotation>(), direction,
                             type);
}

inline const IR::ParameterList* params(std::initializer_list<const IR::Parameter*> list) {
    // An IndexedVector also finds its elements by name, so the names in one list should differ.
    IR::IndexedVector<IR::Parameter> vector;
    for (const auto* p : list) vector.push_back(p);
    return new IR::ParameterList(vector);
}

// A null init declares the variable without an initializer, and a null type means bit<8>. As init
// comes first, a caller that wants just a type has to pass nullptr for it.
inline const IR::Declaration_Variable* var(const char* name, unsigned line,
                                           const IR::Expression* init = nullptr,
                                           const IR::Type* type = nullptr) {
    return new IR::Declaration_Variable(at(line), id(name, line), IR::Vector<IR::Annotation>(),
                                        type ? type : bits(8), init);
}

// The line places the block itself; the statements keep the positions they were built with.
inline const IR::BlockStatement* block(unsigned line,
                                       std::initializer_list<const IR::StatOrDecl*> list) {
    IR::IndexedVector<IR::StatOrDecl> components;
    for (const auto* c : list) components.push_back(c);
    return new IR::BlockStatement(at(line), IR::Vector<IR::Annotation>(), components);
}

inline const IR::AssignmentStatement* assign(const IR::Expression* left,
                                             const IR::Expression* right) {
    return new IR::AssignmentStatement(left->srcInfo, left, right);
}

// The arguments are positional, and each takes the position of its expression, which must not be
// null.
inline const IR::Vector<IR::Argument>* args(std::initializer_list<const IR::Expression*> list) {
    auto* result = new IR::Vector<IR::Argument>();
    for (const auto* e : list) result->push_back(new IR::Argument(e->srcInfo, e));
    return result;
}

inline const IR::MethodCallStatement* call(const IR::Expression* method,
                                           std::initializer_list<const IR::Expression*> list) {
    return new IR::MethodCallStatement(
        method->srcInfo,
        new IR::MethodCallExpression(method->srcInfo, IR::Type_Unknown::get(), method,
                                     new IR::Vector<IR::Type>(), args(list)));
}

// The control and its Type_Control get the same name and position. The apply parameters are stored
// in the type, the constructor parameters in the control, where null stands for an empty list.
inline const IR::P4Control* control(const char* name, unsigned line,
                                    const IR::ParameterList* applyParams,
                                    std::initializer_list<const IR::Declaration*> locals,
                                    const IR::BlockStatement* body,
                                    const IR::ParameterList* ctorParams = nullptr) {
    IR::IndexedVector<IR::Declaration> declarations;
    for (const auto* d : locals) declarations.push_back(d);
    auto* type = new IR::Type_Control(at(line), id(name, line), applyParams);
    return new IR::P4Control(at(line), id(name, line), type,
                             ctorParams ? ctorParams : new IR::ParameterList(), declarations, body);
}

inline const IR::P4Action* action(const char* name, unsigned line,
                                  const IR::ParameterList* parameters,
                                  const IR::BlockStatement* body) {
    return new IR::P4Action(at(line), id(name, line), parameters, body);
}

// A null return type means void, and null type parameters become an empty list. The type itself
// has no source position; externFunction() gives the method one.
inline const IR::Type_Method* methodType(const IR::ParameterList* parameters, const char* name,
                                         const IR::Type* returnType = nullptr,
                                         const IR::TypeParameters* typeParameters = nullptr) {
    return new IR::Type_Method(Util::SourceInfo(),
                               typeParameters ? typeParameters : new IR::TypeParameters(),
                               returnType ? returnType : IR::Type_Void::get(), parameters,
                               cstring(name));
}

/// An extern function (a method at the top level).
inline const IR::Method* externFunction(const char* name, unsigned line,
                                        const IR::ParameterList* parameters,
                                        const IR::TypeParameters* typeParameters = nullptr) {
    // The null return type makes the function void, so a test that needs a result has to build its
    // method from methodType() directly.
    return new IR::Method(at(line), id(name, line),
                          methodType(parameters, name, nullptr, typeParameters), false);
}

inline const IR::Type_Extern* externType(const char* name, unsigned line,
                                         std::initializer_list<const IR::Method*> methods,
                                         const IR::TypeParameters* typeParameters = nullptr) {
    // A plain Vector keeps no index by name, so overloads with the same name can stand side by
    // side.
    IR::Vector<IR::Method> vector;
    for (const auto* m : methods) vector.push_back(m);
    return new IR::Type_Extern(at(line), id(name, line),
                               typeParameters ? typeParameters : new IR::TypeParameters(), vector,
                               IR::Vector<IR::Annotation>());
}

inline const IR::Declaration_MatchKind* matchKinds(unsigned line,
                                                   std::initializer_list<const char*> names) {
    IR::IndexedVector<IR::Declaration_ID> members;
    unsigned column = 1;
    for (const char* n : names) {
        members.push_back(new IR::Declaration_ID(at(line, column), id(n, line, column)));
        // Ten columns per name keep the positions apart: the first three names stand at columns 1,
        // 11 and 21.
        column += 10;
    }
    return new IR::Declaration_MatchKind(at(line), members);
}

// The objects keep the order given, and nothing is added to them. An empty list gives a program
// without objects, which is still a distinct node and not null.
inline const IR::P4Program* program(std::initializer_list<const IR::Node*> objects) {
    IR::Vector<IR::Node> vector;
    for (const auto* o : objects) vector.push_back(o);
    return new IR::P4Program(Util::SourceInfo(), vector);
}

}  // namespace P4::Test

#endif  // TEST_UNIT_FRONTEND_PROGRAM_BUILDER_H_
