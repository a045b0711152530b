#pragma once
// The video renderers: the mixing renderers 9 and 7 and the default one draw the same way here,
// in a window of their own that the session adopts; the picture's source rectangle (the zoom) is
// stretched over the destination rectangle (the scale).
#include <QImage>
#include <deque>
#include <mutex>

#include "media/viewer/component/PicturePaint.h"
#include "media/viewer/component/VideoFilter.h"
#include "platform/windowclass.h"

enum class RendererKind { kDefault = 1, kMixing7 = 2, kMixing9 = 3 };

class CVideoRenderer final : public CVideoObject<IVideoFilter, IVideoPictureInput> {
public:
    explicit CVideoRenderer(RendererKind kind);

    bool QueryInterface(VideoInterface kind, void** out) override;
    int OutputPinCount() override { return 0; }
    bool ConnectOutput(int, IVideoFilter*) override { return false; }
    void DisconnectOutput() override {}
    IVideoStreamInput* StreamInput() override { return nullptr; }
    IVideoPictureInput* PictureInput() override { return this; }
    QSize PictureSize(const QSize& decoded) override;
    void DeliverPicture(const QImage& picture, const QSize& decoded) override;

    RendererKind Kind() const { return m_kind; }
    // The graph's controls act here.
    void SetRunning(bool running);
    bool SetVisible(bool visible);
    bool SetOwner(HWND owner);
    void SetMessageDrain(HWND drain) { m_drain = drain; }
    bool SetWindowPosition(const RECT& rect);
    RECT WindowPosition() const;
    void SetSource(const RECT& rect);
    void SetDestination(const RECT& rect);
    RECT Source() const { return m_source; }
    RECT Destination() const { return m_destination; }
    HWND Window() const { return m_window; }

private:
    // A picture as delivered, the size it was decoded at (the source is in its pixels), and the
    // part of it shown at the size it is shown at.
    struct Frame {
        QImage picture;
        QSize decoded;
        QImage shown;
        RECT source{};
        RECT destination{};
    };

    ~CVideoRenderer() override;
    // Where the picture's source part goes in a window of that client size.
    void Place(const QSize& picture, const SIZE& client, RECT& source, RECT& destination) const;
    void Paint();
    void TakePicture();
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    RendererKind m_kind;
    zplat::CWindowClassUse m_class;
    HWND m_window = nullptr;
    HWND m_drain = nullptr;
    // The place of the picture, read by the decoder's thread too: changed under the lock.
    RECT m_source{};       // empty: the whole picture
    RECT m_destination{};  // empty: the whole window
    SIZE m_client{1, 1};
    // The picture painted (user-interface thread), whether it has been since it was taken, and
    // those taken that wait for it to be.
    Frame m_frame;
    bool m_painted = true;
    std::deque<Frame> m_waiting;
    std::mutex m_pictureLock;
    // Delivered, not taken yet. Bounded, as the pictures waiting: a window that is not painted
    // (hidden, its thread held up) keeps the newest few.
    static constexpr size_t kWaitingLimit = 2;
    std::deque<Frame> m_delivered;
    bool m_announced = false;
    bool m_running = false;
    CAroundChildren m_around;
};

// Null when the renderer is not available (test hooks).
CVideoRenderer* CreateVideoRenderer(RendererKind kind);
