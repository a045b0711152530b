/*
 * Walks a tree control depth first, each parent before its children, and turns every item into one
 * UTF-8 line. ListTree passes a callback through VisitTree to VisitBelow and names each image with
 * TreeItemKind; ListColumnTree runs its own recursion in the same order and reads two text columns
 * instead of an image.
 */
#include "app/dialogs/testing/TreeListing.h"

#include "app/skin/ui/ColumnTreeCtrl.h"
#include "base/TextConv.h"

const char* TreeItemKind(int image) {
    switch (image) {
        case 2:
        case 3:
        case 4:
        case 23:
        case 24:
        case 27:
            return "server";
        case 5:
            return "group";
        case 6:
        case 7:
        case 8:
        case 9:
        case 10:
        case 22:
        case 25:
        case 26:
        case 28:
        case 29:
            return "camera";
        case 21:
            return "localgroup";
        case 14:
            return "root";
        default:
            return "other";
    }
}

namespace {

using Visit = std::function<void(int, int, const std::wstring&)>;

// Loops over siblings and recurses into children, so a null first item (empty tree or leaf) ends
// the descent.
void VisitBelow(const CTreeCtrl& tree, HTREEITEM first, int depth, const Visit& visit) {
    for (HTREEITEM item = first; item; item = tree.GetNextSiblingItem(item)) {
        // If no image gets filled in, -1 matches no case in TreeItemKind and the item lists as
        // "other".
        int image = -1;
        int selected = -1;
        tree.GetItemImage(item, image, selected);
        visit(depth, image, tree.GetItemText(item));
        VisitBelow(tree, tree.GetChildItem(item), depth + 1, visit);
    }
}

}  // namespace

void VisitTree(const CTreeCtrl& tree, const Visit& visit) {
    VisitBelow(tree, tree.GetRootItem(), 0, visit);
}

std::vector<std::string> ListTree(const CTreeCtrl& tree) {
    std::vector<std::string> lines;
    VisitTree(tree, [&lines](int depth, int image, const std::wstring& text) {
        // Image 5 with text "Hall" at depth 1 gives "tree 1 group 5 Hall".
        lines.push_back("tree " + std::to_string(depth) + " " + TreeItemKind(image) + " " +
                        std::to_string(image) + " " + WideToUtf8(text));
    });
    return lines;
}

std::vector<std::string> ListColumnTree(CColumnTreeCtrl& tree) {
    std::vector<std::string> lines;
    // A named std::function captured by reference lets the lambda call itself, which an auto
    // variable would not allow.
    std::function<void(HTREEITEM, int)> below = [&](HTREEITEM first, int depth) {
        for (HTREEITEM item = first; item; item = tree.GetTreeCtrl().GetNextSiblingItem(item)) {
            lines.push_back(std::to_string(depth) + " " + WideToUtf8(tree.GetItemText(item, 0)) + "=" +
                            WideToUtf8(tree.GetItemText(item, 1)));
            below(tree.GetTreeCtrl().GetChildItem(item), depth + 1);
        }
    };
    below(tree.GetTreeCtrl().GetRootItem(), 0);
    return lines;
}
