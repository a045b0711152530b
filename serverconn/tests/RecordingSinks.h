/*
 * Formats command and media callbacks into short text lines in a CallLog that the test owns. Both
 * sinks hold a bare pointer to the log, so it must outlive them, and one log shared by both shows
 * how their calls interleave. Lines keep a selection of the arguments: many leave out the handle,
 * and many records shrink to a count or a null flag. Tests compare the text exactly, so a changed
 * format string means changed expectations. Take hands over what has gathered and starts afresh.
 */
#pragma once
// Sinks that write every call down as one line of text, so tests compare what was reported with a
// table of expected lines.
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "serverconn/MediaData.h"
#include "serverconn/MediaServer.h"

struct CallLog {
    std::vector<std::string> lines;
    // The attribute has the compiler check arguments against the format. Its numbers are 2 and 3
    // because the hidden `this` counts as parameter 1.
    void Add(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        char text[256];
        va_list args;
        va_start(args, format);
        // Writes at most 255 characters and a NUL; a longer line is cut there, not split or
        // rejected.
        vsnprintf(text, sizeof text, format, args);
        va_end(args);
        lines.emplace_back(text);
    }
    // The swap leaves `lines` empty, so the next Take returns just the calls made since this one.
    std::vector<std::string> Take() {
        std::vector<std::string> taken;
        taken.swap(lines);
        return taken;
    }
};

class RecordingCommandSink : public ServerConn::IMSCommandSink {
public:
    explicit RecordingCommandSink(CallLog* log) : m_log(log) {}
    void OnConnect(int32_t h, int32_t r) override { m_log->Add("Connect(%d,%d)", h, r); }
    void OnLogin(int32_t h, int32_t r) override {
        // Logged before the hook runs, so lines caused by the hook follow the login line.
        m_log->Add("Login(%d,%d)", h, r);
        if (onLogin) {
            onLogin(h, r);
        }
    }
    void OnServerFlags(int32_t, int32_t s, const uint32_t* f) override {
        // Prints the second word alone, so a non-null array needs at least two. Null prints as 0,
        // the same as a real 0.
        m_log->Add("ServerFlags(%d,%u)", s, f != nullptr ? f[1] : 0u);
    }
    void OnDisconnect(int32_t h, int32_t r) override { m_log->Add("Disconnect(%d,%d)", h, r); }
    void OnCameraList(int32_t, int32_t s, uint32_t gc, const ServerConn::MSGroupRecord* g, uint32_t cc,
                      const ServerConn::MSCameraRecord* c, const ServerConn::MSCameraDetail* d) override {
        // A header line comes first, then one line per group and per camera, each indented by a
        // space. One group and two cameras make four lines in all.
        m_log->Add("CameraList(%d,%u,%u)", s, gc, cc);
        // There is no null check here: an array may be null only if its count is 0.
        for (uint32_t i = 0; i < gc; ++i) {
            m_log->Add(" group %ls %u %u", g[i].name, g[i].groupId, g[i].parentId);
        }
        for (uint32_t i = 0; i < cc; ++i) {
            // The state comes from d, which runs parallel to c: d[i] must exist for each of the cc
            // cameras.
            m_log->Add(" camera %u %ls %s %u", c[i].cameraId, c[i].name, c[i].serial, d[i].state);
        }
    }
    void OnCameraQuality(int32_t, int32_t s, uint32_t id, const ServerConn::MSCameraStatus* r) override {
        // The comparison prints as 1 when a record came and 0 when it was null, as in
        // "CameraQuality(0,7,1)". Its contents are not logged.
        m_log->Add("CameraQuality(%d,%u,%d)", s, id, r != nullptr);
    }
    void OnRecordQuality(int32_t, int32_t s, uint32_t id, const ServerConn::MSRecordQuality* r) override {
        m_log->Add("RecordQuality(%d,%u,%d)", s, id, r != nullptr);
    }
    void OnRecordTime(int32_t, int32_t s, uint32_t n, const ServerConn::MSRecordSpan*) override {
        // The count is logged and the spans are not, so a test that cares about their contents
        // needs another sink.
        m_log->Add("RecordTime(%d,%u)", s, n);
    }
    void OnRecordDate(int32_t, int32_t s, uint32_t id, uint32_t n, const uint32_t*) override {
        m_log->Add("RecordDate(%d,%u,%u)", s, id, n);
    }
    void OnRecordHour(int32_t, int32_t s, uint32_t id, uint32_t w, const uint8_t*) override {
        m_log->Add("RecordHour(%d,%u,%u)", s, id, w);
    }
    void OnRecordMinute(int32_t, int32_t s, uint32_t id, uint32_t a, uint32_t b, const uint8_t*) override {
        m_log->Add("RecordMinute(%d,%u,%u,%u)", s, id, a, b);
    }
    void OnResponse103(int32_t, int32_t s) override { m_log->Add("Response103(%d)", s); }
    void OnAlarmMemo(int32_t, const ServerConn::MSAlarmMemo* r) override {
        // Read without a null check, unlike the records that come with a status; the same holds
        // for Notice35 and AnalyzeResult.
        m_log->Add("AlarmMemo(%u)", r->words[0]);
    }
    void OnNotice35(int32_t, const ServerConn::MSTextNotice* r) override {
        m_log->Add("Notice35(%u)", r->word);
    }
    void OnResponse107(int32_t, int32_t s) override { m_log->Add("Response107(%d)", s); }
    void OnResponse44(int32_t, int32_t s, uint32_t n, const ServerConn::MSWordPair*) override {
        m_log->Add("Response44(%d,%u)", s, n);
    }
    void OnLogItem(int32_t, uint32_t n, const ServerConn::MSLogItem*) override {
        m_log->Add("LogItem(%u)", n);
    }
    void OnCameraMSExInfo(int32_t, int32_t s, uint32_t n, const ServerConn::MSCameraExInfo* r) override {
        std::string flags;
        // Builds one group per camera on a single line: camera 5 with flags starting 1, 0, 1 adds
        // " 5:101" and so on.
        for (uint32_t i = 0; i < n; ++i) {
            flags += ' ' + std::to_string(r[i].cameraId) + ':';
            for (uint8_t f : r[i].flags) {
                // Gives a digit for values 0 to 9; a larger flag would come out as some other
                // character.
                flags += char('0' + f);
            }
        }
        // The flags text is passed as an argument, never as the format, and the space that starts
        // each group separates it from the bracket.
        m_log->Add("CameraMSExInfo(%d,%u)%s", s, n, flags.c_str());
    }
    void OnUpdateImage(int32_t, int32_t s, uint32_t a, uint32_t b, uint8_t r) override {
        m_log->Add("UpdateImage(%d,%u,%u,%u)", s, a, b, r);
    }
    void OnPresetSchedule(int32_t, uint32_t id, int32_t s, const ServerConn::MSPresetSchedule*) override {
        // The id comes before the status here, the reverse of most lines that carry both.
        m_log->Add("PresetSchedule(%u,%d)", id, s);
    }
    void OnAnalyzeResult(int32_t, const ServerConn::MSWordPair* r) override {
        m_log->Add("AnalyzeResult(%u,%u)", r->first, r->second);
    }
    void OnDeviceInfo(int32_t, int32_t s, const ServerConn::MSDeviceInfo* r) override {
        m_log->Add("DeviceInfo(%d,%d)", s, r != nullptr);
    }
    void OnDeviceAlarm(int32_t, int32_t s, const ServerConn::MSDeviceAlarm* r) override {
        m_log->Add("DeviceAlarm(%d,%d)", s, r != nullptr);
    }
    void OnCameraDebugInfo(int32_t, int32_t s, uint32_t id, const char* t) override {
        // Passing null to %s is undefined, so a missing text is written as the word null.
        m_log->Add("CameraDebugInfo(%d,%u,%s)", s, id, t != nullptr ? t : "null");
    }

    std::function<void(int32_t, int32_t)> onLogin;

private:
    CallLog* m_log;
};

// Media counterpart of the command sink. It drops the first argument of each call, so calls that
// differ in the handle alone give identical lines.
class RecordingMediaSink : public ServerConn::IMSMediaSink {
public:
    explicit RecordingMediaSink(CallLog* log) : m_log(log) {}
    void OnMediaConnect(int32_t, uint32_t c, int32_t r) override { m_log->Add("MediaConnect(%u,%d)", c, r); }
    void OnMediaDisconnect(int32_t, uint32_t c, int32_t r) override {
        m_log->Add("MediaDisconnect(%u,%d)", c, r);
    }
    void OnResetBuffer(int32_t, uint32_t c, uint32_t v, int32_t s) override {
        m_log->Add("ResetBuffer(%u,%u,%d)", c, v, s);
    }
    void OnResponse51(int32_t, uint32_t c, int32_t s) override { m_log->Add("Response51(%u,%d)", c, s); }
    void OnResponse97(int32_t, uint32_t c, int32_t s) override { m_log->Add("Response97(%u,%d)", c, s); }
    void OnResponse99(int32_t, uint32_t c, int32_t s) override { m_log->Add("Response99(%u,%d)", c, s); }
    void OnResponse53(int32_t, uint32_t c, int32_t s) override { m_log->Add("Response53(%u,%d)", c, s); }
    void OnResponse55(int32_t, uint32_t c, int32_t s) override { m_log->Add("Response55(%u,%d)", c, s); }
    void OnResponse57(int32_t, uint32_t c, int32_t s) override { m_log->Add("Response57(%u,%d)", c, s); }
    void OnResponse67(int32_t, uint32_t c, int32_t s) override { m_log->Add("Response67(%u,%d)", c, s); }
    void OnPlaybackFinish(int32_t, uint32_t c) override { m_log->Add("PlaybackFinish(%u)", c); }
    void OnResponse59(int32_t, uint32_t c, int32_t s) override { m_log->Add("Response59(%u,%d)", c, s); }
    void OnResponse111(int32_t, uint32_t c, int32_t s) override { m_log->Add("Response111(%u,%d)", c, s); }
    void OnResponse61(int32_t, uint32_t c, int32_t s) override { m_log->Add("Response61(%u,%d)", c, s); }
    void OnResponse63(int32_t, uint32_t c, int32_t s) override { m_log->Add("Response63(%u,%d)", c, s); }
    void OnResponse109(int32_t, uint32_t c, int32_t s) override { m_log->Add("Response109(%u,%d)", c, s); }
    // Answers from `state` and logs nothing, so polling doesn't disturb the expected lines.
    int32_t GetMediaState(int32_t, uint32_t) override { return state; }
    void OnMediaData(int32_t, uint32_t c, const ServerConn::MediaFrameInfo* f) override {
        // Logs the payload's length but none of its bytes; a test that wants the content reads it
        // in the hook below, which gets the frame by reference during the call.
        m_log->Add("MediaData(%u,codec %u,%ux%u,%u bytes)", c, f->codec, f->width, f->height,
                   f->payloadLength);
        if (onMediaData) {
            onMediaData(c, *f);
        }
    }

    // A test may change this between calls to steer what GetMediaState reports.
    int32_t state = 1;
    std::function<void(uint32_t, const ServerConn::MediaFrameInfo&)> onMediaData;

private:
    CallLog* m_log;
};
