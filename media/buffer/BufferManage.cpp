/*
 * Queues frames per camera and hands them to the registered sinks when they fall due. InputData
 * puts a frame into its camera's ring; a WM_TIMER on a window that is never shown leads to OnTick,
 * which drains the started cameras through Notify. A camera must be added before it takes frames
 * and started before the tick releases them, while PopCameraFrame works without a start. The
 * camera map has no lock, so calls belong on the creating thread, where the timer messages also
 * arrive.
 */
#include "media/buffer/BufferManage.h"

#include <mutex>
#include <new>
#include <set>

#include "platform/winmsg.h"
#include "platform/lasting.h"

namespace BufferMan {
namespace {

std::mutex& MadeLock() {
    static std::mutex lock;
    return lock;
}

// Read and changed with MadeLock held. ReleaseBufferManage looks a pointer up here before it
// touches the object.
std::set<IBufferManage*>& Made() {
    static zplat::Lasting<std::set<IBufferManage*>> made;
    return *made;
}

using CMediaDataOperator =
    ::zelk::COperator<IBufferManageSink, &IBufferManageSink::OnBufferMediaData, int, const BufferFrame*>;

}  // namespace

IBufferManage* CreateBufferManage() {
    auto* manage = new (std::nothrow) CBufferManage();
    if (manage != nullptr) {
        std::lock_guard<std::mutex> guard(MadeLock());
        Made().insert(manage);
    }
    return manage;
}

bool ReleaseBufferManage(IBufferManage* manage) {
    {
        // The inner scope drops the lock before the delete, so the destructor runs without it.
        // Erasing is both the check and the claim: a second release of the same pointer finds
        // nothing.
        std::lock_guard<std::mutex> guard(MadeLock());
        if (Made().erase(manage) == 0)
            return false;
    }
    delete static_cast<CBufferManage*>(manage);
    return true;
}

CBufferManage::CBufferManage() : m_class(&CBufferManage::WindowProc, L"bufferman buffer") {
    // The window exists to own the timer. If it cannot be created the manager still stores and
    // pops frames, but no tick comes.
    m_window = CreateWindowExW(0, m_class.Name().c_str(), L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               nullptr, nullptr);
    if (m_window != nullptr)
        SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

CBufferManage::~CBufferManage() {
    if (m_window != nullptr) {
        // Detaches the object first, so a message dispatched during DestroyWindow finds null and
        // not a half-destroyed manager.
        SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
        DestroyWindow(m_window);
    }
    RemoveAllCameras();
}

LRESULT CALLBACK CBufferManage::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER) {
        if (auto* self = reinterpret_cast<CBufferManage*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)))
            self->OnTick();
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

bool CBufferManage::Register(IBufferManageSink* sink) {
    // The qualified name selects the base version; an unqualified call would recurse into this
    // override.
    return zelk::IZelkObservable<IBufferManageSink>::Register(sink);
}

void CBufferManage::Unregister(IBufferManageSink* sink) {
    zelk::IZelkObservable<IBufferManageSink>::Unregister(sink);
}

CCameraBuffer* CBufferManage::Find(int camera) {
    auto found = m_cameras.find(camera);
    return found == m_cameras.end() ? nullptr : found->second.buffer.get();
}

// Keeps the timer alive exactly while cameras are started: going 0 to 1 sets it, 1 to 2 and 2 to 1
// leave it alone, 1 to 0 kills it.
void CBufferManage::CountStarted(int delta) {
    m_startedCount += delta;
    if (m_window == nullptr)
        return;
    if (m_timer == 0 && m_startedCount > 0) {
        m_timer = SetTimer(m_window, kTimerId, kTimerPeriod, nullptr);
    } else if (m_timer != 0 && m_startedCount == 0) {
        KillTimer(m_window, m_timer);
        m_timer = 0;
    }
}

bool CBufferManage::RemoveCamera(int camera) {
    auto found = m_cameras.find(camera);
    if (found == m_cameras.end())
        return false;
    // Taken out before the erase so the buffer can outlive its map entry. Inside a tick it moves
    // to m_retired, because sinks may still be reading a frame in its memory; otherwise it is
    // freed on return.
    std::unique_ptr<CCameraBuffer> buffer = std::move(found->second.buffer);
    const bool started = found->second.started;
    m_cameras.erase(found);
    if (m_ticking)
        m_retired.push_back(std::move(buffer));
    if (started)
        CountStarted(-1);
    return true;
}

void CBufferManage::RemoveAllCameras() {
    while (!m_cameras.empty())
        RemoveCamera(m_cameras.begin()->first);
}

// Keeps the camera's size, speed and started state. A frame already handed out survives, since it
// lives in the output copy and not in the ring.
bool CBufferManage::ClearCamera(int camera) {
    CCameraBuffer* buffer = Find(camera);
    if (buffer == nullptr)
        return false;
    buffer->Clear();
    return true;
}

void CBufferManage::ClearAllCameras() {
    for (auto& [camera, entry] : m_cameras)
        entry.buffer->Clear();
}

bool CBufferManage::SetCameraSpeed(int camera, double speed) {
    CCameraBuffer* buffer = Find(camera);
    return buffer != nullptr && buffer->SetSpeed(speed);
}

// An out-of-range speed leaves all cameras as they were. Cameras added later start at 1.0 again.
void CBufferManage::SetSpeed(double speed) {
    for (auto& [camera, entry] : m_cameras)
        entry.buffer->SetSpeed(speed);
}

bool CBufferManage::AddCamera(int camera, uint32_t mediaHandle, uint32_t bufferSize) {
    if (camera == 0 || mediaHandle == 0 || bufferSize == 0)
        return false;
    std::unique_ptr<CCameraBuffer> buffer;
    try {
        // Built before the old camera is removed, so a failed allocation leaves that camera
        // working. The replacement starts empty, stopped and at speed 1.0.
        buffer = std::make_unique<CCameraBuffer>(mediaHandle, bufferSize);
    } catch (const std::bad_alloc&) {
        return false;
    }
    RemoveCamera(camera);
    m_cameras[camera] = Entry{std::move(buffer), mediaHandle, false};
    return true;
}

bool CBufferManage::SetCameraBufferSize(int camera, uint32_t size) {
    CCameraBuffer* buffer = Find(camera);
    return size != 0 && buffer != nullptr && buffer->SetBufferSize(size);
}

bool CBufferManage::StartCamera(int camera) {
    auto found = m_cameras.find(camera);
    if (found == m_cameras.end())
        return false;
    if (found->second.started)
        return true;
    found->second.started = true;
    // Drops the old base, so the next video frame leaves at once and sets a new one. Starting a
    // camera that is already started does not disturb its pacing.
    found->second.buffer->ResetPacing();
    CountStarted(1);
    return true;
}

bool CBufferManage::StopCamera(int camera) {
    auto found = m_cameras.find(camera);
    if (found == m_cameras.end())
        return false;
    if (!found->second.started)
        return true;
    found->second.started = false;
    found->second.buffer->ResetPacing();
    CountStarted(-1);
    return true;
}

uint32_t CBufferManage::GetCameraBufferSize(int camera) {
    CCameraBuffer* buffer = Find(camera);
    return buffer == nullptr ? 0 : buffer->Size();
}

// Measured against the configured size, not the ring's capacity, so it can pass 100. Adding half
// the size rounds to nearest: 2 of 3 bytes gives (200 + 1) / 3 = 67.
uint32_t CBufferManage::GetCameraFillPercent(int camera) {
    CCameraBuffer* buffer = Find(camera);
    if (buffer == nullptr || buffer->Size() == 0)
        return 0;
    const uint64_t size = buffer->Size();
    return static_cast<uint32_t>((uint64_t{buffer->Used()} * 100 + size / 2) / size);
}

double CBufferManage::GetCameraSpeed(int camera) {
    CCameraBuffer* buffer = Find(camera);
    return buffer == nullptr ? 1.0 : buffer->Speed();
}

bool CBufferManage::IsCameraEmpty(int camera) {
    CCameraBuffer* buffer = Find(camera);
    return buffer != nullptr && buffer->Used() == 0;
}

// True from twice the size upwards, as the threshold equals the size: with size 100 it takes 200
// bytes.
bool CBufferManage::IsCameraBuffered(int camera) {
    CCameraBuffer* buffer = Find(camera);
    return buffer != nullptr && uint64_t{buffer->Used()} >= uint64_t{buffer->Threshold()} + buffer->Size();
}

bool CBufferManage::HasCamera(int camera) {
    return m_cameras.count(camera) != 0;
}

bool CBufferManage::IsCameraStarted(int camera) {
    auto found = m_cameras.find(camera);
    return found != m_cameras.end() && found->second.started;
}

bool CBufferManage::InputData(int camera, const BufferFrame* frame) {
    auto found = m_cameras.find(camera);
    if (found == m_cameras.end() || frame == nullptr || frame->mediaHandle != found->second.mediaHandle)
        return false;
    return found->second.buffer->PushFrame(frame);
}

const BufferFrame* CBufferManage::PopCameraFrame(int camera) {
    CCameraBuffer* buffer = Find(camera);
    if (buffer == nullptr)
        return nullptr;
    const BufferFrame* frame = buffer->PopFrame();
    // The popped frame left outside the tick's timing, so pacing starts afresh with the next video
    // frame.
    buffer->ResetPacing();
    return frame;
}

const BufferFrame* CBufferManage::PeekCameraFrame(int camera) {
    CCameraBuffer* buffer = Find(camera);
    return buffer == nullptr ? nullptr : buffer->PeekFrame();
}

void CBufferManage::OnTick() {
    // A sink may remove or clear cameras from inside its call: the walk goes by key and looks the
    // camera up again after every call, and removed buffers live until the tick ends.
    const bool outer = !m_ticking;
    // A sink that pumps messages can cause a nested tick. The outermost one alone resets the flag
    // and frees retired buffers, as outer frames are still in use.
    m_ticking = true;
    for (auto it = m_cameras.begin(); it != m_cameras.end();) {
        const int camera = it->first;
        for (;;) {
            auto found = m_cameras.find(camera);
            if (found == m_cameras.end() || !found->second.started)
                break;
            const BufferFrame* frame = found->second.buffer->GetDueFrame();
            if (frame == nullptr)
                break;
            Notify(CMediaDataOperator(camera, frame));
        }
        // Finds the next higher key even when the camera just served has been erased, which would
        // have left the iterator dangling.
        it = m_cameras.upper_bound(camera);
    }
    if (outer) {
        m_ticking = false;
        m_retired.clear();
    }
}

}  // namespace BufferMan
