#include "ir/json_generator.h"

#include "ir/ir.h"
#include "lib/json.h"
#include "lib/written_text.h"

namespace P4 {

void JSONGenerator::newline() { out << std::endl << indent; }

void JSONGenerator::emit_tag(std::string_view key) {
    switch (state) {
        case OBJECT_OPENED:
            out << "{";
            ++indent;
            newline();
            break;
        case OBJECT_HAS_MEMBER:
            out << ",";
            newline();
            break;
        default:
            INTERNAL_BUG("invalid json output state for emit_tag");
    }
    out << "\"" << cstring(key).escapeJson() << "\" : ";
    state = OBJECT_AFTER_KEY;
}

JSONGenerator::state_restore_t JSONGenerator::begin_object() {
    if (state == OBJECT_OPENED || state == OBJECT_HAS_MEMBER || state == OBJECT_BARE_VALUE)
        INTERNAL_BUG("invalid json output state in begin_object");
    writer_state_t saved = state;
    state = OBJECT_OPENED;
    return state_restore_t(*this, saved, true);
}

void JSONGenerator::end_object(state_restore_t& guard) {
    if (guard.open_kind != state_restore_t::OBJECT)
        INTERNAL_BUG("invalid previous state in end_object");
    guard.open_kind = state_restore_t::CLOSED;
    switch (state) {
        case OBJECT_OPENED:
            out << "{}";
            break;
        case OBJECT_HAS_MEMBER:
            --indent;
            newline();
            out << "}";
            break;
        case OBJECT_BARE_VALUE:
            break;
        default:
            INTERNAL_BUG("invalid json output state in end_object");
    }
    state = guard.saved_state == OBJECT_AFTER_KEY ? OBJECT_HAS_MEMBER : guard.saved_state;
}

JSONGenerator::state_restore_t JSONGenerator::begin_vector() {
    if (state == VECTOR_OPENED) INTERNAL_BUG("invalid json output state in begin_vector");
    writer_state_t saved = state == OBJECT_OPENED ? OBJECT_BARE_VALUE : state;
    state = VECTOR_OPENED;
    out << "[";
    ++indent;
    return state_restore_t(*this, saved, false);
}

void JSONGenerator::end_vector(state_restore_t& guard) {
    if (guard.open_kind != state_restore_t::VECTOR)
        INTERNAL_BUG("invalid previous state in end_vector");
    guard.open_kind = state_restore_t::CLOSED;
    --indent;
    switch (state) {
        case VECTOR_HAS_ITEM:
            newline();
            out << "]";
            break;
        case VECTOR_OPENED:
            out << "]";
            break;
        default:
            INTERNAL_BUG("invalid json output state in end_vector");
    }
    state = guard.saved_state == OBJECT_AFTER_KEY ? OBJECT_HAS_MEMBER : guard.saved_state;
}

void JSONGenerator::before_value() {
    switch (state) {
        case TOP_LEVEL:
            break;
        case VECTOR_OPENED:
            newline();
            state = VECTOR_HAS_ITEM;
            break;
        case VECTOR_HAS_ITEM:
            out << ",";
            newline();
            break;
        case OBJECT_OPENED:
            state = OBJECT_BARE_VALUE;
            break;
        case OBJECT_AFTER_KEY:
            state = OBJECT_HAS_MEMBER;
            break;
        default:
            INTERNAL_BUG("invalid json output state for emit(obj)");
    }
}

void JSONGenerator::generate(cstring value) {
    if (value.isNull())
        out << "null";
    else
        out << "\"" << value.escapeJson() << "\"";
}

void JSONGenerator::generate(const IR::INode& inode) {
    const IR::Node* node = inode.getNode();
    auto guard = begin_object();
    auto seen = written.find(node);
    if (seen != written.end()) {
        emit_member("Node_ID", seen->second);
    } else {
        int id = node->id;
        if (!used_ids.insert(id).second) {
            // Every node id is below the counter, so fresh ones start there.
            if (next_fresh_id < IR::Node::currentId) next_fresh_id = IR::Node::currentId;
            while (used_ids.count(static_cast<int>(next_fresh_id))) ++next_fresh_id;
            id = static_cast<int>(next_fresh_id++);
            used_ids.insert(id);
        }
        // Recorded first, so that a cycle back to this node is a reference.
        written.emplace(node, id);
        ++depth;
        node->toJSON(*this);
        if (with_source_info) node->sourceInfoToJSON(*this);
        --depth;
        if (depth == 0 && sources != nullptr) emit_input_sources();
    }
    end_object(guard);
}

bool JSONGenerator::writes_ranges_of(const Util::InputSources* text) {
    if (text == nullptr || !with_source_info) return false;
    if (sources == nullptr) sources = text;
    return sources == text;
}

void JSONGenerator::emit_input_sources() {
    emit_tag("Input_Sources");
    auto guard = begin_object();
    safe_vector<cstring> lines;
    for (unsigned n = 1; n <= sources->lineCount(); ++n)
        lines.push_back(cstring(sources->getLine(n)));
    emit_member("lines", lines);
    // The line map as the lines see it: an entry where the mapped lines
    // stop running on, so the reader's map maps every line alike.
    emit_tag("line_map");
    auto map_guard = begin_vector();
    Util::SourceFileLine previous;
    for (unsigned n = 1; n <= sources->lineCount(); ++n) {
        Util::SourceFileLine mapped = sources->getSourceLine(n);
        if (n > 1 && mapped.fileName == previous.fileName &&
            mapped.sourceLine == previous.sourceLine + 1) {
            previous = mapped;
            continue;
        }
        previous = mapped;
        before_value();
        auto entry = begin_object();
        emit_member("key", n);
        emit_member("file", mapped.fileName);
        emit_member("line", mapped.sourceLine + 1);
        end_object(entry);
    }
    end_vector(map_guard);
    end_object(guard);
}

int JSONGenerator::document_id(const IR::Node* node) const {
    auto seen = written.find(node);
    return seen == written.end() ? node->id : seen->second;
}

}  // namespace P4

namespace P4::IR {

void Node::toJSON(JSONGenerator& json) const {
    json.emit_member("Node_ID", json.document_id(this));
    json.emit_member("Node_Type", node_type_name());
}

cstring Node::prepareSourceInfoForJSON(Util::SourceInfo& si, unsigned* line,
                                       unsigned* column) const {
    if (!si.isValid()) return cstring();
    // An assignment's own range covers only its operator. An operand
    // written elsewhere (a constant's value put in place of its name, an
    // inlined argument, the copy of an inlined block's parameter) is not
    // part of the statement.
    if (const auto* assign = to<BaseAssignmentStatement>()) {
        const auto& left = assign->left ? assign->left->srcInfo : Util::SourceInfo();
        const auto& right = assign->right ? assign->right->srcInfo : Util::SourceInfo();
        Util::SourceInfo written = Util::writtenAssignmentAround(si);
        const bool leftBefore = left.isValid() && left.getSources() == si.getSources() &&
                                left.getEnd() <= si.getStart();
        if (leftBefore && Util::blankBetween(si.getSources(), left.getEnd(), si.getStart())) {
            si = left + si;
        } else if (written.isValid()) {
            // The destination written before the "=" is what the program
            // wrote, whatever the compiler put in its place.
            si = written;
            return si.toSourcePositionData(line, column);
        } else if (leftBefore && Util::writtenWithin(si, Util::writtenStatement(left))) {
            // A destination with a slice before a compound operator
            // ("m.w[7:0] += v") is left as the whole field: the statement
            // still begins at it.
            si = left + si;
        }
        // The value, or what stands for a part of it, is written after the
        // operator within the statement.
        Util::SourceInfo statement = written.isValid() ? written : Util::writtenStatement(si);
        // A value on a later line than the operator, not right after it
        // (an element of a list split into fields): the statement is
        // followed to its end, however long, as a shorter one is.
        if (!statement.isValid() && right.isValid() && right.getSources() == si.getSources() &&
            si.getEnd().getLineNumber() < right.getStart().getLineNumber())
            statement = Util::writtenLongStatement(si);
        if (right.isValid() && si.getEnd() <= right.getStart() &&
            (statement.isValid() ? Util::writtenWithin(right, statement)
                                 : right.getSources() == si.getSources() &&
                                       Util::blankBetween(si.getSources(), si.getEnd(),
                                                          right.getStart(), "(")))
            si = si + right;
    }
    return si.toSourcePositionData(line, column);
}

void Node::sourceInfoToJSON(JSONGenerator& json) const {
    Util::SourceInfo si = srcInfo;
    unsigned line = 0;
    unsigned column = 0;
    cstring file = prepareSourceInfoForJSON(si, &line, &column);
    if (file.isNull()) return;
    json.emit_tag("Source_Info");
    auto guard = json.begin_object();
    json.emit_member("filename", file);
    json.emit_member("line", line);
    json.emit_member("column", column);
    json.emit_member("source_fragment", si.toBriefSourceFragment());
    // The node's own range, not the widened one: what the back end merges
    // and names by.
    if (json.writes_ranges_of(srcInfo.getSources())) {
        safe_vector<unsigned> range{srcInfo.getStart().getLineNumber(),
                                    srcInfo.getStart().getColumnNumber(),
                                    srcInfo.getEnd().getLineNumber(),
                                    srcInfo.getEnd().getColumnNumber()};
        json.emit_member("range", range);
    }
    json.end_object(guard);
    json.state = JSONGenerator::OBJECT_HAS_MEMBER;
}

namespace {

// The brief fragment carries a backslash before every quote, for the IR
// JSON writer; the printer of Util::JsonObject escapes on its own.
cstring unescapedFragment(cstring brief) {
    if (brief.isNull() || brief.string_view().find('"') == std::string_view::npos) return brief;
    std::string text;
    for (char c : brief.string_view()) {
        if (c == '"' && !text.empty() && text.back() == '\\') text.pop_back();
        text += c;
    }
    return cstring(text);
}

}  // namespace

Util::JsonObject* Node::sourceInfoJsonObj() const {
    Util::SourceInfo si = srcInfo;
    if (si.isValid()) {
        unsigned line = 0;
        unsigned column = 0;
        cstring file = prepareSourceInfoForJSON(si, &line, &column);
        if (file.isNull()) return nullptr;
        // Unescaped: the printer of Util::JsonObject escapes every string.
        auto* obj = new Util::JsonObject();
        obj->emplace("filename", new Util::JsonValue(file));
        obj->emplace("line", new Util::JsonValue(line));
        obj->emplace("column", new Util::JsonValue(column));
        obj->emplace("source_fragment",
                     new Util::JsonValue(unescapedFragment(si.toBriefSourceFragment())));
        return obj;
    }
    if (srcInfo.getLine() == -1) return nullptr;
    // A node read back from IR JSON: the restored values.
    auto* obj = new Util::JsonObject();
    obj->emplace("filename", new Util::JsonValue(srcInfo.getFilename()));
    obj->emplace("line", new Util::JsonValue(srcInfo.getLine()));
    obj->emplace("column", new Util::JsonValue(srcInfo.getColumn()));
    obj->emplace("source_fragment", new Util::JsonValue(unescapedFragment(srcInfo.getSrcBrief())));
    return obj;
}

}  // namespace P4::IR
