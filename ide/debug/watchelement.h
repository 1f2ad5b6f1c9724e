// Watch elements: watched C expressions with their last values.
//
// A WatchElement is one expression and the value the print command last gave
// for it; when that value is a structure, union or array the element holds a
// tree of children for its members and elements. A WatchElementList is an
// ordered list that owns its elements; it serves as a top-level list (the
// project's watches, the locals window's list) and as an element's child
// list.
//
// An element evaluates nothing itself: it hands its full expression to the
// debugger (Debugger::evaluateExpressionText), which runs the print command,
// and keeps the one-line answer, or parses it into children. Every
// successful evaluation rebuilds the children from the text, so a child's
// display state does not outlive the next evaluation of its top element.
//
// The windows read the elements row by row (numberRows, findByRow), expand
// and sort them; the project stores a top-level list through its
// XIWatchElementList (only the expressions are stored). Elements and lists
// are used on the user-interface thread only and hold no lock.
#pragma once
#include <list>
#include <memory>
#include <string>

#include "watchlist.h"

class WatchElementList;

class WatchElement : public IXmlPersistable {
public:
    WatchElement();
    WatchElement(const std::string& expression, const std::string& label);
    WatchElement(const std::string& expression, const std::string& separator, const std::string& label);
    WatchElement(const WatchElement& other);
    WatchElement& operator=(const WatchElement& other) { return assign(other); }
    ~WatchElement() override;

    // Copies every field but the children and the evaluation flag, and
    // copies of the other's children into a child list of its own; nothing
    // when the two are equal.
    WatchElement& assign(const WatchElement& other);

    const std::string& getExpression() const { return m_expression; }
    void setExpression(const std::string& text);
    const std::string& getSeparator() const { return m_separator; }
    void setSeparator(const std::string& text);
    // Sets both the evaluation and the redraw flag.
    void markDirty();
    // The label, or the expression when there is no label.
    const std::string& getLabel() const { return m_label.empty() ? m_expression : m_label; }
    const std::string& getLabelText() const { return m_label; }
    void setLabel(const std::string& label) { m_label = label; }
    // Empties the expression and the value and drops the children.
    void clear();

    bool hasChildren() const;
    // The child list, made (empty) when there is none.
    WatchElementList* getChildren() { return getOrCreateChildren(); }
    WatchElementList* getOrCreateChildren();
    // The child list as it stands: null when there is none.
    const WatchElementList* childList() const { return m_children.get(); }
    WatchElementList* childList() { return m_children.get(); }
    void clearChildren();
    // The element whose children this element is; null in a top-level list.
    WatchElement* getParent() const;
    WatchElementList* getOwnerList() const { return m_ownerList; }

    // The element, or (with children) any child, must be evaluated again.
    bool needsEvaluation() const;
    // The element, or an expanded element's child, must be drawn again.
    bool needsRedraw() const;
    bool ownNeedsEvaluation() const { return m_needsEvaluation; }
    bool ownNeedsRedraw() const { return m_needsRedraw; }
    void setNeedsRedraw(bool redraw) { m_needsRedraw = redraw; }

    const std::string& getValueText() const { return m_valueText; }
    void setValueText(const std::string& text);
    const std::string& getLocationText() const { return m_locationText; }
    void setLocationText(const std::string& text) { m_locationText = text; }

    // This element's expression joined to those of its parents.
    std::string buildFullExpression() const;
    // Asks the debugger for the value when the element needs it or force
    // is set.
    void evaluate(bool force);
    // Parses a value text of the print command into this element and its
    // children; reset drops the children first.
    void updateChildren(const std::string& valueText, bool reset);

    bool isPointer() const { return m_isPointer; }
    bool hasArrayElements() const { return m_hasArrayElements; }
    bool hasCharValue() const { return m_hasCharValue; }
    bool hasStringValue() const { return m_hasStringValue; }
    bool showDecimal() const { return m_showDecimal; }
    bool valueChanged() const { return m_valueChanged; }
    bool valueValid() const { return m_valueValid; }

    int getRow() const { return m_row; }
    void setRow(int row) { m_row = row; }
    bool isExpanded() const { return m_expanded != 0; }
    void setExpanded(bool expanded) { m_expanded = expanded ? 1 : 0; }
    int getDepth() const { return m_depth; }
    bool isLast() const { return m_isLast; }

    bool operator==(const WatchElement& other) const;
    bool operator!=(const WatchElement& other) const { return !(*this == other); }

    // One line: <watch-element expression="..." />, the expression's
    // special characters escaped.
    bool writeXml(std::string& out) const override;
    // Reads the expression back from the element's text; the other fields
    // keep their defaults. The two version texts are not used.
    bool readXml(const std::string& xml, const std::string& modifiedBy = std::string(),
                 const std::string& createdBy = std::string()) override;

private:
    friend class WatchElementList;

    std::string m_expression;
    std::string m_separator;
    std::string m_valueText;
    bool m_needsEvaluation = true;
    std::string m_locationText;
    bool m_isPointer = false;
    bool m_hasArrayElements = false;
    bool m_hasCharValue = false;
    bool m_hasStringValue = false;
    bool m_showDecimal = false;
    std::unique_ptr<WatchElementList> m_children;
    std::string m_label;
    int m_row = 0;
    int m_expanded = 0;
    int m_depth = 0;
    bool m_isLast = false;
    bool m_needsRedraw = true;
    bool m_valueChanged = false;
    bool m_valueValid = true;
    WatchElementList* m_ownerList = nullptr;
};

class WatchElementList : public XIWatchElementList {
public:
    WatchElementList() = default;
    WatchElementList(const WatchElementList& other) { assign(other); }
    WatchElementList& operator=(const WatchElementList& other) { return assign(other); }
    ~WatchElementList() override;

    // Appends a copy of the element (the caller keeps its own); the copy
    // belongs to this list. Answers the copy.
    WatchElement* append(const WatchElement& element);
    // Copies of the other's elements in place of this list's; nothing when
    // the two are equal.
    WatchElementList& assign(const WatchElementList& other);
    void clear();

    // This list's own elements (not those of child lists), by exact
    // expression or by row.
    WatchElement* findByExpression(const std::string& text) const;
    bool containsExpression(const std::string& text) const { return findByExpression(text) != nullptr; }
    bool removeByExpression(const std::string& text);
    bool removeByRow(int row);
    // In display order, through the children of expanded elements.
    WatchElement* findByRow(int row) const;
    bool copyElementAtRow(int row, WatchElement& out) const;

    bool needsEvaluation() const;
    bool needsRedraw() const;
    void evaluateElements(bool force);
    // The windows' entry: the display radix from the IDE options, the
    // elements evaluated, the rows numbered; the number of rows.
    int evaluateAll(bool force);
    // The next free row number.
    int numberRows(int firstRow, int depth, bool force);
    int countRows();
    // 0 ascending, 1 descending by display name, ignoring letter case; any
    // other mode changes nothing.
    void sort(int mode);

    WatchElement* getOwner() const { return m_owner; }
    std::size_t size() const { return m_elements.size(); }
    bool empty() const { return m_elements.empty(); }
    // The element at a position of this list; null past the end.
    WatchElement* at(std::size_t index) const;
    const std::list<std::unique_ptr<WatchElement>>& elements() const { return m_elements; }

    bool operator==(const WatchElementList& other) const;
    bool operator!=(const WatchElementList& other) const { return !(*this == other); }

    bool writeXml(std::string& out) const override;
    bool readXml(const std::string& xml, const std::string& modifiedBy = std::string(),
                 const std::string& createdBy = std::string()) override;

    // --- the project model's view (XIWatchElementList) ---
    XIWatchElementList* appendStoredEntry(const std::string& expression, bool expanded) override;
    std::size_t entryCount() const override { return m_elements.size(); }
    std::string entryExpression(std::size_t index) const override;
    const XIWatchElementList* entryChildren(std::size_t index) const override;

private:
    friend class WatchElement;

    std::list<std::unique_ptr<WatchElement>> m_elements;
    bool m_needsEvaluation = true;
    bool m_needsRedraw = true;
    WatchElement* m_owner = nullptr;
};

// The debugger's watch elements become the lists projects hold.
void registerWatchElements();
// The project's watch list as the debugger's class; null when the project
// holds another kind of list.
WatchElementList* watchElementsOf(XIWatchElementList* list);
