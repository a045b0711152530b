#pragma once
#include <functional>

#include "app/config/RegisterMan.h"
#include "app/devices/IPelcoManage.h"
#include "app/model/live/IPelcoPTZCtlMan.h"
#include "app/model/live/IWindowTimerMan.h"
#include "app/model/servers/IActiveCameraMan.h"

class IOnlineCmdKernelMan;
class IPlayModeMan;
class ICameraKernelMan;
class IServerKernelMan;
class ICameraExInfoMan;
class IVideoPTZKitMan;

// The serial reader lives beside the model; the program hands the root its create/release pair
// before the root is built. Without one, no port opens.
struct PelcoReaderFactory {
    std::function<PelcoMan::IPelcoManage*()> create;
    std::function<void(PelcoMan::IPelcoManage*)> release;
};
void SetPelcoReaderFactory(PelcoReaderFactory factory);
const PelcoReaderFactory& GetPelcoReaderFactory();

// A frame's PTZ command, and its data byte as a speed from 1 to 100.
int PelcoFrameToPTZCommand(const uint8_t* frame);
int PelcoDataToSpeed(uint8_t data);

class CPelcoPTZCtlMan : public ISingletonBase,
                        public IPelcoPTZCtlMan,
                        public PelcoMan::IPelcoDataSink,
                        public IActiveCameraSink,
                        public IWindowTimerSink {
public:
    CPelcoPTZCtlMan(IOnlineCmdKernelMan* onlineCmdKernelMan, IActiveCameraMan* activeCameraMan,
                    IPlayModeMan* playModeMan, ICameraKernelMan* cameraKernelMan,
                    IServerKernelMan* serverKernelMan, ICameraExInfoMan* cameraExInfoMan,
                    IVideoPTZKitMan* videoPTZKitMan, IWindowTimerMan* windowTimerMan,
                    const PelcoReaderFactory& readerFactory);
    ~CPelcoPTZCtlMan() override;
    CPelcoPTZCtlMan(const CPelcoPTZCtlMan&) = delete;
    CPelcoPTZCtlMan& operator=(const CPelcoPTZCtlMan&) = delete;

    bool Open(int port) override;
    bool Close() override;
    int IsOpen() override;
    void OnPelcoFrame(const uint8_t* data, int length) override;
    void OnPelcoData(const uint8_t* data, int length) override;
    void OnActiveCamera() override;
    void OnWindowTimer(uint32_t timerId) override;

private:
    bool IsLive();
    bool Apply(int command, int panSpeed, int tiltSpeed);

    IOnlineCmdKernelMan* m_onlineCmdKernelMan;
    IActiveCameraMan* m_activeCameraMan;
    IPlayModeMan* m_playModeMan;
    ICameraKernelMan* m_cameraKernelMan;
    IServerKernelMan* m_serverKernelMan;
    ICameraExInfoMan* m_cameraExInfoMan;
    IVideoPTZKitMan* m_videoPTZKitMan;
    IWindowTimerMan* m_windowTimerMan;
    PelcoReaderFactory m_readerFactory;
    PelcoMan::IPelcoManage* m_reader = nullptr;
    bool m_opened = false;
    uint32_t m_camera = 0;
    int m_command = 0;
    int m_panSpeed = 0;
    int m_tiltSpeed = 0;
    uint32_t m_watchdog = 0;
    // 0 idle, 1 a frame came since the last tick, 2 none during the last tick.
    int m_frameState = 0;
};
