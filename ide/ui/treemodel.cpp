// The tree control's items.
#include "treemodel.h"

#include <algorithm>

#include "xustring.h"

TreeModel::TreeModel() = default;

TreeItem* TreeModel::insertItem(TreeItem* parent, const std::string& text, int image, int selectedImage,
                                const void* data) {
    TreeItem* under = parent ? parent : &m_root;
    TreeItem* after = under->children.empty() ? nullptr : under->children.back().get();
    return insertAfter(parent, after, text, image, selectedImage, data);
}

TreeItem* TreeModel::insertAfter(TreeItem* parent, TreeItem* after, const std::string& text, int image,
                                 int selectedImage, const void* data) {
    TreeItem* under = parent ? parent : &m_root;
    auto item = std::make_unique<TreeItem>();
    item->text = text;
    item->image = image;
    item->selectedImage = selectedImage;
    item->data = data;
    item->parent = under;
    TreeItem* made = item.get();
    auto pos = under->children.begin();
    if (after) {
        pos = std::find_if(under->children.begin(), under->children.end(),
                           [after](const std::unique_ptr<TreeItem>& c) { return c.get() == after; });
        if (pos != under->children.end()) ++pos;
    }
    under->children.insert(pos, std::move(item));
    redraw();
    return made;
}

bool TreeModel::within(const TreeItem* item, const TreeItem* under) const {
    for (const TreeItem* p = item; p; p = p->parent)
        if (p == under) return true;
    return false;
}

bool TreeModel::contains(const TreeItem* item) const {
    if (!item || item == &m_root) return false;
    bool found = false;
    std::function<void(const TreeItem*)> walk = [&](const TreeItem* node) {
        for (const auto& c : node->children) {
            if (found) return;
            if (c.get() == item) {
                found = true;
                return;
            }
            walk(c.get());
        }
    };
    walk(&m_root);
    return found;
}

bool TreeModel::deleteItem(TreeItem* item) {
    if (!contains(item)) return false;
    if (m_caret && within(m_caret, item)) m_caret = nullptr;
    TreeItem* parent = item->parent;
    parent->children.erase(std::find_if(parent->children.begin(), parent->children.end(),
                                        [item](const std::unique_ptr<TreeItem>& c) { return c.get() == item; }));
    redraw();
    return true;
}

void TreeModel::deleteAllItems() {
    m_root.children.clear();
    m_caret = nullptr;
    redraw();
}

void TreeModel::sortChildren(TreeItem* item, bool recursive) {
    TreeItem* under = item ? item : &m_root;
    std::stable_sort(under->children.begin(), under->children.end(),
                     [](const std::unique_ptr<TreeItem>& a, const std::unique_ptr<TreeItem>& b) {
                         return XuString::compareNoCase(a->text, b->text) < 0;
                     });
    if (recursive)
        for (auto& c : under->children) sortChildren(c.get(), true);
    redraw();
}

void TreeModel::setCaretItem(TreeItem* item) {
    m_caret = item;
    if (item) {
        clearSelection();
        item->selected = true;
    }
    redraw();
}

void TreeModel::selectItem(TreeItem* item, bool selected) {
    if (item) item->selected = selected;
}

void TreeModel::clearSelection() {
    forEach([](TreeItem* i) { i->selected = false; });
}

void TreeModel::forEach(const std::function<void(TreeItem*)>& visit) {
    std::function<void(TreeItem*)> walk = [&](TreeItem* node) {
        for (auto& c : node->children) {
            visit(c.get());
            walk(c.get());
        }
    };
    walk(&m_root);
}

std::vector<TreeItem*> TreeModel::selectedItems() {
    std::vector<TreeItem*> items;
    forEach([&](TreeItem* i) {
        if (i->selected) items.push_back(i);
    });
    return items;
}

void TreeModel::expand(TreeItem* item, bool expanded) {
    if (!item) return;
    item->expanded = expanded;
    redraw();
}

void TreeModel::redraw() {
    if (m_updating > 0) {
        m_dirty = true;
        return;
    }
    if (m_changed) m_changed();
}

void TreeModel::endUpdate() {
    if (m_updating > 0 && --m_updating == 0 && m_dirty) {
        m_dirty = false;
        redraw();
    }
}
