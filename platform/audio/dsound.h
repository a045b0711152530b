#pragma once
// DirectSound-shaped playback and capture over ALSA, or over the silent device when no card opens
// (or OPTIVRA_AUDIO=silent).
//
// A buffer loops over its bytes while it plays or captures; one worker per playing buffer moves a
// period (1/16 s) at a time between the buffer and the device and sets the auto-reset event of
// every notification position it passes. Lock hands out the one or two regions of a range that
// wraps at the end of the buffer. The silent device is paced by the platform clock (virtual in
// tests), keeps what it played when asked, and captures silence or a looping WAV.
#include "platform/audio/audioexport.h"
#include "platform/audio/mmsystem.h"
#include "platform/wintypes.h"

#define DS_OK 0
#define DSERR_GENERIC ((HRESULT)0x80004005)
#define DSERR_NOINTERFACE ((HRESULT)0x80004002)
#define DSERR_INVALIDPARAM ((HRESULT)0x80070057)
#define DSERR_OUTOFMEMORY ((HRESULT)0x8007000E)
#define DSERR_NODRIVER ((HRESULT)0x88780078)
#define DSERR_BUFFERLOST ((HRESULT)0x88780096)

#define DSSCL_NORMAL 0x00000001u

#define DSBCAPS_LOCSOFTWARE 0x00000008u
#define DSBCAPS_CTRLPOSITIONNOTIFY 0x00000100u
#define DSBCAPS_GLOBALFOCUS 0x00008000u
#define DSBCAPS_GETCURRENTPOSITION2 0x00010000u

#define DSBPLAY_LOOPING 0x00000001u
#define DSCBSTART_LOOPING 0x00000001u
#define DSBLOCK_ENTIREBUFFER 0x00000002u

#define DSBSTATUS_PLAYING 0x00000001u
#define DSBSTATUS_BUFFERLOST 0x00000002u
#define DSBSTATUS_LOOPING 0x00000004u

struct DSBUFFERDESC {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwBufferBytes;
    DWORD dwReserved;
    LPWAVEFORMATEX lpwfxFormat;
};

struct DSCBUFFERDESC {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwBufferBytes;
    DWORD dwReserved;
    LPWAVEFORMATEX lpwfxFormat;
};

struct DSBPOSITIONNOTIFY {
    DWORD dwOffset;
    HANDLE hEventNotify;
};

// The one interface a buffer hands out through QueryInterface.
inline constexpr GUID IID_IDirectSoundNotify = {
    0x7a3c51e2, 0x49b0, 0x4d1e, {0x9c, 0x22, 0x5f, 0x01, 0x8e, 0x6b, 0x33, 0xa7}};

struct IDirectSoundNotify {
    virtual ULONG Release() = 0;
    // Events are set by the worker as it passes each offset; they stay owned by the caller.
    virtual HRESULT SetNotificationPositions(DWORD count, const DSBPOSITIONNOTIFY* positions) = 0;

protected:
    ~IDirectSoundNotify() = default;
};

struct IDirectSoundBuffer {
    virtual HRESULT QueryInterface(const GUID& iid, void** object) = 0;
    virtual ULONG Release() = 0;
    virtual HRESULT GetStatus(DWORD* status) = 0;
    virtual HRESULT Lock(DWORD offset, DWORD bytes, LPVOID* region1, DWORD* bytes1, LPVOID* region2,
                         DWORD* bytes2, DWORD flags) = 0;
    virtual HRESULT Unlock(LPVOID region1, DWORD bytes1, LPVOID region2, DWORD bytes2) = 0;
    virtual HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) = 0;
    virtual HRESULT SetCurrentPosition(DWORD position) = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT Restore() = 0;

protected:
    ~IDirectSoundBuffer() = default;
};

struct IDirectSound {
    virtual ULONG Release() = 0;
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD level) = 0;
    virtual HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer, void* outer) = 0;

protected:
    ~IDirectSound() = default;
};

struct IDirectSoundCaptureBuffer {
    virtual HRESULT QueryInterface(const GUID& iid, void** object) = 0;
    virtual ULONG Release() = 0;
    virtual HRESULT Lock(DWORD offset, DWORD bytes, LPVOID* region1, DWORD* bytes1, LPVOID* region2,
                         DWORD* bytes2, DWORD flags) = 0;
    virtual HRESULT Unlock(LPVOID region1, DWORD bytes1, LPVOID region2, DWORD bytes2) = 0;
    virtual HRESULT Start(DWORD flags) = 0;
    virtual HRESULT Stop() = 0;

protected:
    ~IDirectSoundCaptureBuffer() = default;
};

struct IDirectSoundCapture {
    virtual ULONG Release() = 0;
    virtual HRESULT CreateCaptureBuffer(const DSCBUFFERDESC* desc, IDirectSoundCaptureBuffer** buffer,
                                        void* outer) = 0;

protected:
    ~IDirectSoundCapture() = default;
};

// Called once per device; the primary device ("default") comes first, without a GUID. Returning
// FALSE ends the enumeration.
using LPDSENUMCALLBACKA = BOOL (*)(LPGUID guid, LPCSTR description, LPCSTR module, LPVOID context);

ZAUDIO_API HRESULT DirectSoundEnumerateA(LPDSENUMCALLBACKA callback, LPVOID context);
ZAUDIO_API HRESULT DirectSoundCaptureEnumerateA(LPDSENUMCALLBACKA callback, LPVOID context);
// A null GUID is the default device; an unknown one fails with DSERR_NODRIVER.
ZAUDIO_API HRESULT DirectSoundCreate(LPCGUID device, IDirectSound** sound, void* outer);
ZAUDIO_API HRESULT DirectSoundCaptureCreate(LPCGUID device, IDirectSoundCapture** capture, void* outer);
