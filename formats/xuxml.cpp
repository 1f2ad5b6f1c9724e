// XuXmlNode, XuXmlElement and XuXml: the element tree, the tree parser, the
// writer, document load and save, and peeking at a file.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "text.h"
#include "xuxml.h"

#include "files.h"

namespace vf = velmora::formats;

// ---------------------------------------------------------------------------
// XuXmlNode

XuXmlNode::XuXmlNode(const std::string& name, bool caseSensitive) : m_name(name), m_caseSensitive(caseSensitive) {}

// Copies the whole subtree. The new top node has no parent and is not attached, whatever the
// original was, so it can be given to addChild. The keys are taken over unchanged because the case
// mode is copied too, and a multimap puts equal keys behind earlier ones, which keeps the order of
// siblings.
XuXmlNode::XuXmlNode(const XuXmlNode& other)
    : m_name(other.m_name),
      m_text(other.m_text),
      m_attributes(other.m_attributes),
      m_caseSensitive(other.m_caseSensitive) {
    for (const auto& [key, child] : other.m_children) {
        auto copy = std::make_unique<XuXmlNode>(*child);
        copy->m_parent = this;
        copy->m_attached = true;
        m_children.emplace(key, std::move(copy));
    }
}

XuXmlNode& XuXmlNode::operator=(const XuXmlNode& other) {
    if (this == &other) return *this;
    // Copy first: other may live inside this node's subtree.
    XuXmlNode copy(other);
    // m_parent and m_attached are left out on purpose: they describe where this node stands in its
    // own tree, and that does not change with its content.
    m_caseSensitive = copy.m_caseSensitive;
    m_name = std::move(copy.m_name);
    m_text = std::move(copy.m_text);
    m_attributes = std::move(copy.m_attributes);
    m_children = std::move(copy.m_children);
    // The moved children still point to the local copy as their parent, which is gone once this
    // function returns.
    for (auto& [key, child] : m_children) child->m_parent = this;
    return *this;
}

XuXmlNode::~XuXmlNode() = default;

namespace {

// The key a child is filed under: its name, in small letters in a node that
// ignores case, so that children whose names differ only in case stand
// together in the order they were added (the order of the document).
std::string childKey(const std::string& name, bool caseSensitive) { return caseSensitive ? name : vf::lowerCopy(name); }

}  // namespace

// The keys depend on the mode, so a change must refile the children or childrenNamed would look
// under the wrong key. They are refiled in the order of the old keys. Without recursive the
// descendants keep their own mode, since each node stores one.
void XuXmlNode::setCaseSensitive(bool on, bool recursive) {
    if (on != m_caseSensitive) {
        Children refiled;
        for (auto& [key, child] : m_children) refiled.emplace(childKey(child->m_name, on), std::move(child));
        m_children = std::move(refiled);
    }
    m_caseSensitive = on;
    if (recursive)
        for (auto& [key, child] : m_children) child->setCaseSensitive(on, true);
}

std::string XuXmlNode::getAttribute(const std::string& name) const {
    if (m_caseSensitive) {
        const auto it = m_attributes.find(name);
        return it == m_attributes.end() ? std::string() : it->second;
    }
    // The map is sorted by exact name, so with both "Name" and "name" present the capital spelling
    // is met first and wins.
    for (const auto& [key, value] : m_attributes)
        if (vf::equalsNoCase(key, name)) return value;
    return std::string();
}

void XuXmlNode::setAttribute(const std::string& name, const std::string& value) { m_attributes[name] = value; }

// On a null return nothing has been taken over, and the caller still owns the node.
XuXmlNode* XuXmlNode::addChild(XuXmlNode* child) {
    if (child == nullptr || child->m_attached) return nullptr;
    // The walk starts at this node, so a node cannot be added to itself either. The attached flag
    // would not catch the top of a detached tree, and adding that below itself would make a ring
    // of nodes owning each other.
    for (const XuXmlNode* up = this; up != nullptr; up = up->m_parent)
        if (up == child) return nullptr;
    child->m_parent = this;
    child->m_attached = true;
    // The mode of this node, not the child's, decides the key. An equal key goes in behind the
    // ones already there.
    m_children.emplace(childKey(child->m_name, m_caseSensitive), std::unique_ptr<XuXmlNode>(child));
    return child;
}

// Compares addresses and not names, so it does not depend on the key the child was filed under.
// After true the pointer passed in is dangling.
bool XuXmlNode::removeChild(const XuXmlNode* child) {
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        if (it->second.get() == child) {
            m_children.erase(it);
            return true;
        }
    }
    return false;
}

// The pointers are borrowed and hold until the child or this node is destroyed. No match gives an
// empty vector.
std::vector<XuXmlNode*> XuXmlNode::childrenNamed(const std::string& name) const {
    std::vector<XuXmlNode*> out;
    const auto [first, last] = m_children.equal_range(childKey(name, m_caseSensitive));
    for (auto it = first; it != last; ++it) out.push_back(it->second.get());
    return out;
}

// A segment without a condition matches every node. With the mode off the value is compared
// ignoring case as well, so [@name=Y] accepts name="y"; with it on both must be exact.
bool XuXmlNode::matchesCondition(const XuXmlPathSegment& segment) const {
    if (segment.attribute.empty()) return true;
    if (m_caseSensitive) {
        const auto it = m_attributes.find(segment.attribute);
        if (it == m_attributes.end()) return false;
        return segment.value.empty() || it->second == segment.value;
    }
    // The scan goes on after a name that fits with a value that does not, because another spelling
    // of the same name may hold the value asked for.
    for (const auto& [key, value] : m_attributes)
        if (vf::equalsNoCase(key, segment.attribute) &&
            (segment.value.empty() || vf::equalsNoCase(value, segment.value)))
            return true;
    return false;
}

// Gives one of three forms: a self-closing tag when there is neither text nor children, text on
// the same line as its tags, or an indented block. With width 3 a child at depth 1 is indented by
// 3 blanks and its own children by 6.
std::string XuXmlNode::write(int depth, int width) const {
    const std::string indent(static_cast<std::size_t>(depth * width), ' ');
    std::string out = indent + "<" + m_name;
    for (const auto& [key, value] : m_attributes) out += " " + key + "=\"" + XuXmlText::escape(value, true) + "\"";
    if (m_text.empty() && m_children.empty()) {
        out += " />\n";
        return out;
    }
    out += ">";
    if (!m_children.empty()) {
        out += "\n";
        // Text next to children gets a line of its own before them. The blanks and the line break
        // added here are trimmed off again when the document is loaded.
        if (!m_text.empty())
            out += std::string(static_cast<std::size_t>((depth + 1) * width), ' ') + XuXmlText::escape(m_text, false) +
                   "\n";
        for (const auto& [key, child] : m_children) out += child->write(depth + 1, width);
        out += indent;
    } else {
        out += XuXmlText::escape(m_text, false);
    }
    out += "</" + m_name + ">\n";
    return out;
}

// ---------------------------------------------------------------------------
// XuXmlElement

std::string XuXmlElement::getName() const { return m_node ? m_node->name() : std::string(); }
std::string XuXmlElement::getText() const { return m_node ? m_node->text() : std::string(); }

bool XuXmlElement::setName(const std::string& name) {
    if (!m_node) return false;
    m_node->setName(name);
    return true;
}

bool XuXmlElement::setText(const std::string& text) {
    if (!m_node) return false;
    m_node->setText(text);
    return true;
}

std::string XuXmlElement::getAttribute(const std::string& name) const {
    return m_node ? m_node->getAttribute(name) : std::string();
}

bool XuXmlElement::setAttribute(const std::string& name, const std::string& value) {
    if (!m_node) return false;
    m_node->setAttribute(name, value);
    return true;
}

// With several children of that name this is the one added first. A null handle stands for "not
// found", so calls can be chained without a test between them.
XuXmlElement XuXmlElement::getChild(const std::string& name) const {
    if (!m_node) return XuXmlElement();
    const std::vector<XuXmlNode*> found = m_node->childrenNamed(name);
    return found.empty() ? XuXmlElement() : XuXmlElement(found.front());
}

// The output is replaced here, while XuXml::findAll appends to it.
void XuXmlElement::getChildrenNamed(const std::string& name, std::vector<XuXmlElement>& out) const {
    out.clear();
    if (!m_node) return;
    for (XuXmlNode* n : m_node->childrenNamed(name)) out.emplace_back(n);
}

void XuXmlElement::getChildren(std::vector<XuXmlElement>& out) const {
    out.clear();
    if (!m_node) return;
    for (const auto& [key, child] : m_node->children()) out.emplace_back(child.get());
}

bool XuXmlElement::hasChildren() const { return m_node && !m_node->children().empty(); }

// True means that the tree now owns the child's node, and the handle stays usable as a borrowed
// pointer. On false the ownership has not moved.
bool XuXmlElement::addChild(const XuXmlElement& child) {
    if (!m_node || !child.m_node) return false;
    return m_node->addChild(child.m_node) != nullptr;
}

bool XuXmlElement::removeChild(const XuXmlElement& child) {
    if (!m_node || !child.m_node) return false;
    return m_node->removeChild(child.m_node);
}

void XuXmlElement::assignCopy(const XuXmlElement& other) {
    // The copy is made before the old node is deleted, because other may refer to that node or to
    // something inside it.
    XuXmlNode* copy = other.m_node ? new XuXmlNode(*other.m_node) : nullptr;
    if (m_node && !m_node->isAttached()) delete m_node;
    m_node = copy;
}

// A width of 0 takes away the indentation; the line breaks between elements stay.
std::string XuXmlElement::toString() const { return m_node ? m_node->toText(0) : std::string(); }

// ---------------------------------------------------------------------------
// XuXml: document

XuXml::XuXml(const XuXml& other)
    : m_loaded(other.m_loaded), m_fileName(other.m_fileName), m_caseSensitive(other.m_caseSensitive) {
    // A copied node starts out detached. Marking it as attached makes addChild refuse to take the
    // document's root and keeps assignCopy from deleting it through a handle.
    if (other.m_root) {
        m_root = std::make_unique<XuXmlNode>(*other.m_root);
        m_root->setAttached(true);
    }
}

// The new tree is complete before the old one is dropped, so an exception while copying leaves
// this document unchanged. Handles into the old tree are dangling afterwards.
XuXml& XuXml::operator=(const XuXml& other) {
    if (this == &other) return *this;
    std::unique_ptr<XuXmlNode> copy;
    if (other.m_root) {
        copy = std::make_unique<XuXmlNode>(*other.m_root);
        copy->setAttached(true);
    }
    m_root = std::move(copy);
    m_loaded = other.m_loaded;
    m_fileName = other.m_fileName;
    m_caseSensitive = other.m_caseSensitive;
    return *this;
}

XuXml::~XuXml() = default;

void XuXml::setRootNode(std::unique_ptr<XuXmlNode> root) {
    m_root = std::move(root);
    if (m_root) m_root->setAttached(true);
}

// The case mode is a setting of the document and survives, so the next load or createRoot still
// uses it.
void XuXml::clear() {
    m_root.reset();
    m_loaded = false;
    m_fileName.clear();
}

// An existing root is not replaced. The loaded flag is left as it is, so typed reads such as
// getText stay refused on a new document until setLoaded is called.
bool XuXml::createRoot(const std::string& name) {
    if (m_root) return false;
    setRootNode(std::make_unique<XuXmlNode>(name, m_caseSensitive));
    return true;
}

// The mode is stored even when there is no root and the result is false; load and createRoot hand
// it to the nodes they make.
bool XuXml::setCaseSensitive(bool on) {
    m_caseSensitive = on;
    if (!m_root) return false;
    m_root->setCaseSensitive(on, true);
    return true;
}

namespace {

// Whether an element of this name, written back, reads as the same element:
// a name read after blanks ("<  /b>") that starts as an end tag, a comment
// or a declaration would not, and the save would lose it.
bool writableName(const std::string& name) {
    return name.empty() || (name[0] != '/' && name[0] != '!' && name[0] != '?');
}

// Fills node from the text of one whole element, start tag included, and calls itself with the
// cut-out text of each child. False from any depth travels up and ends the load.
bool parseElement(XuXmlNode& node, const std::string& text) {
    std::map<std::string, std::string> attributes;
    if (!XuXmlText::readAttributes(text, 0, attributes)) return false;
    for (const auto& [key, value] : attributes) node.setAttribute(key, value);
    std::vector<XuXmlTextEntry> entries;
    if (!XuXmlText::getChildElements(text, 0, entries)) return false;
    for (const XuXmlTextEntry& entry : entries) {
        const std::string part = text.substr(entry.position, entry.length);
        if (vf::equalsNoCase(entry.name, XuXmlText::kTextEntryName)) {
            // Trimming comes before decoding, so blanks written as references are kept: "&#32;a"
            // has nothing to trim and becomes a blank and an a.
            std::string piece = vf::trimmed(part, " \n\r\t");
            if (piece.empty()) continue;
            piece = XuXmlText::unescape(piece);
            // Text split up by children is joined with one blank, so <r>one<b/>two</r> has the
            // text "one two". Where the pieces stood between the children is not recorded.
            node.setText(node.text().empty() ? piece : node.text() + " " + piece);
            continue;
        }
        if (!writableName(entry.name)) return false;
        auto child = std::make_unique<XuXmlNode>(entry.name, node.caseSensitive());
        // The child is added after its own content has parsed; until then the unique_ptr frees it
        // on failure.
        if (!parseElement(*child, part)) return false;
        // Releasing first is sound because a node just made is neither attached nor an ancestor,
        // so addChild takes it.
        node.addChild(child.release());
    }
    return true;
}

}  // namespace

// The old tree is dropped before the file is opened, so any failure leaves a document without a
// root, not loaded, but already carrying the new file name.
int XuXml::load(const std::string& fileName) {
    m_root.reset();
    m_loaded = false;
    m_fileName = fileName;
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return 2;
    std::string text;
    std::vector<char> block(20480);
    // The last read usually comes up short and sets the stream's fail state, yet gcount still
    // tells what arrived, so the append must come before the loop's test. A file of 25000 bytes
    // comes in as 20480 and then 4520.
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        text.append(block.data(), static_cast<std::size_t>(in.gcount()));
    }
    // Reaching the end of the file is no error; bad() tells a real read failure from it.
    if (in.bad()) return 2;
    std::string name;
    const XuXmlRange element = XuXmlText::findElement(text, 0, name);
    if (element.isEmpty() || !writableName(name)) return 3;
    auto root = std::make_unique<XuXmlNode>(name, m_caseSensitive);
    // Just the first element is parsed, and text after its end tag is not looked at.
    if (!parseElement(*root, text.substr(element.position, element.length))) return 3;
    // The root is put in place when the whole text has parsed, so no half-built tree can be seen
    // from outside.
    setRootNode(std::move(root));
    m_loaded = true;
    return 0;
}

std::string XuXml::toText() const {
    if (!m_root) return std::string();
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + m_root->write(0, 3);
}

bool XuXml::save(const std::string& fileName) {
    // Both cases are refused before the disk is touched. The name serves this one write;
    // m_fileName keeps its value.
    if (!m_root || fileName.empty()) return false;
    // Replaced through a temporary file, so a failed write (a full disk, a
    // missing folder) leaves the old file intact.
    return velmora::platform::writeFileAtomic(fileName, toText());
}

// ---------------------------------------------------------------------------
// XuXml: path queries

namespace {

// The search starts at 1 so that a leading '/' stays with the head: "/a/b/" gives "/a" and "/b/",
// then "/b" and "/". A path without a further '/' is all head.
void splitPath(const std::string& path, std::string& head, std::string& rest) {
    const std::size_t slash = path.find('/', 1);
    if (slash == std::string::npos) {
        head = path;
        rest.clear();
    } else {
        head = path.substr(0, slash);
        rest = path.substr(slash);
    }
}

const char* const kBlank = " \t\n\r";

}  // namespace

// "/item[@name=y]" is trimmed to "item[@name=y]", cut at '[' into "item" and "@name=y]", and the
// latter at '=' into "@name" and "y]". Trimming '@' and ']' leaves item, name and y. Text without
// a name, such as "/", gives an empty segment, which the path queries treat as no match.
XuXmlPathSegment XuXml::parsePathSegment(const std::string& headText) {
    XuXmlPathSegment segment;
    const std::string head = vf::trimmed(headText, "/");
    std::vector<std::string> pieces;
    vf::tokenize(head, pieces, "[");
    if (pieces.empty()) return segment;
    segment.name = pieces[0];
    if (pieces.size() > 1) {
        std::vector<std::string> condition;
        vf::tokenize(pieces[1], condition, "=");
        if (!condition.empty()) {
            segment.attribute = vf::trimmed(condition[0], "@");
            if (condition.size() > 1) segment.value = vf::trimmed(condition[1], "]");
            else vf::trim(segment.attribute, "]");
        }
    }
    return segment;
}

// The path is matched against the children of node, not node itself. The search goes depth first
// and falls back to the next candidate when one lacks the rest, so "/a/b" is found under the
// second a if the first has no b.
XuXmlNode* XuXml::findFirst(XuXmlNode* node, const std::string& path) {
    if (node == nullptr || path.empty()) return nullptr;
    std::string head, rest;
    splitPath(path, head, rest);
    const XuXmlPathSegment segment = parsePathSegment(head);
    if (segment.name.empty()) return nullptr;
    for (XuXmlNode* candidate : node->childrenNamed(segment.name)) {
        if (!candidate->matchesCondition(segment)) continue;
        if (rest.empty() || rest == "/") return candidate;
        if (XuXmlNode* found = findFirst(candidate, rest)) return found;
    }
    return nullptr;
}

// Follows every matching branch and appends the hits in index order. The handles are borrowed from
// the tree.
void XuXml::findMatches(XuXmlNode* node, const std::string& path, std::vector<XuXmlElement>& out) {
    if (node == nullptr || path.empty()) return;
    std::string head, rest;
    splitPath(path, head, rest);
    const XuXmlPathSegment segment = parsePathSegment(head);
    if (segment.name.empty()) return;
    for (XuXmlNode* candidate : node->childrenNamed(segment.name)) {
        if (!candidate->matchesCondition(segment)) continue;
        if (rest.empty()) out.emplace_back(candidate);
        else findMatches(candidate, rest, out);
    }
}

// The handle points into this document's tree and is good until that element is removed or the
// tree is replaced.
XuXmlElement XuXml::find(const std::string& path) const {
    if (!m_root) return XuXmlElement();
    if (path.empty()) return XuXmlElement(m_root.get());
    return XuXmlElement(findFirst(m_root.get(), path));
}

// Appends to out, so a caller who reuses the vector clears it first. Without a root nothing is
// added.
void XuXml::findAll(const std::string& path, std::vector<XuXmlElement>& out) const {
    if (!m_root) return;
    if (path.empty()) {
        out.emplace_back(m_root.get());
        return;
    }
    findMatches(m_root.get(), path, out);
}

bool XuXml::exists(const std::string& path) const { return !find(path).isNull(); }

// Goes down segment by segment, takes the first match at each level and adds what is missing. It
// does not go back to try a later sibling. Elements made before a failure stay in the tree.
bool XuXml::createPath(const std::string& path) {
    if (!m_root) return false;
    XuXmlNode* current = m_root.get();
    std::string remaining = path;
    while (!remaining.empty()) {
        std::string head, rest;
        splitPath(remaining, head, rest);
        remaining = rest;
        const XuXmlPathSegment segment = parsePathSegment(head);
        // An empty segment is passed over, so "/" creates nothing and still returns true.
        if (segment.name.empty()) continue;
        XuXmlNode* next = nullptr;
        for (XuXmlNode* candidate : current->childrenNamed(segment.name)) {
            if (candidate->matchesCondition(segment)) {
                next = candidate;
                break;
            }
        }
        if (next == nullptr) {
            auto made = std::make_unique<XuXmlNode>(segment.name, m_caseSensitive);
            // The new element must meet the condition it was made for; otherwise find would miss
            // it and the next createPath would add another.
            if (!segment.attribute.empty()) made->setAttribute(segment.attribute, segment.value);
            next = current->addChild(made.release());
            if (next == nullptr) return false;
        }
        current = next;
    }
    return true;
}

bool XuXml::removeElement(const std::string& path) {
    const XuXmlElement found = find(path);
    // The root belongs to the document and not to a parent node, so it cannot be removed this way.
    if (found.isNull() || found.node() == m_root.get()) return false;
    // The parent is asked because the element may lie at any depth and removeChild looks at direct
    // children.
    XuXmlNode* parent = found.node()->parent();
    return parent != nullptr && parent->removeChild(found.node());
}

// Keys are made of names alone, so siblings of the same name share one, and the last with text
// wins: items "one", "two" and "three" leave "/item" as "three". The text is stored untrimmed, and
// the root's own text is left out.
bool XuXml::collectValues(std::map<std::string, std::string>& values) const {
    values.clear();
    if (!m_root) return false;
    struct Walker {
        std::map<std::string, std::string>& values;
        void walk(const XuXmlNode& node, const std::string& key) {
            for (const auto& [name, child] : node.children()) {
                const std::string childKey = key + "/" + child->name();
                if (!child->text().empty()) values[childKey] = child->text();
                walk(*child, childKey);
            }
        }
    } walker{values};
    walker.walk(*m_root, "");
    return !values.empty();
}

// out is written just on success. An element that exists without text is a success and gives "".
bool XuXml::getText(const std::string& path, std::string& out) const {
    if (!m_loaded || path.empty()) return false;
    const XuXmlElement found = find(path);
    if (found.isNull()) return false;
    out = vf::trimmed(found.getText(), kBlank);
    return true;
}

// Works without the loaded flag, and an empty path gives the root's text. out is cleared first, so
// on false it is empty.
bool XuXml::getTexts(const std::string& path, std::vector<std::string>& out) const {
    out.clear();
    std::vector<XuXmlElement> found;
    findAll(path, found);
    for (const XuXmlElement& e : found) out.push_back(vf::trimmed(e.getText(), kBlank));
    return !found.empty();
}

bool XuXml::getAttributeValues(const std::string& path, const std::string& attribute,
                               std::vector<std::string>& out) const {
    std::vector<XuXmlElement> found;
    findAll(path, found);
    // Returning before the clear leaves the caller's old values, which can serve as defaults.
    if (found.empty()) return false;
    out.clear();
    for (const XuXmlElement& e : found) {
        const std::string value = e.getAttribute(attribute);
        // getAttribute gives "" for a missing attribute as well as for an empty one, so both are
        // skipped. The result can therefore be shorter than the list of elements, or even empty
        // with true returned.
        if (!value.empty()) out.push_back(vf::trimmed(value, kBlank));
    }
    return true;
}

// The loaded flag is required for writing too. With create, the missing part of the path is built
// first.
bool XuXml::setText(const std::string& path, const std::string& text, bool create) {
    if (!m_loaded || path.empty()) return false;
    XuXmlElement found = find(path);
    if (found.isNull()) {
        if (!create || !createPath(path)) return false;
        // createPath does not hand back the element, so it is looked up again. This can still
        // fail: for "/" createPath succeeds without making anything and find stays null.
        found = find(path);
        if (found.isNull()) return false;
    }
    return found.setText(text);
}

bool XuXml::getAttribute(const std::string& path, const std::string& attribute, std::string& out) const {
    if (!m_loaded) return false;
    // Here "/" means the root just as "" does, although find gives null for "/".
    const XuXmlElement found = (path.empty() || path == "/") ? getRoot() : find(path);
    // A null handle gives "", so out is overwritten even when the path matches nothing. An
    // attribute present but empty also counts as false.
    out = found.getAttribute(attribute);
    return !out.empty();
}

bool XuXml::peekElementText(const std::string& fileName, const std::string& elementName, std::string& out) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return false;
    std::string block(8192, '\0');
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    // Cut to the bytes read, so that the searches below do not run into the filling zeros of a
    // short file.
    block.resize(static_cast<std::size_t>(in.gcount()));
    if (block.empty()) return false;
    const std::string opening = "<" + elementName;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = block.find(opening, from);
        if (at == std::string::npos) return false;
        const std::size_t after = at + opening.size();
        // The character after the name decides whether it is the whole name: looking for "Name"
        // also hits "<Names", where the 's' sends the search on.
        const char next = after < block.size() ? block[after] : '\0';
        if (next == '/') {
            out.clear();
            return true;
        }
        if (next == ' ' || next == '>') {
            const std::size_t gt = block.find('>', at);
            if (gt == std::string::npos) return false;
            // A start tag with attributes can close itself too, as in <a x="1"/>, and then the
            // text is empty.
            if (block[gt - 1] == '/') {
                out.clear();
                return true;
            }
            // The text ends at the next '<', be it the end tag or a child. If the block stops
            // before that, the text would be incomplete, so the answer is false. Entities are
            // decoded, but blanks are not trimmed.
            const std::size_t lt = block.find('<', gt + 1);
            if (lt == std::string::npos) return false;
            out = XuXmlText::unescape(block.substr(gt + 1, lt - gt - 1));
            return true;
        }
        from = at + 1;
    }
}
