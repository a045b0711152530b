#pragma once
// Wave formats, the wave-out/wave-in mapper and the mixer with winmm's names and rules.
//
// Opening the mapper only checks the format: the program opens it to find the mixer that belongs
// to it. The mixer is one device: a software model with a configurable layout (platform/audio/
// audiotest.h), whose control changes are posted as MM_MIXM_CONTROL_CHANGE to every mixer handle
// opened with a callback window.
#include "platform/audio/audioexport.h"
#include "platform/clock.h"
#include "platform/wintypes.h"

struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};
using LPWAVEFORMATEX = WAVEFORMATEX*;
using LPCWAVEFORMATEX = const WAVEFORMATEX*;

#define WAVE_FORMAT_PCM 1
#define WAVE_MAPPER ((UINT)-1)

#define MMSYSERR_NOERROR 0u
#define MMSYSERR_ERROR 1u
#define MMSYSERR_BADDEVICEID 2u
#define MMSYSERR_INVALHANDLE 5u
#define MMSYSERR_NODRIVER 6u
#define MMSYSERR_INVALFLAG 10u
#define WAVERR_BADFORMAT 32u
#define MIXERR_INVALLINE 1024u
#define MIXERR_INVALCONTROL 1025u

#define CALLBACK_NULL 0x00000000u
#define CALLBACK_WINDOW 0x00010000u

// The mixer's message to its callback window: wParam the mixer handle, lParam the control id.
#define MM_MIXM_LINE_CHANGE 0x3D0
#define MM_MIXM_CONTROL_CHANGE 0x3D1

struct HWAVEOUT__;
using HWAVEOUT = HWAVEOUT__*;
struct HWAVEIN__;
using HWAVEIN = HWAVEIN__*;
struct HMIXER__;
using HMIXER = HMIXER__*;
struct HMIXEROBJ__;
using HMIXEROBJ = HMIXEROBJ__*;

ZAUDIO_API MMRESULT waveOutOpen(HWAVEOUT* waveOut, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback,
                                DWORD_PTR instance, DWORD flags);
ZAUDIO_API MMRESULT waveOutClose(HWAVEOUT waveOut);
ZAUDIO_API MMRESULT waveInOpen(HWAVEIN* waveIn, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback,
                               DWORD_PTR instance, DWORD flags);
ZAUDIO_API MMRESULT waveInClose(HWAVEIN waveIn);

#define MIXER_OBJECTF_HANDLE 0x80000000u
#define MIXER_OBJECTF_MIXER 0x00000000u
#define MIXER_OBJECTF_HMIXER (MIXER_OBJECTF_HANDLE | MIXER_OBJECTF_MIXER)
#define MIXER_OBJECTF_WAVEOUT 0x10000000u
#define MIXER_OBJECTF_HWAVEOUT (MIXER_OBJECTF_HANDLE | MIXER_OBJECTF_WAVEOUT)
#define MIXER_OBJECTF_WAVEIN 0x20000000u
#define MIXER_OBJECTF_HWAVEIN (MIXER_OBJECTF_HANDLE | MIXER_OBJECTF_WAVEIN)

#define MIXER_GETLINEINFOF_DESTINATION 0x00000000u
#define MIXER_GETLINEINFOF_SOURCE 0x00000001u
#define MIXER_GETLINEINFOF_LINEID 0x00000002u
#define MIXER_GETLINEINFOF_COMPONENTTYPE 0x00000003u

#define MIXER_GETLINECONTROLSF_ONEBYTYPE 0x00000002u
#define MIXER_GETCONTROLDETAILSF_VALUE 0x00000000u
#define MIXER_SETCONTROLDETAILSF_VALUE 0x00000000u

// Line component types.
#define MIXERLINE_COMPONENTTYPE_DST_SPEAKERS 0x00000004u
#define MIXERLINE_COMPONENTTYPE_DST_WAVEIN 0x00000007u
#define MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE 0x00001003u
#define MIXERLINE_COMPONENTTYPE_SRC_LINE 0x00001002u
#define MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT 0x00001008u

#define MIXERCONTROL_CONTROLTYPE_VOLUME 0x50030001u

#define MIXER_LONG_NAME_CHARS 64

struct MIXERLINEW {
    DWORD cbStruct;
    DWORD dwDestination;  // destination index
    DWORD dwSource;       // source index within the destination
    DWORD dwLineID;
    DWORD fdwLine;
    DWORD_PTR dwUser;
    DWORD dwComponentType;
    DWORD cChannels;
    DWORD cConnections;  // source lines of a destination
    DWORD cControls;
    WCHAR szName[MIXER_LONG_NAME_CHARS];
};

struct MIXERCONTROLW {
    DWORD cbStruct;
    DWORD dwControlID;
    DWORD dwControlType;
    DWORD fdwControl;
    DWORD cMultipleItems;
    WCHAR szName[MIXER_LONG_NAME_CHARS];
    struct {
        DWORD dwMinimum;
        DWORD dwMaximum;
    } Bounds;
};

struct MIXERLINECONTROLSW {
    DWORD cbStruct;
    DWORD dwLineID;
    DWORD dwControlType;  // with MIXER_GETLINECONTROLSF_ONEBYTYPE
    DWORD cControls;
    DWORD cbmxctrl;
    MIXERCONTROLW* pamxctrl;
};

struct MIXERCONTROLDETAILS_UNSIGNED {
    DWORD dwValue;
};

struct MIXERCONTROLDETAILS {
    DWORD cbStruct;
    DWORD dwControlID;
    DWORD cChannels;
    DWORD cMultipleItems;
    DWORD cbDetails;
    LPVOID paDetails;  // cChannels MIXERCONTROLDETAILS_UNSIGNED
};

ZAUDIO_API UINT mixerGetNumDevs();
ZAUDIO_API MMRESULT mixerGetID(HMIXEROBJ object, UINT* mixerId, DWORD flags);
// With CALLBACK_WINDOW, `callback` is the HWND that receives MM_MIXM_CONTROL_CHANGE.
ZAUDIO_API MMRESULT mixerOpen(HMIXER* mixer, UINT mixerId, DWORD_PTR callback, DWORD_PTR instance,
                              DWORD flags);
ZAUDIO_API MMRESULT mixerClose(HMIXER mixer);
ZAUDIO_API MMRESULT mixerGetLineInfoW(HMIXEROBJ object, MIXERLINEW* line, DWORD flags);
ZAUDIO_API MMRESULT mixerGetLineControlsW(HMIXEROBJ object, MIXERLINECONTROLSW* controls, DWORD flags);
ZAUDIO_API MMRESULT mixerGetControlDetailsW(HMIXEROBJ object, MIXERCONTROLDETAILS* details, DWORD flags);
ZAUDIO_API MMRESULT mixerSetControlDetails(HMIXEROBJ object, MIXERCONTROLDETAILS* details, DWORD flags);
