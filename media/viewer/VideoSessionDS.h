#pragma once
// The DirectShow render session: frames enter the source filter of a small graph, the decoder
// filter decodes them, and a video renderer draws into a child of the session window.
#include "media/viewer/VideoSessionBase.h"
#include "media/viewer/graph/FilterGraph.h"

class CVideoSession final : public CVideoSessionBase {
public:
    CVideoSession();
    ~CVideoSession() override;

    bool SetScale(double x, double y) override;
    int GetVideoMode() override { return m_renderMode; }
    int SetVideoMode(int mode) override;

private:
    bool Start() override;
    void ReleaseComponents() override;
    void ApplyZoom() override;
    void LayoutRenderer(int width, int height) override;
    bool AddRenderer();
    // Adds a filter made by the factory under its name; false (released) when it cannot.
    IVideoFilter* AddComponent(IVideoUnknown* component, const wchar_t* name);
    void RemoveFilter(IVideoFilter*& filter);
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    VideoGraph::IGraphBuilder* m_graph = nullptr;
    uint32_t m_tableCookie = 0;
    IVideoFilter* m_sourceFilter = nullptr;
    IVideoFilter* m_decoderFilter = nullptr;
    IVideoFilter* m_rendererFilter = nullptr;
    VideoGraph::IMediaControl* m_control = nullptr;
    VideoGraph::IBasicVideo* m_basicVideo = nullptr;
    VideoGraph::IVideoWindow* m_videoWindow = nullptr;
    int m_renderMode = 1;
    int m_rendererInUse = 0;
    double m_scaleX = 1.0;
    double m_scaleY = 1.0;
};
