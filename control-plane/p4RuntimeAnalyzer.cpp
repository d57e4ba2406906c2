/*
 * Builds the P4Info message of a program, then its initial entries. P4RuntimeAnalyzer::analyze
 * drives the work: it has the symbol table generated, walks the evaluated blocks so that addTable,
 * addAction and addExternFunctions append to one shared p4Info, checks for duplicates, and hands
 * the same symbols to the entries converter. Ids of tables and actions are looked up in the
 * symbols, which must therefore be complete before the first message, while key fields and
 * parameters are numbered by FieldIdAllocator. What depends on the architecture goes to
 * archHandler at set points of the walk.
 */
#include "control-plane/p4RuntimeAnalyzer.h"

#include <algorithm>
#include <map>
#include <vector>

#include "control-plane/bytestrings.h"
#include "control-plane/fieldIdAllocator.h"
#include "control-plane/p4RuntimeEntries.h"
#include "control-plane/typeSpecConverter.h"
#include "frontends/p4-14/fromv1.0/v1model.h"
#include "frontends/p4/coreLibrary.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "frontends/parsers/parserDriver.h"
#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/written_text.h"

namespace P4::ControlPlaneAPI {

namespace p4configv1 = ::p4::config::v1;

// --- annotations ----------------------------------------------------------------

namespace {

// Replaces the raw tokens of the annotation with a vector holding the one parsed constant. The
// tokens are read before emplace, which destroys them. On a parse failure the body is left as it
// was and false tells the caller so.
bool parseConstantBody(IR::Annotation *annotation) {
    const auto *constant =
        P4ParserDriver::parseConstant(annotation->srcInfo, annotation->getUnparsed());
    if (constant == nullptr) return false;
    annotation->body.emplace<IR::Vector<IR::Expression>>(constant);
    return true;
}

bool parseStringLiteralBody(IR::Annotation *annotation) {
    const auto *literal =
        P4ParserDriver::parseStringLiteral(annotation->srcInfo, annotation->getUnparsed());
    if (literal == nullptr) return false;
    annotation->body.emplace<IR::Vector<IR::Expression>>(literal);
    return true;
}

}  // namespace

ParseP4RuntimeAnnotations::ParseP4RuntimeAnnotations()
    : ParseAnnotations(
          "P4Runtime",
          {
              {"controller_header"_cs, parseStringLiteralBody},
              {IR::Annotation::hiddenAnnotation, ParseAnnotations::parseEmpty},
              {"id"_cs, parseConstantBody},
              {"brief"_cs, parseStringLiteralBody},
              {"description"_cs, parseStringLiteralBody},
              {"platform_property"_cs, ParseAnnotations::parseKvList},
              {"max_group_size"_cs, parseConstantBody},
              {"selector_size_semantics"_cs, parseStringLiteralBody},
              {"max_member_weight"_cs, parseConstantBody},
              {"p4runtime_translation"_cs, ParseAnnotations::parseP4rtTranslationAnnotation},
          }) {}

// --- match kinds ------------------------------------------------------------------

cstring getMatchTypeName(const IR::PathExpression *matchType, const ReferenceMap *refMap) {
    INTERNAL_CHECK(matchType != nullptr, "Null matchPathExpr");
    const auto *decl = refMap->getDeclaration(matchType->path, true);
    INTERNAL_CHECK(decl != nullptr && decl->is<IR::Declaration_ID>(),
                   "No declaration for match type '%1%'", matchType);
    return decl->getName().name;
}

// Has three outcomes: a standard kind gives its P4Runtime value; selector gives no value, so
// addTable leaves the key element out of the match fields; another name gives UNSPECIFIED, which
// addTable writes as other_match_type under that name. Kinds are compared by name, so another
// architecture's range or optional is treated like v1model's.
std::optional<p4configv1::MatchField::MatchType> getMatchType(cstring matchTypeName) {
    const auto &core = P4CoreLibrary::instance();
    const auto &v1 = P4V1::V1Model::instance;
    if (matchTypeName == core.exactMatch.name) return p4configv1::MatchField::EXACT;
    if (matchTypeName == core.lpmMatch.name) return p4configv1::MatchField::LPM;
    if (matchTypeName == core.ternaryMatch.name) return p4configv1::MatchField::TERNARY;
    if (matchTypeName == v1.rangeMatchType.name) return p4configv1::MatchField::RANGE;
    if (matchTypeName == v1.optionalMatchType.name) return p4configv1::MatchField::OPTIONAL;
    if (matchTypeName == v1.selectorMatchType.name) return std::nullopt;
    return p4configv1::MatchField::UNSPECIFIED;
}

// True only for entries declared const; a table without the property, or with a list that is not
// const, gives false.
bool getConstTable(const IR::P4Table *table) {
    INTERNAL_CHECK(table != nullptr, "Failed precondition for getConstTable");
    const auto *property =
        Helpers::getTableProperty(table, IR::TableProperties::entriesPropertyName);
    if (property == nullptr) return false;
    INTERNAL_CHECK(property->value->is<IR::EntriesList>(), "Invalid 'entries' property");
    return property->isConstant;
}

// --- the analyzer -------------------------------------------------------------------

P4RuntimeAnalyzer::P4RuntimeAnalyzer(const P4RuntimeSymbolTableIface &symbols, TypeMap *typeMap,
                                     ReferenceMap *refMap, P4RuntimeArchHandlerIface *archHandler)
    : p4Info(new p4configv1::P4Info()),
      symbols(symbols),
      typeMap(typeMap),
      refMap(refMap),
      archHandler(archHandler) {
    INTERNAL_CHECK(typeMap != nullptr, "Null typeMap");
}

// The steps depend on each other: symbols first, since messages look up their ids there; then the
// actions that tables list, since addAction consults them; then the messages; then the duplicate
// check, which has to see what postAdd contributed; last the entries, written with the same
// symbols.
P4RuntimeAPI P4RuntimeAnalyzer::analyze(const IR::P4Program *program,
                                        const IR::ToplevelBlock *evaluatedProgram,
                                        ReferenceMap *refMap, TypeMap *typeMap,
                                        P4RuntimeArchHandlerIface *archHandler, cstring arch) {
    INTERNAL_CHECK(archHandler != nullptr, "Null archHandler");
    // The count is compared again on return, so the flag in the result covers refusals during this
    // call and not earlier ones.
    size_t refusedBefore = Helpers::refusedTexts();
    auto *symbols = P4RuntimeSymbolTable::generateSymbols(program, evaluatedProgram, refMap,
                                                          typeMap, archHandler);
    archHandler->postCollect(*symbols);

    P4RuntimeAnalyzer analyzer(*symbols, typeMap, refMap, archHandler);
    // A pass of its own, because an action may be added before the walk reaches the table that
    // lists it. A hidden table does not count, so a hidden action listed only there stays out of
    // the P4Info.
    Helpers::forAllEvaluatedBlocks(evaluatedProgram, [&](const IR::Block *block) {
        const auto *tableBlock = block->to<IR::TableBlock>();
        if (tableBlock == nullptr || isHidden(tableBlock->container)) return;
        const auto *actions = Helpers::getTableProperty(tableBlock->container,
                                                        IR::TableProperties::actionsPropertyName);
        const auto *list = actions != nullptr ? actions->value->to<IR::ActionList>() : nullptr;
        if (list == nullptr) return;
        for (const auto *element : list->actionList)
            if (const auto *decl = refMap->getDeclaration(element->getPath(), false))
                if (const auto *action = decl->to<IR::P4Action>())
                    analyzer.listedActions.insert(action);
    });
    // The actions declared outside every control ("-O0" leaves them there).
    for (const auto *object : program->objects) {
        if (const auto *action = object->to<IR::P4Action>()) {
            analyzer.addAction(action);
            analyzer.addExternFunctions(action->body);
        }
    }
    // The main walk. It visits evaluated instances, so a control instantiated twice is handled
    // twice; addAction drops the repeated actions by id.
    Helpers::forAllEvaluatedBlocks(evaluatedProgram, [&](const IR::Block *block) {
        if (const auto *control = block->to<IR::ControlBlock>()) {
            analyzer.analyzeControl(control);
        } else if (const auto *externBlock = block->to<IR::ExternBlock>()) {
            // An array of instances was refused when the symbols were made.
            if (!externBlock->instanceType->is<IR::Type_Array>())
                archHandler->addExternInstance(*symbols, analyzer.p4Info, externBlock);
        } else if (const auto *table = block->to<IR::TableBlock>()) {
            analyzer.addTable(table);
        } else if (const auto *parserBlock = block->to<IR::ParserBlock>()) {
            const auto *parser = parserBlock->container;
            INTERNAL_CHECK(parser != nullptr, "Null parser");
            for (const auto *local : parser->parserLocals)
                if (const auto *valueSet = local->to<IR::P4ValueSet>())
                    analyzer.addValueSet(valueSet);
            // The second argument marks these calls as made in a parser, which decides whether an
            // empty type_info is kept.
            analyzer.addExternFunctions(&parser->states, true);
        }
    });
    forAllMatching<IR::Type_Header>(program, [&](const IR::Type_Header *header) {
        if (isControllerHeader(header)) analyzer.addControllerHeader(header);
    });
    archHandler->postAdd(*symbols, analyzer.p4Info);
    // Runs once the handler has added its last messages, so their names can be checked as well.
    // Zero duplicates report nothing.
    if (size_t duplicates = analyzer.checkForDuplicates())
        error(ErrorType::ERR_DUPLICATE, "Found %1% duplicate name(s) in the P4Info", duplicates);
    analyzer.addPkgInfo(evaluatedProgram, arch);

    // The entries are converted in a second walk into a message of their own. The converter looks
    // up the same symbols as the P4Info, so ids agree between the two.
    P4RuntimeEntriesConverter entriesConverter(*symbols);
    Helpers::forAllEvaluatedBlocks(evaluatedProgram, [&](const IR::Block *block) {
        if (const auto *table = block->to<IR::TableBlock>())
            entriesConverter.addTableEntries(table, refMap, typeMap, archHandler);
        else if (const auto *externBlock = block->to<IR::ExternBlock>();
                 externBlock != nullptr && !externBlock->instanceType->is<IR::Type_Array>())
            archHandler->addExternEntries(entriesConverter.getEntries(), *symbols, externBlock);
    });
    auto *entries = entriesConverter.getEntries();
    return P4RuntimeAPI{analyzer.p4Info, entries, archHandler->getJsonPrintOptions(),
                        entriesConverter.getUnwritable(),
                        Helpers::refusedTexts() != refusedBefore};
}

void P4RuntimeAnalyzer::addExternFunctions(const IR::Node *node, bool inParser) {
    // The handler may leave an empty type_info for an extern function that
    // sends no digest. A call in a control keeps it so, as a digest does;
    // any other call in a parser state or in a called function's body leaves
    // the P4Info as it was.
    bool hadTypeInfo = p4Info->has_type_info();
    // The digest count is taken before the calls: a higher count afterwards means that the handler
    // added a digest, and then type_info has to stay.
    int digests = p4Info->digests_size();
    bool calledHere = false;
    forAllCalls(node, refMap, typeMap, [&](const MethodInstance *instance, bool inBody) {
        if (const auto *function = instance->to<ExternFunction>()) {
            // Set by a call written directly in a control or action, and kept set by later calls;
            // a call found in a called function's body does not count.
            calledHere |= !inBody && !inParser;
            archHandler->addExternFunction(symbols, p4Info, function);
        }
    });
    // Clears only what this call created and left empty. If a parser state calls an extern
    // function, no type_info existed before, and the handler created one without adding a type or
    // a digest, the four conditions hold and it goes. If none was created, type_info() reads as an
    // empty default and clearing changes nothing.
    if (!hadTypeInfo && !calledHere && p4Info->digests_size() == digests &&
        p4Info->type_info().ByteSizeLong() == 0)
        p4Info->clear_type_info();
}

void P4RuntimeAnalyzer::analyzeControl(const IR::ControlBlock *controlBlock) {
    INTERNAL_CHECK(controlBlock != nullptr, "Null controlBlock");
    const auto *control = controlBlock->container;
    INTERNAL_CHECK(control != nullptr, "Null control");
    forAllMatching<IR::P4Action>(&control->controlLocals, [&](const IR::P4Action *action) {
        addAction(action);
        // Done even when addAction returned early, for a hidden action or one already described.
        addExternFunctions(action->body);
    });
    addExternFunctions(control->body);
}

namespace {

/// The action the default-action property names, with its arguments; none
/// after reporting why.
struct DefaultAction {
    const IR::P4Action *action;
    // Not null: a bare action name gets an empty vector, so addTable can loop without a check.
    const IR::Vector<IR::Argument> *arguments;
    bool isConst;
    /// The call that gives the arguments; null without arguments.
    const IR::Expression *call;
};

// Accepts the two spellings of the property: a bare name such as default_action = drop, and a call
// such as default_action = drop(). A missing property or another kind of value is reported and
// gives no value, on which addTable leaves the table out. A name or call that resolves to
// something other than an action is an internal error.
std::optional<DefaultAction> getDefaultAction(const IR::P4Table *table, ReferenceMap *refMap,
                                              TypeMap *typeMap) {
    const auto *property =
        Helpers::getTableProperty(table, IR::TableProperties::defaultActionPropertyName);
    if (property == nullptr) {
        error(ErrorType::ERR_EXPECTED, "Expected table %1% to have a default action", table);
        return std::nullopt;
    }
    const auto *value = property->value->to<IR::ExpressionValue>();
    if (value == nullptr) {
        error(ErrorType::ERR_EXPECTED, "Expected an action: %1%", property);
        return std::nullopt;
    }
    const auto *expr = value->expression;
    if (const auto *path = expr->to<IR::PathExpression>()) {
        const auto *decl = refMap->getDeclaration(path->path, true);
        const auto *action = decl->to<IR::P4Action>();
        INTERNAL_CHECK(action != nullptr, "Expected an action: %1%", expr);
        return DefaultAction{action, new IR::Vector<IR::Argument>(), property->isConstant,
                             nullptr};
    }
    if (const auto *call = expr->to<IR::MethodCallExpression>()) {
        auto *instance = MethodInstance::resolve(call, refMap, typeMap);
        const auto *actionCall = instance ? instance->to<ActionCall>() : nullptr;
        INTERNAL_CHECK(actionCall != nullptr, "Expected an action: %1%", expr);
        return DefaultAction{actionCall->action, call->arguments, property->isConstant, call};
    }
    error(ErrorType::ERR_UNEXPECTED, "Unexpected expression in default action for table %1%: %2%",
          table->controlPlaneName(), expr);
    return std::nullopt;
}

/// The key element's control-plane name, from the `name` annotation that
/// the front end gives every key element.
/// Reports `format`, which begins "%1%%2%", at the key expression `key`,
/// quoting it as written (the IR prints a conditional as "?:"); once for a
/// key, however many instances its table has, as for any positioned node.
template <typename... Args>
void errorAtKey(int kind, const char *format, const IR::Expression *key, const Args &...args) {
    cstring text = Util::writtenText(key->srcInfo);
    // Without source text the node itself fills %1% and an empty string %2%, so args start at %3%
    // in either case.
    if (text.isNullOrEmpty()) {
        error(kind, format, key, "", args...);
        return;
    }
    if (BaseCompileContext::get().errorReporter().alreadyReported(kind, key->srcInfo)) return;
    error(kind, format, key->srcInfo, text, args...);
}

cstring keyElementName(const IR::P4Table *table, const IR::KeyElement *element) {
    const auto *annotation = Helpers::findAnnotation(element, IR::Annotation::nameAnnotation);
    if (annotation != nullptr) {
        const auto &exprs = annotation->getExpr();
        if (exprs.size() != 1) {
            error(ErrorType::ERR_INVALID, "A %1% annotation must have one argument", annotation);
        } else if (const auto *name = exprs.at(0)->to<IR::StringLiteral>()) {
            return name->value;
        } else {
            error(ErrorType::ERR_INVALID, "An %1% annotation's argument must be a string",
                  annotation);
        }
    }
    INTERNAL_BUG("Table '%1%': Match field '%2%' has no @name annotation",
                 table->controlPlaneName(), element->expression);
}

}  // namespace

// Gives the parameters in declaration order as a plain range for FieldIdAllocator. addAction and
// addTable both number this same list, which is what makes the param ids of a default action agree
// with those in the action's own message.
std::vector<const IR::Parameter *> parametersOf(const IR::P4Action *action) {
    std::vector<const IR::Parameter *> params;
    for (const auto *param : action->parameters->parameters) params.push_back(param);
    return params;
}

// Returns one entry per argument, in argument order: for parameters (a, b), the arguments (b = 1,
// a = 2) give {b, a}, and (1, 2) gives {a, b}. An entry is null when the name is unknown or there
// are more arguments than parameters, so callers must check before use.
std::vector<const IR::Parameter *> boundParameters(const IR::P4Action *action,
                                                   const IR::Vector<IR::Argument> &arguments) {
    auto params = parametersOf(action);
    std::vector<const IR::Parameter *> bound;
    for (const auto *argument : arguments) {
        const IR::Parameter *param = nullptr;
        if (!argument->name.name.isNullOrEmpty()) {
            const auto *decl = action->parameters->getDeclByName(argument->name.name);
            param = decl ? decl->to<IR::Parameter>() : nullptr;
        } else if (bound.size() < params.size()) {
            param = params[bound.size()];
        }
        bound.push_back(param);
    }
    return bound;
}

// Collects and checks the key, the action references and the flags first, and adds the table to
// p4Info only after the last early return, so a refused table leaves no half-filled message. Key
// types are the exception: they have been converted into type_info by then. A refused key element
// is dropped by itself and the table can still be written.
void P4RuntimeAnalyzer::addTable(const IR::TableBlock *tableBlock) {
    INTERNAL_CHECK(tableBlock != nullptr, "Null tableBlock");
    const auto *table = tableBlock->container;
    if (isHidden(table)) return;

    int64_t size = Helpers::getTableSize(table);
    auto defaultAction = getDefaultAction(table, refMap, typeMap);
    if (!defaultAction) return;
    typeInfo();

    std::vector<MatchField> matchFields;
    if (const auto *keyProperty =
            Helpers::getTableProperty(table, IR::TableProperties::keyPropertyName)) {
        const auto *key = keyProperty->value->to<IR::Key>();
        if (key == nullptr) {
            error(ErrorType::ERR_INVALID, "%1%: must be a key", keyProperty);
        } else {
            std::vector<const IR::KeyElement *> elements(key->keyElements.begin(),
                                                         key->keyElements.end());
            // Numbers the whole key, including elements left out below. With exact a, selector s,
            // exact b and no @id, a gets 1, s uses up 2 and b gets 3.
            FieldIdAllocator<const IR::KeyElement *> ids(elements.begin(), elements.end());
            for (const auto *element : elements) {
                cstring matchTypeName = getMatchTypeName(element->matchType, refMap);
                auto matchType = getMatchType(matchTypeName);
                if (!matchType) continue;
                uint32_t id = ids.getId(element);
                cstring name = keyElementName(table, element);
                const auto *type = typeMap->getType(element->expression, true);
                INTERNAL_CHECK(type != nullptr, "Couldn't determine type for key element %1%",
                               element);
                // Refused at the key, not at the enumeration's declaration.
                if (type->is<IR::Type_Enum>()) {
                    errorAtKey(
                        ErrorType::ERR_UNSUPPORTED,
                        "%1%%2%: a table key of enumeration type %3% has no width for the "
                        "control plane; key on a serializable enum (enum bit<W>) instead",
                        element->expression, type);
                    continue;
                }
                // A controller addresses a match field by its name alone.
                auto first = std::find_if(matchFields.begin(), matchFields.end(),
                                          [name](const MatchField &f) { return f.name == name; });
                if (first != matchFields.end()) {
                    // annotations is the KeyElement stored by push_back below, so the cast back
                    // succeeds.
                    const auto *used = first->annotations->to<IR::KeyElement>()->expression;
                    cstring usedText = Util::writtenText(used->srcInfo);
                    errorAtKey(
                        ErrorType::ERR_DUPLICATE,
                        "%1%%2%: match field name \"%3%\" of table %4% is already used by %5%%6%",
                        element->expression, name, table->controlPlaneName(),
                        usedText.isNullOrEmpty() ? used->toString() : usedText, used->srcInfo);
                    continue;
                }
                // A match field refers to a named type only by its name, so the type's description
                // has to be in type_info.
                TypeSpecConverter::convert(refMap, typeMap, type, typeInfo());
                // The width is the controller's: a bit<9> type translated to 32 bits is written as
                // 32, and one translated to a string as 0.
                matchFields.push_back({name, id, *matchType, matchTypeName,
                                       getTypeWidth(*type, *typeMap), element,
                                       getTypeName(type, typeMap)});
            }
        }
    }

    // A table the control plane cannot fill is of no use to describe.
    const auto *actionsProperty =
        Helpers::getTableProperty(table, IR::TableProperties::actionsPropertyName);
    if (actionsProperty == nullptr) {
        error(ErrorType::ERR_EXPECTED, "Expected table %1% to have an actions property", table);
        return;
    }
    const auto *actionList = actionsProperty->value->to<IR::ActionList>();
    if (actionList == nullptr) {
        error(ErrorType::ERR_INVALID, "%1%: must be an action list", actionsProperty);
        return;
    }
    std::vector<ActionRef> actionRefs;
    for (const auto *element : actionList->actionList) {
        const auto *decl = refMap->getDeclaration(element->getPath(), true);
        const auto *action = decl->to<IR::P4Action>();
        INTERNAL_CHECK(action != nullptr, "Not an action: '%1%'", decl->to<IR::Node>());
        // The name comes from the action but the annotations from this reference, so @tableonly
        // can differ from table to table.
        actionRefs.push_back({action->controlPlaneName(), element});
    }

    // isConstTable tells that the list is const and hasInitialEntries that it is not empty; one
    // can hold without the other.
    bool isConstTable = getConstTable(table);
    bool hasInitialEntries = false;
    if (const auto *entriesProperty =
            Helpers::getTableProperty(table, IR::TableProperties::entriesPropertyName)) {
        if (const auto *entries = entriesProperty->value->to<IR::EntriesList>())
            hasInitialEntries = !entries->entries.empty();
        else
            error(ErrorType::ERR_INVALID, "%1%: must be a list of entries", entriesProperty);
    }
    // The handler chooses the name. getId and getAlias look up exactly this string, so it must be
    // the one the symbols were collected under.
    cstring name = archHandler->getControlPlaneName(tableBlock);

    auto *message = p4Info->add_tables();
    Helpers::setPreamble(message->mutable_preamble(),
                         symbols.getId(P4RuntimeSymbolType::P4RT_TABLE(), name), name,
                         symbols.getAlias(name), table, archFilter());
    message->set_size(size);

    const auto *action = defaultAction->action;
    uint32_t defaultActionId =
        symbols.getId(P4RuntimeSymbolType::P4RT_ACTION(), action->controlPlaneName());
    // The const id is written only for a const default action, while the initial default action is
    // written in both cases, so a controller can tell a fixed action from a mere starting one.
    if (defaultAction->isConst) message->set_const_default_action_id(defaultActionId);
    auto *initial = message->mutable_initial_default_action();
    initial->set_action_id(defaultActionId);
    auto params = parametersOf(action);
    FieldIdAllocator<const IR::Parameter *> paramIds(params.begin(), params.end());
    auto bound = boundParameters(action, *defaultAction->arguments);
    // bound runs parallel to the arguments, so i indexes both. An argument with no bytes, a failed
    // conversion or no parameter is left out singly and the others are kept.
    for (size_t i = 0; i < bound.size(); ++i) {
        const auto *argument = defaultAction->arguments->at(i);
        const auto *expression = argument->expression;
        // A value the controller sees as a string has no bytes: as for a
        // const entry, P4Info is written and the argument is left out of it.
        if (hasNoControllerBytes(*typeMap, expression)) continue;
        // A named argument binds the parameter of its name, wherever it
        // stands.
        auto value = stringRepr(*typeMap, expression, argument, defaultAction->call);
        if (!value || bound[i] == nullptr) continue;
        auto *arg = initial->add_arguments();
        // Taken from the parameter and not from i: for parameters (a, b) without @id, the
        // arguments (b = 1, a = 2) are written with ids 2 and 1.
        arg->set_param_id(paramIds.getId(bound[i]));
        arg->set_value(*value);
    }

    for (const auto &ref : actionRefs) {
        auto *actionRef = message->add_action_refs();
        actionRef->set_id(symbols.getId(P4RuntimeSymbolType::P4RT_ACTION(), ref.name));
        Helpers::addAnnotations(actionRef, ref.annotations);
        // A reference has no name, id or documentation of its own in P4Info.
        for (const auto *annotation : ref.annotations->getAnnotations())
            if (Helpers::isPreambleAnnotation(annotation->name.name))
                warning(ErrorType::WARN_IGNORE,
                        "Ignoring annotation %1% on the reference to action '%2%' in table '%3%'; "
                        "annotate the action's declaration",
                        annotation, ref.name, name);
        bool tableOnly =
            Helpers::findAnnotation(ref.annotations, IR::Annotation::tableOnlyAnnotation);
        bool defaultOnly =
            Helpers::findAnnotation(ref.annotations, IR::Annotation::defaultOnlyAnnotation);
        if (tableOnly && defaultOnly) {
            // At the reference, which holds the two annotations.
            error(ErrorType::ERR_INVALID,
                  "%1%Table '%2%' has an action reference ('%3%') which is annotated with both "
                  "'@tableonly' and '@defaultonly'",
                  ref.annotations->to<IR::Node>()->srcInfo, name, ref.name);
        }
        // With neither annotation, scope keeps its protobuf default, TABLE_AND_DEFAULT. With both,
        // the error above is reported and TABLE_ONLY is set.
        if (tableOnly)
            actionRef->set_scope(p4configv1::ActionRef::TABLE_ONLY);
        else if (defaultOnly)
            actionRef->set_scope(p4configv1::ActionRef::DEFAULT_ONLY);
    }

    for (const auto &field : matchFields) {
        auto *matchField = message->add_match_fields();
        matchField->set_id(field.id);
        matchField->set_name(field.name.string());
        Helpers::addAnnotations(matchField, field.annotations);
        Helpers::addDocumentation(matchField, field.annotations);
        // match_type and other_match_type belong to one oneof, so exactly one is written; a kind
        // that getMatchType does not know goes out by name.
        if (field.matchType != p4configv1::MatchField::UNSPECIFIED)
            matchField->set_match_type(field.matchType);
        else
            matchField->set_other_match_type(field.matchTypeName.string());
        matchField->set_bitwidth(field.bitwidth);
        // Checked first because mutable_type_name would create the submessage even for a type
        // without a name.
        if (!field.typeName.isNull())
            matchField->mutable_type_name()->set_name(field.typeName.string());
    }

    if (isConstTable) message->set_is_const_table(true);
    if (hasInitialEntries) message->set_has_initial_entries(true);
    archHandler->addTableProperties(symbols, p4Info, message, tableBlock);
}

// Describes an action once. A hidden one is left out unless a visible table lists it, because that
// table's action reference carries its id and a controller must be able to find it.
void P4RuntimeAnalyzer::addAction(const IR::P4Action *action) {
    if (isHidden(action) && !listedActions.count(action)) return;
    cstring name = action->controlPlaneName();
    uint32_t id = symbols.getId(P4RuntimeSymbolType::P4RT_ACTION(), name);
    // An action is met again when its control has several instances; insert fails for the known id
    // and no second message is made.
    if (!actionIds.insert(id).second) return;

    auto *message = p4Info->add_actions();
    Helpers::setPreamble(message->mutable_preamble(), id, name, symbols.getAlias(name), action,
                         archFilter());
    auto params = parametersOf(action);
    FieldIdAllocator<const IR::Parameter *> ids(params.begin(), params.end());
    std::map<cstring, const IR::Parameter *> paramNames;
    for (const auto *param : params) {
        // A controller addresses an action parameter by its name alone.
        auto [named, fresh] = paramNames.emplace(param->controlPlaneName(), param);
        // emplace leaves the first parameter in the map, so named gives the earlier holder of the
        // name for the error.
        if (!fresh) {
            error(ErrorType::ERR_DUPLICATE,
                  "%1%: parameter name \"%2%\" of action %3% is already used by %4%",
                  param->name, param->controlPlaneName(), name, named->second->name);
            continue;
        }
        // Added before the type is checked, so a parameter with a refused type still appears with
        // its id and name.
        auto *paramMessage = message->add_params();
        paramMessage->set_id(ids.getId(param));
        paramMessage->set_name(param->controlPlaneName().string());
        Helpers::addAnnotations(paramMessage, param);
        Helpers::addDocumentation(paramMessage, param);
        const auto *type = typeMap->getType(param, true);
        if (type == nullptr) continue;  // after an earlier error
        if (!type->is<IR::Type_Bits>() && !type->is<IR::Type_Boolean>() &&
            !type->is<IR::Type_Newtype>() && !type->is<IR::Type_SerEnum>() &&
            !type->is<IR::Type_Enum>()) {
            error(ErrorType::ERR_TYPE_ERROR,
                  "Action parameter %1% has a type which is not bit<>, int<>, bool, type or "
                  "serializable enum",
                  param);
            continue;
        }
        // A plain enum has no width, and asking for one would be reported as an error, so bitwidth
        // stays unset.
        if (!type->is<IR::Type_Enum>()) paramMessage->set_bitwidth(getTypeWidth(*type, *typeMap));
        TypeSpecConverter::convert(refMap, typeMap, type, typeInfo());
        cstring typeName = getTypeName(type, typeMap);
        // A type that getTypeName names is written by that name and a plain enum by its
        // control-plane name; another type without a name gets no type_name.
        if (!typeName.isNull())
            paramMessage->mutable_type_name()->set_name(typeName.string());
        else if (const auto *enumType = type->to<IR::Type_Enum>())
            paramMessage->mutable_type_name()->set_name(enumType->controlPlaneName().string());
    }
}

}  // namespace P4::ControlPlaneAPI
