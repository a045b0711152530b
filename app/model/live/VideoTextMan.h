/*
 * Declares the store of per-camera captions, which listens to camera, rename and video state
 * events and serves its text through GetText. The managers given to the constructor are the
 * sources for the text, and m_texts holds the strings by camera id. Playback and live viewing have
 * helpers of their own, so the same camera can read differently when the play mode changes.
 */
#pragma once
// Captions rebuilt on every change they depend on; a changed caption is announced.
#include <map>

#include "app/config/RegisterMan.h"
#include "app/model/live/IVideoStateMan.h"
#include "app/model/live/IVideoTextMan.h"
#include "app/model/servers/ICameraKernelMan.h"
#include "app/model/servers/ICameraLocalMan.h"

// Pointers are all this header needs of these two, so forward declarations do; code that calls
// them must include their headers.
class IPBMediaKernelMan;
class IPlayModeMan;

class CVideoTextMan : public IVideoTextMan,
                      public ISingletonBase,
                      public ICameraStateChangeSink,
                      public ICameraMediaStateChangeSink,
                      public ICameraRenameSink,
                      public ICameraLocalRenameSink,
                      public IDateStateSink,
                      public IPlayStateSink,
                      public IBufferStateSink {
public:
    CVideoTextMan(IPlayModeMan* playModeMan, ICameraKernelMan* cameraKernelMan,
                  ICameraLocalMan* cameraLocalMan, IPBMediaKernelMan* mediaKernelMan,
                  IVideoStateMan* videoStateMan);
    ~CVideoTextMan() override;

    void OnVideoText(uint32_t camera) override;
    void AddCamera(uint32_t camera) override;
    void RemoveCamera(uint32_t camera) override;
    std::wstring GetText(uint32_t camera) override;

    // The seven callbacks carry just a camera id, so the new state has to be read back from the
    // managers.
    void OnCameraStateChange(uint32_t camera) override;
    void OnCameraMediaStateChange(uint32_t camera) override;
    void OnCameraRename(uint32_t camera) override;
    void OnCameraLocalRename(uint32_t camera) override;
    void OnDateState(uint32_t camera) override;
    void OnPlayState(uint32_t camera) override;
    void OnBufferState(uint32_t camera) override;

private:
    // Rebuilds the caption when the play mode is one of the two given.
    void Update(uint32_t camera, int mode1, int mode2);
    std::wstring Build(uint32_t camera);
    std::wstring Name(uint32_t camera, int mode);
    std::wstring LiveState(uint32_t camera);
    std::wstring PlaybackState(uint32_t camera);
    std::wstring DateText(uint32_t camera);
    std::wstring FinishOr(uint32_t camera, const std::wstring& text);

    // Plain pointers from the constructor: the managers must stay alive for as long as this object
    // uses them.
    IPlayModeMan* m_playModeMan;
    ICameraKernelMan* m_cameraKernelMan;
    ICameraLocalMan* m_cameraLocalMan;
    IPBMediaKernelMan* m_mediaKernelMan;
    IVideoStateMan* m_videoStateMan;
    // Adding or erasing one camera leaves references to the other captions valid, as std::map
    // guarantees.
    std::map<uint32_t, std::wstring> m_texts;
};
