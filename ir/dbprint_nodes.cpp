// The debug prints of statements, types, declarations and blocks: P4-like
// text, one statement or member per line, restoring the stream's flags.

#include <ostream>

#include "ir/dbprint.h"
#include "ir/ir.h"
#include "lib/indent.h"
#include "lib/log.h"

namespace P4::IR {

namespace {

constexpr int Brief = 0x20;

// Names print as their debug form: the name, and the original when renamed.
std::ostream& operator<<(std::ostream& out, const ID& id) {
    id.dbprint(out);
    return out;
}

int precedence(std::ostream& out) { return DBPrint::dbgetflags(out) & 0xf; }

void newline(std::ostream& out) {
    out << '\n' << std::flush;
    Log::Detail::OutputLogPrefix::indent(out);
}

void up(std::ostream& out) { ++indent_t::getindent(out); }
void down(std::ostream& out) { --indent_t::getindent(out); }

/// Puts the whole flags word back when the printer is done.
class SavedFlags {
    std::ostream& out;
    int saved;

 public:
    SavedFlags(std::ostream& out, int set, int mask)
        : out(out), saved(DBPrint::dbsetflags(out, set, mask)) {}
    ~SavedFlags() { DBPrint::dbsetflags(out, saved, -1); }
    SavedFlags(const SavedFlags&) = delete;
    SavedFlags& operator=(const SavedFlags&) = delete;
    int old() const { return saved; }
};

/// Expressions of a statement print without their own terminator.
class NoTerminator : public SavedFlags {
 public:
    explicit NoTerminator(std::ostream& out) : SavedFlags(out, 1, 1) {}
};

template <class Container>
void separated(std::ostream& out, const Container& items, const char* sep) {
    const char* s = "";
    for (const auto* item : items) {
        out << s << item;
        s = sep;
    }
}

bool brief(std::ostream& out) { return (DBPrint::dbgetflags(out) & Brief) != 0; }

void typeParams(std::ostream& out, const TypeParameters* tp) {
    if (tp != nullptr) out << tp;
}

void typeParamsIfAny(std::ostream& out, const TypeParameters* tp) {
    if (tp != nullptr && !tp->parameters.empty()) out << tp;
}

/// The first element on the opening line, each further one on a line of
/// its own.
template <class Container>
void blockBody(std::ostream& out, const Container& items) {
    up(out);
    bool first = true;
    for (const auto* item : items) {
        if (first)
            out << " ";
        else
            newline(out);
        first = false;
        out << item;
    }
    down(out);
    out << " }";
}

}  // namespace

// Statements

void AssignmentStatement::dbprint(std::ostream& out) const {
    int prec = precedence(out);
    {
        NoTerminator flags(out);
        out << left << " = " << right;
    }
    if (prec == 0) out << ";";
}

void ReturnStatement::dbprint(std::ostream& out) const {
    int prec = precedence(out);
    out << "return";
    if (expression != nullptr) {
        NoTerminator flags(out);
        out << " " << expression;
    }
    if (prec == 0) out << ";";
}

void MethodCallStatement::dbprint(std::ostream& out) const {
    int prec = precedence(out);
    {
        NoTerminator flags(out);
        out << methodCall;
    }
    if (prec == 0) out << ";";
}

void IfStatement::dbprint(std::ostream& out) const {
    int prec = precedence(out);
    {
        NoTerminator flags(out);
        out << "if (" << condition << ") {";
    }
    up(out);
    DBPrint::dbsetflags(out, 0, 0xf);
    newline(out);
    out << ifTrue;
    if (ifFalse != nullptr) {
        down(out);
        newline(out);
        out << "} else ";
        if (ifFalse->is<IfStatement>()) {
            // An else-if chain closes itself.
            out << ifFalse;
            DBPrint::dbsetflags(out, prec, 0xf);
            return;
        }
        out << "{";
        up(out);
        newline(out);
        out << ifFalse;
    }
    out << " }";
    down(out);
    DBPrint::dbsetflags(out, prec, 0xf);
}

void SwitchStatement::dbprint(std::ostream& out) const {
    int prec = precedence(out);
    {
        NoTerminator flags(out);
        out << "switch (" << expression << ") {";
    }
    up(out);
    bool pending = false;
    for (const SwitchCase* c : cases) {
        // Labels that share a statement stay on one line.
        if (!pending) newline(out);
        {
            NoTerminator flags(out);
            out << c->label << ": ";
        }
        pending = c->statement == nullptr;
        if (!pending) {
            DBPrint::dbsetflags(out, 0, 0xf);
            out << c->statement;
            DBPrint::dbsetflags(out, prec, 0xf);
        }
    }
    down(out);
    out << " }";
}

void ForStatement::dbprint(std::ostream& out) const {
    out << annotations << "for (";
    {
        NoTerminator flags(out);
        separated(out, init, ", ");
        out << "; " << condition << "; ";
        separated(out, updates, ", ");
        out << ") {";
        up(out);
        newline(out);
        out << body << " }";
        down(out);
    }
}

void ForInStatement::dbprint(std::ostream& out) const {
    out << annotations << "for (";
    {
        NoTerminator flags(out);
        if (decl != nullptr)
            out << decl;
        else
            out << ref;
        out << " in " << collection << ") {";
        up(out);
        newline(out);
        out << body << " }";
        down(out);
    }
}

void BlockStatement::dbprint(std::ostream& out) const {
    out << annotations << "{";
    blockBody(out, components);
}

// Types

void Type_MethodBase::dbprint(std::ostream& out) const {
    SavedFlags flags(out, Brief, Brief);
    if (returnType != nullptr) out << returnType << " ";
    out << "_";
    typeParams(out, typeParameters);
    out << "(" << parameters << ")";
}

void Method::dbprint(std::ostream& out) const {
    out << annotations;
    if (isAbstract) out << "abstract ";
    SavedFlags flags(out, Brief, Brief);
    out << type->returnType << " " << name;
    typeParams(out, type->typeParameters);
    out << "(" << type->parameters << ")";
}

namespace {

void archBlock(std::ostream& out, const char* keyword, const Type_ArchBlock* type,
               const ParameterList* params) {
    if (brief(out)) {
        out << type->name;
        return;
    }
    SavedFlags flags(out, Brief, Brief);
    out << keyword << type->name;
    typeParams(out, type->typeParameters);
    out << "(" << params << ")" << type->annotations << ";";
}

}  // namespace

void Type_Parser::dbprint(std::ostream& out) const { archBlock(out, "parser ", this, applyParams); }
void Type_Control::dbprint(std::ostream& out) const {
    archBlock(out, "control ", this, applyParams);
}
void Type_Package::dbprint(std::ostream& out) const {
    archBlock(out, "package ", this, constructorParams);
}

void Type_Extern::dbprint(std::ostream& out) const {
    if (brief(out)) {
        out << name;
        return;
    }
    out << "extern " << name;
    typeParams(out, typeParameters);
    out << " {";
    up(out);
    SavedFlags flags(out, 0, Brief);
    for (const Method* m : methods) {
        newline(out);
        out << m << ";";
    }
    out << " }";
    down(out);
}

void Type_StructLike::dbprint(std::ostream& out) const {
    if (brief(out)) {
        out << name;
        return;
    }
    out << toString() << " " << annotations << "{";
    up(out);
    for (const StructField* f : fields) {
        newline(out);
        out << f << ";";
    }
    out << " }";
    down(out);
}

void StructField::dbprint(std::ostream& out) const {
    SavedFlags flags(out, Brief, Brief);
    out << annotations << type << " " << name;
}

void Type_Specialized::dbprint(std::ostream& out) const {
    SavedFlags flags(out, Brief, Brief);
    out << baseType << "<";
    separated(out, *arguments, ", ");
    out << ">";
}

void Type_Tuple::dbprint(std::ostream& out) const {
    SavedFlags flags(out, Brief, Brief);
    out << "tuple<";
    separated(out, components, ", ");
    out << ">";
}

void Type_List::dbprint(std::ostream& out) const {
    SavedFlags flags(out, Brief, Brief);
    out << "list<";
    separated(out, components, ", ");
    out << ">";
}

void Type_P4List::dbprint(std::ostream& out) const {
    SavedFlags flags(out, Brief, Brief);
    out << "list<" << elementType << ">";
}

void TypeParameters::dbprint(std::ostream& out) const {
    SavedFlags flags(out, Brief, Brief);
    out << "<";
    separated(out, parameters, ", ");
    out << ">";
}

void ParameterList::dbprint(std::ostream& out) const {
    SavedFlags flags(out, Brief, Brief);
    separated(out, parameters, ", ");
}

void Type_MethodCall::dbprint(std::ostream& out) const {
    SavedFlags flags(out, Brief, Brief);
    out << returnType << " _";
    out << typeArguments;
    out << "(";
    if (arguments != nullptr) separated(out, *arguments, ", ");
    out << ")";
}

namespace {

void memberNames(std::ostream& out, const char* opening,
                 const IndexedVector<Declaration_ID>& members) {
    out << opening;
    const char* sep = " ";
    for (const Declaration_ID* m : members) {
        out << sep << m->name;
        sep = ", ";
    }
    if (!members.empty()) out << " ";
    out << "}";
}

}  // namespace

void Type_Error::dbprint(std::ostream& out) const { memberNames(out, "error {", members); }
void Declaration_MatchKind::dbprint(std::ostream& out) const {
    memberNames(out, "match_kind {", members);
}

// Its own form would only repeat the table's.
void Type_ActionEnum::dbprint(std::ostream& out) const { Node::dbprint(out); }

// Declarations

void Function::dbprint(std::ostream& out) const {
    out << annotations;
    if (type->returnType != nullptr) out << type->returnType << " ";
    out << name;
    typeParamsIfAny(out, type->typeParameters);
    out << "(" << type->parameters << ") {";
    up(out);
    for (const StatOrDecl* s : body->components) {
        newline(out);
        out << s;
    }
    down(out);
    out << " }";
}

void P4Action::dbprint(std::ostream& out) const {
    out << annotations << "action " << name << "(";
    const char* sep = "";
    for (const Parameter* p : parameters->parameters) {
        out << sep << p->direction << " " << p->type << " " << p->name;
        sep = ", ";
    }
    out << ") {";
    up(out);
    if (body != nullptr)
        for (const StatOrDecl* s : body->components) {
            newline(out);
            out << s;
        }
    down(out);
    out << " }";
}

void ParserState::dbprint(std::ostream& out) const {
    out << "state " << name;
    if (brief(out)) return;
    out << " " << annotations << "{";
    up(out);
    for (const StatOrDecl* s : components) {
        newline(out);
        out << s;
    }
    if (selectExpression != nullptr) {
        newline(out);
        out << selectExpression;
    }
    out << " }";
    down(out);
}

void P4Parser::dbprint(std::ostream& out) const {
    out << "parser " << name;
    typeParamsIfAny(out, type->typeParameters);
    out << "(" << type->applyParams << ")";
    if (constructorParams != nullptr && !constructorParams->parameters.empty())
        out << "(" << constructorParams << ")";
    out << " " << type->annotations << "{";
    up(out);
    for (const Declaration* d : parserLocals) {
        newline(out);
        out << d;
    }
    for (const ParserState* s : states) {
        newline(out);
        out << s;
    }
    out << " }";
    down(out);
}

void P4Control::dbprint(std::ostream& out) const {
    out << "control " << name;
    typeParamsIfAny(out, type->typeParameters);
    if (type->applyParams != nullptr) out << "(" << type->applyParams << ")";
    if (constructorParams != nullptr) out << "(" << constructorParams << ")";
    out << " " << type->annotations << "{";
    up(out);
    for (const Declaration* d : controlLocals) {
        newline(out);
        out << d;
    }
    newline(out);
    out << "apply {";
    up(out);
    for (const StatOrDecl* s : body->components) {
        newline(out);
        out << s;
    }
    out << " } }";
    down(out);
    down(out);
}

void P4Table::dbprint(std::ostream& out) const {
    out << "table " << name << " " << annotations << "{";
    up(out);
    for (const Property* p : properties->properties) {
        newline(out);
        out << p;
    }
    out << " }";
    down(out);
}

void P4ValueSet::dbprint(std::ostream& out) const {
    out << "value_set<" << elementType << "> " << name << " " << annotations << "(" << size
        << ")";
}

void Declaration_Instance::dbprint(std::ostream& out) const {
    out << annotations << type << " " << name << "(";
    {
        NoTerminator flags(out);
        separated(out, *arguments, ", ");
    }
    out << ")";
    if (initializer != nullptr) {
        out << " {";
        up(out);
        out << initializer << " }";
        down(out);
    }
    if (!properties.empty()) {
        out << " {";
        up(out);
        for (const auto& entry : properties) {
            newline(out);
            out << entry.second;
        }
        out << " }";
        down(out);
    }
}

void KeyElement::dbprint(std::ostream& out) const {
    int prec = precedence(out);
    out << annotations;
    {
        NoTerminator flags(out);
        out << expression;
    }
    out << ": " << matchType;
    if (prec == 0) out << ";";
}

void Key::dbprint(std::ostream& out) const {
    out << "{";
    blockBody(out, keyElements);
}

void ActionList::dbprint(std::ostream& out) const {
    out << "{";
    blockBody(out, actionList);
}

void P4Program::dbprint(std::ostream& out) const {
    for (const Node* object : objects) {
        out << object;
        newline(out);
    }
}

void Annotation::dbprint(std::ostream& out) const {
    out << "@" << name;
    if (body.index() == 0) out << "<unparsed>";
    const char* open = structured ? "[" : "(";
    const char* close = structured ? "]" : ")";
    const char* sep = open;
    bool any = false;
    // Arguments are expressions, never statements: no terminators.
    NoTerminator flags(out);
    auto element = [&](auto print) {
        out << sep;
        print();
        sep = body.index() == 0 ? " " : ", ";
        any = true;
    };
    if (const auto* tokens = std::get_if<Vector<AnnotationToken>>(&body))
        for (const AnnotationToken* t : *tokens) element([&] { out << t; });
    if (const auto* exprs = std::get_if<Vector<Expression>>(&body))
        for (const Expression* e : *exprs) element([&] { out << e; });
    if (const auto* pairs = std::get_if<IndexedVector<NamedExpression>>(&body))
        for (const NamedExpression* p : *pairs)
            element([&] { out << p->name << " = " << p->expression; });
    if (any) out << close;
}

// Blocks of the evaluated program

void Block::dbprint(std::ostream& out) const {
    Node::dbprint(out);
    out << " " << node;
}

void InstantiatedBlock::dbprint(std::ostream& out) const {
    Block::dbprint(out);
    out << " instance type=" << instanceType;
}

void Block::dbprint_recursive(std::ostream& out) const {
    out << dbp(this);
    up(out);
    for (const auto& [key, value] : constantValue) {
        if (value == nullptr) {
            newline(out);
            out << dbp(key) << " => null";
        } else if (const auto* block = value->to<Block>()) {
            if (key->is<IDeclaration>()) {
                newline(out);
                out << dbp(key) << " => ";
                block->dbprint_recursive(out);
            }
        }
    }
    down(out);
}

}  // namespace P4::IR
