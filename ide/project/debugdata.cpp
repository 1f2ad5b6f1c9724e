// The least forms of the debugger's stored data.
#include "debugdata.h"

#include <cstdio>

#include "projectservices.h"
#include "projectxml.h"
#include "xustring.h"

bool isDraxiFamily() { return projectservices::familyNumber() == 1; }

bool isIceSupported(bool /*includeDebugTool*/) { return false; }

// ---------------------------------------------------------------------------
// Watches

WatchElement::WatchElement(const WatchElement& other) { *this = other; }

WatchElement& WatchElement::operator=(const WatchElement& other) {
    if (this == &other) return *this;
    expanded = other.expanded;
    needsRedraw = other.needsRedraw;
    m_expression = other.m_expression;
    m_needsEvaluation = other.m_needsEvaluation;
    m_children.reset(other.m_children ? new WatchElementList(*other.m_children) : nullptr);
    return *this;
}

void WatchElement::trimExpression() { XuString::trim(m_expression, " \t"); }

WatchElementList* WatchElement::getOrCreateChildren() {
    if (!m_children) m_children = std::make_unique<WatchElementList>();
    return m_children.get();
}

void WatchElement::writeXml(std::string& out) const {
    out += "<watch-element expanded=\"" + std::string(expanded ? "true" : "false") + "\">\n";
    out += "<expression>" + projectxml::encodeText(m_expression) + "</expression>\n";
    if (m_children) m_children->writeXml(out);
    out += "</watch-element>\n";
}

WatchElementList& WatchElementList::operator=(const WatchElementList& other) {
    if (this == &other) return *this;
    m_storedText = other.m_storedText;
    m_elements.clear();
    for (const auto& e : other.m_elements) m_elements.push_back(std::make_unique<WatchElement>(*e));
    return *this;
}

void WatchElementList::append(const WatchElement& element) {
    m_elements.push_back(std::make_unique<WatchElement>(element));
}

bool WatchElementList::writeXml(std::string& out) const {
    if (m_elements.empty() && !m_storedText.empty()) {
        out += m_storedText;
        return true;
    }
    out += "<watch-elements>\n";
    for (const auto& e : m_elements) e->writeXml(out);
    out += "</watch-elements>\n";
    return true;
}

bool WatchElementList::readXml(const std::string& xml, const std::string&, const std::string&) {
    projectxml::Element e;
    if (!projectxml::openTag(xml, e) || e.name != "watch-elements") return false;
    m_storedText = xml;
    if (m_storedText.empty() || m_storedText.back() != '\n') m_storedText += '\n';
    m_elements.clear();
    return true;
}

// ---------------------------------------------------------------------------
// Breakpoints

bool Breakpoint::readLegacy(const std::string& record) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = record.find('|', start);
        if (bar == std::string::npos) {
            fields.push_back(record.substr(start));
            break;
        }
        fields.push_back(record.substr(start, bar - start));
        start = bar + 1;
    }
    if (fields.size() < 7) return false;
    source = fields[0];
    line = savedLine = XuString::parseInt(fields[1]);
    address = fields[2];
    text = fields[3];
    enabled = fields[4] == "1";
    temporary = fields[5] == "1";
    number = XuString::parseInt(fields[6]);
    return true;
}

bool BreakpointManager::writeXml(std::string& out) const {
    if (m_breakpoints.empty() && !m_storedText.empty()) {
        out += m_storedText;
        return true;
    }
    out += "<breakpoints>\n";
    for (const Breakpoint& b : m_breakpoints)
        out += "<breakpoint file=\"" + projectxml::encodeAttribute(b.source) + "\" line=\"" +
               std::to_string(b.line) + "\" address=\"" + projectxml::encodeAttribute(b.address) +
               "\" enabled=\"" + (b.enabled ? "true" : "false") + "\">" + projectxml::encodeText(b.text) +
               "</breakpoint>\n";
    out += "</breakpoints>\n";
    return true;
}

bool BreakpointManager::readXml(const std::string& xml, const std::string&, const std::string&) {
    projectxml::Element e;
    if (!projectxml::openTag(xml, e) || e.name != "breakpoints") return false;
    m_breakpoints.clear();
    m_storedText = xml;
    if (m_storedText.empty() || m_storedText.back() != '\n') m_storedText += '\n';
    return true;
}

void BreakpointManager::addBreakpoint(const Breakpoint& breakpoint) {
    m_storedText.clear();
    m_breakpoints.push_back(breakpoint);
    m_breakpoints.back().number = static_cast<int>(m_breakpoints.size());
    m_modified = true;
}

void BreakpointManager::removeAll() {
    m_storedText.clear();
    m_breakpoints.clear();
    m_modified = true;
}

// ---------------------------------------------------------------------------
// Trigger events

bool IceEvents::writeXml(std::string& out) const {
    if (!m_storedText.empty()) {
        out += m_storedText;
        return true;
    }
    out += "<ice-events count=\"" + std::to_string(m_events.size()) + "\">\n</ice-events>\n";
    return true;
}

bool IceEvents::readXml(const std::string& xml, const std::string&, const std::string&) {
    projectxml::Element e;
    if (!projectxml::openTag(xml, e) || e.name != "ice-events") return false;
    m_storedText = xml;
    if (m_storedText.empty() || m_storedText.back() != '\n') m_storedText += '\n';
    return true;
}

void IceEvents::setCount(std::size_t count) {
    m_storedText.clear();
    const bool pella = projectservices::familyNumber() == 2;
    m_events.resize(count);
    for (auto& e : m_events)
        if (!e) e = pella ? std::unique_ptr<IIceEvent>(new PellaIceEvent) : std::make_unique<IIceEvent>();
}

IIceEvent* IceEvents::eventAt(std::size_t index) const {
    return index < m_events.size() ? m_events[index].get() : nullptr;
}

bool IceEvents::isModified() const {
    if (m_modified) return true;
    for (const auto& e : m_events)
        if (e->modified) return true;
    return false;
}

void IceEvents::setModified(bool modified) {
    m_modified = modified;
    for (auto& e : m_events) e->modified = modified;
}

void IceEventText::hexToBytes(const std::string& text, std::vector<std::uint8_t>& out) {
    out.clear();
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        unsigned value = 0;
        const std::string pair = text.substr(i, 2);
        if (pair.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) break;
        std::sscanf(pair.c_str(), "%x", &value);
        out.push_back(static_cast<std::uint8_t>(value));
    }
}
