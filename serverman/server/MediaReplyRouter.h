/*
 * Declares an abstract adapter that implements four callback interfaces, so one object can receive
 * command, media, online and intra-command replies. A derived connection supplies two private
 * hooks, ReplyCamera and ReplySink. Handlers that do work start from the first, and those that
 * report directly to the facade go on to the second. Replies without any use here have empty
 * bodies, which spares derived classes from defining them.
 */
#pragma once
// Routes a media server's camera-level replies to the camera item they name. Both kinds of media
// server connection (reached directly or through a directory) share it; each says how it finds a
// camera by id and where the facade's notifications go.
#include <cstdint>

#include "serverconn/IntraCmd.h"
#include "serverconn/MediaServer.h"
#include "serverconn/OnlineCmd.h"
#include "serverman/ServerManSinks.h"

namespace ServerMan {

// A protocol log record as the alarm sinks see it: its fields at the places of the 32-bit record
// (six words; each block's length with its pointer place left 0; word 7 at 10, word 8 at 11), so
// the record class and camera ID are fields 10 and 11. Pointers are not carried.
AlarmLogItem ToAlarmLogItem(const ServerConn::MSLogItem& record);

// Forward declarations are enough because the header only handles pointers to these types; the
// implementation includes the camera item's full definition.
class CCameraItem;
class IServerManInstImpSink;

// The four bases are separate subobjects, so a pointer to this class may change its address when
// converted to one of them. Let the compiler do the conversion and never pass the object through
// void*.
class CMediaReplyRouter : public ServerConn::IMSCommandSink,
                          public ServerConn::IMSMediaSink,
                          public ServerConn::IMSOnlineCmdSink,
                          public ServerConn::IMSIntraCmdSink {
public:
    // IMSCommandSink
    void OnCameraQuality(int32_t handle, int32_t status, uint32_t cameraId,
                         const ServerConn::MSCameraStatus* record) override;
    void OnRecordQuality(int32_t handle, int32_t status, uint32_t cameraId,
                         const ServerConn::MSRecordQuality* record) override;
    // Has no cameraId argument: each record carries its own, so one reply can update several
    // cameras.
    void OnRecordTime(int32_t handle, int32_t status, uint32_t count,
                      const ServerConn::MSRecordSpan* records) override;
    void OnRecordDate(int32_t handle, int32_t status, uint32_t cameraId, uint32_t count,
                      const uint32_t* days) override;
    void OnRecordHour(int32_t handle, int32_t status, uint32_t cameraId, uint32_t word,
                      const uint8_t* hours) override;
    void OnRecordMinute(int32_t handle, int32_t status, uint32_t cameraId, uint32_t first, uint32_t second,
                        const uint8_t* minutes) override;
    // An empty body accepts the reply and drops it. The function stays virtual, so a derived
    // connection that needs the reply can override it.
    void OnResponse103(int32_t, int32_t) override {}
    void OnNotice35(int32_t, const ServerConn::MSTextNotice*) override {}
    void OnResponse107(int32_t, int32_t) override {}
    void OnResponse44(int32_t, int32_t, uint32_t, const ServerConn::MSWordPair*) override {}
    void OnCameraMSExInfo(int32_t handle, int32_t status, uint32_t count,
                          const ServerConn::MSCameraExInfo* records) override;
    // Neither word is fixed as the camera id, so the implementation tries them in turn.
    void OnUpdateImage(int32_t handle, int32_t status, uint32_t first, uint32_t second,
                       uint8_t result) override;
    // Here the camera id comes before the status, the reverse of most command handlers above. Both
    // are integers that convert silently, so a call with swapped arguments would still compile.
    void OnPresetSchedule(int32_t handle, uint32_t cameraId, int32_t status,
                          const ServerConn::MSPresetSchedule* record) override;
    void OnCameraDebugInfo(int32_t handle, int32_t status, uint32_t cameraId, const char* text) override;

    // IMSMediaSink
    void OnMediaConnect(int32_t handle, uint32_t cameraId, int32_t result) override;
    void OnMediaDisconnect(int32_t handle, uint32_t cameraId, int32_t reason) override;
    // The status is the last argument, after the value, and a nonzero one keeps the reset from
    // reaching the item.
    void OnResetBuffer(int32_t handle, uint32_t cameraId, uint32_t value, int32_t status) override;
    void OnResponse51(int32_t handle, uint32_t cameraId, int32_t status) override;
    void OnResponse97(int32_t handle, uint32_t cameraId, int32_t status) override;
    // Dropped, although the neighbouring response 97 is handled; the item hears nothing of this
    // answer.
    void OnResponse99(int32_t, uint32_t, int32_t) override {}
    void OnResponse53(int32_t, uint32_t, int32_t) override {}
    void OnResponse55(int32_t, uint32_t, int32_t) override {}
    void OnResponse57(int32_t, uint32_t, int32_t) override {}
    void OnResponse67(int32_t, uint32_t, int32_t) override {}
    void OnPlaybackFinish(int32_t handle, uint32_t cameraId) override;
    void OnResponse59(int32_t, uint32_t, int32_t) override {}
    void OnResponse111(int32_t, uint32_t, int32_t) override {}
    void OnResponse61(int32_t handle, uint32_t cameraId, int32_t status) override;
    void OnResponse63(int32_t handle, uint32_t cameraId, int32_t status) override;
    void OnResponse109(int32_t, uint32_t, int32_t) override {}
    // The one sink callback here that returns a value: the connection uses it to ask for the
    // camera's media kind, and gets 0 when the id is unknown.
    int32_t GetMediaState(int32_t handle, uint32_t cameraId) override;
    void OnMediaData(int32_t handle, uint32_t cameraId, const ServerConn::MediaFrameInfo* frame) override;

    // IMSOnlineCmdSink
    void OnCommand40000(int32_t, uint32_t, int32_t) override {}
    void OnCameraType(int32_t handle, uint32_t cameraId, int32_t error,
                      const ServerConn::OnlineCameraTypeInfo* info) override;
    void OnVideoMode(int32_t handle, uint32_t cameraId, int32_t error,
                     const ServerConn::OnlineVideoModeInfo* info) override;
    void OnCommand257(int32_t handle, uint32_t cameraId, int32_t error, uint32_t value) override;
    void OnQueryAutoScan(int32_t handle, uint32_t cameraId, int32_t error, uint32_t value) override;
    void OnGetControlDO(int32_t handle, uint32_t cameraId, int32_t error,
                        const ServerConn::OnlineControlDO* info) override;
    void OnImageVersion(int32_t handle, uint32_t cameraId, int32_t error,
                        const ServerConn::OnlineImageVersion* info) override;
    void OnSDRecordStatus(int32_t handle, uint32_t cameraId, int32_t error,
                          const ServerConn::OnlineSDRecordStatus* info) override;
    // The number of entries is count; maxCount is the highest id accepted, so the two limit
    // different things.
    void OnGetPreset(int32_t handle, uint32_t cameraId, int32_t error, uint8_t maxCount, uint16_t count,
                     const ServerConn::OnlinePresetEntry* entries) override;
    void OnPTZOPos(int32_t handle, uint32_t cameraId, int32_t error,
                   const ServerConn::OnlinePTZPos* position) override;
    // This report and the next are swallowed, so neither the camera nor the facade learns of them
    // through this class.
    void OnBadCommandReply(int32_t, uint32_t, int32_t) override {}
    void OnBadReply(int32_t, uint32_t, int32_t) override {}
    void OnOnlineCommand(int32_t handle, uint32_t cameraId,
                         const ServerConn::OnlineCommandParam* command) override;

    // IMSIntraCmdSink
    void OnMailInfo(int32_t handle, uint32_t cameraId, int32_t status,
                    const ServerConn::IntraMailInfo* info) override;
    // The implementation does not look at the status of the intra handlers; a null info is what
    // marks a reply with nothing to deliver.
    void OnNTPInfo(int32_t handle, uint32_t cameraId, int32_t status,
                   const ServerConn::IntraNTPInfo* info) override;
    void OnTMALInfo(int32_t handle, uint32_t cameraId, int32_t status,
                    const ServerConn::IntraTMALInfo* info) override;
    void OnLinuxTestCmd(int32_t handle, uint32_t cameraId, int32_t status,
                        const ServerConn::IntraTestCommand* info) override;

protected:
    // Protected and not virtual: the object cannot be deleted through a router pointer, so its
    // owner must destroy it through the derived type or another base that allows it.
    ~CMediaReplyRouter() = default;

private:
    // The camera item of this connection with that id, or null.
    virtual CCameraItem* ReplyCamera(uint32_t cameraId) = 0;
    // The result is used without a null test once a camera has been found, so an implementation
    // must return a valid sink whenever ReplyCamera can succeed.
    virtual IServerManInstImpSink* ReplySink() = 0;
};

}  // namespace ServerMan
