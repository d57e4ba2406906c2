#include "ir/json_loader.h"

#include <algorithm>
#include <cstdint>
#include <istream>
#include <limits>
#include <map>
#include <regex>
#include <vector>

#include "ir/ir.h"

namespace P4 {

JSONLoader::JSONLoader(std::istream& in, std::string name)
    : nodeTable(new std::unordered_map<int, IR::Node*>()),
      ownedSource(std::make_unique<Source>(std::move(name), in)),
      source(ownedSource.get()) {
    try {
        readStrictJson(in, ownedTree);
        if (ownedTree != nullptr) {
            in >> std::ws;
            if (in.good() && in.peek() != std::char_traits<char>::eof())
                throw JsonData::error("text after the JSON value", static_cast<long>(in.tellg()));
        }
    } catch (const JsonData::error& e) {
        std::string where = source->location.desc(e);
        if (where.empty()) where = source->location.name + ":";
        throw JsonData::error(where + " " + e.what(), e.pos);
    }
    current = ownedTree.get();
    scanIds();
}

void JSONLoader::scanIds() {
    // Without recursion: the tree may be as deep as the reader allows.
    std::unordered_map<int, const JsonObject*> full;
    size_t nodes = 0;
    long highest = -1;
    std::vector<const JsonData*> pending;
    if (ownedTree) pending.push_back(ownedTree.get());
    while (!pending.empty()) {
        const JsonData* value = pending.back();
        pending.pop_back();
        if (const auto* vec = value->to<JsonVector>()) {
            for (auto it = vec->rbegin(); it != vec->rend(); ++it)
                if (*it) pending.push_back(it->get());
            continue;
        }
        const auto* obj = value->to<JsonObject>();
        if (obj == nullptr) continue;
        for (auto it = obj->rbegin(); it != obj->rend(); ++it)
            if (it->second) pending.push_back(it->second.get());
        if (obj->get("Node_Type"_cs) != nullptr) ++nodes;
        const auto* number = obj->get("Node_ID"_cs);
        const auto* n = number ? number->to<JsonNumber>() : nullptr;
        if (n == nullptr || n->value < 0 || n->value > maxNodeId) continue;
        int id = static_cast<int>(n->value);
        if (id > highest) highest = id;
        // An object with more than its id is a node written in full.
        if (obj->size() < 2) continue;
        auto [at, added] = full.emplace(id, obj);
        if (!added) {
            JSONLoader(obj, *this).fail("Node_ID " + std::to_string(id) +
                                        " is already the id of the node at " +
                                        source->location.desc(*at->second));
        }
    }
    // Nodes made while loading (default members, fresh ids) must not take an
    // id that a later object of the file holds.
    if (highest >= IR::Node::currentId) IR::Node::currentId = static_cast<int>(highest) + 1;
    checkExpansion(full, nodes);
}

namespace {

// The passes walk the program as a tree: a node shared by "Node_ID" is
// walked once for every place it is referred from. In the files --toJSON
// writes, types, actions and expressions shared so make the tree up to some
// 200 times as many nodes as the file; one that shares its nodes level upon
// level doubles the tree at each level, and the compile would not end.
constexpr uint64_t kExpansionFactor = 4096;
// Small files may expand more than by the factor: a tree of this many nodes
// is compiled in a few seconds.
constexpr uint64_t kExpansionFloor = uint64_t(1) << 22;

}  // namespace

void JSONLoader::checkExpansion(const std::unordered_map<int, const JsonObject*>& full,
                                size_t nodes) {
    const uint64_t cap = std::max(kExpansionFloor, kExpansionFactor * nodes);
    // The node a reference stands for; the value itself for any other.
    auto target = [&](const JsonData* value) -> const JsonData* {
        const auto* obj = value->to<JsonObject>();
        if (obj == nullptr || obj->size() != 1) return value;
        const auto* number = obj->get("Node_ID"_cs);
        const auto* n = number ? number->to<JsonNumber>() : nullptr;
        if (n == nullptr || n->value < 0 || n->value > maxNodeId) return value;
        auto found = full.find(static_cast<int>(n->value));
        return found == full.end() ? value : found->second;
    };
    // The tree size of each node with an id, once known; `open` while its
    // own members are counted (a reference to it from there is a cycle, which
    // loading refuses, counted once here).
    constexpr uint64_t open = std::numeric_limits<uint64_t>::max();
    std::unordered_map<const JsonData*, uint64_t> sizes;
    struct Frame {
        const JsonData* value;
        JsonObject::const_iterator member;
        size_t element = 0;
        uint64_t size = 0;
    };
    // Without recursion, as scanIds; a reference to a node not counted yet
    // counts that node first.
    std::vector<Frame> stack;
    uint64_t total = 0;
    auto add = [&](uint64_t size) {
        uint64_t& sum = stack.empty() ? total : stack.back().size;
        sum = size > cap ? cap + 1 : std::min(sum + size, cap + 1);
    };
    auto enter = [&](const JsonData* value) {
        value = target(value);
        auto known = sizes.find(value);
        if (known != sizes.end()) {
            add(known->second == open ? 1 : known->second);
            return;
        }
        Frame frame{value, {}};
        if (const auto* obj = value->to<JsonObject>()) {
            frame.member = obj->begin();
            if (obj->get("Node_Type"_cs) != nullptr) frame.size = 1;
            if (obj->get("Node_ID"_cs) != nullptr) sizes.emplace(value, open);
        } else if (!value->is<JsonVector>()) {
            return;
        }
        stack.push_back(frame);
    };
    if (ownedTree) enter(ownedTree.get());
    while (!stack.empty()) {
        Frame& frame = stack.back();
        const JsonData* next = nullptr;
        if (const auto* obj = frame.value->to<JsonObject>()) {
            while (next == nullptr && frame.member != obj->end())
                next = (frame.member++)->second.get();
        } else {
            const auto* vec = frame.value->to<JsonVector>();
            while (next == nullptr && frame.element < vec->size())
                next = (*vec)[frame.element++].get();
        }
        if (next != nullptr) {
            enter(next);
            continue;
        }
        Frame done = frame;
        stack.pop_back();
        if (auto at = sizes.find(done.value); at != sizes.end()) at->second = done.size;
        if (done.size > cap) {
            JSONLoader(done.value, *this)
                .fail("the file shares nodes too often: its tree, with every node shared by "
                      "Node_ID expanded, has more than " +
                      std::to_string(cap) + " nodes, for " + std::to_string(nodes) +
                      " in the file");
        }
        add(done.size);
    }
}

JSONLoader::JSONLoader(const JSONLoader& parent, std::string_view field)
    : nodeTable(parent.nodeTable),
      source(parent.source),
      context(parent.context),
      nodeObject(parent.nodeObject),
      inputSources(parent.inputSources) {
    const auto* obj = parent.current ? parent.current->to<JsonObject>() : nullptr;
    if (obj == nullptr) return;
    if (const auto* type = obj->get("Node_Type"_cs); type && type->is<JsonString>()) {
        context = cstring(*type->to<JsonString>());
        nodeObject = obj;
    }
    // A name never interned is no member name: the reader interns them all.
    cstring key = cstring::get_cached(field);
    if (key.isNull()) return;
    auto it = obj->find(key);
    if (it != obj->end()) current = it->second.get();
}

JSONLoader::JSONLoader(const JsonData* value, const JSONLoader& from)
    : nodeTable(from.nodeTable),
      source(from.source),
      context(from.context),
      nodeObject(from.nodeObject),
      inputSources(from.inputSources),
      current(value) {}

JSONLoader::~JSONLoader() = default;

bool JSONLoader::error(std::string_view message) const {
    if (errorCallback && !errorCallback(*this, message)) return false;
    std::string where;
    if (source != nullptr) {
        where = current ? source->location.desc(*current) : std::string();
        if (where.empty()) where = source->location.name + ":";
    }
    std::string text = where.empty() ? std::string() : where + " ";
    if (const auto* obj = current ? current->to<JsonObject>() : nullptr) {
        if (const auto* type = obj->get("Node_Type"_cs); type && type->is<JsonString>())
            text += std::string(*type->to<JsonString>()) + ": ";
        else if (!context.isNull())
            text += std::string(context.string_view()) + ": ";
    } else if (!context.isNull()) {
        text += std::string(context.string_view()) + ": ";
    }
    text += message;
    throw JsonData::error(text, current);
}

bool JSONLoader::softError(std::string_view message) const {
    if (JsonData::strict) return error(message);
    if (errorCallback) errorCallback(*this, message);
    return false;
}

void JSONLoader::fail(std::string_view message) const {
    error(message);
    // Only a callback that lets loading go on gets here; a value of the
    // wrong kind cannot be used, though.
    throw JsonData::error(std::string(message), current);
}

JSONLoader JSONLoader::elementAt(std::string_view field, std::size_t i) const {
    JSONLoader list(*this, field);
    const auto* vec = list.current ? list.current->to<JsonVector>() : nullptr;
    const JsonData* item = vec && i < vec->size() ? (*vec)[i].get() : nullptr;
    return JSONLoader(item ? item : list.current, list);
}

void JSONLoader::wrongClass(const IR::Node* node, std::string_view expected) const {
    fail("Node_ID " + std::to_string(node->id) + " is a " +
         std::string(node->node_type_name().string_view()) + ", not a " + std::string(expected));
}

int JSONLoader::saturatedInt() const {
    const auto* n = current->to<JsonNumber>();
    if (n == nullptr) fail("expected a number");
    if (n->value > INT_MAX) return INT_MAX;
    if (n->value < INT_MIN) return INT_MIN;
    return static_cast<int>(n->value);
}

bool JSONLoader::nodeId(int& id) const {
    JSONLoader field(*this, "Node_ID");
    if (field.current == nullptr) return false;
    const auto* n = field.current->to<JsonNumber>();
    if (n == nullptr) field.fail("Node_ID: expected a number");
    if (n->value > maxNodeId)
        field.fail("Node_ID " + shortNumber(n->value) + " is out of range (0 to " +
                   std::to_string(maxNodeId) + ")");
    id = n->value < 0 ? -1 : static_cast<int>(n->value);
    return true;
}

std::string JSONLoader::shortNumber(const big_int& value) {
    std::ostringstream text;
    text << value;
    std::string digits = text.str();
    return digits.size() <= 24 ? digits : digits.substr(0, 20) + "...";
}

// The loader recurses through get_node, construct and a class's loading
// constructor once for every level of the tree; what is not needed on the
// way down is kept in functions of their own, off that path's frames.

IR::Node* JSONLoader::construct(NodeFactory factory) {
    try {
        return factory(*this);
    } catch (const Util::CompilerBug& e) {
        failedChecks(e);
        throw;
    }
}

void JSONLoader::failedChecks(const Util::CompilerBug& e) const {
    // The check's own words, without the heading of an internal failure.
    std::string text = e.what();
    auto banner = text.find("Compiler Bug");
    if (banner != std::string::npos) {
        auto colon = text.find(": ", banner);
        if (colon != std::string::npos) text = text.substr(colon + 2);
    }
    // A check of a missing field names the compiler's source line first
    // (ir-type-validate.cpp:79: Null path): the file's reader needs the rest.
    static const std::regex sourceLine(R"(^[^\s:]+\.cpp:[0-9]+: )");
    text = std::regex_replace(text, sourceLine, "", std::regex_constants::format_first_only);
    int id = -1;
    nodeId(id);
    error("Node_ID " + std::to_string(id) + " fails its checks: " + text);
}

void JSONLoader::checkLoaded(const IR::Node* node) const {
    // Names are looked up, printed and compared everywhere afterwards; an
    // empty one would reach the pipeline as a field or member of no name.
    if (const auto* decl = node->to<IR::IDeclaration>()) {
        cstring name = decl->getName().name;
        if (name.isNull()) error("a declaration without a name");
        if (name.isNullOrEmpty()) error("a declaration with an empty name");
    }
    if (const auto* member = node->to<IR::Member>(); member && member->member.name.isNullOrEmpty())
        error("a member access without a member name");
    // As the front end refuses them in source: the passes after it take a
    // width for a count of bits. An empty varbit is a valid type.
    int width = 0;
    if (const auto* bits = node->to<IR::Type_Bits>()) {
        width = bits->size;
        if (width == 0 && bits->isSigned && bits->expression == nullptr)
            error("Width of signed type cannot be zero");
    } else if (const auto* varbits = node->to<IR::Type_Varbits>()) {
        width = varbits->size;
    }
    if (width < 0) error("Width " + std::to_string(width) + " of type cannot be negative");
    // The value of an integer token is read from its text past the width
    // and the skip: a record that does not describe its text would be read
    // from beyond it.
    if (const auto* token = node->to<IR::AnnotationToken>();
        token && token->constInfo && !token->constInfo->isLexerLiteral()) {
        const auto& literal = *token->constInfo;
        if (literal.text.isNull()) error("constInfo: an integer literal without its text");
        error("constInfo: \"" + std::string(literal.text.string_view()) + "\" is no integer literal" +
              " with skip " + std::to_string(literal.skip) + ", base " +
              std::to_string(literal.base) + " and hasWidth " + (literal.hasWidth ? "true" : "false"));
    }
}

void JSONLoader::checkPlaced(const IR::Node* node) const {
    // Every constant made in a compile is fitted to its type; one that does
    // not fit would be written to the pipeline as it is, or stop the back end.
    const auto* constant = node->to<IR::Constant>();
    if (constant == nullptr) return;
    // A constant is a number of some width or of none; the checks of the
    // program take any other type for a fault of the compiler's own.
    if (constant->type != nullptr && !constant->type->is<IR::Type_Bits>() &&
        !constant->type->is<IR::Type_InfInt>() && !constant->type->is<IR::Type_Unknown>()) {
        error("a constant of type " + std::string(constant->type->toString().string_view()));
        return;
    }
    const auto* bits = constant->type ? constant->type->to<IR::Type_Bits>() : nullptr;
    if (bits == nullptr || bits->expression != nullptr || bits->size < 0) return;
    // The bits the value needs, counted without making 2^width: a width may
    // be far beyond any value.
    const big_int& value = constant->value;
    bool fits = bits->isSigned || value >= 0;
    if (fits) {
        big_int magnitude = value < 0 ? -value - 1 : value;
        unsigned needed = magnitude == 0 ? 0 : boost::multiprecision::msb(magnitude) + 1;
        if (bits->isSigned && value != 0) ++needed;
        fits = needed <= static_cast<unsigned>(bits->size);
    }
    if (fits) return;
    std::string where;
    if (constant->srcInfo.isValid())
        where = " (" + std::string(constant->srcInfo.toPositionString().string_view()) + ")";
    error("value " + shortNumber(value) + " does not fit its type " +
          std::string(bits->toString().string_view()) + where);
}

void JSONLoader::readInputSources() {
    // Like the positions themselves, a malformed text is ignored.
    JSONLoader field(*this, "Input_Sources");
    const auto* obj = field.current ? field.current->to<JsonObject>() : nullptr;
    if (obj == nullptr) return;
    const auto* linesValue = obj->get("lines"_cs);
    const auto* mapValue = obj->get("line_map"_cs);
    const auto* lines = linesValue ? linesValue->to<JsonVector>() : nullptr;
    const auto* map = mapValue ? mapValue->to<JsonVector>() : nullptr;
    if (lines == nullptr || map == nullptr) return;
    std::vector<std::string_view> text;
    for (const auto& item : *lines) {
        const auto* line = item->to<JsonString>();
        if (line == nullptr) return;
        std::string_view view(*line);
        // Only the last line may lack its terminator; none holds another.
        if (!text.empty() && (text.back().empty() || text.back().back() != '\n')) return;
        size_t feed = view.find('\n');
        if (feed != std::string_view::npos && feed + 1 != view.size()) return;
        text.push_back(view);
    }
    std::map<std::uint32_t, Util::SourceFileLine> marks;
    for (const auto& item : *map) {
        const auto* entry = item->to<JsonObject>();
        if (entry == nullptr) return;
        const auto* key = entry->get("key"_cs);
        const auto* file = entry->get("file"_cs);
        const auto* line = entry->get("line"_cs);
        if (key == nullptr || !key->is<JsonNumber>() || file == nullptr ||
            !file->is<JsonString>() || line == nullptr || !line->is<JsonNumber>())
            return;
        const big_int& k = key->to<JsonNumber>()->value;
        const big_int& l = line->to<JsonNumber>()->value;
        if (k < 0 || k > text.size() + 1 || l < 0 || l > UINT32_MAX) return;
        marks.emplace(static_cast<std::uint32_t>(k),
                      Util::SourceFileLine(cstring(*file->to<JsonString>()),
                                           static_cast<unsigned>(l)));
    }
    // The writer maps the first line always; without that entry the text
    // would name no file and count lines of the preprocessed stream.
    if (!text.empty() && marks.count(1) == 0) return;
    auto* sources = new Util::InputSources();
    size_t appended = 0;
    for (const auto& [key, mark] : marks) {
        // Line 0 is mapped by the constructor.
        if (key == 0) continue;
        while (sources->getCurrentLineNumber() < key && appended < text.size())
            sources->appendText(std::string(text[appended++]).c_str());
        if (sources->getCurrentLineNumber() == key)
            sources->mapLine(mark.fileName.string_view(), mark.sourceLine);
    }
    while (appended < text.size()) sources->appendText(std::string(text[appended++]).c_str());
    sources->seal();
    inputSources = sources;
}

IR::Node* JSONLoader::build(NodeFactory factory) {
    IR::Node* node = construct(factory);
    checkLoaded(node);
    return node;
}

bool JSONLoader::prepare(NodeFactory& factory, int& id, IR::Node*& found) const {
    if (current == nullptr || current->is<JsonNull>()) return false;
    const auto* obj = current->to<JsonObject>();
    if (obj == nullptr) fail("expected a node object");
    // Without a usable id (reported by the node's own loading) the node gets
    // a fresh one and cannot be referred to.
    if (!nodeId(id)) id = -1;
    if (id >= 0) {
        auto seen = nodeTable->find(id);
        if (seen != nodeTable->end()) {
            found = seen->second;
            return false;
        }
        if (obj->size() == 1)
            fail("Node_ID " + std::to_string(id) + " refers to no node read before");
    }
    if (factory == nullptr) {
        JSONLoader type(*this, "Node_Type");
        if (type.current == nullptr) error("missing field Node_Type");
        const auto* name = type.current->to<JsonString>();
        if (name == nullptr) type.fail("Node_Type: expected a string");
        factory = factoryOf(*name);
        if (factory == nullptr) type.fail("unknown Node_Type \"" + *name + "\"");
    }
    return true;
}

IR::Node* JSONLoader::get_node(NodeFactory factory) {
    int id = -1;
    IR::Node* found = nullptr;
    if (!prepare(factory, id, found)) return found;
    IR::Node* node = construct(factory);
    checkLoaded(node);
    if (id >= 0) nodeTable->emplace(id, node);
    node->sourceInfoFromJSON(*this);
    checkPlaced(node);
    return node;
}

JSONLoader::NodeFactory JSONLoader::factoryOf(const std::string& name) {
    cstring key = cstring::get_cached(name);
    if (key.isNull()) return nullptr;
    auto entry = IR::unpacker_table.find(key);
    if (entry != IR::unpacker_table.end()) return entry->second;
    // A container written as an element of a vector of nodes names its own
    // class; it is reached through no table of node classes.
    static const std::map<cstring, NodeFactory>* containers = [] {
        auto* table = new std::map<cstring, NodeFactory>();
#define QZM_VECTOR_FACTORY(V, T) table->emplace(IR::V<IR::T>::static_type_name(), &IR::V<IR::T>::fromJSON);
#define QZM_NAMEMAP_FACTORY(T, M) \
    table->emplace(IR::NameMap<T, M>::static_type_name(), &IR::NameMap<T, M>::fromJSON);
        IRNODE_ALL_VECTORS(QZM_VECTOR_FACTORY)
        IRNODE_ALL_NAMEMAPS(QZM_NAMEMAP_FACTORY)
#undef QZM_VECTOR_FACTORY
#undef QZM_NAMEMAP_FACTORY
        return table;
    }();
    auto container = containers->find(key);
    return container == containers->end() ? nullptr : container->second;
}

void JSONLoader::unpack_declarations(string_map<const IR::IDeclaration*>& index) {
    const auto* obj = current->to<JsonObject>();
    if (obj == nullptr) fail("expected an object");
    index.clear();
    for (const auto& [name, member] : *obj) {
        JSONLoader element(member.get(), *this);
        IR::Node* node = element.get_node();
        if (node == nullptr) element.fail("null declaration for the name " + quoted(name));
        const IR::IDeclaration* decl = node->to<IR::IDeclaration>();
        if (decl == nullptr) element.wrongClass(node, "IDeclaration");
        if (index.find(name) == index.end()) index.emplace(name, decl);
    }
}

void JSONLoader::unpack_node_map(ordered_map<const IR::Node*, const IR::CompileTimeValue*>& map) {
    map.clear();
    auto entry = [&](JSONLoader& element) {
        const IR::Node* key = nullptr;
        if (!element.load("first", key)) element.error("missing field first");
        const IR::CompileTimeValue* value = nullptr;
        JSONLoader second(element, "second");
        if (second.current == nullptr) {
            element.error("missing field second");
        } else if (IR::Node* node = second.get_node()) {
            value = node->to<IR::CompileTimeValue>();
            if (value == nullptr) second.wrongClass(node, "CompileTimeValue");
        }
        if (map.find(key) == map.end()) map.emplace(key, value);
    };
    if (const auto* vec = current->to<JsonVector>()) {
        for (const auto& item : *vec) {
            JSONLoader element(item.get(), *this);
            entry(element);
        }
    } else {
        fail("expected a vector");
    }
}

bool JSONLoader::sourceInfoOf(const JsonData* object, Util::SourceInfo& where) const {
    if (object == nullptr) return false;
    JSONLoader holder(object, *this);
    JSONLoader info(holder, "Source_Info");
    if (info.current == nullptr || !info.current->is<JsonObject>()) return false;
    // Malformed parts are ignored: the position only serves messages.
    auto text = [&](std::string_view key, cstring& out) {
        JSONLoader f(info, key);
        if (f.current == nullptr) return;
        if (const auto* s = f.current->to<JsonString>())
            out = cstring(*s);
        else if (f.current->is<JsonNull>())
            out = cstring();
    };
    auto number = [&](std::string_view key, int& out) {
        JSONLoader f(info, key);
        if (f.current == nullptr) return;
        if (const auto* n = f.current->to<JsonNumber>()) {
            if (n->value > INT_MAX)
                out = INT_MAX;
            else if (n->value < INT_MIN)
                out = INT_MIN;
            else
                out = static_cast<int>(n->value);
        }
    };
    cstring filename = cstring::empty;
    cstring brief = cstring::empty;
    int line = -1;
    int column = -1;
    text("filename", filename);
    number("line", line);
    number("column", column);
    text("source_fragment", brief);
    where = Util::SourceInfo(filename, line, column, brief);
    // With the writing run's text and the node's own range, the position is
    // the one that run had: it names, merges and quotes alike.
    JSONLoader range(info, "range");
    const auto* bounds = range.current ? range.current->to<JsonVector>() : nullptr;
    if (inputSources == nullptr || bounds == nullptr || bounds->size() != 4) return true;
    unsigned value[4];
    for (size_t i = 0; i < 4; ++i) {
        const auto* n = bounds->at(i)->to<JsonNumber>();
        if (n == nullptr || n->value < 0 || n->value > UINT32_MAX) return true;
        value[i] = static_cast<unsigned>(n->value);
    }
    Util::SourcePosition start, end;
    for (auto [at, pos] : {std::pair{0, &start}, std::pair{2, &end}}) {
        unsigned lineNumber = value[at];
        if (lineNumber == 0 || lineNumber > inputSources->getCurrentLineNumber()) return true;
        if (value[at + 1] > inputSources->getLine(lineNumber).size()) return true;
        *pos = Util::SourcePosition(lineNumber, value[at + 1]);
    }
    if (end < start) return true;
    where = Util::SourceInfo(inputSources, start, end);
    return true;
}

}  // namespace P4

namespace P4::IR {

Node::Node(JSONLoader& json) : srcInfo(cstring::empty, -1, -1, cstring::empty), id(-1) {
    JSONLoader field(json, "Node_ID");
    if (field.current == nullptr) {
        json.softError("missing field Node_Id");
    } else {
        const auto* n = field.current->to<JsonNumber>();
        if (n == nullptr) {
            field.error("Node_ID: expected a number");
        } else if (n->value > JSONLoader::maxNodeId) {
            field.error("Node_ID " + JSONLoader::shortNumber(n->value) + " is out of range (0 to " +
                        std::to_string(JSONLoader::maxNodeId) + ")");
        } else if (n->value >= 0) {
            id = static_cast<int>(n->value);
        }
    }
    // A negative id asks for a fresh one.
    if (id < 0) {
        id = currentId++;
    } else if (id >= currentId) {
        currentId = id + 1;
    }
    clone_id = id;
}

void Node::sourceInfoFromJSON(JSONLoader& json) { json.sourceInfoOf(json.current, srcInfo); }

}  // namespace P4::IR
