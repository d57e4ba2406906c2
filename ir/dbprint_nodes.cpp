// The debug prints of statements, types, declarations and blocks: P4-like
// text, one statement or member per line, restoring the stream's flags.

#include <ostream>
#include <string>

#include "ir/dbprint.h"
#include "ir/ir.h"
#include "lib/error.h"
#include "lib/indent.h"
#include "lib/log.h"

namespace P4::IR {

namespace {

// This is the bit documented as 0x20 in the flags word. It lies outside the four level bits, so
// changing the level with mask 0xf leaves it alone, and changing it leaves the level alone.
constexpr int Brief = 0x20;

// Names print as their debug form: the name, and the original when renamed.
std::ostream& operator<<(std::ostream& out, const ID& id) {
    id.dbprint(out);
    return out;
}

// The mask drops the bits above the level: a word of 0x24 gives 4, and 0x20 gives 0, which is
// statement level even though the brief bit is set.
int precedence(std::ostream& out) { return DBPrint::dbgetflags(out) & 0xf; }

// The line break must come before the prefix call, because the prefix and indentation belong to
// the start of the new line.
void newline(std::ostream& out) {
    out << '\n' << std::flush;
    Log::Detail::OutputLogPrefix::indent(out);
}

// Changing the depth writes nothing; it shows at the next newline(). The depth is not restored by
// a destructor, so each path out of a printer must call down() once for each up(), or everything
// printed later on the stream is shifted.
void up(std::ostream& out) { ++indent_t::getindent(out); }
void down(std::ostream& out) { --indent_t::getindent(out); }

/// Puts the whole flags word back when the printer is done.
class SavedFlags {
    std::ostream& out;
    int saved;

 public:
    // Changes just the bits in mask and remembers the word as it was before. Objects on one stream
    // must end in reverse order of creation, which block scopes ensure, since each puts back what
    // it found.
    SavedFlags(std::ostream& out, int set, int mask)
        : out(out), saved(DBPrint::dbsetflags(out, set, mask)) {}
    // The mask -1 keeps nothing of the current word, so the result is exactly the saved one,
    // whatever was changed in between.
    ~SavedFlags() { DBPrint::dbsetflags(out, saved, -1); }
    // A copy would restore the same word a second time, possibly after an outer printer had
    // already set other flags.
    SavedFlags(const SavedFlags&) = delete;
    SavedFlags& operator=(const SavedFlags&) = delete;
    int old() const { return saved; }
};

/// Expressions of a statement print without their own terminator.
class NoTerminator : public SavedFlags {
 public:
    // Sets bit 0 alone, which is enough to make the level nonzero: a word of 0x20 becomes 0x21, so
    // the brief bit survives while the expressions inside no longer see statement level.
    explicit NoTerminator(std::ostream& out) : SavedFlags(out, 1, 1) {}
};

// The separator is written before an item, and is empty before the first, so none trails: three
// items give "a, b, c" and an empty container gives nothing. The items must be pointers.
template <class Container>
void separated(std::ostream& out, const Container& items, const char* sep) {
    const char* s = "";
    for (const auto* item : items) {
        out << s << item;
        s = sep;
    }
}

bool brief(std::ostream& out) { return (DBPrint::dbgetflags(out) & Brief) != 0; }

// A list that is present but empty still prints, as "<>"; typeParamsIfAny() leaves that case out.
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
    // The caller has already written the opening brace. With no items the loop is skipped and "{"
    // becomes "{ }"; with two, the first follows the brace after a blank and the second starts an
    // indented line.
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
    // The level is read before NoTerminator sets bit 0, since inside that scope it is never 0. The
    // operands then print bare and the statement adds the single ";" itself: "a = b;" at level 0,
    // "a = b" elsewhere.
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
    // Without an expression the blank is left out as well, giving "return;" at statement level.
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
    // The condition needed a nonzero level, but the branches are statements and need level 0 to
    // end in ";". This is set by hand rather than by a scoped object, so both exits below have to
    // put prec back.
    DBPrint::dbsetflags(out, 0, 0xf);
    newline(out);
    out << ifTrue;
    if (ifFalse != nullptr) {
        // Undoes the up() for the first branch so that "} else" lines up with the "if". On the
        // else-if path the depth is then already balanced, which is why that path returns without
        // another down().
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
        // Pairs with the down() at the end, which otherwise closes the first branch when there is
        // no else.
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
        // A case without a statement shares the next one's, so the next label skips its line
        // break. Label 1 without a statement followed by label 2 with a block prints as "1: 2: "
        // and then the block.
        pending = c->statement == nullptr;
        if (!pending) {
            // The case body is a statement and needs level 0; the level found on entry returns
            // before the next label.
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
        // Either list may be empty, as separated() then writes nothing: with a condition c alone
        // the heading reads "for (; c; ) {".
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
        // A loop that declares its own variable prints the declaration, and ref is not looked at;
        // otherwise ref names an existing variable.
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
    // The return and parameter types print in their brief form, so a struct type shows as its name
    // and not with its whole body. The "_" stands where a method would have its name.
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
    // The test must come before the brief bit is set below, or this would see its own setting and
    // print the name alone each time.
    if (brief(out)) {
        out << type->name;
        return;
    }
    // From here on, types nested in the parameters print by name. The keyword passed in carries
    // its own trailing blank.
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
// A package passes its constructor parameters where a parser or control passes its apply
// parameters.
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
    // Inside another type's print the name is enough. This also ends the recursion: a field sets
    // the brief bit before printing its type, so a struct that holds another struct expands one
    // level.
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
    // With the bit set, a field h of struct type H prints as "H h" and the fields of H are not
    // listed.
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
    // Null arguments and an empty list look the same here: both give "()".
    if (arguments != nullptr) separated(out, *arguments, ", ");
    out << ")";
}

namespace {

void memberNames(std::ostream& out, const char* opening,
                 const IndexedVector<Declaration_ID>& members) {
    out << opening;
    // The first separator is the blank after the brace, and a closing blank is added if there are
    // members. Members A and B give "error { A, B }", while an empty set gives "error {}".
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
    // A null return type is left out together with its blank, so the name comes first.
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
    // The parameters are written out here and not through ParameterList, which would set the brief
    // bit; the types follow the flag the caller left on the stream.
    for (const Parameter* p : parameters->parameters) {
        out << sep << p->direction << " " << p->type << " " << p->name;
        sep = ", ";
    }
    out << ") {";
    up(out);
    // An action without a body prints the same as one with an empty body, "{ }".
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
    // The brief form stops after the name, before the depth is changed, so this return needs no
    // down().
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
    // An empty constructor list is dropped here, whereas P4Control prints "()" for a list that is
    // present but empty.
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
    // The statements are taken from the body directly, because printing the block itself would add
    // a second pair of braces inside "apply {".
    for (const StatOrDecl* s : body->components) {
        newline(out);
        out << s;
    }
    out << " } }";
    // Two levels were opened, one for the control and one for its apply block, and both closing
    // braces stand on the last line.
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
        // Arguments are expressions; at statement level each would end with ";" and x, y would
        // read "x;, y;".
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
    // The initializer and the properties are independent, and each that is present gets its own
    // pair of braces after the argument list.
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
    // Read before the expression's scope, so that the terminator follows the match type and not
    // the expression: "x: exact;" at level 0.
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
    // The opening bracket serves as the first separator, so it appears once an element does. Two
    // plain expressions give "@a(1, 2)", a structured pair gives "@a[1, 2]", and an empty list
    // gives just "@a".
    const char* sep = open;
    bool any = false;
    // Arguments are expressions, never statements: no terminators.
    NoTerminator flags(out);
    // Works on sep and any by reference. After the first element the separator becomes a blank for
    // the unparsed alternative and a comma for the others.
    auto element = [&](auto print) {
        out << sep;
        print();
        sep = body.index() == 0 ? " " : ", ";
        any = true;
    };
    // A variant holds one alternative at a time, so at most one of these three loops runs.
    if (const auto* tokens = std::get_if<Vector<AnnotationToken>>(&body))
        for (const AnnotationToken* t : *tokens) element([&] { out << t; });
    if (const auto* exprs = std::get_if<Vector<Expression>>(&body))
        for (const Expression* e : *exprs) element([&] { out << e; });
    if (const auto* pairs = std::get_if<IndexedVector<NamedExpression>>(&body))
        for (const NamedExpression* p : *pairs)
            element([&] { out << p->name << " = " << p->expression; });
    // Closes the bracket just when an element has opened it.
    if (any) out << close;
}

// Blocks of the evaluated program

void Block::dbprint(std::ostream& out) const {
    // The qualified call runs the base class printer; an unqualified one would call this method
    // again without end.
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
    // Three outcomes: a null value prints "=> null" for any key; a nested block under a
    // declaration key is printed recursively, one level deeper; any other value, or a block under
    // another kind of key, is passed over silently.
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


// P4_14 nodes

namespace {

// Prints one node at a given level. The old value is the whole word, so restoring ORs its upper
// bits back in too, which changes nothing when they were kept: from 0x24, level 1 gives 0x21, and
// restoring gives 0x24 | 0x20 = 0x24.
void printAt(std::ostream& out, const IHasDbPrint* node, int prec) {
    int old = DBPrint::dbsetflags(out, prec, 0xf);
    out << node;
    DBPrint::dbsetflags(out, old, 0xf);
}

/// A vector of expressions through the expression-list printer.
void exprsAt(std::ostream& out, const Vector<Expression>* items, int prec) {
    if (items == nullptr) {
        out << "<null>";
        return;
    }
    int old = DBPrint::dbsetflags(out, prec, 0xf);
    // The level decides the layout: at 0 each element begins a new line and ends as a statement,
    // while at a nonzero level a single element prints alone and several go in braces.
    out << *items;
    DBPrint::dbsetflags(out, old, 0xf);
}

// Unlike exprsAt(), this always separates by commas and adds no braces or line breaks, whatever
// the level.
void listAt(std::ostream& out, const Vector<Expression>& items, int prec) {
    const char* sep = "";
    for (const auto* item : items) {
        out << sep;
        printAt(out, item, prec);
        sep = ", ";
    }
}

}  // namespace

void HeaderStackItemRef::dbprint(std::ostream& out) const {
    int prec = precedence(out);
    // 15 is the highest level the four bits can hold, so the base prints as the most tightly bound
    // operand. The brackets enclose the index, so the low but nonzero level 1 is enough there and
    // merely avoids a terminator.
    printAt(out, base_, 15);
    out << "[";
    printAt(out, index_, 1);
    out << "]";
    if (prec == 0) out << ";";
}

void If::dbprint(std::ostream& out) const {
    int prec = precedence(out);
    // Inside an expression the node takes the conditional form. The predicate is printed at 4, so
    // a conditional nested there gets parentheses (4 >= 4), while the branches at 1 and 3 do not:
    // "a ? b : c ? d : e" needs none.
    if (prec != 0) {
        bool parens = prec >= 4;
        if (parens) out << "(";
        printAt(out, pred, 4);
        out << " ? ";
        exprsAt(out, ifTrue, 1);
        out << " : ";
        exprsAt(out, ifFalse, 3);
        if (parens) out << ")";
        return;
    }
    out << "if (";
    printAt(out, pred, 1);
    out << ") {";
    up(out);
    // No newline() is needed before the branch, because at level 0 the list printer breaks the
    // line before each element. An empty branch therefore closes on the same line.
    exprsAt(out, ifTrue, 0);
    // An empty else list is treated like a missing one. With a real else, the down() and up()
    // cancel out, so the single down() at the end fits both cases.
    if (ifFalse != nullptr && !ifFalse->empty()) {
        down(out);
        newline(out);
        out << "} else {";
        up(out);
    }
    if (ifFalse != nullptr) exprsAt(out, ifFalse, 0);
    out << " }";
    down(out);
}

void Apply::dbprint(std::ostream& out) const {
    int prec = precedence(out);
    out << "apply(" << name << ")";
    // Without actions this is a plain call and takes the terminator; with actions the closing
    // brace ends it and no ";" follows.
    if (actions.empty()) {
        if (prec == 0) out << ";";
        return;
    }
    out << " {";
    up(out);
    DBPrint::dbsetflags(out, 0, 0xf);
    for (const auto& [label, branch] : actions) {
        newline(out);
        out << label << " {";
        up(out);
        // The list printer starts a line for each element, so an empty branch stays on its label's
        // line as "{ }".
        exprsAt(out, branch, 0);
        down(out);
        out << " }";
    }
    DBPrint::dbsetflags(out, prec, 0xf);
    out << " }";
    down(out);
}

void Primitive::dbprint(std::ostream& out) const {
    int prec = precedence(out);
    out << name << "(";
    // Level 1 keeps operands from ending in ";" themselves; the call adds one after the
    // parenthesis, as in "f(a, b);" at level 0.
    listAt(out, operands, 1);
    out << ")";
    if (prec == 0) out << ";";
}

void V1Program::dbprint(std::ostream& out) const {
    for (const auto& [name, node] : scope) {
        out << node;
        newline(out);
    }
}

void V1Parser::dbprint(std::ostream& out) const {
    out << "parser " << name << " {";
    up(out);
    for (const auto* stmt : stmts) {
        newline(out);
        out << stmt;
    }
    // The select heading opens a block that is closed below under the same condition. Cases are
    // tested separately, so without a select they print directly at the parser's own depth.
    if (select != nullptr) {
        newline(out);
        out << "select (";
        listAt(out, *select, 1);
        out << ") {";
        up(out);
    }
    if (cases != nullptr) {
        for (const auto* c : *cases) {
            newline(out);
            out << c;
        }
    }
    if (select != nullptr) {
        out << " }";
        down(out);
    }
    // A null name means that this ending is absent. The three endings are tested independently, so
    // more than one can print.
    if (!default_return.name.isNull()) {
        newline(out);
        out << "return " << default_return << ";";
    }
    if (!parse_error.name.isNull()) {
        newline(out);
        out << "error " << parse_error << ";";
    }
    if (drop) {
        newline(out);
        out << "drop;";
    }
    out << " }";
    down(out);
}

void V1Control::dbprint(std::ostream& out) const {
    out << "control " << name << " {";
    up(out);
    // Passes the current level on unchanged: at statement level each element gets its own line,
    // while at a nonzero level the list printer uses its expression form.
    exprsAt(out, code, precedence(out));
    down(out);
    out << " }";
}

void ActionFunction::dbprint(std::ostream& out) const {
    out << "action " << name << "(";
    const char* sep = "";
    for (const ActionArg* arg : args) {
        out << sep << arg->type << " " << arg->name;
        sep = ", ";
    }
    out << ") {";
    up(out);
    for (const auto* call : action) {
        newline(out);
        out << call;
    }
    down(out);
    out << " }";
}

void FieldList::dbprint(std::ostream& out) const {
    out << "field_list " << name << " {";
    up(out);
    for (const auto* field : fields) {
        newline(out);
        out << field;
    }
    if (payload) {
        newline(out);
        out << "payload;";
    }
    down(out);
    out << " }";
}

void FieldListCalculation::dbprint(std::ostream& out) const {
    // The width is formatted apart from the stream, so it appears in decimal even when the stream
    // is set to hexadecimal.
    out << "field_list_calculation" << " " << name << "(" << algorithm << ", "
        << std::to_string(output_width) << ")";
}

void CalculatedField::dbprint(std::ostream& out) const {
    out << "calculated_field ";
    if (field != nullptr)
        out << field;
    else
        out << "(null)";
    up(out);
    for (const auto& spec : specs) {
        newline(out);
        out << (spec.update ? "update " : "verify ") << spec.name;
        // The condition is optional; without one the line ends after the name.
        if (spec.cond != nullptr) out << " if " << spec.cond;
    }
    down(out);
}

void CaseEntry::dbprint(std::ostream& out) const {
    // A nonzero level keeps the values from ending in ";" before the colon.
    int old = DBPrint::dbsetflags(out, 1, 0xf);
    const char* sep = "";
    for (const auto& [value, mask] : values) {
        out << sep;
        sep = ", ";
        if (value != nullptr && value->is<Constant>()) {
            bool alone = mask == nullptr;
            bool any = false;
            if (mask != nullptr) {
                // The limits of a signed 64-bit number, from -2^63 to 2^63 - 1, built once in
                // big_int so that the shift by 63 cannot overflow.
                static const big_int low = -(big_int(1) << 63);
                static const big_int high = (big_int(1) << 63) - 1;
                if (mask->value < low || mask->value > high) {
                    ::P4::error(ErrorType::ERR_OVERLIMIT, "%1$x: Value too large for long", mask);
                } else {
                    // A mask of -1 has all bits set and asks for an exact match, so the value
                    // prints alone, as with no mask. A mask of 0 compares no bits and prints
                    // "default". Any other mask, including one reported as too large, leaves both
                    // false and prints "value &&& mask".
                    alone = mask->value == -1;
                    any = mask->value == 0;
                }
            }
            if (alone)
                out << value;
            else if (any)
                out << "default";
            else
                out << value << " &&& " << mask;
        } else if (value != nullptr && value->is<PathExpression>()) {
            out << value;
        }
    }
    out << ":";
    // Restored before the action, which prints at the caller's level and not at that of the
    // values.
    DBPrint::dbsetflags(out, old, 0xf);
    out << " " << action;
}

}  // namespace P4::IR
