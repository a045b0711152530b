#pragma once
#include <functional>

#include "app/config/RegisterMan.h"
#include "app/model/live/ITelvaneMan.h"
#include "platform/ui/imagelist.h"

class CTelvaneMan : public ITelvaneMan, public ISingletonBase {
public:
    // Whether a drive root ("D:" or "C:") may hold the default folders: it exists and the user may
    // write there.
    using DriveProbe = std::function<bool(const std::wstring& root)>;

    // The display chosen at start-up (0 for none) joins the title.
    explicit CTelvaneMan(int displayNumber = 0, DriveProbe probe = {});
    ~CTelvaneMan() override;

    void OnVideoFull() override;
    void OnSessionFull() override;
    std::wstring GetProductName() override { return m_productName; }
    std::wstring GetTitle() override { return m_title; }
    std::wstring GetFileVersion() override { return m_fileVersion; }
    std::wstring GetCopyright() override { return m_copyright; }
    std::wstring GetDefaultSnapshotDir(bool create) override;
    std::wstring GetDefaultTransAVIDir(bool create) override;
    std::wstring GetDefaultRecordDir(bool create) override;
    std::wstring GetDefaultAutoRecordDir(bool create) override;
    bool GetStartFlag() override { return false; }
    void SetLoginServer(uint32_t server) override { m_loginServer = server; }
    uint32_t GetLoginServer() override { return m_loginServer; }
    void SetPanSpeed(uint32_t speed) override;
    uint32_t GetPanSpeed() override { return m_panSpeed; }
    uint32_t GetPanStep() override { return m_panStep; }
    void SetTiltSpeed(uint32_t speed) override;
    uint32_t GetTiltSpeed() override { return m_tiltSpeed; }
    uint32_t GetTiltStep() override { return m_tiltStep; }
    void SetVideoWnd(HWND window) override;
    HWND GetVideoWnd() override { return m_videoWnd; }
    void SetFullScreen(bool full, bool temporary) override;
    bool IsFullScreen() override { return m_fullScreen; }
    bool GetFullScreenRestore() override { return m_fullScreenRestore; }
    void SetSessionFull(uint32_t camera, bool force) override;
    uint32_t IsSessionFull() override { return m_sessionFull; }
    void SetPageIndex(int index) override { m_pageIndex = index; }
    int GetPageIndex() override { return m_pageIndex; }
    void SetPresetLayoutIndex(int index) override { m_presetLayoutIndex = index; }
    int GetPresetLayoutIndex() override { return m_presetLayoutIndex; }
    HIMAGELIST GetImageList() override { return m_imageList.GetSafeHandle(); }

    // Speeds up to 35 step 5, 36 to 41 step 6, 100 steps 16.
    static uint32_t StepOfSpeed(uint32_t speed);

private:
    std::wstring DefaultDir(const wchar_t* tail, bool create);

    DriveProbe m_probe;
    std::wstring m_productName;
    std::wstring m_title;
    std::wstring m_fileVersion;
    std::wstring m_copyright;
    uint32_t m_loginServer = 0;
    uint32_t m_panSpeed = 40;
    uint32_t m_panStep = StepOfSpeed(40);
    uint32_t m_tiltSpeed = 40;
    uint32_t m_tiltStep = StepOfSpeed(40);
    HWND m_videoWnd = nullptr;
    HWND m_videoParent = nullptr;
    bool m_fullScreen = false;
    bool m_fullScreenRestore = false;
    uint32_t m_sessionFull = 0;
    int m_pageIndex = -1;
    int m_presetLayoutIndex = 0;
    HBITMAP m_picture = nullptr;
    CImageList m_imageList;
};
