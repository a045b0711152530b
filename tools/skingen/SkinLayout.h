#pragma once
// The controls of a control-layout file as skingen and skincheck read it: the elements of every
// module with their place, caption key and picture names.
#include <QString>
#include <cstdint>
#include <vector>

struct LayoutControl {
    uint32_t dialog = 0;
    QString element;  // "button", "checkbox", ... in lower case
    uint32_t id = 0;
    int x = 0;
    int y = 0;
    int width = 0;  // 0 when the element gives none
    int height = 0;
    QString text;
    QString pic;
};

// Reads the modules of a control-layout file (modules side by side, without a root element); false
// with a message when the file cannot be read or does not parse.
bool ReadLayoutControls(const QString& path, std::vector<LayoutControl>* controls, QString* error);
