#ifndef BACKENDS_VESKA_COMMON_PARSER_H_
#define BACKENDS_VESKA_COMMON_PARSER_H_

#include <map>
#include <optional>
#include <set>
#include <vector>

#include "backends/veska/common/helpers.h"
#include "frontends/p4/coreLibrary.h"
#include "ir/ir.h"
#include "ir/visitor.h"
#include "lib/big_int.h"
#include "lib/json.h"

namespace P4::VESKA {

/// Writes one parser as a "parsers" entry: its states with their
/// operations, transition keys and value/mask transitions, its value sets
/// and the extern instances it declares.
class ParserConverter : public Inspector {
    ConversionContext *ctx;
    cstring name;
    P4CoreLibrary &corelib;
    /// The state whose transitions are being converted.
    const IR::ParserState *currentState = nullptr;

 public:
    ParserConverter(ConversionContext *ctx, cstring name);

    bool preorder(const IR::P4Parser *parser) override;
    Util::IJson *convertParserStatement(const IR::StatOrDecl *s);
    /// The header that `s` extracts or makes valid, or null.
    const IR::Expression *validatedHeader(const IR::StatOrDecl *s) const;
    /// The union members that `s` may make valid by a copy into them: the
    /// member copied into, or every member of a union, or of each element of
    /// a union stack, copied whole.
    std::vector<cstring> unionMembersCopiedInto(const IR::StatOrDecl *s) const;
    /// By state: the union members that may be valid when it starts.
    std::map<cstring, std::set<cstring>> unionMembersValidOnEntry(const IR::P4Parser *parser);
    /// The parser ops that remove the other members of a union whose member
    /// `s` extracts or makes valid or invalid, of those in `valid` (the
    /// members that may be valid before `s`, which this updates).
    std::vector<Util::IJson *> removalsOfOtherMembers(const IR::StatOrDecl *s,
                                                      std::set<cstring> &valid);
    /// The parser ops that remove the other members of the union of
    /// `header`, of those in `valid`, which then holds `header` only of them,
    /// or none when `header` itself becomes invalid.
    std::vector<Util::IJson *> removals(const IR::Expression *header, std::set<cstring> &valid,
                                        bool headerValid = true);
    /// The parser ops that remove, from the element of a union stack that an
    /// extract into a member of its next element filled, the other members
    /// that may be valid in some element.
    std::vector<Util::IJson *> removalsInFilledElement(const IR::Expression *header,
                                                       const std::set<cstring> &valid);
    /// The union stacks of the parser that a statement writes other than
    /// by an extract into its next element (by an index, or whole), by
    /// their text: only in those can the element an extract into the next
    /// one fills hold a valid member already.
    std::set<std::string> unionStacksWrittenOtherwise;
    std::vector<Util::IJson *> convertSelectExpression(const IR::SelectExpression *se);
    Util::IJson *convertSelectKey(const IR::SelectExpression *se);
    Util::IJson *convertPathExpression(const IR::PathExpression *pe);
    Util::IJson *createDefaultTransition();
    Util::IJson *stateName(IR::ID state);
    unsigned combine(const IR::Expression *keySet, const IR::ListExpression *select,
                     big_int &value, big_int &mask, bool &isValueSet, cstring &valueSetName);
    void convertSimpleKey(const IR::Expression *keySet, big_int &value, big_int &mask);
    void addValueSets(const IR::P4Parser *parser);
    static cstring jsonAssignment(const IR::Type *type);

 private:
    Util::JsonObject *extractParameter(const IR::Expression *header);
    Util::IJson *convertStatement(const IR::StatOrDecl *s);
    /// Whether `s` is the assignment of a select key of the current state
    /// to the temporary that stands for it there.
    bool computesSelectKey(const IR::StatOrDecl *s) const;
    /// When `components[at]` starts the compiler's reset of a whole stack
    /// (each element made invalid in order, for a stack that comes into
    /// existence), the one pop that does it, and the count of statements
    /// it takes the place of; null otherwise.
    Util::IJson *stackReset(const std::vector<const IR::StatOrDecl *> &components, size_t at,
                            size_t &count);
    /// Whether `header` names a stack element through an index that is not
    /// a constant.
    static bool pickedAtRunTime(const IR::Expression *header);
    Util::JsonObject *convertMethodCall(const IR::MethodCallStatement *s,
                                        const IR::MethodCallExpression *call,
                                        Util::JsonObject *result, Util::JsonArray *params);
    /// The call a checksum read is converted as, or null.
    const IR::MethodCallExpression *rewriteChecksumRead(const IR::AssignmentStatement *s);
    /// Whether the cases of `se` name every value of its key (a boolean or
    /// a narrow unsigned key compared with constants).
    bool coversEveryValue(const IR::SelectExpression *se) const;
    /// The code of `error.NoMatch`, if the program has one.
    std::optional<unsigned> noMatchCode() const;
    /// `base`, or `base` with a number, that names no state of `parser`.
    static cstring freshStateName(const IR::P4Parser *parser, cstring base);
};

}  // namespace P4::VESKA

#endif  // BACKENDS_VESKA_COMMON_PARSER_H_
