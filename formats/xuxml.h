// The XML reader and writer of every description, project and settings
// document (the IDE's, and the CPU files the compiler driver reads): text
// scanners, the element tree, documents and their path queries.
//
// XuXmlText scans XML held in one string by character position without
// building a tree (the project model reads its files this way). XuXmlNode is
// one element of a tree, XuXmlElement a non-owning handle through which other
// code touches elements, and XuXml a document with load, save and the path
// queries ("/Memory/MemorySpaces/Space[@name=NVDS]").
//
// The dialect: elements, attributes in double quotes, text, comments and
// processing instructions. The five predefined entities and numeric character
// references are decoded on reading and "&", "<", ">" (and '"' in attribute
// values) are encoded on writing, so any text a user types survives a save
// and a load. Children are kept ordered by element name (equal names in the
// order they were added) and attributes by name; a save writes that order.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A range in XML text; {0, 0} means "not found".
struct XuXmlRange {
    std::uint32_t position = 0;
    std::uint32_t length = 0;

    bool isEmpty() const { return position == 0 && length == 0; }
    std::uint32_t end() const { return position + length; }
    bool operator==(const XuXmlRange&) const = default;
};

// One entry of a child listing: a child element under its name with the range
// of the whole element, or a text piece under the name "&text".
struct XuXmlTextEntry {
    std::string name;
    std::uint32_t position = 0;
    std::uint32_t length = 0;
};

namespace XuXmlText {

extern const std::string kTextEntryName;  // "&text"
extern const XuXmlRange kEmptyRange;

// Range of the next start tag at or after pos (comments, processing
// instructions and end tags skipped); its element name into name.
XuXmlRange findNextElement(const std::string& text, std::uint32_t pos, std::string& name);
// From the '<' at or before pos to the '>' that closes that tag.
XuXmlRange findTagExtent(const std::string& text, std::uint32_t pos, std::uint32_t length = 1);
XuXmlRange findComment(const std::string& text, std::uint32_t pos);
XuXmlRange findProcessingInstruction(const std::string& text, std::uint32_t pos);
// Position of the next opening text ("<name" or "</name") followed by white
// space or '>' and not inside a comment; -1 when none.
int findTag(const std::string& text, const std::string& opening, std::uint32_t pos);
// The end tag closing the element whose start tag is at pos.
XuXmlRange findEndTag(const std::string& text, const std::string& name, std::uint32_t pos);
// The whole next element (start tag through end tag, or the self-closing tag).
XuXmlRange findElement(const std::string& text, std::uint32_t pos, std::string& name);
// Attributes of the next start tag (values decoded); false on malformed text.
bool readAttributes(const std::string& text, std::uint32_t pos, std::map<std::string, std::string>& attributes);
// Content of the next element in document order; false on malformed text.
bool getChildElements(const std::string& text, std::uint32_t pos, std::vector<XuXmlTextEntry>& entries);
// Range of the first text piece of the next element.
XuXmlRange findTextContent(const std::string& text, std::uint32_t pos);

// Entity encoding for text (attribute = false) or attribute values.
std::string escape(const std::string& raw, bool attribute);
// Decodes the predefined entities and numeric references; anything else
// (an unknown entity, a lone '&') is kept as it stands.
std::string unescape(const std::string& encoded);

}  // namespace XuXmlText

// A path segment: element name and an optional attribute condition.
struct XuXmlPathSegment {
    std::string name;
    std::string attribute;  // empty: no condition
    std::string value;      // empty: the attribute need only exist
};

class XuXmlNode {
public:
    using Children = std::multimap<std::string, std::unique_ptr<XuXmlNode>>;

    explicit XuXmlNode(const std::string& name = "", bool caseSensitive = true);
    XuXmlNode(const XuXmlNode& other);
    XuXmlNode& operator=(const XuXmlNode& other);
    ~XuXmlNode();

    const std::string& name() const { return m_name; }
    const std::string& text() const { return m_text; }
    void setName(const std::string& name) { m_name = name; }
    void setText(const std::string& text) { m_text = text; }
    bool caseSensitive() const { return m_caseSensitive; }
    void setCaseSensitive(bool on, bool recursive);
    const std::map<std::string, std::string>& attributes() const { return m_attributes; }
    const Children& children() const { return m_children; }
    XuXmlNode* parent() const { return m_parent; }
    bool isAttached() const { return m_attached; }
    void setAttached(bool on) { m_attached = on; }

    // The value, or "" when missing; exact name, or ignoring case when the
    // node's mode is off.
    std::string getAttribute(const std::string& name) const;
    // Adds or replaces under the exact name.
    void setAttribute(const std::string& name, const std::string& value);
    // Files the node under its name (in small letters with the mode off, so
    // that names differing only in case keep the order they were added in)
    // and takes ownership; null for a null node or for a node already in a
    // tree (or this node's own ancestor).
    XuXmlNode* addChild(XuXmlNode* child);
    // Deletes a direct child with its subtree; false when it is not one.
    bool removeChild(const XuXmlNode* child);
    // Children with that name (exact, or ignoring case with the mode off), in
    // index order.
    std::vector<XuXmlNode*> childrenNamed(const std::string& name) const;
    bool matchesCondition(const XuXmlPathSegment& segment) const;

    std::string write(int depth, int width) const;
    std::string toText(int width) const { return write(0, width); }

private:
    std::string m_name;
    std::string m_text;
    std::map<std::string, std::string> m_attributes;
    Children m_children;
    bool m_caseSensitive;
    XuXmlNode* m_parent = nullptr;
    bool m_attached = false;  // owned by a tree (as a child or a document's root)
};

// Non-owning handle on an element; the null handle fails every operation.
class XuXmlElement {
public:
    XuXmlElement() = default;
    explicit XuXmlElement(XuXmlNode* node) : m_node(node) {}

    bool isNull() const { return m_node == nullptr; }
    XuXmlNode* node() const { return m_node; }
    bool operator==(const XuXmlElement& other) const { return m_node == other.m_node; }

    std::string getName() const;
    std::string getText() const;
    bool setName(const std::string& name);
    bool setText(const std::string& text);
    std::string getAttribute(const std::string& name) const;
    bool setAttribute(const std::string& name, const std::string& value);
    XuXmlElement getChild(const std::string& name) const;
    void getChildrenNamed(const std::string& name, std::vector<XuXmlElement>& out) const;
    void getChildren(std::vector<XuXmlElement>& out) const;
    bool hasChildren() const;
    // Adds a node that is in no tree yet; the tree takes ownership.
    bool addChild(const XuXmlElement& child);
    // Deletes a direct child with its subtree; false when it is not one.
    bool removeChild(const XuXmlElement& child);
    // Makes this handle hold a new deep copy of the other element (owned by
    // the handle's holder until given to addChild). A detached node held
    // before is deleted; a node in a tree is left to its tree.
    void assignCopy(const XuXmlElement& other);
    std::string toString() const;

private:
    XuXmlNode* m_node = nullptr;
};

class XuXml {
public:
    XuXml() = default;
    XuXml(const XuXml& other);
    XuXml& operator=(const XuXml& other);
    virtual ~XuXml();

    // 0 read, 1 no node, 2 cannot open, 3 no element or malformed.
    int load(const std::string& fileName);
    // Writes the document through a temporary file renamed over the target;
    // false when there is no root, no name, or any step of the write fails
    // (the old file then stays as it was).
    virtual bool save(const std::string& fileName);
    // The document as saved: header line and the tree, three spaces a level.
    std::string toText() const;
    void clear();
    bool createRoot(const std::string& name);
    bool setCaseSensitive(bool on);
    bool isCaseSensitive() const { return m_caseSensitive; }
    bool isLoaded() const { return m_loaded; }
    void setLoaded(bool on) { m_loaded = on; }
    const std::string& fileName() const { return m_fileName; }
    void setFileName(const std::string& name) { m_fileName = name; }

    // Path queries.
    XuXmlElement find(const std::string& path) const;
    void findAll(const std::string& path, std::vector<XuXmlElement>& out) const;
    bool exists(const std::string& path) const;
    XuXmlElement getRoot() const { return find(""); }
    bool createPath(const std::string& path);
    // Removes the first matching element (not the root) from its parent.
    bool removeElement(const std::string& path);
    bool collectValues(std::map<std::string, std::string>& values) const;

    bool getText(const std::string& path, std::string& out) const;
    bool getTexts(const std::string& path, std::vector<std::string>& out) const;
    bool getAttributeValues(const std::string& path, const std::string& attribute, std::vector<std::string>& out) const;
    bool setText(const std::string& path, const std::string& text, bool create);
    bool getAttribute(const std::string& path, const std::string& attribute, std::string& out) const;

    // The text of the first element of that name within the first 8192
    // bytes of a file, without loading it.
    static bool peekElementText(const std::string& fileName, const std::string& elementName, std::string& out);

    static XuXmlPathSegment parsePathSegment(const std::string& head);
    static XuXmlNode* findFirst(XuXmlNode* node, const std::string& path);
    static void findMatches(XuXmlNode* node, const std::string& path, std::vector<XuXmlElement>& out);

protected:
    // Replaces the tree with the given root (taking ownership).
    void setRootNode(std::unique_ptr<XuXmlNode> root);
    XuXmlNode* rootNode() const { return m_root.get(); }

private:
    std::unique_ptr<XuXmlNode> m_root;
    bool m_loaded = false;
    std::string m_fileName;
    bool m_caseSensitive = true;
};
