#pragma once
// The model of the control's video grid: the layout, the camera of each pane with its caption
// record, the active pane, the paused mark of each played-back camera and the control-wide play
// switches. Data only: the grid and the dispatch methods decide when to change them.
#include <cstdint>
#include <map>
#include <string>

namespace plovix {

class CPlovix;

// The pane count of a standard layout or a custom grid of columns x rows.
class CVideoLayoutMan final {
public:
    bool IsLayoutEx() const { return isLayoutEx_; }
    static bool IsValidLayoutEx(int columns, int rows);
    static bool IsValidLayout(int count);
    void SetLayoutEx(int columns, int rows);
    void SetLayout(int count);
    // True (and the values written) only for a custom grid.
    bool GetLayoutEx(int& columns, int& rows) const;
    // True (and the count written) only for a standard layout.
    bool GetLayout(int& count) const;
    int GetCount() const { return count_; }

private:
    bool isLayoutEx_ = false;
    int layout_ = 1;
    int columns_ = 1;
    int rows_ = 1;
    int count_ = 1;
};

// A pane's caption record: four entries of a flag and a text; the first is the pane's own camera
// name, the third the caption the page feeds.
struct VideoTextInfo {
    struct Entry {
        uint8_t flag = 0;
        std::wstring text;
    };
    Entry entries[4];
};

// Which camera is in which pane; a camera is in at most one pane.
class CVideoCameraMan final {
public:
    uint32_t GetCamera(int pane) const;
    int GetCameraCount() const { return static_cast<int>(panes_.size()); }
    // -1 when the camera is in no pane.
    int GetPane(uint32_t camera) const;
    // The panes' cameras and caption records change places; equal cameras change nothing.
    void SwapPane(int a, int b);
    // The pane's camera leaves both maps; 0 for an empty pane.
    uint32_t RemovePane(int pane);
    // A pane or camera already present keeps its entry.
    void SetCamera(int pane, uint32_t camera);
    // Walks the cameras by ascending key.
    uint32_t GetFirstCamera();
    uint32_t GetNextCamera();
    VideoTextInfo GetVideoText(uint32_t camera) const;
    // Negative (and nothing changed) when the camera is in no pane.
    int SetVideoText(uint32_t camera, const VideoTextInfo& info);

private:
    struct Pane {
        uint32_t camera;
        VideoTextInfo text;
    };
    std::map<int, Pane> panes_;
    std::map<uint32_t, int> cameras_;
    uint32_t cursor_ = 0;
};

// The paused mark of each camera in remote playback.
class CVideoCameraStateMan final {
public:
    void AddCamera(uint32_t camera) { paused_.emplace(camera, false); }
    void RemoveCamera(uint32_t camera) { paused_.erase(camera); }
    void MarkPlaying(uint32_t camera) { paused_[camera] = false; }
    void SetPaused(uint32_t camera) { paused_[camera] = true; }
    void ClearPaused(uint32_t camera) { paused_[camera] = false; }
    bool IsPaused(uint32_t camera) const;

private:
    std::map<uint32_t, bool> paused_;
};

// The control-wide play mode and switches; setters refuse values outside their tables.
class CVideoPlayModeMan final {
public:
    static constexpr uint32_t kMediaModeMask = 0x73;

    bool SetMediaMode(uint32_t bits);
    uint32_t GetMediaMode() const { return mediaMode_; }
    static bool IsValidPlayMode(int mode) { return mode == 1 || mode == 2; }
    bool SetPlayMode(int mode);
    int GetPlayMode() const { return playMode_; }
    bool SetPlayType(int type);
    int GetPlayType() const { return playType_; }
    // The play type as the server tree's code: 2 -> 1, 3 -> 2.
    int GetPlayTypeCode() const;
    static bool IsValidPlaySpeed(int code);
    bool SetPlaySpeed(int code);
    int GetPlaySpeed() const { return playSpeed_; }
    bool SetConnType(int type);
    int GetConnType() const { return connType_; }
    bool SetConnCount(int count);
    int GetConnCount() const { return connCount_; }
    bool SwitchPlaySourceQuery(bool on);
    bool IsPlaySourceQueryOpen() const { return playSourceQuery_; }
    bool SwitchChannelType(bool on);
    bool IsChannelTypeOpen() const { return channelType_; }

private:
    uint32_t mediaMode_ = 3;
    int playMode_ = 1;
    int playType_ = 2;
    int playSpeed_ = 1;
    int connType_ = 2;
    int connCount_ = 1;
    bool playSourceQuery_ = false;
    bool channelType_ = false;
};

// The active pane and its camera; a change of camera is announced to the page.
class CVideoActiveMan final {
public:
    explicit CVideoActiveMan(CPlovix& control) : control_(control) {}

    void SetActive(int pane, uint32_t camera);
    int GetActivePane() const { return activePane_; }
    uint32_t GetActiveCamera() const { return activeCamera_; }

private:
    CPlovix& control_;
    int activePane_ = 0;
    uint32_t activeCamera_ = 0;
};

}  // namespace plovix
