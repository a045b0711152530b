#pragma once
// What the fake application functions were asked.
#include <string>
#include <vector>

#include "app/core/AppFunctions.h"

namespace skinuitest {

struct FakeApp {
    struct Box {
        std::wstring text;
        std::wstring caption;
        bool showCancel;
    };
    struct Balloon {
        int x;
        int y;
        std::wstring text;
    };
    std::vector<Box> boxes;
    std::vector<Balloon> balloons;
};
FakeApp& App();

}  // namespace skinuitest
