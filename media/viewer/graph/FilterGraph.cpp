/*
 * Builds and drives a chain of filters that ends in a video renderer. Filters are added first;
 * rendering an output pin then searches them for a path to a renderer and records the links made.
 * Running, positions and window calls go to the renderer, and without one they fail, do nothing or
 * return an empty rectangle. The graph holds a reference on each filter until it is removed or the
 * graph is deleted; the links are plain pointers that rely on those references.
 */
#include "media/viewer/graph/FilterGraph.h"

#include <algorithm>

#include "media/viewer/graph/GraphHooks.h"
#include "media/viewer/graph/VideoRenderer.h"

namespace VideoGraph {
namespace {

class CFilterGraph final : public CVideoObject<IGraphBuilder, IMediaControl, IBasicVideo, IVideoWindow> {
public:
    bool QueryInterface(VideoInterface kind, void** out) override {
        const VideoGraphHooks& hooks = GetVideoGraphHooks();
        switch (kind) {
            case VideoInterface::kGraphBuilder:
                return Offer<IGraphBuilder>(this, out);
            case VideoInterface::kMediaControl:
                // A hook can refuse this interface by name; the answer is then the same false and
                // null as for an unknown kind.
                if (!hooks.Fails("MediaControl"))
                    return Offer<IMediaControl>(this, out);
                break;
            case VideoInterface::kBasicVideo:
                if (!hooks.Fails("BasicVideo"))
                    return Offer<IBasicVideo>(this, out);
                break;
            case VideoInterface::kVideoWindow:
                if (!hooks.Fails("VideoWindow"))
                    return Offer<IVideoWindow>(this, out);
                break;
            default:
                break;
        }
        if (out != nullptr)
            *out = nullptr;
        return false;
    }

    bool AddFilter(IVideoFilter* filter, const std::wstring& name) override {
        // The name is part of the step, so that a hook can fail the adding of one filter and not
        // the others.
        const std::string step = "AddFilter:" + std::string(name.begin(), name.end());
        // A filter is held once only, so that one RemoveFilter takes out its entry and its
        // reference.
        if (filter == nullptr || GetVideoGraphHooks().Fails(step) || Held(filter))
            return false;
        filter->AddRef();
        m_filters.push_back(Member{filter, name});
        return true;
    }

    bool RemoveFilter(IVideoFilter* filter) override {
        auto found = std::find_if(m_filters.begin(), m_filters.end(),
                                  [filter](const Member& m) { return m.filter == filter; });
        if (found == m_filters.end())
            return false;
        // Links on both sides are cut before the filter is let go. The upstream filter of a link
        // is still held here, since removing it would have erased the link too.
        for (auto link = m_links.begin(); link != m_links.end();) {
            if (link->first == filter || link->second == filter) {
                link->first->DisconnectOutput();
                link = m_links.erase(link);
            } else {
                ++link;
            }
        }
        // The entry goes before the Release, which may delete the filter.
        m_filters.erase(found);
        filter->Release();
        return true;
    }

    bool RenderOutput(IVideoFilter* filter, int pin) override {
        // Held comes first: it turns away null and filters outside the graph before the pointer is
        // used, as AddFilter stores no null.
        if (!Held(filter) || pin < 0 || pin >= filter->OutputPinCount() ||
            GetVideoGraphHooks().Fails("Render"))
            return false;
        return Connect(filter, pin);
    }

    bool Run() override {
        CVideoRenderer* renderer = Renderer();
        if (renderer == nullptr || GetVideoGraphHooks().Fails("Run"))
            return false;
        renderer->SetRunning(true);
        return true;
    }
    void Stop() override {
        if (CVideoRenderer* renderer = Renderer())
            renderer->SetRunning(false);
    }

    bool SetSourcePosition(int left, int top, int width, int height) override {
        CVideoRenderer* renderer = Renderer();
        if (renderer == nullptr || width <= 0 || height <= 0)
            return false;
        // Callers give a corner and a size, the renderer takes edges: 10, 20 with 100 x 50 becomes
        // 10, 20, 110, 70.
        renderer->SetSource(RECT{left, top, left + width, top + height});
        return true;
    }
    bool SetDestinationPosition(int left, int top, int width, int height) override {
        CVideoRenderer* renderer = Renderer();
        if (renderer == nullptr || width <= 0 || height <= 0)
            return false;
        renderer->SetDestination(RECT{left, top, left + width, top + height});
        return true;
    }
    RECT GetSourcePosition() override { return Renderer() != nullptr ? Renderer()->Source() : RECT{}; }
    RECT GetDestinationPosition() override {
        return Renderer() != nullptr ? Renderer()->Destination() : RECT{};
    }

    bool put_Visible(bool visible) override {
        return Renderer() != nullptr && Renderer()->SetVisible(visible);
    }
    bool put_Owner(HWND owner) override { return Renderer() != nullptr && Renderer()->SetOwner(owner); }
    bool put_WindowStyle(DWORD) override { return Renderer() != nullptr; }  // always a child here
    bool put_MessageDrain(HWND drain) override {
        if (Renderer() == nullptr)
            return false;
        Renderer()->SetMessageDrain(drain);
        return true;
    }
    bool SetWindowPosition(int left, int top, int width, int height) override {
        return Renderer() != nullptr &&
               Renderer()->SetWindowPosition(RECT{left, top, left + width, top + height});
    }
    RECT GetWindowPosition() override {
        return Renderer() != nullptr ? Renderer()->WindowPosition() : RECT{};
    }

private:
    struct Member {
        IVideoFilter* filter;
        std::wstring name;
    };

    ~CFilterGraph() override {
        // RemoveFilter cuts the links before it drops each reference, and shortens the list each
        // time, which ends the loop.
        while (!m_filters.empty())
            RemoveFilter(m_filters.back().filter);
    }

    bool Held(IVideoFilter* filter) const {
        return std::any_of(m_filters.begin(), m_filters.end(),
                           [filter](const Member& m) { return m.filter == filter; });
    }

    // Tries the graph's filters in the order they were added until one takes the pin's stream and
    // leads on to a renderer.
    bool Connect(IVideoFilter* filter, int pin) {
        for (const Member& next : m_filters) {
            if (next.filter == filter || !filter->ConnectOutput(pin, next.filter))
                continue;
            // A filter without output pins ends the chain; any other must lead on through its pin
            // 0. For a source, a decoder and a renderer, the inner call records decoder to
            // renderer before source to decoder is added.
            if (next.filter->OutputPinCount() == 0 || Connect(next.filter, 0)) {
                m_links.emplace_back(filter, next.filter);
                return true;
            }
            // A dead end: the connection is undone, so that the pin is free for the next
            // candidate.
            filter->DisconnectOutput();
        }
        return false;
    }

    // The first filter added that has a picture input counts as the renderer. The cast relies on
    // such a filter being a CVideoRenderer, so other kinds must answer null from PictureInput, as
    // the decoder base does.
    CVideoRenderer* Renderer() const {
        for (const Member& m : m_filters)
            if (m.filter->PictureInput() != nullptr)
                return static_cast<CVideoRenderer*>(m.filter);
        return nullptr;
    }

    std::vector<Member> m_filters;
    std::vector<std::pair<IVideoFilter*, IVideoFilter*>> m_links;  // upstream, downstream
};

}  // namespace

IGraphBuilder* CreateFilterGraph() {
    if (GetVideoGraphHooks().Fails("CreateGraph"))
        return nullptr;
    // The graph starts with one reference, the caller's; the last Release deletes it and lets its
    // filters go.
    return new CFilterGraph();
}

}  // namespace VideoGraph
