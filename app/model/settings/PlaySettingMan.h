/*
 * Holds the play settings in fields and tells registered sinks when one changes. Getters answer
 * from these fields without going to the store. The private templates give the setters their
 * shape: SetRaised ignores an equal value, assigns, then raises, while SetStoredRaised goes
 * through SetStored and raises when that returns true. An event carries no value, so a sink reads
 * the new one back through the matching getter. The On methods are public and raise their event
 * without checking that anything changed.
 */
#pragma once
// The play settings. The show types, the playback source, the three play types, the download
// record type and the three layouts go to the settings store on every change; everything else
// starts afresh at each start.
#include <string>

#include "app/config/RegisterMan.h"
#include "app/model/servers/IPLaySettingMan.h"
#include "app/model/settings/IModuleConfigMan.h"

// Notify is inherited; this class keeps no list of sinks of its own.
class CPlaySettingMan : public IPLaySettingMan, public ISingletonBase {
public:
    // Both managers are borrowed: the class declares no destructor and holds them as raw pointers,
    // so neither is deleted with it and both must outlive it.
    CPlaySettingMan(IRegisterMan* registerMan, IModuleConfigMan* moduleConfig);
    // A copy would have its own fields over the same store, and the two would drift apart at the
    // first change.
    CPlaySettingMan(const CPlaySettingMan&) = delete;
    CPlaySettingMan& operator=(const CPlaySettingMan&) = delete;

    // The template arguments name the sink interface and the method called on it, and the two must
    // belong together. A new event needs its own sink interface and its own line here.
    void OnRTShowType() override { Raise<IRTShowTypeSink, &IRTShowTypeSink::OnRTShowType>(); }
    void OnPBShowType() override { Raise<IPBShowTypeSink, &IPBShowTypeSink::OnPBShowType>(); }
    void OnRTShowFilter() override { Raise<IRTShowFilterSink, &IRTShowFilterSink::OnRTShowFilter>(); }
    void OnPBShowFilter() override { Raise<IPBShowFilterSink, &IPBShowFilterSink::OnPBShowFilter>(); }
    void OnPBPlaySource() override { Raise<IPBPlaySourceSink, &IPBPlaySourceSink::OnPBPlaySource>(); }
    void OnPBPlayType() override { Raise<IPBPlayTypeSink, &IPBPlayTypeSink::OnPBPlayType>(); }
    void OnPBLocalPlayType() override {
        Raise<IPBLocalPlayTypeSink, &IPBLocalPlayTypeSink::OnPBLocalPlayType>();
    }
    void OnPBDownPlayType() override { Raise<IPBDownPlayTypeSink, &IPBDownPlayTypeSink::OnPBDownPlayType>(); }
    void OnPBDownPlaySpeed() override {
        Raise<IPBDownPlaySpeedSink, &IPBDownPlaySpeedSink::OnPBDownPlaySpeed>();
    }
    void OnPBPlaySpeed() override { Raise<IPBPlaySpeedSink, &IPBPlaySpeedSink::OnPBPlaySpeed>(); }
    void OnPBLocalPlaySpeed() override {
        Raise<IPBLocalPlaySpeedSink, &IPBLocalPlaySpeedSink::OnPBLocalPlaySpeed>();
    }
    void OnRTPlayPreview() override { Raise<IRTPlayPreviewSink, &IRTPlayPreviewSink::OnRTPlayPreview>(); }
    void OnPBPlayPreview() override { Raise<IPBPlayPreviewSink, &IPBPlayPreviewSink::OnPBPlayPreview>(); }
    void OnPLPlayPreview() override { Raise<IPLPlayPreviewSink, &IPLPlayPreviewSink::OnPLPlayPreview>(); }
    void OnRTPlayRecord() override { Raise<IRTPlayRecordSink, &IRTPlayRecordSink::OnRTPlayRecord>(); }
    void OnPBPlayRecord() override { Raise<IPBPlayRecordSink, &IPBPlayRecordSink::OnPBPlayRecord>(); }
    void OnRTPlayRecordAVI() override {
        Raise<IRTPlayRecordAVISink, &IRTPlayRecordAVISink::OnRTPlayRecordAVI>();
    }
    void OnPBPlayRecordAVI() override {
        Raise<IPBPlayRecordAVISink, &IPBPlayRecordAVISink::OnPBPlayRecordAVI>();
    }
    void OnPlayRecordLOC() override { Raise<IPlayRecordLOCSink, &IPlayRecordLOCSink::OnPlayRecordLOC>(); }
    void OnRTPlayAutoPage() override { Raise<IRTPlayAutoPageSink, &IRTPlayAutoPageSink::OnRTPlayAutoPage>(); }
    void OnPlayAudio() override { Raise<IPlayAudioSink, &IPlayAudioSink::OnPlayAudio>(); }
    void OnAudioMode() override { Raise<IAudioModeSink, &IAudioModeSink::OnAudioMode>(); }
    void OnPlayMic() override { Raise<IPlayMicSink, &IPlayMicSink::OnPlayMic>(); }
    void OnPlayRTRealtime() override { Raise<IPlayRTRealtimeSink, &IPlayRTRealtimeSink::OnPlayRTRealtime>(); }

    void SetRTShowType(int type) override;
    int GetRTShowType() override { return m_rtShowType; }
    void SetPBShowType(int type) override;
    int GetPBShowType() override { return m_pbShowType; }
    void SetRTShowFilter(const std::wstring& text, int mode) override;
    // The text is the return value and the mode goes out through the pointer, so one call yields a
    // matching pair.
    std::wstring GetRTShowFilter(int* mode) override { return m_rtFilter.Text(mode); }
    // The same filter in upper case, kept ready so that a match without regard to case need not
    // convert it for every name tested.
    std::wstring GetRTShowFilterUpper(int* mode) override { return m_rtFilter.Upper(mode); }
    void SetPBShowFilter(const std::wstring& text, int mode) override;
    std::wstring GetPBShowFilter(int* mode) override { return m_pbFilter.Text(mode); }
    std::wstring GetPBShowFilterUpper(int* mode) override { return m_pbFilter.Upper(mode); }
    void SetPBPlaySource(int source) override;
    // The field is a signed int, so a negative value in it would come out as a huge number: -1
    // reads as 4294967295. The other getters with this cast behave alike.
    uint32_t GetPBPlaySource() override { return static_cast<uint32_t>(m_pbPlaySource); }
    void SetPBPlayType(int type) override;
    uint32_t GetPBPlayType() override { return static_cast<uint32_t>(m_pbPlayType); }
    void SetPBLocalPlayType(int type) override;
    uint32_t GetPBLocalPlayType() override { return static_cast<uint32_t>(m_pbLocalPlayType); }
    void SetPBDownPlayType(int type) override;
    uint32_t GetPBDownPlayType() override { return static_cast<uint32_t>(m_pbDownPlayType); }
    void SetPBPlaySpeed(int speed) override;
    uint32_t GetPBPlaySpeed() override { return static_cast<uint32_t>(m_pbPlaySpeed); }
    void SetPBLocalPlaySpeed(int speed) override;
    uint32_t GetPBLocalPlaySpeed() override { return static_cast<uint32_t>(m_pbLocalPlaySpeed); }
    uint32_t GetPBDownPlaySpeed() override { return static_cast<uint32_t>(m_pbDownPlaySpeed); }
    void SetPBDownRecordType(int type) override;
    int GetPBDownRecordType() override { return m_pbDownRecordType; }
    void SetRTPlayPreview(bool on) override;
    bool GetRTPlayPreview() override { return m_rtPlayPreview; }
    void SetPBPlayPreview(bool on) override;
    bool GetPBPlayPreview() override { return m_pbPlayPreview; }
    void SetPLPlayPreview(bool on) override;
    bool GetPLPlayPreview() override { return m_plPlayPreview; }
    void SetRTPlayRecord(bool on) override;
    bool GetRTPlayRecord() override { return m_rtPlayRecord; }
    void SetPBPlayRecord(bool on) override;
    bool GetPBPlayRecord() override { return m_pbPlayRecord; }
    void SetRTPlayRecordAVI(bool on) override;
    bool GetRTPlayRecordAVI() override { return m_rtPlayRecordAVI; }
    void SetPBPlayRecordAVI(bool on) override;
    bool GetPBPlayRecordAVI() override { return m_pbPlayRecordAVI; }
    void SetPlayRecordLOC(bool on) override;
    bool GetPlayRecordLOC() override { return m_playRecordLOC; }
    void SetRTPlayAutoPage(bool on) override;
    bool GetRTPlayAutoPage() override { return m_rtPlayAutoPage; }
    void SetPlayAudio(bool on) override;
    bool GetPlayAudio() override { return m_playAudio; }
    void SetAudioMode(int mode) override;
    int GetAudioMode() override { return m_audioMode; }
    void SetPlayMic(int mode) override;
    int GetPlayMic() override { return m_playMic; }
    void SetRTLayout(int layout) override;
    int GetRTLayout() override { return m_rtLayout; }
    // A plain assignment: no comparison, no store and no event. It leaves m_rtLayout alone, so
    // after SetRTLayoutCurrent(9) GetRTLayout still gives what it gave before. The two other
    // current layouts work the same way.
    void SetRTLayoutCurrent(int layout) override { m_rtLayoutCurrent = layout; }
    int GetRTLayoutCurrent() override { return m_rtLayoutCurrent; }
    void SetPBLayout(int layout) override;
    int GetPBLayout() override { return m_pbLayout; }
    void SetPBLayoutCurrent(int layout) override { m_pbLayoutCurrent = layout; }
    int GetPBLayoutCurrent() override { return m_pbLayoutCurrent; }
    void SetPBLocalLayout(int layout) override;
    int GetPBLocalLayout() override { return m_pbLocalLayout; }
    void SetPBLocalLayoutCurrent(int layout) override { m_pbLocalLayoutCurrent = layout; }
    int GetPBLocalLayoutCurrent() override { return m_pbLocalLayoutCurrent; }
    void SetPlayRTRealtime(bool on) override;
    // The interface wants an int here, so the flag comes out as exactly 1 or 0.
    int GetPlayRTRealtime() override { return m_playRTRealtime ? 1 : 0; }
    // Raises nothing, so code that shows the video time has to ask again to learn of a change.
    void SetRTVideoTime(bool on) override { m_rtVideoTime = on; }
    bool GetRTVideoTime() override { return m_rtVideoTime; }
    void SetPBVideoTime(bool on) override { m_pbVideoTime = on; }
    bool GetPBVideoTime() override { return m_pbVideoTime; }
    void SetPBDownPlaySpeed(int speed) override;

private:
    // A filter text, its upper-case form and its mode.
    struct Filter {
        std::wstring text;
        // Must remain the upper-case form of text. Set is the only method here that can alter the
        // struct, so change the text through it; writing to text directly would leave this one
        // stale.
        std::wstring upper;
        int mode = 0;
        std::wstring Text(int* out) const;
        std::wstring Upper(int* out) const;
        // True when it changed.
        bool Set(const std::wstring& newText, int newMode);
    };
    // Method is a compile-time member pointer, so each event gets its own operator type and a pair
    // that does not fit fails to compile.
    template <class Sink, auto Method>
    void Raise() {
        // The operator is built without arguments, which is why sinks have to fetch the value
        // themselves.
        Notify<Sink>(zelk::COperator<Sink, Method>());
    }
    // Kinds of setters: raised only, stored only, stored and raised.
    template <class Sink, auto Method, class T>
    void SetRaised(T& field, T value) {
        // An equal value ends here, so repeated calls stay silent. With the field at 1, a call
        // with 4 stores 4 and raises once; a second call with 4 does nothing.
        if (field == value)
            return;
        // Assigned before the event, so that a sink calling the getter sees the new value. It also
        // ends recursion: a sink that sets the same value again stops at the comparison above.
        field = value;
        Raise<Sink, Method>();
    }
    // The store's setter comes in as a member pointer, so one body can serve every setting kept as
    // an int. The result decides in SetStoredRaised whether the sinks are told.
    bool SetStored(int& field, int value, bool (IRegisterMan::*store)(int));
    template <class Sink, auto Method>
    void SetStoredRaised(int& field, int value, bool (IRegisterMan::*store)(int)) {
        // Storing comes first and the event last; when SetStored returns false no sink is called.
        if (SetStored(field, value, store))
            Raise<Sink, Method>();
    }
    // The stored value when the read succeeds and it passes the test, else the fallback.
    int Read(bool (IRegisterMan::*read)(int&), int fallback, bool (*valid)(int));
    // The test is a member of IModuleConfigMan and needs an object to run on, unlike the plain
    // function that Read takes. Which layouts are accepted therefore depends on the module
    // configuration and not on a fixed range.
    int ReadLayout(bool (IRegisterMan::*read)(int&), int fallback, bool (IModuleConfigMan::*allowed)(int));

    IRegisterMan* m_registerMan;
    IModuleConfigMan* m_moduleConfig;
    int m_rtShowType = 0;
    int m_pbShowType = 0;
    Filter m_rtFilter;
    Filter m_pbFilter;
    // Held as int although the getter is unsigned, because SetStored binds to an int reference and
    // the store's setters take int.
    int m_pbPlaySource = 2;
    int m_pbPlayType = 1;
    int m_pbLocalPlayType = 1;
    int m_pbDownPlayType = 1;
    int m_pbPlaySpeed = 1;
    int m_pbLocalPlaySpeed = 1;
    // Begins at 4, where the two other speeds begin at 1. The three are separate values with
    // separate events, so changing one does not move the others.
    int m_pbDownPlaySpeed = 4;
    int m_pbDownRecordType = 1;
    // The flags begin as false. For one set through SetRaised, a first call with false is
    // therefore no change and raises nothing, while a first call with true does.
    bool m_rtPlayPreview = false;
    bool m_pbPlayPreview = false;
    bool m_plPlayPreview = false;
    bool m_rtPlayRecord = false;
    bool m_pbPlayRecord = false;
    bool m_rtPlayRecordAVI = false;
    bool m_pbPlayRecordAVI = false;
    bool m_playRecordLOC = false;
    bool m_rtPlayAutoPage = false;
    bool m_playAudio = false;
    int m_audioMode = 0;
    int m_playMic = 0;
    // The fields for the chosen layouts begin at 4, 1 and 1, but those for the current layouts at
    // 0, so do not take one for the other.
    int m_rtLayout = 4;
    int m_rtLayoutCurrent = 0;
    int m_pbLayout = 1;
    int m_pbLayoutCurrent = 0;
    int m_pbLocalLayout = 1;
    int m_pbLocalLayoutCurrent = 0;
    bool m_playRTRealtime = false;
    bool m_rtVideoTime = false;
    bool m_pbVideoTime = false;
};
