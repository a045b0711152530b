#include "app/model/live/TelvaneMan.h"

#include <unistd.h>

#include "app/text/LangText.h"
#include "app/text/SkinLookup.h"
#include "app/util/MonitorUtil.h"
#include "app/util/PTZRules.h"
#include "app/util/VersionInfo.h"
#include "base/PathUtil.h"
#include "platform/dynlib.h"
#include "platform/fileapi.h"
#include "platform/ui/gdi.h"
#include "platform/ui/wnd.h"

namespace {

const std::wstring kPreferredDrive = L"D:";
const std::wstring kFallbackDrive = L"C:";
constexpr uint16_t kImageListPicture = 304;
constexpr int kOverlayImage = 15;

bool UsableDrive(const std::wstring& root) {
    const std::string native = zplat::NativePath(root);
    return !native.empty() && DirExistsW(root) && ::access(native.c_str(), W_OK) == 0;
}

}  // namespace

CTelvaneMan::CTelvaneMan(int displayNumber, DriveProbe probe)
    : m_probe(probe ? probe : DriveProbe(UsableDrive)) {
    HMODULE program = GetModuleHandleW(nullptr);
    m_productName = GetProductNameTextW(program);
    if (m_productName.empty())
        m_productName = GetLangText(L"IDS_PROJECTNAME");
    if (m_productName.empty())
        m_productName = L"Optivra";
    m_title = m_productName;
    if (displayNumber != 0)
        m_title += L" " + FormatLangTextNum1(L"IDS_SCREEN_INDEX", static_cast<uint32_t>(displayNumber));
    m_fileVersion = GetFileVersionTextW(program);
    m_copyright = GetLegalCopyrightTextW(program);
    m_picture = LoadPictureResource(kImageListPicture);
    m_imageList.Create(16, 16, ILC_COLOR24 | ILC_MASK, 6, 6);
    if (m_picture != nullptr)
        m_imageList.Add(m_picture, RGB(255, 255, 255));
    m_imageList.SetOverlayImage(kOverlayImage, 1);
}

CTelvaneMan::~CTelvaneMan() {
    m_imageList.DeleteImageList();
    if (m_picture != nullptr)
        DeleteObject(m_picture);
}

void CTelvaneMan::OnVideoFull() {
    zelk::IZelkObservable<IVideoFullSink>::Notify(
        zelk::COperator<IVideoFullSink, &IVideoFullSink::OnVideoFull>());
}

void CTelvaneMan::OnSessionFull() {
    zelk::IZelkObservable<ISessionFullSink>::Notify(
        zelk::COperator<ISessionFullSink, &ISessionFullSink::OnSessionFull>());
}

// The preferred drive first; a drive counts only where the user may write.
std::wstring CTelvaneMan::DefaultDir(const wchar_t* tail, bool create) {
    for (const std::wstring& drive : {kPreferredDrive, kFallbackDrive}) {
        const std::wstring folder = drive + tail;
        if (create ? m_probe(drive) && CreateDirTreeW(folder) : m_probe(drive))
            return folder;
    }
    return std::wstring();
}

std::wstring CTelvaneMan::GetDefaultSnapshotDir(bool create) {
    return DefaultDir(L"\\Optivra\\Snapshot", create);
}

std::wstring CTelvaneMan::GetDefaultTransAVIDir(bool create) {
    return DefaultDir(L"\\Optivra\\TransAVI", create);
}

std::wstring CTelvaneMan::GetDefaultRecordDir(bool create) {
    return DefaultDir(L"\\Optivra\\Record", create);
}

std::wstring CTelvaneMan::GetDefaultAutoRecordDir(bool create) {
    return DefaultDir(L"\\Optivra\\AutoRecord", create);
}

uint32_t CTelvaneMan::StepOfSpeed(uint32_t speed) {
    return static_cast<uint32_t>(PTZRampStep(static_cast<int>(speed)));
}

void CTelvaneMan::SetPanSpeed(uint32_t speed) {
    if (speed == m_panSpeed)
        return;
    m_panSpeed = speed;
    m_panStep = StepOfSpeed(speed);
}

void CTelvaneMan::SetTiltSpeed(uint32_t speed) {
    if (speed == m_tiltSpeed)
        return;
    m_tiltSpeed = speed;
    m_tiltStep = StepOfSpeed(speed);
}

void CTelvaneMan::SetVideoWnd(HWND window) {
    m_videoWnd = window;
    m_videoParent = window != nullptr ? GetParent(window) : nullptr;
}

void CTelvaneMan::SetFullScreen(bool full, bool temporary) {
    if (full == m_fullScreen)
        return;
    m_fullScreen = full;
    if (!temporary)
        m_fullScreenRestore = full;
    if (m_videoWnd != nullptr) {
        const LONG style = GetWindowLongW(m_videoWnd, GWL_STYLE) & ~static_cast<LONG>(WS_CHILD | WS_POPUP);
        if (full) {
            RECT monitor = MonitorRectFromWindow(m_videoParent, MONITOR_DEFAULTTONEAREST);
            if (monitor.right <= monitor.left || monitor.bottom <= monitor.top)
                monitor = GetPrimaryScreenRect();
            SetParent(m_videoWnd, nullptr);
            MoveWindow(m_videoWnd, monitor.left, monitor.top, monitor.right - monitor.left,
                       monitor.bottom - monitor.top, TRUE);
            SetWindowLongW(m_videoWnd, GWL_STYLE, style | static_cast<LONG>(WS_POPUP));
            if (m_videoParent != nullptr)
                ShowWindow(m_videoParent, SW_HIDE);
            SetWindowPos(m_videoWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        } else {
            if (m_videoParent != nullptr)
                ShowWindow(m_videoParent, SW_SHOW);
            SetWindowLongW(m_videoWnd, GWL_STYLE, style | static_cast<LONG>(WS_CHILD));
            SetParent(m_videoWnd, m_videoParent);
        }
    }
    OnVideoFull();
}

void CTelvaneMan::SetSessionFull(uint32_t camera, bool force) {
    if (!force && camera == m_sessionFull)
        return;
    m_sessionFull = camera;
    OnSessionFull();
}
