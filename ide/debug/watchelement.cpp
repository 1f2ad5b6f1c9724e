// Watch elements: the element and list operations, the parse of the print
// command's value text into children, row numbering, sorting and the XML
// form stored in project files.
#include "watchelement.h"

#include <map>
#include <vector>

#include "cmdinterpreter.h"
#include "debugger.h"
#include "debugtrace.h"
#include "xappoptions.h"
#include "xcore.h"
#include "xuexception.h"
#include "xustring.h"
#include "xuxml.h"

namespace {

const char kElementName[] = "watch-element";
const char kListName[] = "watch-elements";
const char kUnavailableText[] = "Watch data unavailable (processor running)";

}  // namespace

// ---------------------------------------------------------------------------
// WatchElement

WatchElement::WatchElement() = default;

WatchElement::WatchElement(const std::string& expression, const std::string& label)
    : m_expression(expression), m_label(label) {}

WatchElement::WatchElement(const std::string& expression, const std::string& separator, const std::string& label)
    : m_expression(expression), m_separator(separator), m_label(label) {}

WatchElement::WatchElement(const WatchElement& other) : IXmlPersistable() { assign(other); }

WatchElement::~WatchElement() = default;

WatchElement& WatchElement::assign(const WatchElement& other) {
    if (*this == other) return *this;
    m_expression = other.m_expression;
    m_separator = other.m_separator;
    m_valueText = other.m_valueText;
    m_locationText = other.m_locationText;
    m_isPointer = other.m_isPointer;
    m_hasArrayElements = other.m_hasArrayElements;
    m_hasCharValue = other.m_hasCharValue;
    m_hasStringValue = other.m_hasStringValue;
    m_showDecimal = other.m_showDecimal;
    m_label = other.m_label;
    m_row = other.m_row;
    m_expanded = other.m_expanded;
    m_depth = other.m_depth;
    m_isLast = other.m_isLast;
    m_needsRedraw = other.m_needsRedraw;
    m_valueChanged = other.m_valueChanged;
    m_valueValid = other.m_valueValid;
    m_ownerList = other.m_ownerList;
    clearChildren();
    if (other.hasChildren()) {
        WatchElementList* children = getOrCreateChildren();
        for (const auto& child : other.m_children->m_elements) children->append(*child);
    }
    return *this;
}

void WatchElement::setExpression(const std::string& text) {
    m_expression = text;
    markDirty();
}

void WatchElement::setSeparator(const std::string& text) {
    m_separator = text;
    markDirty();
}

void WatchElement::markDirty() {
    m_needsEvaluation = true;
    m_needsRedraw = true;
}

void WatchElement::clear() {
    m_expression.clear();
    m_valueText.clear();
    clearChildren();
}

bool WatchElement::hasChildren() const { return m_children && !m_children->empty(); }

WatchElementList* WatchElement::getOrCreateChildren() {
    if (!m_children) {
        m_children = std::make_unique<WatchElementList>();
        m_children->m_owner = this;
    }
    return m_children.get();
}

void WatchElement::clearChildren() {
    if (!m_children) return;
    m_children->clear();
    m_children.reset();
    markDirty();
}

WatchElement* WatchElement::getParent() const { return m_ownerList ? m_ownerList->m_owner : nullptr; }

bool WatchElement::needsEvaluation() const {
    return m_needsEvaluation || (hasChildren() && m_children->needsEvaluation());
}

bool WatchElement::needsRedraw() const {
    return m_needsRedraw || (hasChildren() && m_expanded && m_children->needsRedraw());
}

void WatchElement::setValueText(const std::string& text) {
    m_valueChanged = text != m_valueText;
    m_valueText = text;
    m_needsEvaluation = false;
    m_needsRedraw = true;
}

std::string WatchElement::buildFullExpression() const {
    // The ancestors' expressions and separators, nearest first, go in front.
    std::vector<const WatchElement*> ancestors;
    for (const WatchElement* p = getParent(); p; p = p->getParent()) ancestors.push_back(p);
    std::string full;
    for (std::size_t i = ancestors.size(); i-- > 0;) {
        const WatchElement* a = ancestors[i];
        const bool outermost = i + 1 == ancestors.size();
        if (outermost && !a->m_expression.empty() && a->m_expression[0] == '*') full += "(" + a->m_expression + ")";
        else full += a->m_expression;
        full += a->m_separator;
    }
    return full + m_expression;
}

void WatchElement::evaluate(bool force) {
    if (!m_needsEvaluation && !force) return;
    Debugger& debugger = Debugger::instance();
    bool success = false;
    if (debugger.isTargetRunning() && !debugger.showingStopLocation.load()) {
        setValueText(kUnavailableText);
        setLocationText(std::string());
    } else {
        std::string text;
        success = debugger.evaluateExpressionText(buildFullExpression(), text);
        clearChildren();
        if (success) {
            setValueText(std::string());
            updateChildren(text, false);
        } else {
            setValueText(text);
            setLocationText(std::string());
        }
    }
    m_valueValid = success;
    m_needsEvaluation = false;
    m_needsRedraw = true;
    if (force) m_valueChanged = false;
}

void WatchElement::updateChildren(const std::string& valueText, bool reset) {
    if (reset) clearChildren();
    velmora::platform::debugTrace("Watch string: " + valueText + "\n");

    WatchElement* const top = this;
    std::string value, location, name;
    bool valueOpen = false, nameOpen = false, locationOpen = false, inString = false, inChar = false;
    bool pointerSeen = false, valueBeforeBracket = false;
    int braceDepth = 0;
    WatchElement* current = top;
    WatchElement* parent = top;

    auto appendValue = [&](char c) { value += c; };

    for (const char c : valueText) {
        const bool quoted = inString || inChar;
        bool flushLocation = false, createChild = false, completeValue = false, closeAggregate = false;
        switch (c) {
            case ' ':
                if (nameOpen) createChild = true;
                if (inString) {
                    appendValue(c);
                } else if (inChar) {
                    appendValue(c);
                    // The blank character itself ("20' '") is closed by the
                    // blank after its closing quote, not by the one inside.
                    if (value.find("20' ") == std::string::npos || value.find("20' '") != std::string::npos) {
                        completeValue = true;
                        inChar = false;
                    }
                } else if (valueOpen) {
                    completeValue = true;
                    createChild = false;
                }
                break;
            case '"':
                if (!valueOpen) {
                    valueOpen = true;
                    inString = true;
                    top->m_hasStringValue = true;
                }
                appendValue(c);
                break;
            case '\'':
                if (valueOpen) {
                    appendValue(c);
                } else {
                    valueOpen = true;
                    inChar = true;
                    top->m_hasCharValue = true;
                }
                break;
            case '&':
                if (quoted) appendValue(c);
                else locationOpen = true;
                break;
            case '*':
                if (quoted) appendValue(c);
                else if (locationOpen) flushLocation = true;
                break;
            case '.':
                if (quoted || valueOpen) {
                    appendValue(c);
                } else {
                    if (nameOpen) name += c;
                    else parent->setSeparator(".");
                    nameOpen = true;
                }
                break;
            case '=':
                if (quoted) appendValue(c);
                else if (nameOpen) createChild = true;
                break;
            case '@':
                pointerSeen = true;
                if (quoted) {
                    appendValue(c);
                } else {
                    if (locationOpen) flushLocation = true;
                    valueOpen = true;
                }
                break;
            case '[':
                top->m_hasArrayElements = true;
                if (quoted) {
                    appendValue(c);
                } else {
                    if (locationOpen) flushLocation = true;
                    if (valueOpen) {
                        valueOpen = false;
                        valueBeforeBracket = true;
                    }
                    nameOpen = true;
                    name += c;
                }
                break;
            case '{':
                if (quoted) {
                    appendValue(c);
                } else {
                    if (locationOpen) flushLocation = true;
                    if (valueOpen) completeValue = true;
                    ++braceDepth;
                    parent = current;
                }
                break;
            case '}':
                if (quoted) {
                    appendValue(c);
                } else {
                    --braceDepth;
                    if (braceDepth >= 0) closeAggregate = true;
                }
                break;
            default:
                if (nameOpen) {
                    name += c;
                } else if (locationOpen) {
                    location += c;
                } else {
                    valueOpen = true;
                    appendValue(c);
                }
                break;
        }

        if (flushLocation) {
            current->setLocationText(location);
            location.clear();
            locationOpen = false;
        }
        if (createChild) {
            WatchElementList* children = parent->getOrCreateChildren();
            WatchElement* child = children->findByExpression(name);
            if (!child) {
                WatchElement made(name, std::string());
                made.m_hasArrayElements = top->m_hasArrayElements;
                made.m_hasCharValue = top->m_hasCharValue;
                child = children->append(made);
            }
            current = child;
            name.clear();
            nameOpen = false;
            if (valueBeforeBracket) completeValue = true;
        }
        if (completeValue) {
            if (pointerSeen && !current->hasChildren()) current->m_isPointer = true;
            if (inChar) {
                const std::size_t first = value.find_first_not_of('\'');
                value.erase(0, first == std::string::npos ? value.size() : first);
            }
            current->setValueText(value);
            if (!current->getParent()) {
                std::vector<std::string> words;
                XuString::tokenize(current->getLabel(), words, " ");
                if (words.size() >= 2 && XuString::equalsNoCase(words[0], "dec")) current->m_showDecimal = true;
            }
            valueOpen = false;
            pointerSeen = false;
            valueBeforeBracket = false;
            value.clear();
            location.clear();
        }
        if (closeAggregate) {
            if (WatchElement* up = current->getParent()) current = up;
            WatchElement* up = current->getParent();
            parent = up ? up : current;
        }
    }

    if (valueOpen) {
        // A string runs to the end of the text; after a pointer it is shown
        // behind the pointer's address.
        if (inString) value = current->m_valueText + "  " + value;
        current->setValueText(value);
    }
}

bool WatchElement::operator==(const WatchElement& other) const {
    if (m_expression != other.m_expression || m_separator != other.m_separator || m_valueText != other.m_valueText ||
        m_locationText != other.m_locationText || m_isPointer != other.m_isPointer ||
        m_hasArrayElements != other.m_hasArrayElements || m_ownerList != other.m_ownerList ||
        m_label != other.m_label || m_row != other.m_row || m_expanded != other.m_expanded ||
        m_depth != other.m_depth || m_isLast != other.m_isLast || m_needsRedraw != other.m_needsRedraw ||
        m_valueChanged != other.m_valueChanged || m_valueValid != other.m_valueValid)
        return false;
    const bool mine = hasChildren(), theirs = other.hasChildren();
    if (mine != theirs) return false;
    return !mine || *m_children == *other.m_children;
}

bool WatchElement::writeXml(std::string& out) const {
    out += "<";
    out += kElementName;
    out += " expression=\"" + XuXmlText::escape(m_expression, true) + "\" />\n";
    return true;
}

bool WatchElement::readXml(const std::string& xml, const std::string&, const std::string&) {
    std::string name;
    const XuXmlRange tag = XuXmlText::findNextElement(xml, 0, name);
    if (tag.isEmpty() || name != kElementName) return false;
    std::map<std::string, std::string> attributes;
    if (!XuXmlText::readAttributes(xml, tag.position, attributes)) return false;
    auto it = attributes.find("expression");
    if (it == attributes.end()) return false;
    m_expression = it->second;
    return true;
}

// ---------------------------------------------------------------------------
// WatchElementList

WatchElementList::~WatchElementList() = default;

WatchElement* WatchElementList::append(const WatchElement& element) {
    auto copy = std::make_unique<WatchElement>(element);
    copy->m_ownerList = this;
    m_elements.push_back(std::move(copy));
    m_needsEvaluation = true;
    m_needsRedraw = true;
    return m_elements.back().get();
}

WatchElementList& WatchElementList::assign(const WatchElementList& other) {
    if (*this == other) return *this;
    m_needsEvaluation = true;
    m_needsRedraw = true;
    m_owner = other.m_owner;
    // Copies first: the other list may be one of this list's children.
    std::vector<std::unique_ptr<WatchElement>> copies;
    for (const auto& e : other.m_elements) copies.push_back(std::make_unique<WatchElement>(*e));
    clear();
    for (auto& c : copies) {
        c->m_ownerList = this;
        m_elements.push_back(std::move(c));
    }
    return *this;
}

void WatchElementList::clear() {
    m_elements.clear();
    m_needsEvaluation = true;
    m_needsRedraw = true;
}

WatchElement* WatchElementList::findByExpression(const std::string& text) const {
    for (const auto& e : m_elements)
        if (e->m_expression == text) return e.get();
    return nullptr;
}

bool WatchElementList::removeByExpression(const std::string& text) {
    for (auto it = m_elements.begin(); it != m_elements.end(); ++it)
        if ((*it)->m_expression == text) {
            m_elements.erase(it);
            m_needsRedraw = true;
            return true;
        }
    return false;
}

bool WatchElementList::removeByRow(int row) {
    for (auto it = m_elements.begin(); it != m_elements.end(); ++it)
        if ((*it)->m_row == row) {
            m_elements.erase(it);
            m_needsRedraw = true;
            return true;
        }
    return false;
}

WatchElement* WatchElementList::findByRow(int row) const {
    for (const auto& e : m_elements) {
        if (e->m_row == row) return e.get();
        if (e->hasChildren() && e->m_expanded)
            if (WatchElement* found = e->m_children->findByRow(row)) return found;
    }
    return nullptr;
}

bool WatchElementList::copyElementAtRow(int row, WatchElement& out) const {
    WatchElement* found = findByRow(row);
    if (!found) return false;
    out.assign(*found);
    return true;
}

bool WatchElementList::needsEvaluation() const {
    if (m_needsEvaluation) return true;
    for (const auto& e : m_elements)
        if (e->needsEvaluation()) return true;
    return false;
}

bool WatchElementList::needsRedraw() const {
    if (m_needsRedraw) return true;
    for (const auto& e : m_elements)
        if (e->needsRedraw()) return true;
    return false;
}

void WatchElementList::evaluateElements(bool force) {
    if (!needsEvaluation() && !force) return;
    for (const auto& e : m_elements) e->evaluate(force);
    m_needsEvaluation = false;
}

int WatchElementList::evaluateAll(bool force) {
    bool hex = true;
    Core* core = Core::acquire();
    try {
        if (AppOptions* options = core->getAppOptions()) hex = options->hexadecimalDisplay;
    } catch (const XuException&) {
    }
    Core::release();
    setDefaultRadix(hex ? 16 : 10);
    evaluateElements(force);
    return numberRows(0, 0, false);
}

int WatchElementList::numberRows(int firstRow, int depth, bool force) {
    if (!needsRedraw() && !force) return countRows();
    std::size_t i = 0;
    const std::size_t last = m_elements.size() - 1;
    for (const auto& e : m_elements) {
        e->m_row = firstRow++;
        e->m_needsRedraw = true;
        e->m_isLast = i == last;
        e->m_depth = depth;
        if (e->hasChildren() && e->m_expanded) firstRow = e->m_children->numberRows(firstRow, depth + 1, true);
        e->m_needsRedraw = false;
        ++i;
    }
    m_needsRedraw = false;
    return firstRow;
}

int WatchElementList::countRows() {
    if (needsRedraw()) numberRows(0, 0, false);
    int rows = 0;
    for (const auto& e : m_elements) {
        ++rows;
        if (e->hasChildren() && e->m_expanded) rows += e->m_children->countRows();
    }
    return rows;
}

void WatchElementList::sort(int mode) {
    if (m_elements.size() < 2 || (mode != 0 && mode != 1)) return;
    std::vector<std::unique_ptr<WatchElement>> items;
    for (auto& e : m_elements) items.push_back(std::move(e));
    m_elements.clear();
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::string key = items[i]->getLabel();
        for (std::size_t j = i + 1; j < items.size(); ++j) {
            const std::string other = items[j]->getLabel();
            const int order = XuString::compareNoCase(key, other);
            if ((mode == 0 && order > 0) || (mode == 1 && order < 0)) {
                std::swap(items[i]->m_row, items[j]->m_row);
                std::swap(items[i], items[j]);
                items[i]->m_needsRedraw = true;
                items[j]->m_needsRedraw = true;
                key = other;
            }
        }
    }
    for (auto& e : items) m_elements.push_back(std::move(e));
}

WatchElement* WatchElementList::at(std::size_t index) const {
    if (index >= m_elements.size()) return nullptr;
    auto it = m_elements.begin();
    std::advance(it, static_cast<long>(index));
    return it->get();
}

bool WatchElementList::operator==(const WatchElementList& other) const {
    if (m_owner != other.m_owner || m_elements.size() != other.m_elements.size()) return false;
    auto a = m_elements.begin();
    for (auto b = other.m_elements.begin(); b != other.m_elements.end(); ++a, ++b)
        if (**a != **b) return false;
    return true;
}

bool WatchElementList::writeXml(std::string& out) const {
    out += "<";
    out += kListName;
    out += ">\n";
    for (const auto& e : m_elements)
        if (!e->writeXml(out)) return false;
    out += "</";
    out += kListName;
    out += ">\n";
    return true;
}

bool WatchElementList::readXml(const std::string& xml, const std::string& modifiedBy, const std::string& createdBy) {
    clear();
    std::string name;
    const XuXmlRange tag = XuXmlText::findNextElement(xml, 0, name);
    if (tag.isEmpty() || name != kListName) return false;
    std::vector<XuXmlTextEntry> children;
    if (!XuXmlText::getChildElements(xml, tag.position, children)) return false;
    for (const XuXmlTextEntry& child : children) {
        if (!XuString::equalsNoCase(child.name, kElementName)) continue;
        WatchElement element;
        if (!element.readXml(xml.substr(child.position, child.length), modifiedBy, createdBy)) return false;
        append(element);
    }
    return true;
}

XIWatchElementList* WatchElementList::appendStoredEntry(const std::string& expression, bool expanded) {
    WatchElement element(XuString::trimmed(expression, " \t"), std::string());
    element.setExpanded(expanded);
    return append(element)->getOrCreateChildren();
}

std::string WatchElementList::entryExpression(std::size_t index) const {
    const WatchElement* e = at(index);
    return e ? e->getExpression() : std::string();
}

const XIWatchElementList* WatchElementList::entryChildren(std::size_t index) const {
    const WatchElement* e = at(index);
    return e && e->hasChildren() ? e->childList() : nullptr;
}

// ---------------------------------------------------------------------------

namespace {

std::unique_ptr<XIWatchElementList> makeDebuggerWatchList() { return std::make_unique<WatchElementList>(); }

}  // namespace

void registerWatchElements() { setWatchElementListMaker(makeDebuggerWatchList); }

WatchElementList* watchElementsOf(XIWatchElementList* list) { return dynamic_cast<WatchElementList*>(list); }
