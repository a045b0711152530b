#pragma once
// The video components the render sessions drive: a decoder-renderer object for the session
// without DirectShow, and a source and a decoder filter for the DirectShow session's graph. Each
// component hands out its interfaces by kind; the optional ones may be absent.
#include <atomic>
#include <cstdint>
#include <string>

#include "platform/ui/uitypes.h"

enum class VideoInterface {
    kSourceControl,
    kSourceControlEx,
    kPictureControl,
    kSnapshot,
    kViewControl,
    kRenderTarget,
    kFilter,  // a filter's pins as the graph connects them (VideoFilter.h)
    // The graph's own (media/viewer/graph).
    kGraphBuilder,
    kMediaControl,
    kBasicVideo,
    kVideoWindow,
};

// Reference-counted as the components are shared between a session and its graph; QueryInterface
// counts one more reference on success.
struct IVideoUnknown {
    virtual bool QueryInterface(VideoInterface kind, void** out) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IVideoUnknown() = default;
};

// Results 0 mean success, as the components answer.
struct IVideoSourceControl : IVideoUnknown {
    virtual int SetPictureSize(int width, int height) = 0;
    // first: 1 for a frame's first piece (a key frame), else 0. 0 when the data was queued.
    virtual int PushData(const uint8_t* data, int length, int first) = 0;
    // Codec index 0..9 (the codec number less one).
    virtual int SetCodec(int index) = 0;
};

struct IVideoSourceControlEx : IVideoUnknown {
    virtual int SetPictureSize(int width, int height) = 0;
    virtual int SetCodec(int index) = 0;
    virtual int PushPiece(const uint8_t* data, int length, int piece) = 0;
};

struct IVideoPictureControl : IVideoUnknown {
    // Each of the four within -128..127; true when applied.
    virtual bool SetBCHS(int brightness, int contrast, int hue, int saturation) = 0;
    virtual int SetFlip(int flip) = 0;
    virtual int SetMirror(int mirror) = 0;
    virtual int SaveSnapshotA(const char* path) = 0;
    // Lines separated by line feeds; position 0..8, a 3 x 3 grid read row by row.
    virtual int SetOverlayText(const std::wstring& text, int position) = 0;
};

// Non-zero on success: the picture file is then written, in the format its extension names.
struct IVideoSnapshot : IVideoUnknown {
    virtual int SaveSnapshot(const std::wstring& path) = 0;
};

struct IVideoViewControl : IVideoUnknown {
    // Bits 0-1: time stamp from the media data header (0 shown, 1 hidden, 2 with milliseconds);
    // bit 26: decode times to the trace.
    virtual int SetDecodeFlags(int flags) = 0;
    virtual int SetFullView(bool full) = 0;
    virtual int SaveSnapshot(const std::wstring& path, int kind) = 0;
    virtual int SaveSnapshotSized(const std::wstring& path, int kind, int windowWidth, int windowHeight,
                                  int monitorWidth, int monitorHeight) = 0;
    virtual int SetWindowSize(int width, int height) = 0;
    virtual int SetScreenSize(int width, int height) = 0;
};

// The decoder-renderer object: draws for one window and posts it WM_APP + 1 when a picture is
// ready; GetPicture then hands out a new bitmap that the caller owns.
struct IVideoRenderTarget : IVideoUnknown {
    virtual int SetWindow(HWND window) = 0;
    virtual int GetPicture(HBITMAP* picture) = 0;
};

constexpr UINT kPictureReadyMessage = 0x8000 + 1;  // WM_APP + 1

// The mouse and keyboard messages a video window reports to its parent.
inline bool IsVideoInputMessage(UINT message) {
    switch (message) {
        case 0x0100:  // WM_KEYDOWN
        case 0x0101:  // WM_KEYUP
        case 0x0112:  // WM_SYSCOMMAND
        case 0x0200:  // WM_MOUSEMOVE
        case 0x0201:  // WM_LBUTTONDOWN
        case 0x0202:  // WM_LBUTTONUP
        case 0x0203:  // WM_LBUTTONDBLCLK
        case 0x0204:  // WM_RBUTTONDOWN
        case 0x0205:  // WM_RBUTTONUP
        case 0x020A:  // WM_MOUSEWHEEL
            return true;
        default:
            return false;
    }
}
constexpr int kDecodeFlagTimeMask = 0x3;
constexpr int kDecodeFlagTraceTimes = 1 << 26;

// Where the sessions get their components; tests install their own.
struct IVideoComponentFactory {
    virtual IVideoRenderTarget* CreateRenderTarget() = 0;
    virtual IVideoUnknown* CreateSourceFilter() = 0;
    virtual IVideoUnknown* CreateDecoderFilter() = 0;

protected:
    ~IVideoComponentFactory() = default;
};

IVideoComponentFactory& GetVideoComponentFactory();
// Null brings back the FFmpeg components.
void SetVideoComponentFactory(IVideoComponentFactory* factory);

// Takes an interface by kind; null when the component lacks it.
template <class Interface>
Interface* QueryVideoInterface(IVideoUnknown* component, VideoInterface kind) {
    void* out = nullptr;
    if (component == nullptr || !component->QueryInterface(kind, &out))
        return nullptr;
    return static_cast<Interface*>(out);
}

// Counted references for a component of several interfaces; the last Release deletes it.
template <class... Interfaces>
class CVideoObject : public Interfaces... {
public:
    uint32_t AddRef() override { return ++m_references; }
    uint32_t Release() override {
        const uint32_t left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    CVideoObject() = default;
    virtual ~CVideoObject() = default;
    // For QueryInterface: hands out `self` as the asked interface, counting a reference.
    template <class Interface>
    bool Offer(Interface* self, void** out) {
        if (out != nullptr)
            *out = self;
        AddRef();
        return true;
    }

private:
    std::atomic<uint32_t> m_references{1};
};

template <class Interface>
void ReleaseVideoInterface(Interface*& object) {
    if (object != nullptr)
        object->Release();
    object = nullptr;
}
