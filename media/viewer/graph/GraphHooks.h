#pragma once
// Test hooks of the graph: which renderers exist and which steps of a session's start fail.
#include <set>
#include <string>

struct VideoGraphHooks {
    bool vmr9Available = true;
    bool vmr7Available = true;
    // Steps that fail: "CreateGraph", "RegisterGraph", "AddFilter:<name>", "Render", "BasicVideo",
    // "VideoWindow", "MediaControl", "Run".
    std::set<std::string> failing;

    bool Fails(const std::string& step) const { return failing.count(step) != 0; }
};

VideoGraphHooks& GetVideoGraphHooks();
