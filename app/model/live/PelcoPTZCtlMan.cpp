/*
 * Steers the active live camera from a Pelco keyboard. The reader delivers frames to OnPelcoFrame,
 * which decodes them into a command and two speeds; Apply compares these with what is running,
 * stops the old command and sends the new one. OnActiveCamera chooses the target, so frames have
 * no effect until it has reported a camera in live mode. A timer that runs while the port is open
 * stops the camera when frames cease.
 */
#include "app/model/live/PelcoPTZCtlMan.h"

#include "app/model/live/IVideoPTZKitMan.h"
#include "app/model/live/PTZCaps.h"
#include "app/model/servers/IOnlineCmdKernelMan.h"
#include "app/model/settings/IPlayModeMan.h"

namespace {

constexpr uint32_t kWatchdogMs = 2000;
constexpr int kPelcoStop = 11;
constexpr int kFrameLength = 7;

// The local static is built on first use, so the factory can be set at any point of program start.
PelcoReaderFactory& ReaderFactory() {
    static PelcoReaderFactory factory;
    return factory;
}

bool Bit(uint8_t byte, int bit) {
    return (byte >> bit & 1) != 0;
}

}  // namespace

// The controller copies the factory in its constructor, so a later call does not change a
// controller that already exists.
void SetPelcoReaderFactory(PelcoReaderFactory factory) {
    ReaderFactory() = std::move(factory);
}

const PelcoReaderFactory& GetPelcoReaderFactory() {
    return ReaderFactory();
}

// The frame must hold at least 4 bytes. Bits of the two command bytes form four groups: direction,
// then the pairs 9/10, 12/13 and 14/15. With command1 at 0 and command2 at 0x20 just bit 5 is set,
// so the 9/10 pair alone has an active side, the one for 9.
int PelcoFrameToPTZCommand(const uint8_t* frame) {
    const uint8_t command1 = frame[2];
    const uint8_t command2 = frame[3];
    const int groups[4] = {
        ArrowsToPTZDirection(Bit(command2, 2), Bit(command2, 3), Bit(command2, 1), Bit(command2, 4)),
        PairToPTZCommand(Bit(command2, 5), 9, Bit(command2, 6), 10),
        PairToPTZCommand(Bit(command1, 0), 12, Bit(command2, 7), 13),
        PairToPTZCommand(Bit(command1, 1), 14, Bit(command1, 2), 15)};
    return CombinePTZGroups(groups);
}

// data x 1.5625, truncated toward zero, kept within 1 to 100.
int PelcoDataToSpeed(uint8_t data) {
    // 32 gives 50, 63 gives 98, and 64 or more is held at 100; 0 becomes 1.
    const int speed = data * 25 / 16;
    return speed >= 100 ? 100 : speed == 0 ? 1 : speed;
}

CPelcoPTZCtlMan::CPelcoPTZCtlMan(IOnlineCmdKernelMan* onlineCmdKernelMan, IActiveCameraMan* activeCameraMan,
                                 IPlayModeMan* playModeMan, ICameraKernelMan* cameraKernelMan,
                                 IServerKernelMan* serverKernelMan, ICameraExInfoMan* cameraExInfoMan,
                                 IVideoPTZKitMan* videoPTZKitMan, IWindowTimerMan* windowTimerMan,
                                 const PelcoReaderFactory& readerFactory)
    : m_onlineCmdKernelMan(onlineCmdKernelMan),
      m_activeCameraMan(activeCameraMan),
      m_playModeMan(playModeMan),
      m_cameraKernelMan(cameraKernelMan),
      m_serverKernelMan(serverKernelMan),
      m_cameraExInfoMan(cameraExInfoMan),
      m_videoPTZKitMan(videoPTZKitMan),
      m_windowTimerMan(windowTimerMan),
      m_readerFactory(readerFactory) {
    if (m_readerFactory.create)
        m_reader = m_readerFactory.create();
    if (m_reader != nullptr)
        m_reader->Advise(this);
    m_activeCameraMan->zelk::IZelkObservable<IActiveCameraSink>::Register(this);
}

CPelcoPTZCtlMan::~CPelcoPTZCtlMan() {
    // The port and timer are closed while the reader still exists; the sink is then withdrawn
    // before the reader is released.
    Close();
    m_activeCameraMan->zelk::IZelkObservable<IActiveCameraSink>::Unregister(this);
    if (m_reader != nullptr) {
        m_reader->Unadvise(this);
        if (m_readerFactory.release)
            m_readerFactory.release(m_reader);
    }
}

bool CPelcoPTZCtlMan::Open(int port) {
    // An earlier port is closed first, so a failed open leaves no port and no timer behind.
    Close();
    m_opened = m_reader != nullptr && m_reader->Open(port);
    if (m_opened)
        m_watchdog = m_windowTimerMan->SetTimer(this, kWatchdogMs);
    return m_opened;
}

bool CPelcoPTZCtlMan::Close() {
    if (m_watchdog != 0) {
        m_windowTimerMan->KillTimer(m_watchdog);
        m_watchdog = 0;
    }
    m_frameState = 0;
    if (!m_opened)
        return true;
    // m_opened is set just when a reader exists, so the call below needs no null check. Closing
    // twice is harmless and returns true.
    m_opened = false;
    return m_reader->Close();
}

// Despite the name this gives the reader's port, or -1 without a reader, so the result must not be
// tested as a bool.
int CPelcoPTZCtlMan::IsOpen() {
    return m_reader != nullptr ? m_reader->GetPort() : -1;
}

bool CPelcoPTZCtlMan::IsLive() {
    return m_playModeMan->GetPlayMode() == 1;
}

// The reader checked the frame's checksum already; its address byte is not used.
void CPelcoPTZCtlMan::OnPelcoFrame(const uint8_t* data, int length) {
    if (!IsLive() || data == nullptr || length < kFrameLength)
        return;
    // Set before Apply, so a repeated frame that sends nothing still counts as a sign of life.
    m_frameState = 1;
    Apply(PelcoFrameToPTZCommand(data), PelcoDataToSpeed(data[4]), PelcoDataToSpeed(data[5]));
}

void CPelcoPTZCtlMan::OnPelcoData(const uint8_t*, int) {}

void CPelcoPTZCtlMan::OnActiveCamera() {
    if (!IsLive())
        return;
    const uint32_t active = m_activeCameraMan->GetActiveCamera();
    if (active == m_camera)
        return;
    // The stop must go out before m_camera changes, or it would reach the new camera and leave the
    // old one moving.
    if (m_camera != 0 && m_command != 0)
        m_onlineCmdKernelMan->PTZControl(m_camera, kPelcoStop, 0, 0);
    m_camera = active;
    m_command = m_panSpeed = m_tiltSpeed = 0;
}

// A keyboard that falls silent is stopped two to four seconds after its last frame.
void CPelcoPTZCtlMan::OnWindowTimer(uint32_t timerId) {
    if (timerId != m_watchdog || !IsLive())
        return;
    // A frame sets 1, the next tick turns it to 2, and the tick after that stops the camera. A new
    // frame in between sets it back to 1.
    if (m_frameState == 2) {
        Apply(kPelcoStop, 0, 0);
        m_frameState = 0;
    } else if (m_frameState == 1) {
        m_frameState = 2;
    }
}

bool CPelcoPTZCtlMan::Apply(int command, int panSpeed, int tiltSpeed) {
    if (m_camera == 0)
        return false;
    // m_command holds the command after MapDirection, so the new one is mapped before the
    // comparison. A held key that repeats its frame is therefore sent once.
    if (m_videoPTZKitMan->MapDirection(m_camera, command) == m_command && panSpeed == m_panSpeed &&
        tiltSpeed == m_tiltSpeed)
        return true;
    m_panSpeed = panSpeed;
    m_tiltSpeed = tiltSpeed;
    // A running command is ended first, even if just its speed changed. This precedes the ability
    // check, so a camera that may no longer be steered still gets its stop.
    if (m_command != 0)
        m_onlineCmdKernelMan->PTZControl(m_camera, kPelcoStop, 0, 0);
    if (GetPTZCaps(m_camera, m_cameraKernelMan, m_serverKernelMan, m_cameraExInfoMan) == 0)
        command = 0;
    m_command = command;
    if (command == 0)
        return true;
    m_command = m_videoPTZKitMan->MapDirection(m_camera, command);
    m_onlineCmdKernelMan->PTZControl(m_camera, m_command, m_panSpeed, m_tiltSpeed);
    return true;
}
