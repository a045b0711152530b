#pragma once
// The model of the control's video grid: the layout, the camera of each pane with its caption
// record, the active pane, the paused mark of each played-back camera and the control-wide play
// switches. Data only: the grid and the dispatch methods decide when to change them.
#include <cstdint>
#include <map>
#include <string>

namespace plovix {

class CPlovix;
class IAudioVolumeMan;
class IRecordTimeMan;

class IVideoLayoutMan {
public:
    virtual bool IsLayoutEx() const = 0;
    virtual bool IsValidLayoutEx(int columns, int rows) const = 0;
    virtual bool IsValidLayout(int count) const = 0;
    virtual int CountEx(int columns, int rows) const = 0;
    virtual int Count(int count) const = 0;
    virtual void SetLayoutEx(int columns, int rows) = 0;
    virtual void SetLayout(int count) = 0;
    // True (and the values written) only for a custom grid.
    virtual bool GetLayoutEx(int& columns, int& rows) const = 0;
    // True (and the count written) only for a standard layout.
    virtual bool GetLayout(int& count) const = 0;
    virtual int GetCount() const = 0;

protected:
    ~IVideoLayoutMan() = default;
};

// The pane count of a standard layout or a custom grid of columns x rows. The setters take what
// they are given: the grid checks first.
class CVideoLayoutMan final : public IVideoLayoutMan {
public:
    bool IsLayoutEx() const override { return isLayoutEx_; }
    bool IsValidLayoutEx(int columns, int rows) const override;
    bool IsValidLayout(int count) const override;
    int CountEx(int columns, int rows) const override { return columns * rows; }
    int Count(int count) const override { return count; }
    void SetLayoutEx(int columns, int rows) override;
    void SetLayout(int count) override;
    bool GetLayoutEx(int& columns, int& rows) const override;
    bool GetLayout(int& count) const override;
    int GetCount() const override { return count_; }

private:
    bool isLayoutEx_ = false;
    int layout_ = 1;
    int columns_ = 1;
    int rows_ = 1;
    int count_ = 1;
};

IVideoLayoutMan* CreateVideoLayoutMan();
int ReleaseVideoLayoutMan(IVideoLayoutMan* man);

// A pane's caption record: four entries of a flag and a text; the first is the pane's own camera
// name, the third the caption the page feeds.
struct VideoTextInfo {
    struct Entry {
        uint8_t flag = 0;
        std::wstring text;
    };
    Entry entries[4];
};

class IVideoCameraMan {
public:
    virtual uint32_t GetCamera(int pane) const = 0;
    virtual int GetCameraCount() const = 0;
    // -1 when the camera is in no pane.
    virtual int GetPane(uint32_t camera) const = 0;
    // The panes' cameras and caption records change places; equal cameras change nothing.
    virtual void SwapPane(int a, int b) = 0;
    // The pane's camera leaves both maps; 0 for an empty pane.
    virtual uint32_t RemovePane(int pane) = 0;
    // A pane or camera already present keeps its entry.
    virtual void SetCamera(int pane, uint32_t camera) = 0;
    // Walks the cameras by ascending key.
    virtual uint32_t GetFirstCamera() = 0;
    virtual uint32_t GetNextCamera() = 0;
    virtual VideoTextInfo GetVideoText(uint32_t camera) const = 0;
    // Negative (and nothing changed) when the camera is in no pane.
    virtual int SetVideoText(uint32_t camera, const VideoTextInfo& info) = 0;

protected:
    ~IVideoCameraMan() = default;
};

// Which camera is in which pane; a camera is in at most one pane.
class CVideoCameraMan final : public IVideoCameraMan {
public:
    uint32_t GetCamera(int pane) const override;
    int GetCameraCount() const override { return static_cast<int>(panes_.size()); }
    int GetPane(uint32_t camera) const override;
    void SwapPane(int a, int b) override;
    uint32_t RemovePane(int pane) override;
    void SetCamera(int pane, uint32_t camera) override;
    uint32_t GetFirstCamera() override;
    uint32_t GetNextCamera() override;
    VideoTextInfo GetVideoText(uint32_t camera) const override;
    int SetVideoText(uint32_t camera, const VideoTextInfo& info) override;

private:
    struct Pane {
        uint32_t camera;
        VideoTextInfo text;
    };
    std::map<int, Pane> panes_;
    std::map<uint32_t, int> cameras_;
    uint32_t cursor_ = 0;
};

IVideoCameraMan* CreateVideoCameraMan();
int ReleaseVideoCameraMan(IVideoCameraMan* man);

class IVideoCameraStateMan {
public:
    // An existing entry stays.
    virtual void AddCamera(uint32_t camera) = 0;
    virtual void RemoveCamera(uint32_t camera) = 0;
    virtual void MarkPlaying(uint32_t camera) = 0;
    virtual void SetPaused(uint32_t camera) = 0;
    virtual void ClearPaused(uint32_t camera) = 0;
    virtual bool IsPaused(uint32_t camera) const = 0;

protected:
    ~IVideoCameraStateMan() = default;
};

// The paused mark of each camera in remote playback.
class CVideoCameraStateMan final : public IVideoCameraStateMan {
public:
    void AddCamera(uint32_t camera) override { paused_.emplace(camera, false); }
    void RemoveCamera(uint32_t camera) override { paused_.erase(camera); }
    void MarkPlaying(uint32_t camera) override { paused_[camera] = false; }
    void SetPaused(uint32_t camera) override { paused_[camera] = true; }
    void ClearPaused(uint32_t camera) override { paused_[camera] = false; }
    bool IsPaused(uint32_t camera) const override;

private:
    std::map<uint32_t, bool> paused_;
};

IVideoCameraStateMan* CreateVideoCameraStateMan();
int ReleaseVideoCameraStateMan(IVideoCameraStateMan* man);

// The control-wide play mode and switches; setters refuse values outside their tables.
class IVideoPlayModeMan {
public:
    virtual bool SetMediaMode(uint32_t bits) = 0;
    virtual uint32_t GetMediaMode() const = 0;
    virtual bool IsValidPlayMode(int mode) const = 0;
    virtual bool SetPlayMode(int mode) = 0;
    virtual int GetPlayMode() const = 0;
    virtual bool SetPlayType(int type) = 0;
    virtual int GetPlayType() const = 0;
    // The play type as the server tree's code: 2 -> 1, 3 -> 2.
    virtual int GetPlayTypeCode() const = 0;
    virtual bool SetPlaySpeed(int code) = 0;
    virtual int GetPlaySpeed() const = 0;
    virtual bool SetConnType(int type) = 0;
    virtual int GetConnType() const = 0;
    virtual bool SetConnCount(int count) = 0;
    virtual int GetConnCount() const = 0;
    virtual bool SwitchPlaySourceQuery(bool on) = 0;
    virtual bool IsPlaySourceQueryOpen() const = 0;
    virtual bool SwitchChannelType(bool on) = 0;
    virtual bool IsChannelTypeOpen() const = 0;

protected:
    ~IVideoPlayModeMan() = default;
};

class CVideoPlayModeMan final : public IVideoPlayModeMan {
public:
    static constexpr uint32_t kMediaModeMask = 0x73;

    bool SetMediaMode(uint32_t bits) override;
    uint32_t GetMediaMode() const override { return mediaMode_; }
    bool IsValidPlayMode(int mode) const override { return mode == 1 || mode == 2; }
    bool SetPlayMode(int mode) override;
    int GetPlayMode() const override { return playMode_; }
    bool SetPlayType(int type) override;
    int GetPlayType() const override { return playType_; }
    int GetPlayTypeCode() const override;
    static bool IsValidPlaySpeed(int code);
    bool SetPlaySpeed(int code) override;
    int GetPlaySpeed() const override { return playSpeed_; }
    bool SetConnType(int type) override;
    int GetConnType() const override { return connType_; }
    bool SetConnCount(int count) override;
    int GetConnCount() const override { return connCount_; }
    bool SwitchPlaySourceQuery(bool on) override;
    bool IsPlaySourceQueryOpen() const override { return playSourceQuery_; }
    bool SwitchChannelType(bool on) override;
    bool IsChannelTypeOpen() const override { return channelType_; }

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

IVideoPlayModeMan* CreateVideoPlayModeMan();
int ReleaseVideoPlayModeMan(IVideoPlayModeMan* man);

class IVideoActiveMan {
public:
    virtual void SetActive(int pane, uint32_t camera) = 0;
    virtual int GetActivePane() const = 0;
    virtual uint32_t GetActiveCamera() const = 0;

protected:
    ~IVideoActiveMan() = default;
};

// The active pane and its camera; a change of camera is announced to the page, shown in the
// calendar or asked for its presets, and given the speaker.
class CVideoActiveMan final : public IVideoActiveMan {
public:
    CVideoActiveMan(CPlovix& control, IRecordTimeMan& calendar, IAudioVolumeMan& speaker,
                    IVideoPlayModeMan& playMode)
        : control_(control), calendar_(calendar), speaker_(speaker), playMode_(playMode) {}

    void SetActive(int pane, uint32_t camera) override;
    int GetActivePane() const override { return activePane_; }
    uint32_t GetActiveCamera() const override { return activeCamera_; }

private:
    CPlovix& control_;
    IRecordTimeMan& calendar_;
    IAudioVolumeMan& speaker_;
    IVideoPlayModeMan& playMode_;
    int activePane_ = 0;
    uint32_t activeCamera_ = 0;
};

IVideoActiveMan* CreateVideoActiveMan(CPlovix& control, IRecordTimeMan& calendar, IAudioVolumeMan& speaker,
                                      IVideoPlayModeMan& playMode);
int ReleaseVideoActiveMan(IVideoActiveMan* man);

}  // namespace plovix
