#pragma once
// A DirectShow-shaped graph that plays one sound file: RenderFile decodes it (libavformat,
// libavcodec, libswresample), Run and Stop drive it, and seeking speaks in 100 ns units.
//
// The position follows the platform clock from Run (the graph's reference clock), capped at the
// stop position, so completion is exact on a virtual clock; the decoded PCM goes to the default
// output best-effort, and the message of SetNotifyWindow is posted when the output reaches the
// stop position.
#include "platform/audio/audioexport.h"
#include "platform/wintypes.h"

#define S_OK 0
#define S_FALSE 1
#define E_FAIL ((HRESULT)0x80004005)
#define E_NOINTERFACE ((HRESULT)0x80004002)
#define E_POINTER ((HRESULT)0x80004003)
#define VFW_E_NOT_FOUND ((HRESULT)0x80040216)
#define VFW_E_UNSUPPORTED_STREAM ((HRESULT)0x8004022B)
#define VFW_E_CANNOT_RENDER ((HRESULT)0x80040218)

#define AM_SEEKING_NoPositioning 0x0u
#define AM_SEEKING_AbsolutePositioning 0x1u

enum FILTER_STATE { State_Stopped = 0, State_Paused = 1, State_Running = 2 };
using OAFilterState = LONG;
using OAHWND = LONG_PTR;
using REFERENCE_TIME = LONGLONG;

inline constexpr GUID IID_IMediaControl = {
    0x2c1e6b40, 0x7f21, 0x4a5e, {0x8d, 0x10, 0x3b, 0x92, 0x0c, 0x51, 0x6e, 0x04}};
inline constexpr GUID IID_IMediaSeeking = {
    0x2c1e6b41, 0x7f21, 0x4a5e, {0x8d, 0x10, 0x3b, 0x92, 0x0c, 0x51, 0x6e, 0x04}};
inline constexpr GUID IID_IMediaEventEx = {
    0x2c1e6b42, 0x7f21, 0x4a5e, {0x8d, 0x10, 0x3b, 0x92, 0x0c, 0x51, 0x6e, 0x04}};

struct IMediaControl {
    virtual ULONG Release() = 0;
    virtual HRESULT Run() = 0;
    // S_FALSE while the output is still stopping; call again until S_OK.
    virtual HRESULT Stop() = 0;
    virtual HRESULT GetState(LONG timeoutMs, OAFilterState* state) = 0;

protected:
    ~IMediaControl() = default;
};

struct IMediaSeeking {
    virtual ULONG Release() = 0;
    virtual HRESULT GetCurrentPosition(LONGLONG* position) = 0;
    virtual HRESULT GetStopPosition(LONGLONG* position) = 0;
    virtual HRESULT GetDuration(LONGLONG* duration) = 0;
    virtual HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) = 0;

protected:
    ~IMediaSeeking() = default;
};

struct IMediaEventEx {
    virtual ULONG Release() = 0;
    virtual HRESULT SetNotifyWindow(OAHWND window, LONG message, LONG_PTR param) = 0;

protected:
    ~IMediaEventEx() = default;
};

struct IGraphBuilder {
    virtual HRESULT QueryInterface(const GUID& iid, void** object) = 0;
    virtual ULONG Release() = 0;
    // Fails on a missing file, an unknown format or a file without audio.
    virtual HRESULT RenderFile(LPCWSTR file, LPCWSTR reserved) = 0;

protected:
    ~IGraphBuilder() = default;
};

// An empty in-process graph.
ZAUDIO_API HRESULT CreateFilterGraph(IGraphBuilder** graph);
