#pragma once
// A camera tree as text, one line per item in display order: "tree <depth> <kind> <image> <text>",
// the kind read from the image as the trees tell it.
#include <string>
#include <vector>

#include "platform/ui/treectrl.h"

std::vector<std::string> ListTree(const CTreeCtrl& tree);
// The kind of an item by its image: server, group, camera, localgroup, root or other.
const char* TreeItemKind(int image);
