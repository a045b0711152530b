/*
 * Shows video through a filter graph of source, decoder and renderer. Start builds the graph, puts
 * the renderer's window into the session window, runs the graph and then applies the stored
 * settings; a false return from any step leaves the cleanup to OpenDecoder, which calls Stop and
 * through it ReleaseComponents. Zoom selects the part of the picture that is read, while scale and
 * layout set where it is drawn in the window. The render mode is read while the graph is built, so
 * a change waits for the next start.
 */
#include "media/viewer/VideoSessionDS.h"

#include <algorithm>
#include <cmath>

#include "media/viewer/graph/GraphHooks.h"
#include "media/viewer/graph/RunningObjectTable.h"
#include "media/viewer/graph/VideoRenderer.h"
#include "platform/trace.h"
#include "platform/ui/wnd.h"
#include "platform/winmsg.h"

CVideoSession::CVideoSession()
    : CVideoSessionBase(&CVideoSession::WindowProc, L"zelkvideo video ds session") {}

CVideoSession::~CVideoSession() {
    Shutdown();
}

// Returns the mode held before, or 0 when the new one is outside 1 to 3 and nothing was changed.
int CVideoSession::SetVideoMode(int mode) {
    if (mode < 1 || mode > 3)
        return 0;
    const int previous = m_renderMode;
    m_renderMode = mode;
    return previous;
}

// Takes over the caller's reference to the component. The result is one reference to its filter
// interface, or null if the interface is missing or the graph refuses the filter.
IVideoFilter* CVideoSession::AddComponent(IVideoUnknown* component, const wchar_t* name) {
    IVideoFilter* filter = QueryVideoInterface<IVideoFilter>(component, VideoInterface::kFilter);
    if (component != nullptr)
        component->Release();  // the filter interface holds it now
    if (filter != nullptr && !m_graph->AddFilter(filter, name))
        ReleaseVideoInterface(filter);
    return filter;
}

// The graph must still exist for the removal, which is why ReleaseComponents gives up m_graph
// last.
void CVideoSession::RemoveFilter(IVideoFilter*& filter) {
    if (filter != nullptr && m_graph != nullptr)
        m_graph->RemoveFilter(filter);
    ReleaseVideoInterface(filter);
}

bool CVideoSession::AddRenderer() {
    struct Choice {
        RendererKind kind;
        const wchar_t* name;
        const char* trace;
    };
    const Choice mixing9{RendererKind::kMixing9, L"VMR9", "Sample:VMR9\n"};
    const Choice mixing7{RendererKind::kMixing7, L"VMR7", "Sample:VMR7\n"};
    const Choice fallback{RendererKind::kDefault, L"VMR", "Sample:VMR\n"};
    // Mode 3 falls back to the default renderer, never to the mixing renderer 7.
    std::vector<Choice> choices;
    // Mode 3 tries the mixing renderer 9 and mode 2 the mixing renderer 7; mode 1 goes straight to
    // the default, which closes the list in all cases.
    if (m_renderMode == 3)
        choices.push_back(mixing9);
    else if (m_renderMode == 2)
        choices.push_back(mixing7);
    choices.push_back(fallback);
    for (const Choice& choice : choices) {
        CVideoRenderer* renderer = CreateVideoRenderer(choice.kind);
        if (renderer == nullptr)
            continue;
        if (!m_graph->AddFilter(renderer, choice.name)) {
            renderer->Release();
            continue;
        }
        // Keeps the reference from the creation; RemoveFilter gives it back.
        m_rendererFilter = renderer;
        m_rendererInUse = static_cast<int>(choice.kind);
        OutputDebugStringA(choice.trace);
        return true;
    }
    return false;
}

bool CVideoSession::Start() {
    if (!PrepareWindow(L""))
        return false;
    m_graph = VideoGraph::CreateFilterGraph();
    if (m_graph == nullptr)
        return false;
    if (!GetVideoGraphHooks().Fails("RegisterGraph"))
        m_tableCookie = CRunningObjectTable::Instance().Register(GraphTableName(m_graph), m_graph);
    // A cookie of 0 means that the graph is not registered, and the start ends here.
    // ReleaseComponents uses the same value to skip the revocation.
    if (m_tableCookie == 0)
        return false;

    IVideoComponentFactory& factory = GetVideoComponentFactory();
    m_sourceFilter = AddComponent(factory.CreateSourceFilter(), L"Zelk Video Source");
    if (m_sourceFilter == nullptr)
        return false;
    m_source = QueryVideoInterface<IVideoSourceControl>(m_sourceFilter, VideoInterface::kSourceControl);
    m_sourceEx = QueryVideoInterface<IVideoSourceControlEx>(m_sourceFilter, VideoInterface::kSourceControlEx);
    // Only the basic source control is required; the extension may be null, and ApplySourceFormat
    // then uses the basic one.
    if (m_source == nullptr)
        return false;
    ApplySourceFormat();

    m_decoderFilter = AddComponent(factory.CreateDecoderFilter(), L"Zelk Video Decoder");
    if (m_decoderFilter == nullptr)
        return false;
    m_picture = QueryVideoInterface<IVideoPictureControl>(m_decoderFilter, VideoInterface::kPictureControl);
    if (m_picture == nullptr)
        return false;
    m_snapshot = QueryVideoInterface<IVideoSnapshot>(m_decoderFilter, VideoInterface::kSnapshot);
    m_view = QueryVideoInterface<IVideoViewControl>(m_decoderFilter, VideoInterface::kViewControl);

    // The renderer is added before any pin is rendered, so that it is already in the graph when
    // RenderOutput builds the connection.
    if (!AddRenderer())
        return false;
    bool rendered = false;
    // Stops at the first output pin that can be rendered; the others are left unconnected.
    for (int pin = 0; pin < m_sourceFilter->OutputPinCount() && !rendered; ++pin)
        rendered = m_graph->RenderOutput(m_sourceFilter, pin);
    if (!rendered)
        return false;

    m_basicVideo = QueryVideoInterface<VideoGraph::IBasicVideo>(m_graph, VideoInterface::kBasicVideo);
    m_videoWindow = QueryVideoInterface<VideoGraph::IVideoWindow>(m_graph, VideoInterface::kVideoWindow);
    if (m_basicVideo == nullptr || m_videoWindow == nullptr)
        return false;
    // The window is hidden while it gets its owner and child style, and shown only afterwards. The
    // message drain sends its mouse and keyboard input to the session window, from where
    // HandleCommonMessage reports it to the parent.
    if (!m_videoWindow->put_Visible(false) || !m_videoWindow->put_Owner(m_window) ||
        !m_videoWindow->put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN) ||
        !m_videoWindow->put_MessageDrain(m_window) || !m_videoWindow->put_Visible(true))
        return false;
    m_control = QueryVideoInterface<VideoGraph::IMediaControl>(m_graph, VideoInterface::kMediaControl);
    if (m_control == nullptr || !m_control->Run())
        return false;

    CWnd* session = CWnd::FromHandle(m_window);
    // The renderer's window became a child through put_Owner, and its handle is found by listing
    // the children. This has to happen before CreateWindows adds the buttons.
    const std::vector<CWnd*> children = session != nullptr ? session->GetChildren() : std::vector<CWnd*>();
    if (children.empty())
        return false;
    m_render = children.back()->m_hWnd;

    m_scaleX = m_scaleY = 1.0;
    m_lastSequence = 0;
    // With -1 stored no piece number except 0 passes the check in InputData, so a new graph begins
    // with the first piece of a sequence.
    m_lastPiece = -1;
    ApplyPictureSettings();
    RECT client{};
    GetClientRect(m_window, &client);
    LayoutRenderer(client.right, client.bottom);
    ApplyViewSettings();
    ApplyZoom();
    m_buttons->CreateWindows(m_render);
    ShowWindow(m_window, m_shown ? SW_SHOW : SW_HIDE);
    return true;
}

// Takes the graph apart against the order of its making: stop, detach the window, then remove
// renderer, decoder and source, each after the interfaces obtained from it. The null checks let it
// clear a graph that was only partly built.
void CVideoSession::ReleaseComponents() {
    if (m_control != nullptr)
        m_control->Stop();
    ReleaseVideoInterface(m_control);
    if (m_videoWindow != nullptr) {
        m_videoWindow->put_Visible(false);
        m_videoWindow->put_MessageDrain(nullptr);
    }
    ReleaseVideoInterface(m_videoWindow);
    ReleaseVideoInterface(m_basicVideo);
    RemoveFilter(m_rendererFilter);
    m_rendererInUse = 0;
    ReleaseVideoInterface(m_picture);
    ReleaseVideoInterface(m_snapshot);
    ReleaseVideoInterface(m_view);
    RemoveFilter(m_decoderFilter);
    ReleaseVideoInterface(m_source);
    ReleaseVideoInterface(m_sourceEx);
    RemoveFilter(m_sourceFilter);
    if (m_tableCookie != 0)
        CRunningObjectTable::Instance().Revoke(m_tableCookie);
    m_tableCookie = 0;
    ReleaseVideoInterface(m_graph);
}

void CVideoSession::LayoutRenderer(int width, int height) {
    if (m_videoWindow != nullptr)
        m_videoWindow->SetWindowPosition(0, 0, width, height);
    if (m_basicVideo != nullptr && width > 0 && height > 0)
        m_basicVideo->SetDestinationPosition(0, 0, width, height);
    // The picture fills the window again after a layout, so an earlier scale no longer holds.
    m_scaleX = m_scaleY = 1.0;
}

void CVideoSession::ApplyZoom() {
    if (m_basicVideo == nullptr)
        return;
    const ZoomArea zoom = SquareZoom(m_zoomX, m_zoomY, m_zoomWidth, m_zoomHeight);
    ApplyFullView(zoom);
    const int64_t w = m_pictureWidth;
    const int64_t h = m_pictureHeight;
    // For a 1920 by 1080 picture, a zoom of 5000 by 5000 at 2500, 2500 reads 960 by 540 pixels
    // from 480, 270. An area square in these units thus keeps the picture's proportions. The lower
    // bound of 1 covers a zoom so small that it rounds to 0.
    m_basicVideo->SetSourcePosition(static_cast<int>(zoom.x * w / 10000),
                                    static_cast<int>(zoom.y * h / 10000),
                                    std::max(1, static_cast<int>(zoom.width * w / 10000)),
                                    std::max(1, static_cast<int>(zoom.height * h / 10000)));
}

// The factors multiply the current scale, so 1.5 given twice makes 2.25. In a window of 800 by 600
// the picture is then 1800 by 1350, placed at -500, -375 to stay centred.
bool CVideoSession::SetScale(double x, double y) {
    if (m_videoWindow == nullptr || m_basicVideo == nullptr)
        return false;
    const double scaleX = std::clamp(m_scaleX * x, 0.1, 20.0);
    const double scaleY = std::clamp(m_scaleY * y, 0.1, 20.0);
    if (std::fabs(scaleX - m_scaleX) < 0.00001 && std::fabs(scaleY - m_scaleY) < 0.00001)
        return true;
    m_scaleX = scaleX;
    m_scaleY = scaleY;
    const RECT window = m_videoWindow->GetWindowPosition();
    const int width = window.right - window.left;
    const int height = window.bottom - window.top;
    int pictureWidth = static_cast<int>(width * m_scaleX);
    int pictureHeight = static_cast<int>(height * m_scaleY);
    // A difference of up to 10 pixels snaps to the window size: 1.01 on a width of 800 gives 808
    // and is drawn as 800. The stored scale stays 1.01, so further small steps still add up.
    if (std::abs(pictureWidth - width) <= 10)
        pictureWidth = width;
    if (std::abs(pictureHeight - height) <= 10)
        pictureHeight = height;
    m_basicVideo->SetDestinationPosition((width - pictureWidth) / 2, (height - pictureHeight) / 2,
                                         pictureWidth, pictureHeight);
    return true;
}

LRESULT CALLBACK CVideoSession::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<CVideoSession*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // True while the window is being created and after the destructor has cleared the pointer.
    if (self == nullptr)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    LRESULT result = 0;
    if (self->HandleCommonMessage(message, wParam, lParam, &result))
        return result;
    return DefWindowProcW(hwnd, message, wParam, lParam);
}
