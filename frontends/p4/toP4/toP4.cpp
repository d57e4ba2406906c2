/*
 * Prints an IR tree as P4 source text. Handlers write to a shared SourceCodeBuilder and return
 * false, since they visit their children themselves in source order. What a child needs to know
 * about its surroundings travels in printer state: separators and list brackets on two stacks, the
 * operator context in contextPrecedence, and atDeclaration to choose between a full declaration
 * and a bare name. A handler that changes such state must put it back before it returns. With
 * includeIR set, DumpIR adds the nodes as comments, and a small visitor finds the v1model version
 * for the include lines.
 */
#include "frontends/p4/toP4/toP4.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <set>

#include "frontends/common/parser_options.h"
#include "frontends/p4-14/fromv1.0/v1model.h"
#include "frontends/parsers/p4/p4parser.hpp"
#include "ir/dump.h"
#include "lib/error_catalog.h"
#include "lib/exceptions.h"
#include "lib/indent.h"
#include "lib/log.h"
#include "lib/stringify.h"

namespace P4 {

namespace {

using AnnotationTokenKind = P4Parser::token;

}  // namespace

// ---------------------------------------------------------------------------
// Framework

ToP4::ToP4(Util::SourceCodeBuilder& builder, bool includeIR)
    : includeIR(includeIR), builder(builder), output(nullptr) {
    // An inspector normally skips a node it has met before. Nodes are shared in the IR, so a type
    // used by two declarations would be printed for the first and be absent from the second.
    visitSharedOnce = false;
    setName("ToP4");
}

// Owns its builder and writes the text to the stream when the walk ends. Members are initialised
// in the order of their declaration, so ownBuilder has to stay declared ahead of builder, which
// refers to what it holds.
ToP4::ToP4(std::ostream* outStream, bool includeIR, std::optional<std::filesystem::path> mainFile)
    : includeIR(includeIR),
      ownBuilder(std::make_shared<Util::SourceCodeBuilder>()),
      builder(*ownBuilder),
      output(outStream),
      programFile(std::move(mainFile)) {
    visitSharedOnce = false;
    setName("ToP4");
}

Visitor::profile_t ToP4::init_apply(const IR::Node* root) {
    LOG4("Program dump:" << std::endl << dumpToString(root) << std::endl);
    // The depths at the start are kept for the check in end_apply, which then compares against
    // what was there before and does not demand empty stacks.
    vectorSeparatorDepth = vectorSeparator.size();
    listTerminatorsDepth = listTerminators.size();
    return Inspector::init_apply(root);
}

// A printer built on a caller's builder has no stream: its text simply stays in that builder. The
// checks afterwards catch a handler that returned without popping what it had pushed.
void ToP4::end_apply(const IR::Node*) {
    if (output != nullptr) {
        cstring result(builder.toString());
        *output << result.c_str();
        output->flush();
    }
    INTERNAL_CHECK(listTerminators.size() == listTerminatorsDepth,
                   "inconsistent listTerminators");
    INTERNAL_CHECK(vectorSeparator.size() == vectorSeparatorDepth,
                   "inconsistent vectorSeparator");
}

// A handler must push a separator before it visits a vector; reaching this with an empty stack
// means that the push was forgotten, and that stops the compiler.
const ToP4::VecPrint& ToP4::getSep() {
    INTERNAL_CHECK(!vectorSeparator.empty(), "Empty vectorSeparator");
    return vectorSeparator.back();
}

void ToP4::doneVec() {
    INTERNAL_CHECK(!vectorSeparator.empty(), "Empty vectorSeparator");
    vectorSeparator.pop_back();
}

void ToP4::popListTerminator() {
    INTERNAL_CHECK(!listTerminators.empty(), "Empty listTerminators");
    listTerminators.pop_back();
}

// Tells the caller whether anything was written, so that it can add a blank or a line break after
// the annotations and leave none behind when there are none.
bool ToP4::printAnnotations(const IR::IAnnotated* node) {
    const auto& annotations = node->getAnnotations();
    if (annotations.empty()) return false;
    vectorSeparator.emplace_back(" ");
    visit(&annotations);
    doneVec();
    return true;
}

// A negative context depth is raised to 0 first; converted to unsigned as it is, it would become a
// huge indentation.
unsigned ToP4::curDepth() const { return static_cast<unsigned>(std::max(getContextDepth(), 0)); }

// Writes the node as a comment when includeIR is set; a null node stands for the one being
// visited. `adjDepth` adds indentation for nodes that the caller prints without visiting them,
// such as struct fields.
void ToP4::dump(unsigned depth, const IR::Node* node, unsigned adjDepth) {
    if (!includeIR) return;
    if (node == nullptr) node = getOriginal();
    std::string text = DumpIR::dump(node, depth, adjDepth + curDepth());
    // The comment ends its line, and with it goes any indentation already written. If the output
    // stood after a blank, the indentation is written again so that the code which follows still
    // lines up.
    bool spc = builder.lastIsSpace();
    builder.append("/* ");
    builder.append(text);
    builder.append(" */");
    builder.newline();
    if (spc) builder.emitIndent();
}

// Gives the file a node can be included from, or nothing if it has to be printed in full. That is
// the case for nodes without a source position, and for all nodes when noIncludeLines is set.
std::optional<cstring> ToP4::ifSystemFile(const IR::Node* node) const {
    if (!node->srcInfo.isValid() || noIncludeLines) return std::nullopt;
    cstring file = node->srcInfo.getSourceFile();
    if (!isSystemFile(file)) return std::nullopt;
    return file;
}

// Prints the node with a second printer into a scratch builder, so the real output is untouched
// and the operator context and bracket stack start fresh. That printer has no stream, so its
// end_apply writes nothing.
std::string ToP4::measure(const IR::Node* node, bool asDeclaration) {
    Util::SourceCodeBuilder scratch;
    ToP4 sub(scratch, includeIR);
    sub.atDeclaration = asDeclaration;
    node->apply(sub);
    return scratch.toString();
}

// Raises `width` to the longest text and never lowers it, so the caller must start it at 0. The
// texts come back in the order of the nodes; callers print these very texts, which keeps the
// padding exact even when IR comments are part of them.
std::vector<cstring> ToP4::measureAll(const std::vector<const IR::Node*>& nodes,
                                      bool asDeclaration, size_t& width) {
    std::vector<cstring> texts;
    for (const auto* node : nodes) {
        texts.emplace_back(measure(node, asDeclaration));
        width = std::max(width, texts.back().size());
    }
    return texts;
}

// Joins the elements with the separator on top of the stack and closes with the terminator if
// there is one. With ";\n" for both, elements a and b give two indented lines, each ending in a
// semicolon; an empty vector gives nothing, not even the terminator. A separator that ends in a
// newline is what turns on the indentation.
template <class T>
bool ToP4::printVector(const T* v) {
    if (v == nullptr) return false;
    // Taken by value: the elements push and pop on the same stack during the loop, and a reference
    // into it could be left dangling.
    const VecPrint sep = getSep();
    bool nlSeparated = sep.separator.endsWith("\n");
    bool first = true;
    for (const auto* element : *v) {
        if (!first) builder.append(sep.separator.string());
        first = false;
        if (nlSeparated) builder.emitIndent();
        visit(element);
    }
    if (!v->empty() && !sep.terminator.isNullOrEmpty()) builder.append(sep.terminator.string());
    return false;
}

// Virtual methods cannot be templates, so each vector type needs an overload of its own that
// forwards to printVector.
#define QZM_TOP4_VECTOR_HANDLER(V) \
    bool ToP4::preorder(const V* v) { return printVector(v); }
QZM_TOP4_VECTOR_HANDLER(IR::Vector<IR::ActionListElement>)
QZM_TOP4_VECTOR_HANDLER(IR::Vector<IR::Annotation>)
QZM_TOP4_VECTOR_HANDLER(IR::Vector<IR::Argument>)
QZM_TOP4_VECTOR_HANDLER(IR::Vector<IR::Entry>)
QZM_TOP4_VECTOR_HANDLER(IR::Vector<IR::Expression>)
QZM_TOP4_VECTOR_HANDLER(IR::Vector<IR::KeyElement>)
QZM_TOP4_VECTOR_HANDLER(IR::Vector<IR::Method>)
QZM_TOP4_VECTOR_HANDLER(IR::Vector<IR::Node>)
QZM_TOP4_VECTOR_HANDLER(IR::Vector<IR::SelectCase>)
QZM_TOP4_VECTOR_HANDLER(IR::Vector<IR::SwitchCase>)
QZM_TOP4_VECTOR_HANDLER(IR::Vector<IR::Type>)
QZM_TOP4_VECTOR_HANDLER(IR::IndexedVector<IR::Declaration>)
QZM_TOP4_VECTOR_HANDLER(IR::IndexedVector<IR::Declaration_ID>)
QZM_TOP4_VECTOR_HANDLER(IR::IndexedVector<IR::Node>)
QZM_TOP4_VECTOR_HANDLER(IR::IndexedVector<IR::ParserState>)
QZM_TOP4_VECTOR_HANDLER(IR::IndexedVector<IR::StatOrDecl>)
#undef QZM_TOP4_VECTOR_HANDLER

// ---------------------------------------------------------------------------
// Program

bool ToP4::preorder(const IR::P4Program* program) {
    dump(2);
    // Declarations from a system file are replaced by one include line, placed where the first of
    // them stands. The set keeps the later ones from repeating it.
    std::set<cstring> includesEmitted;
    bool first = true;
    for (const auto* decl : program->objects) {
        // The error type is exempt, because its members may come from several files: its own
        // handler leaves out the system ones and still prints those of the program.
        auto sysFile = decl->is<IR::Type_Error>() ? std::nullopt : ifSystemFile(decl);
        if (sysFile) {
            cstring file = *sysFile;
            if (includesEmitted.count(file) == 0) {
                // Most declarations leave their last line open.
                if (!builder.empty() && !builder.lastIsSpace()) builder.newline();
                std::string relative = systemFilePath(file).value_or(std::string());
                if (relative == P4V1::V1Model::instance.file.string()) {
                    // The version lives in a constant somewhere in the program, so a separate walk
                    // looks for it. The macro has to be defined ahead of the include line, since
                    // the preprocessor works from top to bottom and the included file is read
                    // under that definition.
                    P4V1::GetV1ModelVersion probe;
                    program->apply(probe);
                    builder.appendFormat("#define V1MODEL_VERSION %d", probe.version);
                    builder.newline();
                }
                builder.append("#include <");
                builder.append(relative);
                builder.append(">");
                builder.newline();
                includesEmitted.insert(file);
            }
            // The include line has ended its own line; the newline added before the next printed
            // declaration therefore shows up as an empty line between them.
            first = false;
            continue;
        }
        if (!first) builder.newline();
        visit(decl);
        first = false;
    }
    if (!program->objects.empty()) builder.newline();
    return false;
}

// ---------------------------------------------------------------------------
// Types

bool ToP4::preorder(const IR::Type_Name* t) {
    visit(t->path);
    return false;
}

bool ToP4::preorder(const IR::Type_Var* t) {
    builder.append(t->name.name.string());
    return false;
}

// Leaves whose text is fixed, or the node's own text.
#define QZM_TOP4_FIXED_TEXT(T, text) \
    bool ToP4::preorder(const T*) {   \
        builder.append(text);         \
        return false;                 \
    }
#define QZM_TOP4_OWN_TEXT(T)                       \
    bool ToP4::preorder(const T* n) {              \
        builder.append(n->toString().string());    \
        return false;                              \
    }
QZM_TOP4_FIXED_TEXT(IR::Type_Dontcare, "_")
QZM_TOP4_FIXED_TEXT(IR::Type_Void, "void")
QZM_TOP4_FIXED_TEXT(IR::Type_Boolean, "bool")
QZM_TOP4_FIXED_TEXT(IR::This, "this")
QZM_TOP4_FIXED_TEXT(IR::Dots, "...")
QZM_TOP4_FIXED_TEXT(IR::Invalid, "{#}")
QZM_TOP4_OWN_TEXT(IR::Type_String)
QZM_TOP4_OWN_TEXT(IR::Type_InfInt)
#undef QZM_TOP4_FIXED_TEXT
#undef QZM_TOP4_OWN_TEXT

bool ToP4::preorder(const IR::StringLiteral* s) {
    // The value is the text as written between the quotes, escapes and all:
    // printed as it is, it reads back as the same value (escaping it again
    // would double every backslash). A value made by the compiler may hold a
    // quote that no backslash escapes, or end in a lone backslash; those get
    // the escape that the text needs to read back.
    std::string text;
    // Counts the backslashes directly before the current character. An even count means that they
    // pair up among themselves and a quote after them is bare: `a"b` becomes `a\"b`, while `a\"b`
    // has a count of 1 at the quote and stays as it is. An odd count at the end would escape the
    // closing quote.
    size_t backslashes = 0;
    for (char c : s->value.string_view()) {
        if (c == '"' && backslashes % 2 == 0) text += '\\';
        text += c;
        backslashes = c == '\\' ? backslashes + 1 : 0;
    }
    if (backslashes % 2 != 0) text += '\\';
    builder.append("\"");
    builder.append(text);
    builder.append("\"");
    return false;
}

bool ToP4::preorder(const IR::Type_Bits* t) {
    if (t->expression == nullptr) {
        builder.append(t->toString().string());
        return false;
    }
    builder.append(t->isSigned ? "int" : "bit");
    // A width that is an expression must stand in parentheses, as in `bit<(W + 1)>`; the grammar
    // takes only a plain integer without them.
    builder.append("<(");
    visit(t->expression);
    builder.append(")>");
    return false;
}

bool ToP4::preorder(const IR::Type_Varbits* t) {
    if (t->expression == nullptr) {
        builder.appendFormat("varbit<%d>", t->size);
        return false;
    }
    builder.append("varbit<(");
    visit(t->expression);
    builder.append(")>");
    return false;
}

bool ToP4::preorder(const IR::Type_Array* t) {
    dump(2);
    visit(t->elementType);
    builder.append("[");
    visit(t->size);
    builder.append("]");
    return false;
}

bool ToP4::preorder(const IR::Type_Specialized* t) {
    dump(3);
    visit(t->baseType);
    builder.append("<");
    // The arguments are a vector, so their separator has to be on the stack before the visit and
    // off again after it.
    vectorSeparator.emplace_back(", ");
    visit(t->arguments);
    doneVec();
    builder.append(">");
    return false;
}

bool ToP4::preorder(const IR::Type_BaseList* t) {
    dump(3);
    builder.append("tuple<");
    bool first = true;
    for (const auto* component : t->components) {
        if (!first) builder.append(", ");
        first = false;
        const IR::Type* p4type = component->getP4Type();
        // A component type with no form that can be written in P4 stops the compiler here, where
        // the tuple is still known.
        INTERNAL_CHECK_NULL(p4type);
        visit(p4type);
    }
    builder.append(">");
    return false;
}

// Canonical specialised types belong to the type map; one found in the tree means that a pass put
// the result of type checking into the program.
bool ToP4::preorder(const IR::Type_SpecializedCanonical* t) {
    INTERNAL_BUG("%1%: specialized canonical type in IR tree", t);
}

bool ToP4::preorder(const IR::Type_Unknown*) {
    INTERNAL_BUG("Cannot emit code for an unknown type");
}

// Fallback for types without a handler of their own; the more specific overloads take precedence.
bool ToP4::preorder(const IR::Type* t) {
    builder.append(t->toString().string());
    return false;
}

// Shared by the struct-like types, which differ in the keyword. Away from a declaration only the
// name and the type parameters are printed, so that a use of the type does not repeat its fields.
bool ToP4::process(const IR::Type_StructLike* t, const char* keyword) {
    dump(2);
    if (atDeclaration) {
        builder.emitIndent();
        if (printAnnotations(t)) builder.space();
        builder.append(keyword);
        builder.space();
    }
    builder.append(t->name.name.string());
    visit(t->typeParameters);
    if (!atDeclaration) return false;
    builder.space();
    builder.blockStart();

    // Field names line up one blank after the longest field type.
    std::vector<const IR::Node*> types;
    for (const auto* field : t->fields) types.push_back(field->type);
    size_t width = 0;
    std::vector<cstring> typeTexts = measureAll(types, false, width);
    size_t index = 0;
    for (const auto* field : t->fields) {
        dump(4, field, 1);
        if (!field->annotations.empty()) {
            builder.emitIndent();
            printAnnotations(field);
            builder.newline();
        }
        builder.emitIndent();
        cstring text = typeTexts.at(index++);
        builder.append(text.c_str());
        // With field types bit<8> and bit<32> the width is 7, so the padding is 7 + 1 - 6 = 2
        // blanks and 7 + 1 - 7 = 1 blank. The count is at least 1, because `width` is the maximum
        // over these same texts.
        builder.append(std::string(width + 1 - text.size(), ' '));
        builder.append(field->name.name.string());
        builder.endOfStatement();
        builder.newline();
    }
    builder.blockEnd(true);
    return false;
}

// The keyword brings its own trailing blank. The block is left open: the caller prints the body
// and must close it with blockEnd.
void ToP4::openBlockDeclaration(const IR::IAnnotated* node, const char* keyword, cstring name) {
    if (printAnnotations(node)) builder.space();
    builder.append(keyword);
    builder.append(name.string());
    builder.space();
    builder.blockStart();
}

bool ToP4::preorder(const IR::Type_Enum* t) {
    dump(1);
    openBlockDeclaration(t, "enum ", t->name.name);
    bool first = true;
    for (const auto* member : t->members) {
        dump(2, member, 1);
        // The comma goes out before the next member, not after the current one, so the last member
        // has none; the newline after the loop ends its line.
        if (!first) builder.append(",\n");
        first = false;
        builder.emitIndent();
        builder.append(member->name.name.string());
    }
    builder.newline();
    builder.blockEnd(true);
    return false;
}

// Does not use openBlockDeclaration, since the underlying type stands between keyword and name, as
// in `enum bit<8> E`.
bool ToP4::preorder(const IR::Type_SerEnum* t) {
    dump(1);
    if (printAnnotations(t)) builder.space();
    builder.append("enum ");
    visit(t->type);
    builder.space();
    builder.append(t->name.name.string());
    builder.space();
    builder.blockStart();
    bool first = true;
    for (const auto* member : t->members) {
        dump(2, member, 1);
        if (!first) builder.append(",\n");
        first = false;
        builder.emitIndent();
        builder.append(member->name.name.string());
        builder.append(" = ");
        visit(member->value);
    }
    builder.newline();
    builder.blockEnd(true);
    return false;
}

bool ToP4::preorder(const IR::Type_Error* t) {
    dump(1);
    // Members from system files come back through the include lines, and printing them as well
    // would declare them twice. With noIncludeLines set there are no such lines, so every member
    // is kept.
    std::vector<const IR::Declaration_ID*> members;
    for (const auto* member : t->members) {
        bool fromSystemFile = member->srcInfo.isValid() &&
                              isSystemFile(member->srcInfo.getSourceFile());
        if (noIncludeLines || !fromSystemFile) members.push_back(member);
    }
    // If nothing is left after the filter, no empty error block is written. Away from a
    // declaration the type is just the word `error`, however many members it has.
    if (atDeclaration && members.empty()) return false;
    builder.append("error ");
    if (!atDeclaration) return false;
    builder.blockStart();
    bool first = true;
    for (const auto* member : members) {
        if (!first) builder.append(",\n");
        first = false;
        dump(1, member, 1);
        builder.emitIndent();
        builder.append(member->name.name.string());
    }
    builder.newline();
    builder.blockEnd(true);
    return false;
}

bool ToP4::preorder(const IR::Type_Extern* t) {
    dump(2);
    if (atDeclaration) {
        if (printAnnotations(t)) builder.space();
        builder.append("extern ");
    }
    builder.append(t->name.name.string());
    visit(t->typeParameters);
    if (!atDeclaration) return false;
    builder.space();
    builder.blockStart();
    if (!t->attributes.empty())
        warn(ErrorType::WARN_UNSUPPORTED,
             "%1%: extern has attributes, which are not supported in P4-16, and thus are not "
             "emitted as P4-16",
             t);
    // The terminator matters as much as the separator here: a method inside an extern does not
    // write its own semicolon, so the vector supplies it, also after the last one.
    vectorSeparator.emplace_back(";\n", ";\n");
    bool saved = atDeclaration;
    atDeclaration = true;
    visit(&t->methods);
    atDeclaration = saved;
    doneVec();
    builder.blockEnd(true);
    return false;
}

bool ToP4::preorder(const IR::Type_Typedef* t) {
    dump(2);
    if (printAnnotations(t)) builder.space();
    builder.append("typedef ");
    visit(t->type);
    builder.space();
    builder.append(t->name.name.string());
    builder.endOfStatement();
    return false;
}

bool ToP4::preorder(const IR::Type_Newtype* t) {
    dump(2);
    if (printAnnotations(t)) builder.space();
    builder.append("type ");
    visit(t->type);
    builder.space();
    builder.append(t->name.name.string());
    builder.endOfStatement();
    return false;
}

namespace {
// Prints the head shared by parser, control and package types. For a parser or control type these
// are the apply parameters, for a package its constructor parameters. The semicolon is written
// only at a declaration, because printContainerStart uses the same head in front of the body of a
// parser or control.
template <class T>
void archBlockHeader(ToP4& p, const T* t, const char* keyword, const IR::ParameterList* params) {
    p.dump(2);
    p.builder.emitIndent();
    if (p.printAnnotations(t)) p.builder.space();
    p.builder.append(keyword);
    p.builder.append(t->name.name.string());
    p.visit(t->typeParameters);
    p.visit(params);
    if (p.atDeclaration) p.builder.endOfStatement();
}
}  // namespace

bool ToP4::preorder(const IR::Type_Parser* t) {
    archBlockHeader(*this, t, "parser ", t->applyParams);
    return false;
}

bool ToP4::preorder(const IR::Type_Control* t) {
    archBlockHeader(*this, t, "control ", t->applyParams);
    return false;
}

bool ToP4::preorder(const IR::Type_Package* t) {
    archBlockHeader(*this, t, "package ", t->constructorParams);
    return false;
}

bool ToP4::preorder(const IR::TypeParameters* t) {
    // Nothing at all is written for an empty list, as `<>` is no valid parameter list.
    if (t->parameters.empty()) return false;
    bool saved = atDeclaration;
    atDeclaration = false;
    builder.append("<");
    bool first = true;
    for (const auto* var : t->parameters) {
        if (!first) builder.append(", ");
        first = false;
        visit(var);
    }
    builder.append(">");
    atDeclaration = saved;
    return false;
}

bool ToP4::preorder(const IR::ParameterList* p) {
    builder.append("(");
    bool first = true;
    for (const auto* param : p->parameters) {
        if (!first) builder.append(", ");
        first = false;
        visit(param);
    }
    builder.append(")");
    return false;
}

bool ToP4::preorder(const IR::Parameter* p) {
    dump(2);
    if (printAnnotations(p)) builder.space();
    switch (p->direction) {
        case IR::Direction::None:
            break;
        case IR::Direction::In:
            builder.append("in ");
            break;
        case IR::Direction::Out:
            builder.append("out ");
            break;
        case IR::Direction::InOut:
            builder.append("inout ");
            break;
        default:
            INTERNAL_BUG("Unexpected case");
    }
    // A parameter mentions its type and does not declare it, so the type must print as a name; the
    // old value is restored for what follows the parameter.
    bool saved = atDeclaration;
    atDeclaration = false;
    visit(p->type);
    atDeclaration = saved;
    builder.space();
    builder.append(p->name.name.string());
    if (p->defaultValue != nullptr) {
        builder.append("=");
        visit(p->defaultValue);
    }
    return false;
}

// ---------------------------------------------------------------------------
// Declarations

void ToP4::printP4Type(const IR::Type* declared) {
    // The declared type may be one that source text cannot spell as it stands; getP4Type gives the
    // form to print, and null stops the compiler.
    const IR::Type* type = declared->getP4Type();
    INTERNAL_CHECK_NULL(type);
    visit(type);
}

void ToP4::printInitializer(const IR::Expression* initializer) {
    // A list initializer prints in braces.
    listTerminators.emplace_back("{ ", " }");
    visit(initializer);
    popListTerminator();
}

bool ToP4::preorder(const IR::Declaration_Constant* cst) {
    dump(2);
    if (printAnnotations(cst)) builder.space();
    builder.append("const ");
    printP4Type(cst->type);
    builder.space();
    builder.append(cst->name.name.string());
    builder.append(" = ");
    printInitializer(cst->initializer);
    builder.endOfStatement();
    return false;
}

bool ToP4::preorder(const IR::Declaration_Variable* v) {
    dump(2);
    if (printAnnotations(v)) builder.space();
    printP4Type(v->type);
    builder.space();
    builder.append(v->name.name.string());
    if (v->initializer != nullptr) {
        builder.append(" = ");
        printInitializer(v->initializer);
    }
    builder.endOfStatement();
    return false;
}

bool ToP4::preorder(const IR::Declaration_Instance* inst) {
    dump(3);
    if (printAnnotations(inst)) builder.space();
    printP4Type(inst->type);
    builder.append("(");
    vectorSeparator.emplace_back(", ");
    visit(inst->arguments);
    doneVec();
    builder.append(")");
    builder.space();
    builder.append(inst->name.name.string());
    if (inst->initializer != nullptr) {
        builder.append(" = ");
        visit(inst->initializer);
    }
    builder.endOfStatement();
    return false;
}

bool ToP4::preorder(const IR::P4ValueSet* vs) {
    dump(1);
    if (printAnnotations(vs)) builder.space();
    builder.append("value_set<");
    const IR::Type* p4type = vs->elementType->getP4Type();
    INTERNAL_CHECK_NULL(p4type);
    visit(p4type);
    builder.append(">");
    builder.append("(");
    visit(vs->size);
    builder.append(")");
    builder.space();
    builder.append(vs->name.name.string());
    builder.endOfStatement();
    return false;
}

bool ToP4::preorder(const IR::Declaration_MatchKind* mk) {
    dump(1);
    builder.append("match_kind ");
    builder.blockStart();
    // Counts down the members still to come: with three of them, commas follow at 2 and 1 and none
    // at 0.
    size_t left = mk->members.size();
    for (const auto* member : mk->members) {
        dump(1, member, 1);
        builder.emitIndent();
        builder.append(member->name.name.string());
        if (--left > 0) builder.append(",\n");
    }
    builder.newline();
    builder.blockEnd(true);
    return false;
}

bool ToP4::preorder(const IR::Method* m) {
    dump(1);
    if (printAnnotations(m)) builder.space();
    // The nearest container that is not a vector tells a method of an
    // extern from a prototype of its own.
    const Visitor_Context* c = getContext();
    while (c != nullptr && c->node != nullptr && c->node->is<IR::VectorBase>()) c = c->parent;
    // A method visited through an extern's vector has that extern as its nearest other context and
    // leaves both the keyword and the semicolon to it. Reached in any other way, also when
    // printing starts at the method itself, it is a function prototype and writes both.
    bool standalone = c == nullptr || c->node == nullptr || !c->node->is<IR::Type_Extern>();
    if (standalone) builder.append("extern ");
    if (m->isAbstract) builder.append("abstract ");
    if (m->type == nullptr) INTERNAL_BUG("Method %1% has no type", m);
    // A constructor has no return type, so its name comes first.
    if (m->type->returnType != nullptr) {
        visit(m->type->returnType);
        builder.space();
    }
    builder.append(m->name.name.string());
    visit(m->type->typeParameters);
    visit(m->type->parameters);
    if (standalone) builder.endOfStatement();
    return false;
}

bool ToP4::preorder(const IR::Function* f) {
    dump(1);
    if (printAnnotations(f)) builder.space();
    if (f->type == nullptr) INTERNAL_BUG("Function %1% has no type", f);
    if (f->type->returnType != nullptr) {
        visit(f->type->returnType);
        builder.space();
    }
    builder.append(f->name.name.string());
    visit(f->type->typeParameters);
    visit(f->type->parameters);
    builder.space();
    // The body is a block statement and brings its own braces; no semicolon follows.
    visit(f->body);
    return false;
}

bool ToP4::preorder(const IR::P4Action* a) {
    dump(2);
    if (printAnnotations(a)) builder.space();
    builder.append("action ");
    builder.append(a->name.name.string());
    visit(a->parameters);
    builder.space();
    visit(a->body);
    return false;
}

bool ToP4::preorder(const IR::Annotation* a) {
    // Written whole, "@pragma" would start a pragma line, which takes the
    // rest of the line as its body: an annotation of that name is written
    // with the "@" apart, which reads back as the same annotation.
    builder.append(a->name.name == "pragma" ? "@ " : "@");
    builder.append(a->name.name.string());
    const char* open = a->structured ? "[" : "(";
    const char* close = a->structured ? "]" : ")";
    // The body is a variant with three forms: raw tokens at index 0, a list of expressions at 1
    // and key-value pairs at 2. An unstructured annotation with nothing in it prints as `@name`,
    // without parentheses.
    switch (a->body.index()) {
        case 0: {
            const auto& tokens = std::get<0>(a->body);
            if (tokens.empty()) break;
            builder.append(open);
            bool first = true;
            for (const auto* token : tokens) {
                if (!first) builder.append(" ");
                first = false;
                // The token holds the text between the quotes, so the quotes are put back. The
                // text itself goes out unchanged, because escaping it again would alter it.
                if (token->token_type == AnnotationTokenKind::TOK_STRING_LITERAL) {
                    builder.append("\"");
                    builder.append(token->text.string());
                    builder.append("\"");
                } else if (token->token_type == AnnotationTokenKind::TOK_PRAGMA) {
                    // Written whole, "@pragma" would start a pragma line of its
                    // own when the text is read again.
                    builder.append("@ pragma");
                } else {
                    builder.append(token->text.string());
                }
            }
            builder.append(close);
            break;
        }
        case 1: {
            const auto& exprs = std::get<1>(a->body);
            // A structured annotation keeps its brackets even when empty: `@name[]` and `@name`
            // are different kinds of annotation.
            if (exprs.empty() && !a->structured) break;
            builder.append(open);
            vectorSeparator.emplace_back(", ");
            visit(&exprs);
            doneVec();
            builder.append(close);
            break;
        }
        default: {
            const auto& kvs = std::get<2>(a->body);
            if (kvs.empty() && !a->structured) break;
            builder.append(open);
            bool first = true;
            for (const auto* kv : kvs) {
                if (!first) builder.append(", ");
                first = false;
                builder.append(kv->name.name.string());
                builder.append("=");
                visit(kv->expression);
            }
            builder.append(close);
            break;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Expressions

namespace {
/// Parentheses around an expression when asked for, and the context
/// precedence restored, at the end of its handler.
class Bracketed {
    ToP4& printer;
    int saved;
    bool paren;

 public:
    // Saves the precedence on entry, so a handler may then change contextPrecedence freely and
    // return from anywhere, as the unary handler does.
    Bracketed(ToP4& printer, bool paren)
        : printer(printer), saved(printer.contextPrecedence), paren(paren) {
        if (paren) printer.builder.append("(");
    }
    ~Bracketed() {
        if (paren) printer.builder.append(")");
        printer.contextPrecedence = saved;
    }
    // A copy would write the closing parenthesis a second time.
    Bracketed(const Bracketed&) = delete;
    Bracketed& operator=(const Bracketed&) = delete;
};
}  // namespace

bool ToP4::preorder(const IR::Path* p) {
    if (p->absolute) builder.append(".");
    builder.append(p->name.name.c_str());
    return false;
}

bool ToP4::preorder(const IR::PathExpression* p) {
    visit(p->path);
    return false;
}

bool ToP4::preorder(const IR::TypeNameExpression* e) {
    visit(e->typeName);
    return false;
}

bool ToP4::preorder(const IR::Constant* c) {
    // A negative literal reads back as a negation, a prefix operator: below
    // a slice or an index it needs brackets, or the minus would apply to
    // the slice.
    constexpr int prefixPrecedence = 14;
    Bracketed scope(*this, c->value < 0 && prefixPrecedence < contextPrecedence);
    unsigned width = 0;
    bool sign = false;
    if (const auto* tb = c->type->to<IR::Type_Bits>()) {
        width = static_cast<unsigned>(tb->size);
        sign = tb->isSigned;
        // toString takes width 0 for "no width": a bit<0> literal printed
        // as 0 would read back as an untyped integer.
        if (width == 0 && !sign) {
            builder.append("0w0");
            return false;
        }
    }
    // A sized type adds its prefix, so 5 of type bit<8> prints as 8w5 and of type int<8> as 8s5.
    // For any other type the width stays 0 and the number is printed bare.
    builder.append(Util::toString(c->value, width, sign, c->base).string());
    return false;
}

bool ToP4::preorder(const IR::BoolLiteral* b) {
    builder.append(b->value ? "true" : "false");
    return false;
}

bool ToP4::preorder(const IR::DefaultExpression*) {
    // One node has two spellings: as an argument of a call it is the "don't care" `_`, as a label
    // of a select or switch it is `default`.
    builder.append(inCallArguments ? "_" : "default");
    return false;
}

namespace {
void printInvalid(ToP4& p, const IR::Type* type) {
    // The text has the shape of a cast, which binds at 14; under a member access or an index it
    // needs brackets around the whole.
    Bracketed scope(p, p.contextPrecedence > 14);
    p.builder.append("(");
    p.visit(type);
    p.builder.append(")");
    p.builder.append("{#}");
}
}  // namespace

bool ToP4::preorder(const IR::InvalidHeader* e) {
    printInvalid(*this, e->headerType);
    return false;
}

bool ToP4::preorder(const IR::InvalidHeaderUnion* e) {
    printInvalid(*this, e->headerUnionType);
    return false;
}

bool ToP4::preorder(const IR::Argument* a) {
    dump(2);
    // Only a named argument carries its parameter's name; a positional one is just the expression.
    if (!a->name.name.isNullOrEmpty()) {
        builder.append(a->name.name.string());
        builder.append(" = ");
    }
    visit(a->expression);
    return false;
}

// The "..." that ends the components of a struct expression: its name is
// the dots themselves.
bool ToP4::preorder(const IR::NamedDots*) {
    builder.append("...");
    return false;
}

bool ToP4::preorder(const IR::NamedExpression* e) {
    builder.append(e->name.name.string());
    builder.append(" = ");
    visit(e->expression);
    return false;
}

// Brackets are added when the operator binds more loosely than its surroundings demand. The left
// operand is visited at the same precedence and the right one at one more, which reproduces left
// association: `a - b - c` stays without brackets, while in `a - (b - c)` the inner subtraction
// meets prec + 1 and gets them.
bool ToP4::preorder(const IR::Operation_Binary* b) {
    int prec = b->getPrecedence();
    Bracketed scope(*this, prec < contextPrecedence);
    contextPrecedence = prec;
    visit(b->left);
    builder.space();
    builder.append(b->getStringOp().string());
    builder.space();
    contextPrecedence = prec + 1;
    visit(b->right);
    return false;
}

bool ToP4::preorder(const IR::Operation_Unary* u) {
    int prec = u->getPrecedence();
    Bracketed scope(*this, prec < contextPrecedence);
    builder.append(u->getStringOp().string());
    // `+ +x`: without the blank it reads back as the concatenation `++`.
    if (u->is<IR::UPlus>() && u->expr->is<IR::UPlus>()) builder.append(" ");
    // An operand that binds more loosely than the operator gets brackets, so the negation of a sum
    // prints as `-(a + b)` and not as `-a + b`.
    contextPrecedence = prec;
    // `-8s128` is the negation of the literal 8s128, which already wraps to
    // the smallest value: printed as that literal again, not as "-8s128"
    // after the minus, which would read back as one more negation.
    if (const auto* c = u->expr->to<IR::Constant>(); c && u->is<IR::Neg>() && c->value < 0) {
        const auto* tb = c->type->to<IR::Type_Bits>();
        // For size 8 the bound is -(1 << 7) = -128; -c->value is then 128 and the whole prints as
        // `-8s128`. Any other negative literal goes on to the ordinary visit below.
        if (tb && tb->isSigned && tb->size > 0 && c->value == -(big_int(1) << (tb->size - 1))) {
            builder.append(
                Util::toString(-c->value, static_cast<unsigned>(tb->size), true, c->base)
                    .string());
            return false;
        }
    }
    visit(u->expr);
    return false;
}

bool ToP4::preorder(const IR::Cast* c) {
    int prec = c->getPrecedence();
    Bracketed scope(*this, prec < contextPrecedence);
    builder.append("(");
    visit(c->destType);
    builder.append(")");
    // Set after the type is printed, since it concerns only the operand: the cast of a sum prints
    // as `(bit<8>)(a + b)`, where without brackets it would cover `a` alone.
    contextPrecedence = prec;
    visit(c->expr);
    return false;
}

bool ToP4::preorder(const IR::Mux* m) {
    int prec = m->getPrecedence();
    // Also at equal precedence: a conditional always gets its parentheses.
    Bracketed scope(*this, contextPrecedence >= prec);
    contextPrecedence = prec;
    visit(m->e0);
    builder.append(" ? ");
    // The middle operand is enclosed by the question mark and the colon, so it starts again at the
    // lowest precedence.
    contextPrecedence = 1;
    visit(m->e1);
    builder.append(" : ");
    contextPrecedence = prec;
    visit(m->e2);
    return false;
}

bool ToP4::preorder(const IR::Member* m) {
    // A member access needs no brackets of its own; the object is here to restore
    // contextPrecedence after the base has been printed.
    Bracketed scope(*this, false);
    contextPrecedence = m->getPrecedence();
    visit(m->expr);
    builder.append(".");
    builder.append(m->member.name.c_str());
    return false;
}

bool ToP4::preorder(const IR::ArrayIndex* a) {
    int prec = a->getPrecedence();
    Bracketed scope(*this, prec < contextPrecedence);
    contextPrecedence = prec;
    visit(a->left);
    builder.append("[");
    // The square brackets delimit the index, so whatever stands between them needs no parentheses,
    // however loosely it binds.
    contextPrecedence = 1;
    visit(a->right);
    builder.append("]");
    return false;
}

bool ToP4::preorder(const IR::AbstractSlice* s) {
    int prec = s->getPrecedence();
    Bracketed scope(*this, prec < contextPrecedence);
    // The base must bind as tightly as the slice: slicing a concatenation gives `(a ++ b)[7:0]`,
    // since without the brackets only `b` would be sliced.
    contextPrecedence = prec;
    visit(s->e0);
    builder.append("[");
    // The "+:" of an indexed slice reads as a "+" after a base that binds
    // no tighter (12 and below), which must then be bracketed.
    contextPrecedence = s->is<IR::PlusSlice>() ? 13 : 1;
    visit(s->e1);
    // Together with the colon below this writes `+:`, so the third operand is then a width and not
    // a low bit.
    if (s->is<IR::PlusSlice>()) builder.append("+");
    builder.append(":");
    contextPrecedence = 1;
    visit(s->e2);
    builder.append("]");
    return false;
}

bool ToP4::preorder(const IR::MethodCallExpression* e) {
    bool hasTypeArgs = !e->typeArguments->empty();
    // A call with type arguments inside a comparison or a shift would read
    // as "<" and ">" operators.
    Bracketed scope(*this, contextPrecedence > 15 || (hasTypeArgs && contextPrecedence > 2));
    contextPrecedence = 15;
    visit(e->method);
    if (hasTypeArgs) {
        // Type arguments are uses of types: with atDeclaration left on, a struct among them would
        // print its whole body between the angle brackets.
        bool savedDecl = atDeclaration;
        atDeclaration = false;
        builder.append("<");
        vectorSeparator.emplace_back(", ");
        visit(e->typeArguments);
        doneVec();
        builder.append(">");
        atDeclaration = savedDecl;
    }
    builder.append("(");
    vectorSeparator.emplace_back(", ");
    // Saved and restored, not simply cleared, because calls nest: after the inner call of `f(g(_),
    // _)` the flag must still be on for the last argument of the outer one.
    bool savedArgs = inCallArguments;
    inCallArguments = true;
    // Commas and parentheses delimit the arguments, so each begins at the lowest precedence.
    // Bracketed restores the old value at the end.
    contextPrecedence = 1;
    visit(e->arguments);
    inCallArguments = savedArgs;
    doneVec();
    builder.append(")");
    return false;
}

// Never in need of brackets around itself, so it saves and restores the precedence by hand in
// place of Bracketed.
bool ToP4::preorder(const IR::ConstructorCallExpression* e) {
    visit(e->constructedType);
    builder.append("(");
    vectorSeparator.emplace_back(", ");
    int saved = contextPrecedence;
    contextPrecedence = 1;
    visit(e->arguments);
    contextPrecedence = saved;
    doneVec();
    builder.append(")");
    return false;
}

bool ToP4::preorder(const IR::ListExpression* e) {
    // The brackets are chosen by whoever encloses the list, and braces are used when nobody did.
    // They must be read before the push below. In a select over `a` and the list `{ b, c }`, the
    // outer list takes the empty pair pushed by SelectExpression, while the inner one finds the
    // braces pushed here.
    ListPrint brackets = listTerminators.empty() ? ListPrint("{ ", " }") : listTerminators.back();
    builder.append(brackets.start.string());
    vectorSeparator.emplace_back(", ");
    int saved = contextPrecedence;
    contextPrecedence = 1;
    // A list nested in this one prints with braces.
    listTerminators.emplace_back("{ ", " }");
    visit(&e->components);
    popListTerminator();
    contextPrecedence = saved;
    doneVec();
    builder.append(brackets.end.string());
    return false;
}

// Writes a braced list with its type in front, as in `(S){a = 1,b = 2}`; a null type leaves just
// the braces. `open` and `close` wrap the type, which is how a list expression gets its `(list<`
// and `>)`. Below an operator that binds tighter than a cast the whole is bracketed, or a member
// access would seem to apply to the braces alone.
template <class Components>
void ToP4::printTypedBraces(const IR::Type* type, const char* open, const char* close,
                            const Components& components) {
    Bracketed scope(*this, contextPrecedence > 14);
    if (type != nullptr) {
        builder.append(open);
        visit(type);
        builder.append(close);
    }
    builder.append("{");
    contextPrecedence = 1;
    bool first = true;
    for (const auto* component : components) {
        if (!first) builder.append(",");
        first = false;
        visit(component);
    }
    builder.append("}");
}

bool ToP4::preorder(const IR::P4ListExpression* e) {
    const IR::Type* p4type = nullptr;
    // A list expression without an element type keeps the null type and prints as plain braces.
    if (e->elementType != nullptr) {
        p4type = e->elementType->getP4Type();
        INTERNAL_CHECK_NULL(p4type);
    }
    printTypedBraces(p4type, "(list<", ">)", e->components);
    return false;
}

bool ToP4::preorder(const IR::StructExpression* e) {
    printTypedBraces(e->structType, "(", ")", e->components);
    return false;
}

bool ToP4::preorder(const IR::HeaderStackExpression* e) {
    printTypedBraces(e->headerStackType, "(", ")", e->components);
    return false;
}

// ---------------------------------------------------------------------------
// Statements

bool ToP4::preorder(const IR::AssignmentStatement* s) {
    dump(2);
    visit(s->left);
    builder.append(" = ");
    visit(s->right);
    builder.endOfStatement();
    return false;
}

bool ToP4::preorder(const IR::OpAssignmentStatement* s) {
    dump(2);
    visit(s->left);
    builder.append(" ");
    builder.append(s->getStringOp().string());
    // The operator is stored without its equals sign, so `+` and this text together give `a += b`.
    builder.append("= ");
    visit(s->right);
    builder.endOfStatement();
    return false;
}

bool ToP4::preorder(const IR::MethodCallStatement* s) {
    dump(3);
    visit(s->methodCall);
    builder.endOfStatement();
    return false;
}

bool ToP4::preorder(const IR::ReturnStatement* s) {
    dump(2);
    builder.append("return");
    if (s->expression != nullptr) {
        builder.space();
        visit(s->expression);
    }
    builder.endOfStatement();
    return false;
}

bool ToP4::preorder(const IR::BreakStatement*) {
    dump(1);
    builder.append("break");
    builder.endOfStatement();
    return false;
}

bool ToP4::preorder(const IR::ContinueStatement*) {
    dump(1);
    builder.append("continue");
    builder.endOfStatement();
    return false;
}

bool ToP4::preorder(const IR::ExitStatement*) {
    dump(1);
    builder.append("exit");
    builder.endOfStatement();
    return false;
}

bool ToP4::preorder(const IR::EmptyStatement*) {
    dump(1);
    // The statement is just its semicolon.
    builder.endOfStatement();
    return false;
}

bool ToP4::preorder(const IR::SwitchCase* c) {
    visit(c->label);
    builder.append(": ");
    // A label with a null statement falls through to the next case that has a body; the bare label
    // is all that must be written, as an empty block would end the fall-through.
    if (c->statement != nullptr) visit(c->statement);
    return false;
}

bool ToP4::preorder(const IR::BlockStatement* s) {
    dump(1);
    if (printAnnotations(s)) builder.space();
    builder.blockStart();
    // Ending in a newline, this separator also makes printVector indent each statement; statements
    // themselves write no indentation.
    vectorSeparator.emplace_back("\n", "\n");
    visit(&s->components);
    doneVec();
    // No newline after the closing brace, so that an `else` can follow on the same line; whoever
    // prints the block ends the line.
    builder.blockEnd(false);
    return false;
}

// Puts braces around a branch or loop body that has none. This is more than layout: in `if (a) {
// if (b) x(); } else y();` the else would attach to the inner `if` once the braces were gone.
void ToP4::printBranch(const IR::Statement* s) {
    if (s->is<IR::BlockStatement>()) {
        visit(s);
        return;
    }
    builder.append("{");
    builder.increaseIndent();
    builder.newline();
    builder.emitIndent();
    visit(s);
    builder.newline();
    builder.decreaseIndent();
    builder.emitIndent();
    builder.append("}");
}

bool ToP4::preorder(const IR::IfStatement* s) {
    dump(2);
    builder.append("if (");
    visit(s->condition);
    builder.append(") ");
    printBranch(s->ifTrue);
    if (s->ifFalse != nullptr) {
        builder.append(" else ");
        // An else-if follows directly, so chains stay flat.
        if (s->ifFalse->is<IR::IfStatement>())
            visit(s->ifFalse);
        else
            printBranch(s->ifFalse);
    }
    return false;
}

bool ToP4::preorder(const IR::SwitchStatement* s) {
    dump(4);
    builder.append("switch (");
    visit(s->expression);
    builder.append(") ");
    builder.blockStart();
    vectorSeparator.emplace_back("\n", "\n");
    visit(&s->cases);
    doneVec();
    builder.blockEnd(false);
    return false;
}

bool ToP4::preorder(const IR::ForStatement* s) {
    dump(2);
    if (printAnnotations(s)) builder.space();
    builder.append("for (");
    bool first = true;
    for (const auto* init : s->init) {
        if (!first) builder.append(", ");
        first = false;
        // Statements and declarations end themselves with a semicolon, but in the loop header
        // commas separate them. The request covers one semicolon, so it is made again before each.
        builder.skipNextSemicolon();
        visit(init);
    }
    builder.append("; ");
    if (s->condition != nullptr) visit(s->condition);
    builder.append("; ");
    first = true;
    for (const auto* update : s->updates) {
        // An empty statement has no text once its semicolon is suppressed and would leave a comma
        // with nothing beside it.
        if (update->is<IR::EmptyStatement>()) continue;
        if (!first) builder.append(", ");
        first = false;
        builder.skipNextSemicolon();
        visit(update);
    }
    builder.append(") ");
    printBranch(s->body);
    return false;
}

bool ToP4::preorder(const IR::ForInStatement* s) {
    dump(2);
    if (printAnnotations(s)) builder.space();
    builder.append("for (");
    if (s->decl != nullptr) {
        builder.skipNextSemicolon();
        visit(s->decl);
    } else {
        // The loop names a variable declared before it: its declaration
        // gives the type and the name in the loop header.
        const auto* decl = resolveUnique(s->ref->path->name, ResolutionType::Any);
        // Something found that is not a variable counts as not found; the loop then names it by
        // its path alone.
        const auto* var =
            decl == nullptr ? nullptr : decl->getNode()->to<IR::Declaration_Variable>();
        if (var != nullptr) {
            builder.skipNextSemicolon();
            visit(var);
        } else {
            visit(s->ref->path);
        }
    }
    builder.append(" in ");
    visit(s->collection);
    builder.append(") ");
    printBranch(s->body);
    return false;
}

// ---------------------------------------------------------------------------
// Parsers, controls and tables

void ToP4::printContainerStart(const IR::Type* type, const IR::ParameterList* constructorParams) {
    // The type is printed here as the head of a definition: with atDeclaration off it ends without
    // a semicolon, so the body can follow.
    bool saved = atDeclaration;
    atDeclaration = false;
    visit(type);
    atDeclaration = saved;
    // Constructor parameters form a second list after the apply parameters, and an empty one is
    // left out. The block opened here is closed by the caller.
    if (!constructorParams->parameters.empty()) visit(constructorParams);
    builder.space();
    builder.blockStart();
}

bool ToP4::preorder(const IR::P4Parser* p) {
    dump(1);
    printContainerStart(p->type, p->constructorParams);
    vectorSeparator.emplace_back("\n", "\n");
    visit(&p->parserLocals);
    doneVec();
    for (const auto* state : p->states) {
        // These two states are built into the language; the parser holds them as nodes, but
        // writing them out would declare them again. The test is made before the indentation so
        // that no blank line is left in their place.
        if (state->name.name == IR::ParserState::accept ||
            state->name.name == IR::ParserState::reject)
            continue;
        builder.emitIndent();
        visit(state);
        builder.newline();
    }
    builder.blockEnd(true);
    return false;
}

bool ToP4::preorder(const IR::ParserState* s) {
    dump(1);
    if (s->name.name == IR::ParserState::accept || s->name.name == IR::ParserState::reject)
        return false;
    openBlockDeclaration(s, "state ", s->name.name);
    vectorSeparator.emplace_back("\n", "\n");
    visit(&s->components);
    doneVec();
    if (s->selectExpression != nullptr) {
        dump(2, s->selectExpression, 1);
        builder.emitIndent();
        builder.append("transition ");
        visit(s->selectExpression);
        // A select brings its own block, which ends the line and takes no semicolon. A plain
        // transition such as `transition accept` is only a path and still needs both.
        if (!s->selectExpression->is<IR::SelectExpression>()) {
            builder.endOfStatement();
            builder.newline();
        }
    }
    builder.blockEnd(false);
    return false;
}

bool ToP4::preorder(const IR::SelectExpression* e) {
    int saved = contextPrecedence;
    builder.append("select(");
    contextPrecedence = 1;
    // The parentheses of `select(` already enclose the keys, so the outer list must print without
    // brackets of its own.
    listTerminators.emplace_back("", "");
    visit(e->select);
    popListTerminator();
    builder.append(") ");
    builder.blockStart();
    // The semicolon after each case comes from here, since SelectCase writes none.
    vectorSeparator.emplace_back(";\n", ";\n");
    contextPrecedence = 1;
    visit(&e->selectCases);
    doneVec();
    builder.blockEnd(true);
    contextPrecedence = saved;
    return false;
}

bool ToP4::preorder(const IR::SelectCase* c) {
    dump(2);
    // A keyset is a complete expression of its own, so it starts at the lowest precedence whatever
    // surrounds the select.
    int saved = contextPrecedence;
    contextPrecedence = 1;
    // The brackets of a tuple of keys; a list deeper in a keyset of one key
    // (cast, or a call's argument) keeps its braces.
    if (c->keyset->is<IR::ListExpression>())
        listTerminators.emplace_back("(", ")");
    else
        listTerminators.emplace_back("{ ", " }");
    visit(c->keyset);
    popListTerminator();
    contextPrecedence = saved;
    builder.append(": ");
    visit(c->state);
    return false;
}

bool ToP4::preorder(const IR::P4Control* c) {
    dump(1);
    printContainerStart(c->type, c->constructorParams);
    for (const auto* local : c->controlLocals) {
        builder.emitIndent();
        visit(local);
        builder.newline();
    }
    builder.emitIndent();
    // The body is a block statement and supplies the braces of the apply block.
    builder.append("apply ");
    visit(c->body);
    builder.newline();
    builder.blockEnd(true);
    return false;
}

bool ToP4::preorder(const IR::P4Table* t) {
    dump(2);
    openBlockDeclaration(t, "table ", t->name.name);
    vectorSeparator.emplace_back("\n", "\n");
    visit(t->properties);
    doneVec();
    builder.blockEnd(false);
    return false;
}

bool ToP4::preorder(const IR::TableProperties* t) {
    for (const auto* property : t->properties) {
        builder.emitIndent();
        // Neither the indentation nor the line break comes from the property itself, so both are
        // written around it.
        visit(property);
        builder.newline();
    }
    return false;
}

// Writes no semicolon, because that depends on the value: an ExpressionValue ends with its own, as
// in `size = 1024;`, while keys, actions and entries end with a closing brace.
bool ToP4::preorder(const IR::Property* p) {
    dump(1);
    if (printAnnotations(p)) builder.space();
    if (p->isConstant) builder.append("const ");
    builder.append(p->name.name.string());
    builder.append(" = ");
    visit(p->value);
    return false;
}

bool ToP4::preorder(const IR::ExpressionValue* v) {
    dump(2);
    visit(v->expression);
    builder.endOfStatement();
    return false;
}

bool ToP4::preorder(const IR::ActionListElement* e) {
    dump(3);
    if (printAnnotations(e)) builder.space();
    visit(e->expression);
    return false;
}

bool ToP4::preorder(const IR::Key* k) {
    dump(2);
    builder.blockStart();
    // Colons line up after the longest key expression.
    std::vector<const IR::Node*> expressions;
    for (const auto* element : k->keyElements) expressions.push_back(element->expression);
    size_t width = 0;
    std::vector<cstring> texts = measureAll(expressions, true, width);
    size_t index = 0;
    for (const auto* element : k->keyElements) {
        dump(2, element, 2);
        builder.emitIndent();
        cstring text = texts.at(index++);
        builder.append(text.c_str());
        // Keys of 5 and 9 characters give a width of 9, so the first gets 4 blanks and the longest
        // none; the colon then stands in the same column for both.
        builder.append(std::string(width - text.size(), ' '));
        builder.append(": ");
        visit(element->matchType);
        if (!element->annotations.empty()) {
            builder.space();
            printAnnotations(element);
        }
        builder.endOfStatement();
        builder.newline();
    }
    builder.blockEnd(false);
    return false;
}

bool ToP4::preorder(const IR::ActionList* l) {
    dump(2);
    builder.blockStart();
    // Action list elements write no semicolon, so both the one between them and the one after the
    // last come from this pair.
    vectorSeparator.emplace_back(";\n", ";\n");
    visit(&l->actionList);
    doneVec();
    builder.blockEnd(false);
    return false;
}

bool ToP4::preorder(const IR::EntriesList* l) {
    dump(1);
    builder.blockStart();
    // Entries write their own indentation and semicolon, so they are visited one by one and not
    // through the separator stack.
    for (const auto* entry : l->entries) {
        visit(entry);
        builder.newline();
    }
    builder.blockEnd(false);
    return false;
}

bool ToP4::preorder(const IR::Entry* e) {
    dump(2);
    builder.emitIndent();
    if (e->isConst) builder.append("const ");
    if (e->priority != nullptr) {
        builder.append("priority=");
        // The grammar takes an integer here, any other expression only in
        // parentheses.
        bool paren = !e->priority->is<IR::Constant>();
        if (paren) builder.append("(");
        visit(e->priority);
        if (paren) builder.append(")");
        builder.append(": ");
    }
    // A single key stands bare, as in `5 : a();`, while several are a tuple, as in `(5, 6) :
    // a();`. The pair must be pushed before the visit, which picks it up in the handler for list
    // expressions.
    if (e->keys->components.size() == 1)
        listTerminators.emplace_back("", "");
    else
        listTerminators.emplace_back("(", ")");
    visit(e->keys);
    popListTerminator();
    builder.append(" : ");
    visit(e->action);
    if (!e->annotations.empty()) {
        printAnnotations(e);
        builder.space();
    }
    builder.append(";");
    return false;
}

// ---------------------------------------------------------------------------
// Entry points

std::string toP4(const IR::INode* node) {
    INTERNAL_CHECK_NULL(node);
    std::stringstream stream;
    // The printer writes to the stream at the end of the walk, so the string is complete only
    // after apply has returned.
    ToP4 printer(&stream, false);
    node->getNode()->apply(printer);
    return stream.str();
}

// A helper that writes to standard output and adds no line break of its own.
void dumpP4(const IR::INode* node) { std::cout << toP4(node); }

// ---------------------------------------------------------------------------
// IR comments

DumpIR::DumpIR(unsigned depth, unsigned startDepth) : depth(depth) {
    // The indentation is kept in the stream itself, so it needs no field here; `startDepth` lines
    // the comment up with the nesting of the printed node.
    indent_t::getindent(text) = indent_t(static_cast<int>(startDepth));
    setName("DumpIR");
    visitSharedOnce = false;
}

namespace {
// Expressions, paths and types do not spend the depth budget.
bool isExpressionLike(const IR::Node* node) {
    return node->is<IR::Expression>() || node->is<IR::Path>() || node->is<IR::Type>();
}
}  // namespace

bool DumpIR::preorder(const IR::Node* node) {
    // Returning false also skips the children and postorder, so the changes made to depth and
    // indentation further down must not come before this test.
    if (depth == 0) return false;
    text << "\n" << indent_t::getindent(text);
    if (const auto* member = node->to<IR::Member>()) {
        // The qualified call bypasses the override of the node's class and prints the node's own
        // heading only; the children get lines of their own as the walk goes on.
        node->IR::Node::dbprint(text);
        member->member.dbprint(text);
    } else if (const auto* constant = node->to<IR::Constant>()) {
        node->IR::Node::dbprint(text);
        text << " ";
        constant->dbprint(text);
    } else if (const auto* vector = node->to<IR::VectorBase>()) {
        node->IR::Node::dbprint(text);
        text << ", size=" << vector->size();
    } else if (const auto* path = node->to<IR::Path>()) {
        path->dbprint(text);
    } else {
        node->IR::Node::dbprint(text);
    }
    // With a budget of 2 a statement leaves 1 for its children. An expression entered at 1 raises
    // it to 2, and its operands go on raising it, so nested operands print in full, while
    // statements below statements use the budget up.
    if (isExpressionLike(node))
        depth++;
    else
        depth--;
    ++indent_t::getindent(text);
    return true;
}

// Undoes exactly what preorder did, by the same test, so siblings start with the same budget and
// indentation.
void DumpIR::postorder(const IR::Node* node) {
    if (isExpressionLike(node))
        depth--;
    else
        depth++;
    --indent_t::getindent(text);
}

std::string DumpIR::dump(const IR::Node* node, unsigned depth, unsigned startDepth) {
    DumpIR dumper(depth, startDepth);
    node->apply(dumper);
    return dumper.text.str();
}

// ---------------------------------------------------------------------------
// v1model version

bool P4V1::GetV1ModelVersion::preorder(const IR::Declaration_Constant* c) {
    // Without such a constant, or with an initializer that is not yet a literal, the version keeps
    // the value it had before the walk.
    if (c->name.name == "__v1model_version") {
        if (const auto* value = c->initializer->to<IR::Constant>()) {
            // The low 32 bits; a negative value keeps its two's complement.
            big_int mask = (big_int(1) << 32) - 1;
            big_int v = value->value;
            // For -1 this gives 2^64 - 1, whose low 32 bits are 0xFFFFFFFF. The value is made
            // positive first because the mask works on magnitude bits, not on a two's complement
            // of unlimited length.
            if (v < 0) v += big_int(1) << 64;
            version = static_cast<uint32_t>(v & mask);
        }
    }
    return false;
}

}  // namespace P4
