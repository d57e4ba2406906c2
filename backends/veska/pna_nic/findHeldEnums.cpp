#include "backends/veska/pna_nic/findHeldEnums.h"

#include "frontends/common/parser_options.h"
#include "lib/error.h"

namespace P4::VESKA {

std::string FindHeldEnums::positionKey(const Util::SourceInfo &position) {
    // A reloaded position is live when the IR file carried its input text,
    // and restored otherwise; both name the same file, line and column.
    if (position.isValid()) {
        unsigned line = 0;
        unsigned column = 0;
        cstring file = position.toSourcePositionData(&line, &column);
        if (file.isNullOrEmpty()) return {};
        return file.string() + ":" + std::to_string(line) + ":" + std::to_string(column);
    }
    if (position.getFilename().isNullOrEmpty()) return {};
    return position.getFilename().string() + ":" + std::to_string(position.getLine()) + ":" +
           std::to_string(position.getColumn());
}

bool FindHeldEnums::preorder(const IR::P4Program *program) {
    architectureEnums.clear();
    heldAt.clear();
    readByName.clear();
    policy->readProgramFile(program);
    for (const auto *object : program->objects) {
        const auto *type = object->to<IR::Type_Enum>();
        if (type == nullptr || !policy->fromArchitectureFile(type)) continue;
        architectureEnums.emplace(lowered ? positionKey(type->srcInfo) : type->name.name.string(),
                                  type->name.name);
    }
    if (architectureEnums.empty()) return false;
    // A typedef of an architecture enum names it too; the typedef itself
    // holds no value.
    std::set<const IR::Node *> aliases;
    for (bool grew = !lowered; grew;) {
        grew = false;
        for (const auto *object : program->objects) {
            const auto *alias = object->to<IR::Type_Typedef>();
            const auto *named = alias ? alias->type->to<IR::Type_Name>() : nullptr;
            if (named == nullptr || aliases.count(alias) != 0) continue;
            auto found = architectureEnums.find(named->path->name.name.string());
            if (found == architectureEnums.end()) continue;
            architectureEnums.emplace(alias->name.name.string(), found->second);
            aliases.insert(alias);
            grew = true;
        }
    }
    for (const auto *object : program->objects) {
        if (aliases.count(object) != 0) continue;
        // The architecture and core files name their own enums in their
        // extern declarations: that is no data of the program's.
        if (!lowered && object->srcInfo.isValid() &&
            (isSystemFile(object->srcInfo.getSourceFile()) ||
             policy->isArchitectureFile(object->srcInfo.getSourceFile())))
            continue;
        visit(object);
    }
    for (const auto &[name, use] : heldAt) {
        if (readByName.count(name) != 0)
            error(ErrorType::ERR_UNSUPPORTED,
                  "%1%: VESKA cannot hold values of this enum in a program that also gives one "
                  "of its members to an extern instance or a table property",
                  use);
        else
            policy->holdsAsData(name);
    }
    return false;
}

bool FindHeldEnums::preorder(const IR::TypeNameExpression *expression) {
    const auto *type = expression->typeName->to<IR::Type_Name>();
    if (lowered || type == nullptr) return false;
    if (findContext<IR::Declaration_Instance>() == nullptr) {
        if (findContext<IR::Property>() == nullptr) return false;
        // In a table property, a key of an entry, a key expression or an
        // action's argument is the table's data, a number like any other
        // value; the back end reads by name only the others (the value of
        // pna_idle_timeout, the arguments of an instance made in place).
        if (findContext<IR::Entry>() != nullptr || findContext<IR::KeyElement>() != nullptr ||
            findContext<IR::MethodCallExpression>() != nullptr)
            return false;
    }
    auto found = architectureEnums.find(type->path->name.name.string());
    if (found != architectureEnums.end()) readByName.insert(found->second);
    return false;
}

bool FindHeldEnums::preorder(const IR::Type_Name *type) {
    if (lowered) return false;
    auto found = architectureEnums.find(type->path->name.name.string());
    if (found != architectureEnums.end()) heldAt.emplace(found->second, type);
    return false;
}

bool FindHeldEnums::preorder(const IR::Type_Bits *type) {
    if (!lowered) return false;
    std::string key = positionKey(type->srcInfo);
    if (key.empty()) return false;
    auto found = architectureEnums.find(key);
    if (found != architectureEnums.end()) policy->holdsAsData(found->second);
    return false;
}

}  // namespace P4::VESKA
