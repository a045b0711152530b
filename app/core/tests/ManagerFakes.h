/*
 * Turns each noted manager call into one line of text in a log shared by the whole process, so a
 * test can check which managers were told what, and in what order across them. A fake's method
 * passes its name, a dot and the method's name to Note, which adds the numbers and appends the
 * line to CallLog. The fakes don't store what they are told, so a setter never alters what the
 * matching getter answers. The log outlives the fakes, so a test that compares all of it must
 * empty it first.
 */
#pragma once
// Fakes of the managers the roads and window commands tell: every call that changes something is
// noted, with its whole-number arguments, in one ordered log; questions answer zero. A test
// derives from a fake to give answers of its own.
#include <cstdint>
#include <initializer_list>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "app/core/IBufferSizeMan.h"
#include "app/core/LostSeqStatMan.h"
#include "app/model/live/IMediaStatMan.h"
#include "app/model/live/IPresetLayoutMan.h"
#include "app/model/live/IRTMediaKernelMan.h"
#include "app/model/live/IRealTimeInitMan.h"
#include "app/model/live/IVideoBufferMan.h"
#include "app/model/live/IVideoPTZCtlMan.h"
#include "app/model/live/IVideoPTZPosMan.h"
#include "app/model/live/IVideoRectMan.h"
#include "app/model/live/IVideoSessionMan.h"
#include "app/model/live/IVideoStateMan.h"
#include "app/model/live/IVideoTextMan.h"
#include "app/model/playback/IPBDownMan.h"
#include "app/model/playback/IPBDownMediaKernelMan.h"
#include "app/model/playback/IPBMediaKernelMan.h"
#include "app/model/playback/IPBMediaLocalMan.h"
#include "app/model/playback/IPBTimeMan.h"
#include "app/model/playback/IPlayBackInitMan.h"
#include "app/model/playback/IRecordPBDownMan.h"
#include "app/model/playback/IRecordPBMan.h"
#include "app/model/playback/IRecordRTMan.h"
#include "app/model/servers/IActiveCameraMan.h"
#include "app/model/servers/tests/NullCameraExInfo.h"
#include "app/model/servers/IGroupKernelMan.h"
#include "app/model/servers/tests/NullPlaySetting.h"
#include "app/model/settings/IAutoRecordMan.h"
#include "app/model/settings/IBCHSMan.h"
#include "app/model/settings/IModuleConfigMan.h"
#include "base/TextConv.h"

namespace coretest {

// The calls of every fake, in the order they came.
inline std::vector<std::string>& CallLog() {
    // A static inside an inline function is one object for the whole program, so fakes used from
    // several source files still write to the same log. It is built on the first call and kept
    // until the program ends.
    static std::vector<std::string> log;
    // The caller gets the log itself, so clear() on the result empties it for all fakes. Assigning
    // the result to a plain variable makes a copy that later calls don't reach. The vector has no
    // lock, so calls that note something must not overlap on different threads.
    return log;
}

// Builds one log line from the call's name and its numbers. Note("PTZCtl.AddCamera", {7}) appends
// "PTZCtl.AddCamera 7", and with no numbers the line is the bare name with no trailing space.
// Tests compare this text, so a change to the spacing or the number format changes what they must
// expect.
inline void Note(const std::string& call, std::initializer_list<int64_t> arguments = {}) {
    std::string line = call;
    // Each number brings its own leading space and keeps the order of the list, so {3, 1, 0} gives
    // " 3 1 0". Negative values keep their minus sign.
    for (int64_t argument : arguments)
        line += ' ' + std::to_string(argument);
    // The line is added before the fake's method returns, so a call made by a derived fake after
    // it calls the base method lands below this line.
    CallLog().push_back(line);
}

// Shows the pattern the other fakes follow: note the call, then give an empty answer. A test that
// needs an open to succeed derives from it, calls the base method to keep the log line and returns
// true itself.
struct LogRealTimeInit : IRealTimeInitMan {
    // The prefix of the lines this object writes. It belongs to the object and can be changed, so
    // two fakes of the same type can be told apart in the log by giving one of them another name.
    std::string name = "RealTimeInit";
    bool OpenMedia(uint32_t a0) override {
        // The widening to int64_t keeps large unsigned ids positive: 0xFFFFFFFF is logged as
        // 4294967295, not as -1. The method's name is plain text here, so renaming the method does
        // not alter the line.
        Note(name + ".OpenMedia", {int64_t(a0)});
        // Empty braces give the zero value of the return type, here false. Code under test that
        // stops when an open fails will therefore stop here and log nothing further unless a test
        // overrides the answer.
        return {};
    }
    bool CloseMedia(uint32_t a0) override {
        Note(name + ".CloseMedia", {int64_t(a0)});
        return {};
    }
    bool CloseUnusedMedia() override {
        // No camera is passed, so the line is just "RealTimeInit.CloseUnusedMedia".
        Note(name + ".CloseUnusedMedia");
        return {};
    }
};

// Unlike most of the fakes, two of its answers can be set through plain fields, so a test can
// change them between calls without deriving a type.
struct LogRecordRT : IRecordRTMan {
    std::string name = "RecordRT";
    void AddCamera(uint32_t a0, uint32_t a1) override {
        Note(name + ".AddCamera", {int64_t(a0), int64_t(a1)});
    }
    bool RemoveCamera(uint32_t a0) override {
        Note(name + ".RemoveCamera", {int64_t(a0)});
        return {};
    }
    // The frame pointer is neither read nor logged, so a test may pass null here. Two different
    // frames for the same camera leave identical lines.
    void WriteFrame(uint32_t a0, const MediaFrame*) override { Note(name + ".WriteFrame", {int64_t(a0)}); }
    // Answers a null pointer, so the code under test sees no record information unless a derived
    // fake returns the address of a TimeValue that outlives the call.
    const TimeValue* GetRecordInfo(uint32_t) override { return {}; }
    bool IsWaiting() override { return waiting; }
    bool IsMinuteKept() override { return minuteKept; }
    // Returned by IsWaiting as it stands at the moment of the call. Reading it leaves no line in
    // the log.
    bool waiting = false;
    // Returned by IsMinuteKept in the same way, independently of waiting.
    bool minuteKept = false;
};

// Logs state changes without remembering them. After SetPlayState(3, 2) the log holds
// "VideoState.SetPlayState 3 2", yet GetPlayState(3) still answers 0. A test of code that reads a
// state back has to keep the value in a derived fake.
struct LogVideoState : IVideoStateMan {
    std::string name = "VideoState";
    void AddCamera(uint32_t a0) override { Note(name + ".AddCamera", {int64_t(a0)}); }
    void RemoveCamera(uint32_t a0) override { Note(name + ".RemoveCamera", {int64_t(a0)}); }
    void SetDateState(uint32_t a0, int a1) override {
        Note(name + ".SetDateState", {int64_t(a0), int64_t(a1)});
    }
    int GetDateState(uint32_t) override { return {}; }
    void SetMediaPlayState(uint32_t a0, int a1) override {
        Note(name + ".SetMediaPlayState", {int64_t(a0), int64_t(a1)});
    }
    int GetMediaPlayState(uint32_t) override { return {}; }
    void SetBufferState(uint32_t a0, int a1) override {
        Note(name + ".SetBufferState", {int64_t(a0), int64_t(a1)});
    }
    int GetBufferState(uint32_t) override { return {}; }
    void SetPlayState(uint32_t a0, int a1) override {
        Note(name + ".SetPlayState", {int64_t(a0), int64_t(a1)});
    }
    int GetPlayState(uint32_t) override { return {}; }
    // The four notifications do nothing and the setters above don't call them. A test that wants
    // observers told of a change must raise the notification itself.
    void OnDateState(uint32_t) override {}
    void OnMediaPlayState(uint32_t) override {}
    void OnBufferState(uint32_t) override {}
    void OnPlayState(uint32_t) override {}
};

// Notes when a camera's counting starts, restarts and stops, and each frame handed in for it. No
// rate is worked out from those frames: however many CountFrame calls come in, the four rate
// questions answer 0.
struct LogMediaStat : IMediaStatMan {
    std::string name = "MediaStat";
    void AddCamera(uint32_t a0, uint32_t a1) override {
        Note(name + ".AddCamera", {int64_t(a0), int64_t(a1)});
    }
    void RemoveCamera(uint32_t a0) override { Note(name + ".RemoveCamera", {int64_t(a0)}); }
    void ResetCamera(uint32_t a0) override { Note(name + ".ResetCamera", {int64_t(a0)}); }
    void CountFrame(uint32_t a0, const MediaFrame*) override { Note(name + ".CountFrame", {int64_t(a0)}); }
    int GetFPS(uint32_t) override { return {}; }
    int GetBPS(uint32_t) override { return {}; }
    int GetTotalFPS(uint32_t) override { return {}; }
    int GetTotalBPS(uint32_t) override { return {}; }
    void OnStatFPS(uint32_t) override {}
    void OnStatBPS(uint32_t) override {}
    void OnStatTotalFPS(uint32_t) override {}
    void OnStatTotalBPS(uint32_t) override {}
};

// Both calls that alter a camera's entry and the frames passed in are noted, while the size itself
// stays at 0. UpdateBufferSize answers false, so code that acts only on a changed size needs a
// derived fake that answers true and gives a size.
struct LogBufferSize : IBufferSizeMan {
    std::string name = "BufferSize";
    void AddCamera(uint32_t a0, uint32_t a1) override {
        Note(name + ".AddCamera", {int64_t(a0), int64_t(a1)});
    }
    void RemoveCamera(uint32_t a0) override { Note(name + ".RemoveCamera", {int64_t(a0)}); }
    bool UpdateBufferSize(uint32_t a0) override {
        Note(name + ".UpdateBufferSize", {int64_t(a0)});
        return {};
    }
    uint32_t GetBufferSize(uint32_t) override { return {}; }
    // This On method is noted, whereas those of the other fakes are silent. The line carries no
    // camera id, so frames for cameras 1 and 2 both appear as "BufferSize.OnMediaFrame".
    void OnMediaFrame(uint32_t, const MediaFrame*) override { Note(name + ".OnMediaFrame"); }
    void OnBufferSize(uint32_t) override {}
};

// Notes what is done to a camera's buffer but holds no frames. Pushing a frame or starting play
// changes none of the answers.
struct LogVideoBuffer : IVideoBufferMan {
    std::string name = "VideoBuffer";
    void AddCamera(uint32_t a0, uint32_t a1, uint32_t a2) override {
        // The three numbers appear in the order of the parameters: AddCamera(5, 2, 300) gives
        // "VideoBuffer.AddCamera 5 2 300".
        Note(name + ".AddCamera", {int64_t(a0), int64_t(a1), int64_t(a2)});
    }
    void RemoveCamera(uint32_t a0) override { Note(name + ".RemoveCamera", {int64_t(a0)}); }
    bool SetBufferSize(uint32_t a0, uint32_t a1) override {
        Note(name + ".SetBufferSize", {int64_t(a0), int64_t(a1)});
        return {};
    }
    void ResetBuffer(uint32_t a0) override { Note(name + ".ResetBuffer", {int64_t(a0)}); }
    int GetFillPercent(uint32_t) override { return {}; }
    // IsEmpty and IsReady both answer false, so the fake describes a buffer that is neither empty
    // nor ready. A test that depends on either one should set both to a consistent pair.
    bool IsEmpty(uint32_t) override { return {}; }
    bool IsReady(uint32_t) override { return {}; }
    void StartPlay(uint32_t a0) override { Note(name + ".StartPlay", {int64_t(a0)}); }
    void StopPlay(uint32_t a0) override { Note(name + ".StopPlay", {int64_t(a0)}); }
    bool SetSpeed(uint32_t a0, int a1) override {
        Note(name + ".SetSpeed", {int64_t(a0), int64_t(a1)});
        return {};
    }
    bool IsPlaying(uint32_t) override { return {}; }
    // The false answer comes after the push is noted, so a test can see the attempt even where the
    // caller treats the frame as refused.
    bool PushFrame(uint32_t a0, const MediaFrame*) override {
        Note(name + ".PushFrame", {int64_t(a0)});
        return {};
    }
    // Answers null and leaves the frame passed in untouched, as does GetTailFrameInfo. The caller
    // must look at the returned pointer before it uses the contents of its own frame.
    MediaFrame* GetHeadFrameInfo(MediaFrame*, uint32_t) override { return {}; }
    MediaFrame* GetTailFrameInfo(MediaFrame*, uint32_t) override { return {}; }
    void OnBufMediaData(uint32_t, const MediaFrame*) override {}
};

// Camera ids are signed here, unlike in most of the fakes. An id of -1 is logged as "-1", while
// the same bits passed as uint32_t to another fake are logged as 4294967295, so expected lines for
// such ids differ between the two.
struct LogLostSeqStat : ILostSeqStatMan {
    std::string name = "LostSeqStat";
    void AppendCamera(int a0, int a1) override { Note(name + ".AppendCamera", {int64_t(a0), int64_t(a1)}); }
    void RemoveCamera(int a0) override { Note(name + ".RemoveCamera", {int64_t(a0)}); }
    // Only the camera is logged. Which frame caused the reset can't be told from the line, and a
    // null frame is accepted.
    void ResetBuffer(int a0, const MediaFrame*) override { Note(name + ".ResetBuffer", {int64_t(a0)}); }
    void InputMediaData(int a0, const MediaFrame*) override { Note(name + ".InputMediaData", {int64_t(a0)}); }
};

// Notes the commands sent to the live stream source. The int commands answer 0 and the bool
// commands answer false, so in the same run a caller may take one kind as done and the other as
// refused, depending on how it reads each result.
struct LogRTKernel : IRTMediaKernelMan {
    std::string name = "RTKernel";
    bool OpenMedia(uint32_t a0) override {
        Note(name + ".OpenMedia", {int64_t(a0)});
        return {};
    }
    bool CloseMedia(uint32_t a0) override {
        Note(name + ".CloseMedia", {int64_t(a0)});
        return {};
    }
    int SetStreamMode(uint32_t a0, int a1) override {
        Note(name + ".SetStreamMode", {int64_t(a0), int64_t(a1)});
        return {};
    }
    int SetAudio(uint32_t a0, bool a1) override {
        // A bool becomes 1 or 0, so SetAudio(4, true) gives "RTKernel.SetAudio 4 1".
        Note(name + ".SetAudio", {int64_t(a0), int64_t(a1)});
        return {};
    }
    int SetTalk(uint32_t a0, bool a1) override {
        Note(name + ".SetTalk", {int64_t(a0), int64_t(a1)});
        return {};
    }
    int SendTalkData(uint32_t a0, const uint8_t*, uint32_t a2) override {
        // The pointer is skipped and the length takes its place as the second number: 160 bytes
        // for camera 5 give "RTKernel.SendTalkData 5 160". The bytes aren't read, so their content
        // has to be checked in a derived fake.
        Note(name + ".SendTalkData", {int64_t(a0), int64_t(a2)});
        return {};
    }
    int SetMediaBufferSize(uint32_t a0, uint32_t a1) override {
        Note(name + ".SetMediaBufferSize", {int64_t(a0), int64_t(a1)});
        return {};
    }
    bool StartRealtime(uint32_t a0) override {
        Note(name + ".StartRealtime", {int64_t(a0)});
        return {};
    }
    bool StopRealtime(uint32_t a0) override {
        Note(name + ".StopRealtime", {int64_t(a0)});
        return {};
    }
    bool AdaptStream(uint32_t a0, uint32_t a1) override {
        Note(name + ".AdaptStream", {int64_t(a0), int64_t(a1)});
        return {};
    }
    // Neither notification reaches anyone from here. StartRealtime produces no media data, so
    // frames have to be fed in by the test.
    void OnRTResetBuffer(uint32_t, uint32_t) override {}
    void OnRTMediaData(uint32_t, const MediaFrame*) override {}
};

// Notes selection, insertion and removal of layouts but keeps no list. HasPresetLayout answers
// false even for a layout that was just inserted.
struct LogPresetLayout : IPresetLayoutMan {
    std::string name = "PresetLayout";
    bool SelectPresetLayout(int a0) override {
        Note(name + ".SelectPresetLayout", {int64_t(a0)});
        return {};
    }
    // The layout is a structure with no single number to log, so the line is the bare call. A test
    // that cares which layout was inserted must override this and look at the argument.
    void InsertPresetLayout(const PresetLayoutInfo&) override { Note(name + ".InsertPresetLayout"); }
    void RemovePresetLayout(int a0) override { Note(name + ".RemovePresetLayout", {int64_t(a0)}); }
    void NotifyCameraKey(uint32_t a0) override { Note(name + ".NotifyCameraKey", {int64_t(a0)}); }
    bool HasPresetLayout(int) override { return {}; }
    // Has to return a reference, so it can't use the empty braces of the other answers, which
    // would refer to an object that is gone after the return. It returns a static object instead
    // and does not fill in the argument, so a caller that reads its own argument finds it as it
    // was.
    PresetLayoutInfo& GetPresetLayout(PresetLayoutInfo&, int) override {
        // decay_t strips the reference from the type so that a real object can be declared. The
        // object is shared by all instances of this fake and can be written through the returned
        // reference, so such a change is still there in later calls and later tests.
        static std::decay_t<PresetLayoutInfo&> value{};
        return value;
    }
    int GetFirstPresetLayout() override { return {}; }
    // Answers 0 for whatever layout is given, as GetFirstPresetLayout does. Code that walks the
    // layouts ends only if it takes 0 as the end or checks HasPresetLayout first.
    int GetNextPresetLayout(int) override { return {}; }
    bool SetAutoEnable(bool a0) override {
        Note(name + ".SetAutoEnable", {int64_t(a0)});
        return {};
    }
    bool GetAutoEnable() override { return {}; }
    void OnPresetLayoutEnable(int) override {}
    void OnPresetLayoutAutoEnable() override {}
    void OnPresetLayoutInsert(int) override {}
    void OnPresetLayoutRemove(int) override {}
    void OnPresetLayoutCameraKey(uint32_t) override {}
};

// Notes playback opens and closes. The flag is the last number, so OpenMedia(3, 1, true) gives
// "PlayBackInit.OpenMedia 3 1 1" and the same call with false ends in 0.
struct LogPlayBackInit : IPlayBackInitMan {
    std::string name = "PlayBackInit";
    bool OpenMedia(uint32_t a0, uint32_t a1, bool a2) override {
        Note(name + ".OpenMedia", {int64_t(a0), int64_t(a1), int64_t(a2)});
        return {};
    }
    bool CloseMedia(uint32_t a0) override {
        Note(name + ".CloseMedia", {int64_t(a0)});
        return {};
    }
};

// Has the same method names as the live recorder's fake, so only the prefix separates them:
// "RecordPB.WriteFrame 6" against "RecordRT.WriteFrame 6". Nothing is written to disk.
struct LogRecordPB : IRecordPBMan {
    std::string name = "RecordPB";
    void AddCamera(uint32_t a0, uint32_t a1) override {
        Note(name + ".AddCamera", {int64_t(a0), int64_t(a1)});
    }
    bool RemoveCamera(uint32_t a0) override {
        Note(name + ".RemoveCamera", {int64_t(a0)});
        return {};
    }
    void WriteFrame(uint32_t a0, const MediaFrame*) override { Note(name + ".WriteFrame", {int64_t(a0)}); }
};

// Notes time changes per camera but runs no clock and keeps no dates. The lists come back empty,
// and the date, hour, minute and second stay at 0 after a seek.
struct LogPBTime : IPBTimeMan {
    std::string name = "PBTime";
    bool AddCamera(uint32_t a0) override {
        Note(name + ".AddCamera", {int64_t(a0)});
        return {};
    }
    void RemoveCamera(uint32_t a0) override { Note(name + ".RemoveCamera", {int64_t(a0)}); }
    // The time isn't part of the line. Seeks of camera 2 to two different times both give
    // "PBTime.SeekTime 2", so a test of the target time has to override this and keep the
    // TimeValue. The same holds for SetCurrentTime.
    void SeekTime(uint32_t a0, const TimeValue&) override { Note(name + ".SeekTime", {int64_t(a0)}); }
    void SetCurrentTime(uint32_t a0, const TimeValue&) override {
        Note(name + ".SetCurrentTime", {int64_t(a0)});
    }
    // Returns a new empty set by value. A derived fake can build its list on the spot, with no
    // concern for how long it lives.
    std::set<uint32_t> GetDateList(uint32_t) override { return {}; }
    PBHourList GetHourList(uint32_t) override { return {}; }
    PBMinuteList GetMinuteList(uint32_t) override { return {}; }
    uint32_t GetDate(uint32_t) override { return {}; }
    int32_t GetHour(uint32_t) override { return {}; }
    int32_t GetMinute(uint32_t) override { return {}; }
    int32_t GetSecond(uint32_t) override { return {}; }
    bool HasDate(uint32_t) override { return {}; }
    void OnPBDateListChange(uint32_t) override {}
    void OnPBHourListChange(uint32_t) override {}
    void OnPBMinuListChange(uint32_t) override {}
    void OnPBDateChange(uint32_t) override {}
    void OnPBHourChange(uint32_t) override {}
    void OnPBMinuChange(uint32_t) override {}
    void OnPBSecoChange(uint32_t) override {}
    void OnPBSeekDate(uint32_t, uint32_t) override {}
};

// Notes the commands for playback and searching. All the commands answer false, so where the code
// under test gives up after a failed step, only the first command of a sequence shows in the log.
struct LogPBKernel : IPBMediaKernelMan {
    std::string name = "PBKernel";
    bool OpenMedia(uint32_t a0, uint32_t a1) override {
        Note(name + ".OpenMedia", {int64_t(a0), int64_t(a1)});
        return {};
    }
    bool CloseMedia(uint32_t a0) override {
        Note(name + ".CloseMedia", {int64_t(a0)});
        return {};
    }
    uint32_t GetPlaySource(uint32_t) override { return {}; }
    bool SetStreamMode(uint32_t a0, uint32_t a1) override {
        Note(name + ".SetStreamMode", {int64_t(a0), int64_t(a1)});
        return {};
    }
    bool SetAudio(uint32_t a0, bool a1) override {
        Note(name + ".SetAudio", {int64_t(a0), int64_t(a1)});
        return {};
    }
    bool SetMediaBufferSize(uint32_t a0, uint32_t a1) override {
        Note(name + ".SetMediaBufferSize", {int64_t(a0), int64_t(a1)});
        return {};
    }
    bool PlayDefault(uint32_t a0) override {
        Note(name + ".PlayDefault", {int64_t(a0)});
        return {};
    }
    bool StopMedia(uint32_t a0) override {
        Note(name + ".StopMedia", {int64_t(a0)});
        return {};
    }
    bool PlayRange(uint32_t a0, const TimeValue&, const TimeValue&) override {
        // Both ends of the range are left out, so the line shows that a range was asked for and
        // for which camera, but not which range.
        Note(name + ".PlayRange", {int64_t(a0)});
        return {};
    }
    bool PlayFrom(uint32_t a0, const TimeValue&) override {
        Note(name + ".PlayFrom", {int64_t(a0)});
        return {};
    }
    bool Pause(uint32_t a0) override {
        Note(name + ".Pause", {int64_t(a0)});
        return {};
    }
    bool Resume(uint32_t a0) override {
        Note(name + ".Resume", {int64_t(a0)});
        return {};
    }
    bool StepFrame(uint32_t a0) override {
        Note(name + ".StepFrame", {int64_t(a0)});
        return {};
    }
    bool SetPlayType(uint32_t a0, uint32_t a1) override {
        Note(name + ".SetPlayType", {int64_t(a0), int64_t(a1)});
        return {};
    }
    bool SetPlaySpeed(uint32_t a0, uint32_t a1) override {
        Note(name + ".SetPlaySpeed", {int64_t(a0), int64_t(a1)});
        return {};
    }
    bool SearchDate(uint32_t a0) override {
        Note(name + ".SearchDate", {int64_t(a0)});
        return {};
    }
    bool SearchHour(uint32_t a0, uint32_t a1) override {
        Note(name + ".SearchHour", {int64_t(a0), int64_t(a1)});
        return {};
    }
    bool SearchMinute(uint32_t a0, uint32_t a1, uint32_t a2) override {
        // The numbers follow the parameters, so SearchMinute(2, 20240105, 13) gives
        // "PBKernel.SearchMinute 2 20240105 13".
        Note(name + ".SearchMinute", {int64_t(a0), int64_t(a1), int64_t(a2)});
        return {};
    }
    void OnPBResetBuffer(uint32_t, uint32_t) override {}
    void OnPBMediaData(uint32_t, const MediaFrame*) override {}
    // Search results come in through these notifications, and the Search commands above don't
    // raise them. A test must supply the results itself to take the code under test past the
    // search.
    void OnPBSearchDate(uint32_t, const uint32_t*, uint32_t) override {}
    void OnPBSearchHour(uint32_t, uint32_t, const uint8_t*) override {}
    void OnPBSearchMinu(uint32_t, uint32_t, uint32_t, const uint8_t*) override {}
    void OnPBFinish(uint32_t) override {}
};

// Repeats many method names of LogPBKernel, so the prefix tells which source was driven:
// "PBMediaLocal.Pause 4" against "PBKernel.Pause 4". That makes it possible to check that a
// command went to the one source and not to the other.
struct LogPBMediaLocal : IPBMediaLocalMan {
    std::string name = "PBMediaLocal";
    bool OpenMedia(uint32_t a0) override {
        Note(name + ".OpenMedia", {int64_t(a0)});
        return {};
    }
    bool CloseMedia(uint32_t a0) override {
        Note(name + ".CloseMedia", {int64_t(a0)});
        return {};
    }
    bool SetAudio(uint32_t a0, bool a1) override {
        Note(name + ".SetAudio", {int64_t(a0), int64_t(a1)});
        return {};
    }
    bool PlayDefault(uint32_t a0) override {
        Note(name + ".PlayDefault", {int64_t(a0)});
        return {};
    }
    bool StopMedia(uint32_t a0) override {
        Note(name + ".StopMedia", {int64_t(a0)});
        return {};
    }
    bool PlayFrom(uint32_t a0, const TimeValue&) override {
        Note(name + ".PlayFrom", {int64_t(a0)});
        return {};
    }
    bool Pause(uint32_t a0) override {
        Note(name + ".Pause", {int64_t(a0)});
        return {};
    }
    bool Resume(uint32_t a0) override {
        Note(name + ".Resume", {int64_t(a0)});
        return {};
    }
    bool StepFrame(uint32_t a0) override {
        Note(name + ".StepFrame", {int64_t(a0)});
        return {};
    }
    bool SetPlayType(uint32_t a0, uint32_t a1) override {
        Note(name + ".SetPlayType", {int64_t(a0), int64_t(a1)});
        return {};
    }
    bool SetPlaySpeed(uint32_t a0, uint32_t a1) override {
        Note(name + ".SetPlaySpeed", {int64_t(a0), int64_t(a1)});
        return {};
    }
    // A zero-initialised time by value, whatever PlayFrom was given before. It is a question, so
    // it leaves no line.
    TimeValue GetPlayTime(uint32_t) override { return {}; }
    bool SearchDate(uint32_t a0) override {
        Note(name + ".SearchDate", {int64_t(a0)});
        return {};
    }
    bool SearchHour(uint32_t a0, uint32_t a1) override {
        Note(name + ".SearchHour", {int64_t(a0), int64_t(a1)});
        return {};
    }
    bool SearchMinute(uint32_t a0, uint32_t a1, uint32_t a2) override {
        Note(name + ".SearchMinute", {int64_t(a0), int64_t(a1), int64_t(a2)});
        return {};
    }
    void OnPBLocalMediaData(uint32_t, const MediaFrame*) override {}
    void OnPBLocalFinish(uint32_t) override {}
    void OnPBLocalSearchDate(uint32_t, const uint32_t*, uint32_t) override {}
    void OnPBLocalSearchHour(uint32_t, uint32_t, const uint8_t*) override {}
    void OnPBLocalSearchMinu(uint32_t, uint32_t, uint32_t, const uint8_t*) override {}
};

// Stands in for the video windows without creating any. Window handles, rectangles, texts and
// bitmaps are dropped from the lines, so a test can pass null handles and needs no message loop.
// Creating or showing a session changes no answer: after ShowSession(3, true), IsSessionShown(3)
// still answers false.
struct LogVideoSession : IVideoSessionMan {
    std::string name = "VideoSession";
    void CreatePreviewSession(HWND, const RECT&) override { Note(name + ".CreatePreviewSession"); }
    void DestroyPreviewSession() override { Note(name + ".DestroyPreviewSession"); }
    void CreateSession(uint32_t a0, HWND, const RECT&) override {
        Note(name + ".CreateSession", {int64_t(a0)});
    }
    void DestroySession(uint32_t a0) override { Note(name + ".DestroySession", {int64_t(a0)}); }
    // The caption isn't logged, only the camera whose caption was set. A test that checks the
    // words must override this or SetStatusText.
    void SetCaptionText(uint32_t a0, const std::wstring&) override {
        Note(name + ".SetCaptionText", {int64_t(a0)});
    }
    void SetStatusText(uint32_t a0, const std::wstring&) override {
        Note(name + ".SetStatusText", {int64_t(a0)});
    }
    void ShowSession(uint32_t a0, bool a1) override {
        Note(name + ".ShowSession", {int64_t(a0), int64_t(a1)});
    }
    bool IsSessionShown(uint32_t) override { return {}; }
    bool MoveSession(uint32_t a0, const RECT&) override {
        Note(name + ".MoveSession", {int64_t(a0)});
        return {};
    }
    bool SetVideoPart(uint32_t a0, const RECT&) override {
        Note(name + ".SetVideoPart", {int64_t(a0)});
        return {};
    }
    // An all-zero rectangle, even after SetVideoPart. Code that divides by its width or height
    // needs a derived fake with a real size.
    RECT GetVideoPart(uint32_t) override { return {}; }
    // The window questions answer null, so the code under test must cope with a session that has
    // no window, or the test must supply one.
    HWND GetSessionWnd(uint32_t) override { return {}; }
    HWND GetRenderWnd(uint32_t) override { return {}; }
    RECT GetSessionRect(uint32_t) override { return {}; }
    void ToggleFlip(uint32_t a0) override { Note(name + ".ToggleFlip", {int64_t(a0)}); }
    void ToggleMirror(uint32_t a0) override { Note(name + ".ToggleMirror", {int64_t(a0)}); }
    bool IsFlipped(uint32_t) override { return {}; }
    bool IsMirrored(uint32_t) override { return {}; }
    void SetImageAdjust(uint32_t a0, int a1, int a2, int a3, int a4) override {
        // Five numbers in parameter order, the camera first: SetImageAdjust(1, 10, 20, 30, 40)
        // gives "VideoSession.SetImageAdjust 1 10 20 30 40".
        Note(name + ".SetImageAdjust", {int64_t(a0), int64_t(a1), int64_t(a2), int64_t(a3), int64_t(a4)});
    }
    bool SaveSnapshot(uint32_t a0, const std::wstring&, HWND) override {
        Note(name + ".SaveSnapshot", {int64_t(a0)});
        return {};
    }
    void SetSessionFull(uint32_t a0, bool a1) override {
        Note(name + ".SetSessionFull", {int64_t(a0), int64_t(a1)});
    }
    bool UpdateSessionFull(uint32_t a0) override {
        Note(name + ".UpdateSessionFull", {int64_t(a0)});
        return {};
    }
    bool IsSessionFull(uint32_t) override { return {}; }
    bool DrawFrame(uint32_t a0, const MediaFrame&) override {
        Note(name + ".DrawFrame", {int64_t(a0)});
        return {};
    }
    // Only the WPARAM is logged. The header is not read and nothing is stored through the LRESULT
    // pointer, so a caller that uses that result must have set it beforehand.
    LRESULT HandleNotify(WPARAM a0, NMHDR*, LRESULT*) override {
        Note(name + ".HandleNotify", {int64_t(a0)});
        return {};
    }
    bool GetHeaderFlag4(uint32_t) override { return {}; }
    bool GetHeaderFlag5(uint32_t) override { return {}; }
    // Writes to neither reference, so the caller's width and height keep the values they had. They
    // must be initialised before the call for the outcome to be predictable.
    void GetMediaSize(uint32_t, int&, int&) override {}
    bool GetMotion(uint32_t) override { return {}; }
    int AddSessionButton2(uint32_t a0, int a1, int a2, HBITMAP, int a4) override {
        // The bitmap is skipped, which moves the last argument up to fourth place:
        // AddSessionButton2(3, 1, 2, bitmap, 5) gives "VideoSession.AddSessionButton2 3 1 2 5".
        // The handle is neither kept nor freed here.
        Note(name + ".AddSessionButton2", {int64_t(a0), int64_t(a1), int64_t(a2), int64_t(a4)});
        // The answer is 0 for each button added. Code that tells buttons apart by this number sees
        // them all as the same one, so a test with several buttons needs a derived fake that
        // counts up.
        return {};
    }
    int AddSessionButton3(uint32_t a0, int a1, int a2, HBITMAP, int a4) override {
        Note(name + ".AddSessionButton3", {int64_t(a0), int64_t(a1), int64_t(a2), int64_t(a4)});
        return {};
    }
    bool RemoveSessionButton(uint32_t a0, int a1) override {
        Note(name + ".RemoveSessionButton", {int64_t(a0), int64_t(a1)});
        return {};
    }
    bool ShowSessionButton(uint32_t a0, int a1, bool a2) override {
        Note(name + ".ShowSessionButton", {int64_t(a0), int64_t(a1), int64_t(a2)});
        return {};
    }
    bool EnableSessionButton(uint32_t a0, int a1, bool a2) override {
        Note(name + ".EnableSessionButton", {int64_t(a0), int64_t(a1), int64_t(a2)});
        return {};
    }
    bool SetSessionButtonImage(uint32_t a0, int a1, int a2) override {
        Note(name + ".SetSessionButtonImage", {int64_t(a0), int64_t(a1), int64_t(a2)});
        return {};
    }
    bool IsSessionButtonShown(uint32_t, int) override { return {}; }
    bool IsSessionButtonEnabled(uint32_t, int) override { return {}; }
    int GetSessionButtonImage(uint32_t, int) override { return {}; }
    int GetTimeShowMode() override { return {}; }
    bool SetTimeShowMode(int a0) override {
        Note(name + ".SetTimeShowMode", {int64_t(a0)});
        return {};
    }
    int GetSessionOptions() override { return {}; }
    bool SetSessionOptions(int a0) override {
        Note(name + ".SetSessionOptions", {int64_t(a0)});
        return {};
    }
    // Takes no camera and raises no OnSessionMotion. The line shows only that the check was asked
    // for.
    void CheckMotion() override { Note(name + ".CheckMotion"); }
    void OnSessionPreDestroy(uint32_t) override {}
    void OnSessionCreate(uint32_t) override {}
    void OnSessionPreHide(uint32_t) override {}
    void OnSessionShow(uint32_t) override {}
    void OnSessionMove(uint32_t) override {}
    void OnSessionVideoPart(uint32_t) override {}
    void OnSessionPreFull(uint32_t) override {}
    void OnSessionPreUnFull(uint32_t) override {}
    void OnSessionButtonClick(uint32_t, int) override {}
    void OnSessionMediaSize(uint32_t) override {}
    void OnSessionMotion(uint32_t) override {}
};

// Notes picture settings without storing them, so the flag questions answer false even after a
// flag was set to true.
struct LogBCHS : IBCHSMan {
    std::string name = "BCHS";
    void SetBCHS(uint32_t a0, int a1, int a2, int a3, int a4) override {
        Note(name + ".SetBCHS", {int64_t(a0), int64_t(a1), int64_t(a2), int64_t(a3), int64_t(a4)});
    }
    // Leaves all four targets as they were and accepts null pointers. A caller that doesn't
    // initialise its variables would read undefined values after this call.
    void GetBCHS(uint32_t, int*, int*, int*, int*) override {}
    void SetDisplayFlagA(uint32_t a0, bool a1) override {
        Note(name + ".SetDisplayFlagA", {int64_t(a0), int64_t(a1)});
    }
    void SetDisplayFlagB(uint32_t a0, bool a1) override {
        Note(name + ".SetDisplayFlagB", {int64_t(a0), int64_t(a1)});
    }
    bool GetDisplayFlagA(uint32_t) override { return {}; }
    bool GetDisplayFlagB(uint32_t) override { return {}; }
};

// Notes when a camera is added or removed and when its control is shown, each as the method's name
// followed by the camera id.
struct LogPTZCtl : IVideoPTZCtlMan {
    std::string name = "PTZCtl";
    void AddCamera(uint32_t a0) override { Note(name + ".AddCamera", {int64_t(a0)}); }
    void RemoveCamera(uint32_t a0) override { Note(name + ".RemoveCamera", {int64_t(a0)}); }
    void ShowDOControl(uint32_t a0) override { Note(name + ".ShowDOControl", {int64_t(a0)}); }
};

struct LogPTZPos : IVideoPTZPosMan {
    std::string name = "PTZPos";
    void AddCamera(uint32_t a0) override { Note(name + ".AddCamera", {int64_t(a0)}); }
    void RemoveCamera(uint32_t a0) override { Note(name + ".RemoveCamera", {int64_t(a0)}); }
    // The three drag steps answer false and leave no line, so the log can't show that a drag was
    // offered. A test of dragging has to override them, both to accept the drag and to record it.
    bool BeginDrag(uint32_t, POINT) override { return false; }
    bool TrackDrag(uint32_t, POINT) override { return false; }
    bool FinishDrag(uint32_t, POINT) override { return false; }
};

// Notes cameras coming and going. The text stays empty for a camera that was added, and no
// OnVideoText follows.
struct LogVideoText : IVideoTextMan {
    std::string name = "VideoText";
    void AddCamera(uint32_t a0) override { Note(name + ".AddCamera", {int64_t(a0)}); }
    void RemoveCamera(uint32_t a0) override { Note(name + ".RemoveCamera", {int64_t(a0)}); }
    std::wstring GetText(uint32_t) override { return {}; }
    void OnVideoText(uint32_t) override {}
};

// Notes the bookkeeping of downloads without keeping a list. After AppendCamera the count is still
// 0 and IsDownloading still answers false, so code that walks the downloads by index finds none.
struct LogPBDown : IPBDownMan {
    std::string name = "PBDown";
    void AppendCamera(uint32_t a0, uint32_t a1, const PBDownInfo*) override {
        // The request pointer is left out and not read. What was asked for has to be checked in an
        // override.
        Note(name + ".AppendCamera", {int64_t(a0), int64_t(a1)});
    }
    void RemoveCamera(uint32_t a0) override { Note(name + ".RemoveCamera", {int64_t(a0)}); }
    void FinishCamera(uint32_t a0) override { Note(name + ".FinishCamera", {int64_t(a0)}); }
    bool IsDownloading(uint32_t) override { return {}; }
    int GetCount() override { return {}; }
    uint32_t GetCamera(int) override { return {}; }
    bool CountData(uint32_t a0, const MediaFrame*) override {
        Note(name + ".CountData", {int64_t(a0)});
        return {};
    }
    PBDownInfo GetRequest(uint32_t) override { return {}; }
    DataSizeInfo GetFlowRate(uint32_t) override { return {}; }
    uint32_t GetPercent(uint32_t) override { return {}; }
    TimeValue GetTime(uint32_t) override { return {}; }
    uint32_t GetBPS(uint32_t) override { return {}; }
    uint8_t GetState(uint32_t) override { return {}; }
    std::wstring GetStateText(uint32_t) override { return {}; }
    void SetFailText(uint32_t a0, const std::wstring& text) override {
        // The only line that carries text as well as numbers. The text is joined to the call's
        // name, so it stands before the camera: SetFailText(9, L"disk full") gives
        // "PBDown.SetFailText disk full 9". It is turned into UTF-8 because the log holds narrow
        // strings.
        Note(name + ".SetFailText " + WideToUtf8(text), {int64_t(a0)});
    }
    void OnPBDownAppendCamera(uint32_t) override {}
    void OnPBDownRemoveCamera(uint32_t) override {}
    void OnPBDownFinishCamera(uint32_t) override {}
    void OnPBDownFlowRate(uint32_t) override {}
    void OnPBDownPercent(uint32_t) override {}
    void OnPBDownTime(uint32_t) override {}
    void OnPBDownBPS(uint32_t) override {}
    void OnPBDownState(uint32_t) override {}
    void OnPBDownStateText(uint32_t) override {}
};

// Notes the start and stop of recording and each frame written. Formats and flags answer 0, also
// after StartRecord, so code that asks which formats are possible finds no bit set.
struct LogRecordPBDown : IRecordPBDownMan {
    std::string name = "RecordPBDown";
    uint32_t GetRecordFormats(uint32_t, uint32_t) override { return {}; }
    void StartRecord(uint32_t a0, uint32_t a1, uint32_t a2) override {
        Note(name + ".StartRecord", {int64_t(a0), int64_t(a1), int64_t(a2)});
    }
    bool StopRecord(uint32_t a0) override {
        Note(name + ".StopRecord", {int64_t(a0)});
        return {};
    }
    uint32_t GetRecordFlags(uint32_t) override { return {}; }
    void WriteFrame(uint32_t a0, const MediaFrame*) override { Note(name + ".WriteFrame", {int64_t(a0)}); }
    // Recording never fails in this fake. To reach the code that handles a failure, a test
    // overrides this to answer true.
    bool HasFailed(uint32_t) override { return false; }
};

// Shares most of its command names with LogPBKernel but starts a download where that one plays.
// The prefix "PBDownKernel" also keeps its lines apart from those of LogPBDown, which does the
// bookkeeping.
struct LogPBDownKernel : IPBDownMediaKernelMan {
    std::string name = "PBDownKernel";
    bool OpenMedia(uint32_t a0, uint32_t a1) override {
        Note(name + ".OpenMedia", {int64_t(a0), int64_t(a1)});
        return {};
    }
    bool CloseMedia(uint32_t a0) override {
        Note(name + ".CloseMedia", {int64_t(a0)});
        return {};
    }
    uint32_t GetPlaySource(uint32_t) override { return {}; }
    bool SetStreamMode(uint32_t a0, uint32_t a1) override {
        Note(name + ".SetStreamMode", {int64_t(a0), int64_t(a1)});
        return {};
    }
    bool SetAudio(uint32_t a0, bool a1) override {
        Note(name + ".SetAudio", {int64_t(a0), int64_t(a1)});
        return {};
    }
    bool SetMediaBufferSize(uint32_t a0, uint32_t a1) override {
        Note(name + ".SetMediaBufferSize", {int64_t(a0), int64_t(a1)});
        return {};
    }
    bool StartDownload(uint32_t a0, const PBDownInfo*) override {
        // The request itself isn't in the line, only the camera. The false that follows reads as a
        // download that didn't start, so the steps after a good start need an override.
        Note(name + ".StartDownload", {int64_t(a0)});
        return {};
    }
    bool StopMedia(uint32_t a0) override {
        Note(name + ".StopMedia", {int64_t(a0)});
        return {};
    }
    bool SearchDate(uint32_t a0) override {
        Note(name + ".SearchDate", {int64_t(a0)});
        return {};
    }
    bool SearchHour(uint32_t a0, uint32_t a1) override {
        Note(name + ".SearchHour", {int64_t(a0), int64_t(a1)});
        return {};
    }
    bool SearchMinute(uint32_t a0, uint32_t a1, uint32_t a2) override {
        Note(name + ".SearchMinute", {int64_t(a0), int64_t(a1), int64_t(a2)});
        return {};
    }
    void OnPBDownMediaData(uint32_t, const MediaFrame*) override {}
    void OnPBDownSearchDate(uint32_t, const uint32_t*, uint32_t) override {}
    void OnPBDownSearchHour(uint32_t, uint32_t, const uint8_t*) override {}
    void OnPBDownSearchMinu(uint32_t, uint32_t, uint32_t, const uint8_t*) override {}
    void OnPBDownFinish(uint32_t) override {}
};

// Notes the area it is given but works out no rectangles. GetArea stays all zero after SetArea,
// and HitTest answers 0 for any point.
struct LogVideoRect : IVideoRectMan {
    std::string name = "VideoRect";
    void SetArea(int a0, int a1, int a2, int a3, int a4) override {
        Note(name + ".SetArea", {int64_t(a0), int64_t(a1), int64_t(a2), int64_t(a3), int64_t(a4)});
    }
    RECT GetRect(int) override { return {}; }
    int HitTest(int, int) override { return {}; }
    RECT GetArea() override { return {}; }
};

// Builds on NullPlaySetting instead of on the interface, and notes only SetPlayAudio. Any other
// setter called on it is handled by the base and adds no line from here.
struct LogPlaySetting : NullPlaySetting {
    std::string name = "PlaySetting";
    void SetPlayAudio(bool a0) override { Note(name + ".SetPlayAudio", {int64_t(a0)}); }
    void OnPlayRTRealtime() override {}
    void OnPlayMic() override {}
    void OnPlayAudio() override {}
    void OnRTPlayRecord() override {}
    void OnRTPlayRecordAVI() override {}
    void OnPBPlayRecord() override {}
    void OnPBPlayRecordAVI() override {}
    void OnPlayRecordLOC() override {}
    void OnRTShowType() override {}
    void OnRTShowFilter() override {}
    void OnPBShowType() override {}
    void OnPBShowFilter() override {}
    void OnPBPlaySource() override {}
};

// SetActive(2, 17, true) gives "ActiveCamera.SetActive 2 17 1", but the active index and camera
// stay at 0. Code that sets the active camera and then asks for it needs a derived fake that
// remembers it.
struct LogActiveCamera : IActiveCameraMan {
    std::string name = "ActiveCamera";
    void SetActive(int a0, uint32_t a1, bool a2) override {
        Note(name + ".SetActive", {int64_t(a0), int64_t(a1), int64_t(a2)});
    }
    int GetActiveIndex() override { return {}; }
    uint32_t GetActiveCamera() override { return {}; }
    void OnActiveCamera() override {}
    void OnActiveIndex(int) override {}
};

// Holds questions only, so it never adds to the log. All layouts are refused and the features are
// off, so a test of a layout command must first override the matching Is...Allowed question.
struct LogModuleConfig : IModuleConfigMan {
    std::string name = "ModuleConfig";
    bool GetImageUpdate() override { return {}; }
    bool GetCameraReboot() override { return {}; }
    bool IsRTLayoutAllowed(int) override { return {}; }
    bool IsPBTeleLayoutAllowed(int) override { return {}; }
    bool IsPBLocalLayoutAllowed(int) override { return {}; }
    int GetVideoFull() override { return {}; }
};

// Notes the start and stop of automatic recording and the frames passed in. IsAutoRecording
// answers false even after a start, so code that checks it before starting will start again each
// time.
struct LogAutoRecord : IAutoRecordMan {
    std::string name = "AutoRecord";
    void StartAutoRecord(uint32_t a0, uint32_t a1) override {
        Note(name + ".StartAutoRecord", {int64_t(a0), int64_t(a1)});
    }
    void StopAutoRecord(uint32_t a0) override { Note(name + ".StopAutoRecord", {int64_t(a0)}); }
    bool IsAutoRecording(uint32_t) override { return {}; }
    void InputMediaData(uint32_t a0, const MediaFrame*) override {
        Note(name + ".InputMediaData", {int64_t(a0)});
    }
    // Null, as in LogRecordRT, so a caller has to check it before reading a time.
    const TimeValue* GetAutoRecordInfo(uint32_t) override { return {}; }
};

// Builds on NullCameraExInfo and adds lines for the setters listed here, leaving the rest to the
// base. The values are not stored by these overrides.
struct LogCameraExInfo : NullCameraExInfo {
    std::string name = "CameraExInfo";
    void SetAlarmAck(uint32_t a0, uint32_t a1) override {
        Note(name + ".SetAlarmAck", {int64_t(a0), int64_t(a1)});
    }
    void SetAlarmAckAll(uint32_t a0) override { Note(name + ".SetAlarmAckAll", {int64_t(a0)}); }
    void SetMotion(uint32_t a0, uint8_t a1) override {
        // The one-byte value is logged as a number, not as a character: SetMotion(3, 65) gives
        // "CameraExInfo.SetMotion 3 65".
        Note(name + ".SetMotion", {int64_t(a0), int64_t(a1)});
    }
    void SetPlat(uint32_t a0, uint8_t a1) override { Note(name + ".SetPlat", {int64_t(a0), int64_t(a1)}); }
    void SetLinestate(uint32_t a0, uint8_t a1) override {
        Note(name + ".SetLinestate", {int64_t(a0), int64_t(a1)});
    }
    void SetNVRanalyze(uint32_t a0, uint32_t a1) override {
        Note(name + ".SetNVRanalyze", {int64_t(a0), int64_t(a1)});
    }
};

// Describes an empty tree: no groups, and 0 for each parent, sibling and child. Code that walks
// the tree until it meets 0 stops at once. A test that needs groups overrides the few links it
// walks through.
struct LogGroupKernel : IGroupKernelMan {
    std::string name = "GroupKernel";
    int GetGroupCount() override { return {}; }
    bool HasGroup(uint32_t) override { return {}; }
    uint32_t GetParentServerFromGroup(uint32_t) override { return {}; }
    uint32_t GetTopServerFromGroup(uint32_t) override { return {}; }
    uint32_t GetParentGroupFromGroup(uint32_t) override { return {}; }
    uint32_t GetNextSibGroup(uint32_t) override { return {}; }
    uint32_t GetPrevSibGroup(uint32_t) override { return {}; }
    uint32_t GetFirstSibGroup(uint32_t) override { return {}; }
    uint32_t GetLastSibGroup(uint32_t) override { return {}; }
    uint32_t GetFirstChildGroupFromGroup(uint32_t) override { return {}; }
    uint32_t GetFirstChildCameraFromGroup(uint32_t) override { return {}; }
    uint32_t GetLastChildGroupFromGroup(uint32_t) override { return {}; }
    uint32_t GetLastChildCameraFromGroup(uint32_t) override { return {}; }
    // Reads like a question but is noted, unlike the others in this fake, so expected logs must
    // include a line such as "GroupKernel.GroupHasCameras 12" wherever the code asks it.
    bool GroupHasCameras(uint32_t a0) override {
        Note(name + ".GroupHasCameras", {int64_t(a0)});
        return {};
    }
    std::wstring GetGroupName(uint32_t) override { return {}; }
    std::wstring GetGroupNameEx(uint32_t) override { return {}; }
    int GetGroupType(uint32_t) override { return {}; }
    void OnGroupAppend(uint32_t) override {}
    void OnGroupPreRemove(uint32_t) override {}
    void OnGroupRemove(uint32_t) override {}
    void OnGroupMove(uint32_t) override {}
    void OnGroupRename(uint32_t) override {}
};

}  // namespace coretest
