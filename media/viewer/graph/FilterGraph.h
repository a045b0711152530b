#pragma once
// The DirectShow session's small filter graph: a builder that joins the filters' pins, the media
// control that runs it, and the basic-video and video-window controls of its renderer. A graph
// registers itself in the process's running-object table under its name.
#include <map>
#include <string>
#include <vector>

#include "media/viewer/component/VideoFilter.h"

// Named apart from the sound player's DirectShow-shaped graph, whose interfaces share these names in
// the same program.
namespace VideoGraph {

struct IGraphBuilder : IVideoUnknown {
    // The graph holds the filter from here until RemoveFilter or its end.
    virtual bool AddFilter(IVideoFilter* filter, const std::wstring& name) = 0;
    virtual bool RemoveFilter(IVideoFilter* filter) = 0;
    // Joins the output pin through the graph's filters until a renderer takes the pictures.
    virtual bool RenderOutput(IVideoFilter* filter, int pin) = 0;
};

struct IMediaControl : IVideoUnknown {
    virtual bool Run() = 0;
    virtual void Stop() = 0;
};

// Positions are set as (left, top, width, height) and read back as rectangles: the source in
// picture pixels, the destination in the renderer window's client pixels.
struct IBasicVideo : IVideoUnknown {
    virtual bool SetSourcePosition(int left, int top, int width, int height) = 0;
    virtual bool SetDestinationPosition(int left, int top, int width, int height) = 0;
    virtual RECT GetSourcePosition() = 0;
    virtual RECT GetDestinationPosition() = 0;
};

struct IVideoWindow : IVideoUnknown {
    virtual bool put_Visible(bool visible) = 0;
    virtual bool put_Owner(HWND owner) = 0;
    virtual bool put_WindowStyle(DWORD style) = 0;
    // Where the renderer window sends its mouse and keyboard messages; null keeps them.
    virtual bool put_MessageDrain(HWND drain) = 0;
    virtual bool SetWindowPosition(int left, int top, int width, int height) = 0;
    virtual RECT GetWindowPosition() = 0;
};

// A new graph, or null when it cannot be made.
IGraphBuilder* CreateFilterGraph();

}  // namespace VideoGraph
