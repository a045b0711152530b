/*
 * Gives play-setting code an object to talk to that remembers nothing. The notification handlers
 * and the setters have empty bodies, and the getters return a value-initialised result: 0, false
 * or an empty string. As there is no state, a value passed to a setter does not come back from its
 * getter, and calls may come in any order. A test that needs a setting to hold must override the
 * setter and the getter together and supply the field between them.
 */
#pragma once
// Play settings that answer every question with the start of nothing: tests derive from it and
// override only what they fake.
#include "app/model/servers/IPLaySettingMan.h"

// Each method is marked override, so a signature changed in the interface stops the build here
// instead of leaving a stale method behind.
class NullPlaySetting : public IPLaySettingMan {
public:
    // The handlers call nothing back, so code under test can raise them without setting off
    // further work.
    void OnRTShowType() override {}
    void OnPBShowType() override {}
    void OnRTShowFilter() override {}
    void OnPBShowFilter() override {}
    void OnPBPlaySource() override {}
    void OnPBPlayType() override {}
    void OnPBLocalPlayType() override {}
    void OnPBDownPlayType() override {}
    void OnPBDownPlaySpeed() override {}
    void OnPBPlaySpeed() override {}
    void OnPBLocalPlaySpeed() override {}
    void OnRTPlayPreview() override {}
    void OnPBPlayPreview() override {}
    void OnPLPlayPreview() override {}
    void OnRTPlayRecord() override {}
    void OnPBPlayRecord() override {}
    void OnRTPlayRecordAVI() override {}
    void OnPBPlayRecordAVI() override {}
    void OnPlayRecordLOC() override {}
    void OnRTPlayAutoPage() override {}
    void OnPlayAudio() override {}
    void OnAudioMode() override {}
    void OnPlayMic() override {}
    void OnPlayRTRealtime() override {}
    void SetRTShowType(int) override {}
    // The empty braces value-initialise whatever the return type is, so the same body serves the
    // int, unsigned, bool and string getters.
    int GetRTShowType() override { return {}; }
    void SetPBShowType(int) override {}
    int GetPBShowType() override { return {}; }
    void SetRTShowFilter(const std::wstring&, int) override {}
    // The int pointer is not touched: a caller that passes one reads back whatever it held before,
    // and null is fine.
    std::wstring GetRTShowFilter(int*) override { return {}; }
    std::wstring GetRTShowFilterUpper(int*) override { return {}; }
    void SetPBShowFilter(const std::wstring&, int) override {}
    std::wstring GetPBShowFilter(int*) override { return {}; }
    std::wstring GetPBShowFilterUpper(int*) override { return {}; }
    void SetPBPlaySource(int) override {}
    // Unsigned although its setter takes an int; an override in a derived class must keep this
    // return type.
    uint32_t GetPBPlaySource() override { return {}; }
    void SetPBPlayType(int) override {}
    uint32_t GetPBPlayType() override { return {}; }
    void SetPBLocalPlayType(int) override {}
    uint32_t GetPBLocalPlayType() override { return {}; }
    void SetPBDownPlayType(int) override {}
    uint32_t GetPBDownPlayType() override { return {}; }
    void SetPBPlaySpeed(int) override {}
    uint32_t GetPBPlaySpeed() override { return {}; }
    void SetPBLocalPlaySpeed(int) override {}
    uint32_t GetPBLocalPlaySpeed() override { return {}; }
    uint32_t GetPBDownPlaySpeed() override { return {}; }
    void SetPBDownRecordType(int) override {}
    int GetPBDownRecordType() override { return {}; }
    void SetRTPlayPreview(bool) override {}
    bool GetRTPlayPreview() override { return {}; }
    void SetPBPlayPreview(bool) override {}
    bool GetPBPlayPreview() override { return {}; }
    void SetPLPlayPreview(bool) override {}
    bool GetPLPlayPreview() override { return {}; }
    void SetRTPlayRecord(bool) override {}
    bool GetRTPlayRecord() override { return {}; }
    void SetPBPlayRecord(bool) override {}
    bool GetPBPlayRecord() override { return {}; }
    void SetRTPlayRecordAVI(bool) override {}
    bool GetRTPlayRecordAVI() override { return {}; }
    void SetPBPlayRecordAVI(bool) override {}
    bool GetPBPlayRecordAVI() override { return {}; }
    void SetPlayRecordLOC(bool) override {}
    bool GetPlayRecordLOC() override { return {}; }
    void SetRTPlayAutoPage(bool) override {}
    bool GetRTPlayAutoPage() override { return {}; }
    void SetPlayAudio(bool) override {}
    bool GetPlayAudio() override { return {}; }
    void SetAudioMode(int) override {}
    int GetAudioMode() override { return {}; }
    void SetPlayMic(int) override {}
    int GetPlayMic() override { return {}; }
    void SetRTLayout(int) override {}
    int GetRTLayout() override { return {}; }
    void SetRTLayoutCurrent(int) override {}
    int GetRTLayoutCurrent() override { return {}; }
    void SetPBLayout(int) override {}
    int GetPBLayout() override { return {}; }
    void SetPBLayoutCurrent(int) override {}
    int GetPBLayoutCurrent() override { return {}; }
    void SetPBLocalLayout(int) override {}
    int GetPBLocalLayout() override { return {}; }
    void SetPBLocalLayoutCurrent(int) override {}
    int GetPBLocalLayoutCurrent() override { return {}; }
    void SetPlayRTRealtime(bool) override {}
    // Returns int while its setter takes a bool, so a fake that stores the flag hands it back as 0
    // or 1.
    int GetPlayRTRealtime() override { return {}; }
    void SetRTVideoTime(bool) override {}
    bool GetRTVideoTime() override { return {}; }
    void SetPBVideoTime(bool) override {}
    bool GetPBVideoTime() override { return {}; }
    // The setter for GetPBDownPlaySpeed, which stands further up; override both to make the speed
    // stick.
    void SetPBDownPlaySpeed(int) override {}
};
