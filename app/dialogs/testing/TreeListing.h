#pragma once
// A camera tree as text, one line per item in display order: "tree <depth> <kind> <image> <text>",
// the kind read from the image as the trees tell it.
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/treectrl.h"

class CColumnTreeCtrl;

std::vector<std::string> ListTree(const CTreeCtrl& tree);
// Every item in display order with its depth (0 at the top), image and text.
void VisitTree(const CTreeCtrl& tree,
               const std::function<void(int depth, int image, const std::wstring& text)>& visit);
// The kind of an item by its image: server, group, camera, localgroup, root or other.
const char* TreeItemKind(int image);
// A column tree as text, one line per item in display order: "<depth> <first column>=<second>".
std::vector<std::string> ListColumnTree(CColumnTreeCtrl& tree);
