#ifndef FRONTENDS_P4_TOP4_TOP4_H_
#define FRONTENDS_P4_TOP4_TOP4_H_

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "frontends/common/resolveReferences/resolveReferences.h"
#include "ir/ir.h"
#include "ir/visitor.h"
#include "lib/cstring.h"
#include "lib/sourceCodeBuilder.h"

namespace P4 {

/// Prints an IR tree, or any part of one, back as P4_16 source. Every
/// handler writes its construct and visits the children it needs itself,
/// so every handler returns false.
class ToP4 : public Inspector, public ResolutionContext {
 public:
    /// How the vector being printed separates and ends its elements.
    struct VecPrint {
        cstring separator;
        cstring terminator;
        VecPrint(const char* sep, const char* term) : separator(sep), terminator(term) {}
        explicit VecPrint(const char* sep) : separator(sep) {}
    };
    /// How the list expression being printed is opened and closed.
    struct ListPrint {
        cstring start;
        cstring end;
        ListPrint(const char* start, const char* end) : start(start), end(end) {}
    };

    int contextPrecedence = 1;
    /// True while a type is printed as a declaration of its own (full body,
    /// trailing ";"), false where it is only referred to.
    bool atDeclaration = true;
    bool includeIR;
    /// A default expression prints as "_" inside call arguments.
    bool inCallArguments = false;
    /// Print the declarations of the standard include files in full.
    bool noIncludeLines = false;

    std::vector<VecPrint> vectorSeparator;
    size_t vectorSeparatorDepth = 0;
    std::vector<ListPrint> listTerminators;
    size_t listTerminatorsDepth = 0;

 private:
    // Set only by the form that makes its own builder, which it keeps alive.
    std::shared_ptr<Util::SourceCodeBuilder> ownBuilder;

 public:
    Util::SourceCodeBuilder& builder;
    std::ostream* output;
    std::optional<std::filesystem::path> programFile;

    /// Continues an existing builder and writes nothing at the end.
    ToP4(Util::SourceCodeBuilder& builder, bool includeIR);
    /// Makes its own builder and writes the text to `outStream` at the end.
    explicit ToP4(std::ostream* outStream, bool includeIR = false,
                  std::optional<std::filesystem::path> mainFile = std::nullopt);

    using Inspector::init_apply;
    profile_t init_apply(const IR::Node* root) override;
    using Inspector::end_apply;
    void end_apply(const IR::Node* root) override;

    const VecPrint& getSep();
    void doneVec();
    void popListTerminator();
    bool printAnnotations(const IR::IAnnotated* node);
    /// Writes one IR comment when IR comments are on.
    void dump(unsigned depth, const IR::Node* node = nullptr, unsigned adjDepth = 0);
    unsigned curDepth() const;
    /// The node's file, when the node comes from a standard include file and
    /// include lines are on.
    std::optional<cstring> ifSystemFile(const IR::Node* node) const;

    // Vectors
    bool preorder(const IR::Vector<IR::ActionListElement>* v) override;
    bool preorder(const IR::Vector<IR::Annotation>* v) override;
    bool preorder(const IR::Vector<IR::Argument>* v) override;
    bool preorder(const IR::Vector<IR::Entry>* v) override;
    bool preorder(const IR::Vector<IR::Expression>* v) override;
    bool preorder(const IR::Vector<IR::KeyElement>* v) override;
    bool preorder(const IR::Vector<IR::Method>* v) override;
    bool preorder(const IR::Vector<IR::Node>* v) override;
    bool preorder(const IR::Vector<IR::SelectCase>* v) override;
    bool preorder(const IR::Vector<IR::SwitchCase>* v) override;
    bool preorder(const IR::Vector<IR::Type>* v) override;
    bool preorder(const IR::IndexedVector<IR::Declaration>* v) override;
    bool preorder(const IR::IndexedVector<IR::Declaration_ID>* v) override;
    bool preorder(const IR::IndexedVector<IR::Node>* v) override;
    bool preorder(const IR::IndexedVector<IR::ParserState>* v) override;
    bool preorder(const IR::IndexedVector<IR::StatOrDecl>* v) override;

    // Program
    bool preorder(const IR::P4Program* program) override;
    bool preorder(const IR::V1Program*) override { return false; }

    // Types
    bool preorder(const IR::Type_Name* t) override;
    bool preorder(const IR::Type_Var* t) override;
    bool preorder(const IR::Type_Dontcare* t) override;
    bool preorder(const IR::Type_Void* t) override;
    bool preorder(const IR::Type_Boolean* t) override;
    bool preorder(const IR::Type_String* t) override;
    bool preorder(const IR::Type_InfInt* t) override;
    bool preorder(const IR::Type_Bits* t) override;
    bool preorder(const IR::Type_Varbits* t) override;
    bool preorder(const IR::Type_Array* t) override;
    bool preorder(const IR::Type_Specialized* t) override;
    bool preorder(const IR::Type_BaseList* t) override;
    bool preorder(const IR::Type_SpecializedCanonical* t) override;
    bool preorder(const IR::Type_Unknown* t) override;
    bool preorder(const IR::Type* t) override;
    bool preorder(const IR::Type_Struct* t) override { return process(t, "struct"); }
    bool preorder(const IR::Type_Header* t) override { return process(t, "header"); }
    bool preorder(const IR::Type_HeaderUnion* t) override { return process(t, "header_union"); }
    bool preorder(const IR::Type_Enum* t) override;
    bool preorder(const IR::Type_SerEnum* t) override;
    bool preorder(const IR::Type_Error* t) override;
    bool preorder(const IR::Type_Extern* t) override;
    bool preorder(const IR::Type_Typedef* t) override;
    bool preorder(const IR::Type_Newtype* t) override;
    bool preorder(const IR::Type_Parser* t) override;
    bool preorder(const IR::Type_Control* t) override;
    bool preorder(const IR::Type_Package* t) override;
    bool preorder(const IR::TypeParameters* t) override;
    bool preorder(const IR::ParameterList* p) override;
    bool preorder(const IR::Parameter* p) override;

    // Declarations
    bool preorder(const IR::Declaration_Constant* cst) override;
    bool preorder(const IR::Declaration_Variable* v) override;
    bool preorder(const IR::Declaration_Instance* inst) override;
    bool preorder(const IR::P4ValueSet* vs) override;
    bool preorder(const IR::Declaration_MatchKind* mk) override;
    bool preorder(const IR::Method* m) override;
    bool preorder(const IR::Function* f) override;
    bool preorder(const IR::P4Action* a) override;
    bool preorder(const IR::Annotation* a) override;

    // Expressions
    bool preorder(const IR::Path* p) override;
    bool preorder(const IR::PathExpression* p) override;
    bool preorder(const IR::TypeNameExpression* e) override;
    bool preorder(const IR::Constant* c) override;
    bool preorder(const IR::BoolLiteral* b) override;
    bool preorder(const IR::StringLiteral* s) override;
    bool preorder(const IR::This*) override;
    bool preorder(const IR::Dots*) override;
    bool preorder(const IR::DefaultExpression*) override;
    bool preorder(const IR::Invalid*) override;
    bool preorder(const IR::InvalidHeader* e) override;
    bool preorder(const IR::InvalidHeaderUnion* e) override;
    bool preorder(const IR::Argument* a) override;
    bool preorder(const IR::NamedExpression* e) override;
    bool preorder(const IR::NamedDots* e) override;
    bool preorder(const IR::Operation_Binary* b) override;
    bool preorder(const IR::Operation_Unary* u) override;
    bool preorder(const IR::Cast* c) override;
    bool preorder(const IR::Mux* m) override;
    bool preorder(const IR::Member* m) override;
    bool preorder(const IR::ArrayIndex* a) override;
    bool preorder(const IR::AbstractSlice* s) override;
    bool preorder(const IR::MethodCallExpression* e) override;
    bool preorder(const IR::ConstructorCallExpression* e) override;
    bool preorder(const IR::ListExpression* e) override;
    bool preorder(const IR::P4ListExpression* e) override;
    bool preorder(const IR::StructExpression* e) override;
    bool preorder(const IR::HeaderStackExpression* e) override;

    // Statements
    bool preorder(const IR::AssignmentStatement* s) override;
    bool preorder(const IR::OpAssignmentStatement* s) override;
    bool preorder(const IR::MethodCallStatement* s) override;
    bool preorder(const IR::ReturnStatement* s) override;
    bool preorder(const IR::BreakStatement* s) override;
    bool preorder(const IR::ContinueStatement* s) override;
    bool preorder(const IR::ExitStatement* s) override;
    bool preorder(const IR::EmptyStatement* s) override;
    bool preorder(const IR::SwitchCase* c) override;
    bool preorder(const IR::BlockStatement* s) override;
    bool preorder(const IR::IfStatement* s) override;
    bool preorder(const IR::SwitchStatement* s) override;
    bool preorder(const IR::ForStatement* s) override;
    bool preorder(const IR::ForInStatement* s) override;

    // Parsers, controls and tables
    bool preorder(const IR::P4Parser* p) override;
    bool preorder(const IR::ParserState* s) override;
    bool preorder(const IR::SelectExpression* e) override;
    bool preorder(const IR::SelectCase* c) override;
    bool preorder(const IR::P4Control* c) override;
    bool preorder(const IR::P4Table* t) override;
    bool preorder(const IR::TableProperties* t) override;
    bool preorder(const IR::Property* p) override;
    bool preorder(const IR::ExpressionValue* v) override;
    bool preorder(const IR::ActionListElement* e) override;
    bool preorder(const IR::Key* k) override;
    bool preorder(const IR::ActionList* l) override;
    bool preorder(const IR::EntriesList* l) override;
    bool preorder(const IR::Entry* e) override;

 private:
    bool process(const IR::Type_StructLike* t, const char* keyword);
    /// "{", the components separated by ",", "}", after an optional type
    /// in brackets; parenthesised where a postfix operator follows.
    template <class Components>
    void printTypedBraces(const IR::Type* type, const char* open, const char* close,
                          const Components& components);
    template <class T>
    bool printVector(const T* v);
    /// A parser's or control's type, its constructor parameters and " {".
    void printContainerStart(const IR::Type* type, const IR::ParameterList* constructorParams);
    /// Annotations, the keyword, the name and " {".
    void openBlockDeclaration(const IR::IAnnotated* node, const char* keyword, cstring name);
    void printP4Type(const IR::Type* declared);
    void printInitializer(const IR::Expression* initializer);
    /// Prints an if branch or a loop body, adding braces when it is not a block.
    void printBranch(const IR::Statement* s);
    /// The text this printer would write for `node`, on a scratch builder.
    std::string measure(const IR::Node* node, bool asDeclaration);
    /// The texts of `nodes`; `width` becomes the greatest length.
    std::vector<cstring> measureAll(const std::vector<const IR::Node*>& nodes, bool asDeclaration,
                                    size_t& width);
};

/// The text of any node as P4; for debugging.
std::string toP4(const IR::INode* node);
/// Writes `toP4(node)` to the standard output; for debugging.
void dumpP4(const IR::INode* node);

/// Writes a bounded part of an IR tree as indented lines of node
/// descriptions; the printer puts it in comments when IR comments are on.
class DumpIR : public Inspector {
    unsigned depth;
    std::stringstream text;

    DumpIR(unsigned depth, unsigned startDepth);

 public:
    bool preorder(const IR::Node* node) override;
    void postorder(const IR::Node* node) override;
    static std::string dump(const IR::Node* node, unsigned depth, unsigned startDepth);
};

namespace P4V1 {

/// Finds the value of the constant "__v1model_version" that v1model.p4
/// declares; 0 when the program has none.
class GetV1ModelVersion : public Inspector {
 public:
    uint32_t version = 0;
    GetV1ModelVersion() { setName("GetV1ModelVersion"); }
    bool preorder(const IR::Declaration_Constant* c) override;
    bool preorder(const IR::Declaration*) override { return false; }
};

}  // namespace P4V1

}  // namespace P4

#endif  // FRONTENDS_P4_TOP4_TOP4_H_
