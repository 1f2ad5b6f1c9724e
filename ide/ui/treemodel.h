// TreeModel: the items of a tree control held by its presenter: text,
// image, selected image and data per item, in child order, with the
// expanded, selected and caret states. The tree's window mirrors it; the
// presenter's operations (insert, delete, sort, select) work on the model
// and tell the window once they are done.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct TreeItem {
    std::string text;
    int image = 0;
    int selectedImage = 0;
    const void* data = nullptr;
    bool expanded = false;
    bool selected = false;
    TreeItem* parent = nullptr;
    std::vector<std::unique_ptr<TreeItem>> children;
};

class TreeModel {
public:
    // The window's side: told when the items changed (redraw from the model).
    using Changed = std::function<void()>;

    TreeModel();

    TreeItem* root() { return &m_root; }
    const TreeItem* root() const { return &m_root; }
    bool empty() const { return m_root.children.empty(); }

    // Inserts as the last child (parent null: a top-level item).
    TreeItem* insertItem(TreeItem* parent, const std::string& text, int image, int selectedImage, const void* data);
    // Inserts after a sibling (null: as the first child).
    TreeItem* insertAfter(TreeItem* parent, TreeItem* after, const std::string& text, int image, int selectedImage,
                          const void* data);
    // Deletes the item with its descendants; false for an item not in the tree.
    bool deleteItem(TreeItem* item);
    void deleteAllItems();
    // Sorts the children of item by text ignoring case (recursive: the whole
    // subtree).
    void sortChildren(TreeItem* item, bool recursive);
    bool contains(const TreeItem* item) const;

    TreeItem* caretItem() const { return m_caret; }
    void setCaretItem(TreeItem* item);
    // The window's caret moved: noted without a redraw.
    void noteCaret(TreeItem* item) { m_caret = item; }
    void selectItem(TreeItem* item, bool selected);
    void clearSelection();
    // Items in tree order (depth first).
    void forEach(const std::function<void(TreeItem*)>& visit);
    std::vector<TreeItem*> selectedItems();
    void expand(TreeItem* item, bool expanded);

    void setChangedHandler(Changed handler) { m_changed = std::move(handler); }
    // Tells the window that the items changed.
    void redraw();
    // Changes made between beginUpdate and endUpdate redraw once.
    void beginUpdate() { ++m_updating; }
    void endUpdate();

private:
    bool within(const TreeItem* item, const TreeItem* under) const;

    TreeItem m_root;
    TreeItem* m_caret = nullptr;
    Changed m_changed;
    int m_updating = 0;
    bool m_dirty = false;
};
