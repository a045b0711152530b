/*
 * Lets a test receive server callbacks in memory and check them afterwards. The two stub sinks
 * override their interfaces mostly with empty bodies, while the two log sinks turn a reply into
 * one line of text inside the callback, so a test compares strings instead of structures. A line
 * starts with a fixed word or number for the kind of reply, then the status code, then any payload
 * values picked out for checking. There are no locks, so a test must not read a sink's fields
 * while a callback may be writing them.
 */
#pragma once
// Sinks of the media-server facades that note what the end-to-end tests look at and ignore the
// rest.
#include <string>
#include <vector>

#include "serverconn/IntraCmd.h"
#include "serverconn/MediaData.h"
#include "serverconn/MediaServer.h"
#include "serverconn/OnlineCmd.h"

namespace e2e {

using namespace ServerConn;

// Only the login result is kept; a test that needs another reply from this interface has to give
// that override a body.
class StubCommandSink : public IMSCommandSink {
public:
    // Stays -1 until OnLogin arrives, so a wait for login can poll for a change. A later login
    // overwrites the earlier result, and a result of -1 would look the same as no reply.
    int32_t login = -1;
    void OnConnect(int32_t, int32_t) override {}
    void OnLogin(int32_t, int32_t result) override { login = result; }
    void OnServerFlags(int32_t, int32_t, const uint32_t*) override {}
    void OnDisconnect(int32_t, int32_t) override {}
    void OnCameraList(int32_t, int32_t, uint32_t, const MSGroupRecord*, uint32_t, const MSCameraRecord*,
                      const MSCameraDetail*) override {}
    void OnCameraQuality(int32_t, int32_t, uint32_t, const MSCameraStatus*) override {}
    void OnRecordQuality(int32_t, int32_t, uint32_t, const MSRecordQuality*) override {}
    void OnRecordTime(int32_t, int32_t, uint32_t, const MSRecordSpan*) override {}
    void OnRecordDate(int32_t, int32_t, uint32_t, uint32_t, const uint32_t*) override {}
    void OnRecordHour(int32_t, int32_t, uint32_t, uint32_t, const uint8_t*) override {}
    void OnRecordMinute(int32_t, int32_t, uint32_t, uint32_t, uint32_t, const uint8_t*) override {}
    void OnResponse103(int32_t, int32_t) override {}
    void OnAlarmMemo(int32_t, const MSAlarmMemo*) override {}
    void OnNotice35(int32_t, const MSTextNotice*) override {}
    void OnResponse107(int32_t, int32_t) override {}
    void OnResponse44(int32_t, int32_t, uint32_t, const MSWordPair*) override {}
    void OnLogItem(int32_t, uint32_t, const MSLogItem*) override {}
    void OnCameraMSExInfo(int32_t, int32_t, uint32_t, const MSCameraExInfo*) override {}
    void OnUpdateImage(int32_t, int32_t, uint32_t, uint32_t, uint8_t) override {}
    void OnPresetSchedule(int32_t, uint32_t, int32_t, const MSPresetSchedule*) override {}
    void OnAnalyzeResult(int32_t, const MSWordPair*) override {}
    void OnDeviceInfo(int32_t, int32_t, const MSDeviceInfo*) override {}
    void OnDeviceAlarm(int32_t, int32_t, const MSDeviceAlarm*) override {}
    void OnCameraDebugInfo(int32_t, int32_t, uint32_t, const char*) override {}
};

// Holds no state, so one instance can serve several connections or channels at once.
class StubMediaSink : public IMSMediaSink {
public:
    void OnMediaConnect(int32_t, uint32_t, int32_t) override {}
    void OnMediaDisconnect(int32_t, uint32_t, int32_t) override {}
    void OnResetBuffer(int32_t, uint32_t, uint32_t, int32_t) override {}
    void OnResponse51(int32_t, uint32_t, int32_t) override {}
    void OnResponse97(int32_t, uint32_t, int32_t) override {}
    void OnResponse99(int32_t, uint32_t, int32_t) override {}
    void OnResponse53(int32_t, uint32_t, int32_t) override {}
    void OnResponse55(int32_t, uint32_t, int32_t) override {}
    void OnResponse57(int32_t, uint32_t, int32_t) override {}
    void OnResponse67(int32_t, uint32_t, int32_t) override {}
    void OnPlaybackFinish(int32_t, uint32_t) override {}
    void OnResponse59(int32_t, uint32_t, int32_t) override {}
    void OnResponse111(int32_t, uint32_t, int32_t) override {}
    void OnResponse61(int32_t, uint32_t, int32_t) override {}
    void OnResponse63(int32_t, uint32_t, int32_t) override {}
    void OnResponse109(int32_t, uint32_t, int32_t) override {}
    // The one callback here that must answer its caller: it gives the same state for whatever ids
    // are passed.
    int32_t GetMediaState(int32_t, uint32_t) override { return 1; }
    void OnMediaData(int32_t, uint32_t, const MediaFrameInfo*) override {}
};

// Online-command replies as lines of text, in arrival order.
class OnlineLog : public IMSOnlineCmdSink {
public:
    // Grows with each reply and is not emptied here; a test that reuses the log clears it or
    // remembers the size it had.
    std::vector<std::string> lines;
    void OnCommand40000(int32_t, uint32_t, int32_t e) override { Add("40000 " + std::to_string(e)); }
    void OnCameraType(int32_t, uint32_t, int32_t e, const OnlineCameraTypeInfo*) override {
        Add("type " + std::to_string(e));
    }
    void OnVideoMode(int32_t, uint32_t, int32_t e, const OnlineVideoModeInfo*) override {
        Add("video " + std::to_string(e));
    }
    // The status is signed and the value unsigned: e = -1 with v = 4294967295 gives "257 -1
    // 4294967295".
    void OnCommand257(int32_t, uint32_t, int32_t e, uint32_t v) override {
        Add("257 " + std::to_string(e) + " " + std::to_string(v));
    }
    void OnQueryAutoScan(int32_t, uint32_t, int32_t e, uint32_t v) override {
        Add("autoscan " + std::to_string(e) + " " + std::to_string(v));
    }
    void OnGetControlDO(int32_t, uint32_t, int32_t e, const OnlineControlDO* i) override {
        // With e = 0, enabled = 1 and interval = 30 the line is "do 0 1 30". A null record leaves
        // the space after the status, as in "do 5 ", and an expected string must include it.
        Add("do " + std::to_string(e) + " " +
            (i ? std::to_string(i->enabled) + " " + std::to_string(i->interval) : ""));
    }
    void OnImageVersion(int32_t, uint32_t, int32_t e, const OnlineImageVersion*) override {
        Add("version " + std::to_string(e));
    }
    void OnSDRecordStatus(int32_t, uint32_t, int32_t e, const OnlineSDRecordStatus* i) override {
        Add("sd " + std::to_string(e) + " " + (i ? std::to_string(i->p1) : ""));
    }
    // The entries pointer must cover count records, and is not touched when count is 0. Two
    // presets give a line such as "presets 0 2 1:Gate 2:Door".
    void OnGetPreset(int32_t, uint32_t, int32_t e, uint8_t, uint16_t count,
                     const OnlinePresetEntry* entries) override {
        std::string line = "presets " + std::to_string(e) + " " + std::to_string(count);
        for (uint16_t i = 0; i < count; ++i) {
            // The name is read up to its terminating zero, and each wide character is narrowed to
            // one char, so expected texts should use plain ASCII names.
            line += " " + std::to_string(entries[i].id) + ":" +
                    std::string(entries[i].name, entries[i].name + wcslen(entries[i].name));
        }
        Add(line);
    }
    void OnPTZOPos(int32_t, uint32_t, int32_t e, const OnlinePTZPos* p) override {
        // All three values or none: "pos 0 10 20 30" with a position, "pos 3 " without one.
        Add("pos " + std::to_string(e) + " " +
            (p ? std::to_string(p->value1) + " " + std::to_string(p->value2) + " " + std::to_string(p->value3)
               : ""));
    }
    void OnBadCommandReply(int32_t, uint32_t, int32_t e) override { Add("badcommand " + std::to_string(e)); }
    // Shares its first letters with "badcommand", so a search by prefix needs the space in "bad "
    // to tell the two apart.
    void OnBadReply(int32_t, uint32_t, int32_t e) override { Add("bad " + std::to_string(e)); }
    // Commands are counted instead of logged as text. The pointer must not be null; the structure
    // is copied, so last stays available after the call returns.
    void OnOnlineCommand(int32_t, uint32_t, const OnlineCommandParam* command) override {
        ++commands;
        last = *command;
    }
    int commands = 0;
    // Meaningful only once commands is above 0; it then holds the newest command, and earlier ones
    // are gone.
    OnlineCommandParam last;

private:
    void Add(std::string line) { lines.push_back(std::move(line)); }
};

// Keeps its own list, so the order of arrival between these replies and those in an OnlineLog is
// not recorded.
class IntraLog : public IMSIntraCmdSink {
public:
    std::vector<std::string> lines;
    void OnMailInfo(int32_t, uint32_t, int32_t s, const IntraMailInfo* i) override {
        // The bytes of text1 are read as a C string, so they must contain a zero byte; whatever
        // follows the first one is left out.
        lines.push_back("mail " + std::to_string(s) + " " +
                        (i ? reinterpret_cast<const char*>(i->text1.data()) : ""));
    }
    void OnNTPInfo(int32_t, uint32_t, int32_t s, const IntraNTPInfo* i) override {
        lines.push_back("ntp " + std::to_string(s) + " " + (i ? std::to_string(i->b) : ""));
    }
    void OnTMALInfo(int32_t, uint32_t, int32_t s, const IntraTMALInfo* i) override {
        lines.push_back("tmal " + std::to_string(s) + " " +
                        (i ? std::to_string(i->a) + " " + std::to_string(i->f) : ""));
    }
    void OnLinuxTestCmd(int32_t, uint32_t, int32_t s, const IntraTestCommand* i) override {
        // Here the length field sets the end, not a zero byte: length = 3 takes the first three
        // elements. It must not exceed the size of text.
        lines.push_back("test " + std::to_string(s) + " " +
                        (i ? std::string(i->text.begin(), i->text.begin() + i->length) : ""));
    }
};

}  // namespace e2e
