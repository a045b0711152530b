/*
 * Supplies a do-nothing body for each member it overrides, so a test class can derive from it and
 * write only the few it needs. Queries return an empty-brace value: false, 0, an empty string or
 * an empty vector, depending on the return type. Handlers and setters have empty bodies, and the
 * class holds no state, so nothing passed in can be read back later. No method calls another, so
 * no call order matters. A fake that needs a setter and its getter to agree must override both and
 * keep the value itself.
 */
#pragma once
// A camera-ex-info manager that knows no fact and raises no event: tests derive from it and
// override only what they fake.
#include "app/model/servers/ICameraExInfoMan.h"

// Each member is marked override, so a signature changed in the interface stops the build here
// instead of leaving a stale method that nobody calls. If the interface gains a pure virtual
// method, give it an empty body here too, otherwise the class turns abstract and derived fakes
// that lack the method can no longer be created.
class NullCameraExInfo : public ICameraExInfoMan {
public:
    // The empty braces value-initialise the return type, which for bool gives false. The camera id
    // is unnamed because the answer is the same for any id, 0 included.
    bool GetRTDownExInfo(uint32_t) override { return {}; }
    bool GetPBDownExInfo(uint32_t) override { return {}; }
    // The handlers from here on swallow the call: no Notify is made, so registered sinks hear
    // nothing through them. A test that needs an event to reach its sinks has to override the
    // handler and forward it.
    void OnCameraOnlineExInfo(uint32_t) override {}
    void OnCameraPTZExInfo(uint32_t) override {}
    void OnCameraRTDownExInfo(uint32_t) override {}
    void OnCameraPBDownExInfo(uint32_t) override {}
    void OnCameraUpdateImageExInfo(uint32_t) override {}
    void OnCameraRTNServerExInfo(uint32_t) override {}
    void OnCameraPBNServerExInfo(uint32_t) override {}
    void OnCameraPBNServerBKExInfo(uint32_t) override {}
    void OnCameraPBSDCardExInfo(uint32_t) override {}
    void OnCameraPBNASExInfo(uint32_t) override {}
    void OnCameraPCapaInfo(uint32_t) override {}
    void OnCameraTCapaInfo(uint32_t) override {}
    void OnCameraZCapaInfo(uint32_t) override {}
    void OnCameraIrisCapaInfo(uint32_t) override {}
    void OnCameraFocusCapaInfo(uint32_t) override {}
    void OnCameraPresetCapaInfo(uint32_t) override {}
    void OnCameraDIntCapaInfo(uint32_t) override {}
    void OnCameraTmalCapaInfo(uint32_t) override {}
    void OnCameraWirelessCapaInfo(uint32_t) override {}
    void OnCameraICRCapaInfo(uint32_t) override {}
    void OnCamera3GCapaInfo(uint32_t) override {}
    void OnCameraQualitySettable(uint32_t) override {}
    void OnCameraRTOnline(uint32_t) override {}
    void OnCameraRTOnlineEx(uint32_t) override {}
    void OnCameraPBAutoValid(uint32_t) override {}
    void OnCameraPBNServer(uint32_t) override {}
    void OnCameraPBNServerValid(uint32_t) override {}
    void OnCameraPBNServerBK(uint32_t) override {}
    void OnCameraPBNServerBKValid(uint32_t) override {}
    void OnCameraPBSDCard(uint32_t) override {}
    void OnCameraPBSDCardValid(uint32_t) override {}
    void OnCameraPBNAS(uint32_t) override {}
    void OnCameraPBNASValid(uint32_t) override {}
    void OnCameraPriExpired(uint32_t) override {}
    void OnCameraPriForbidden(uint32_t) override {}
    void OnCameraMotion(uint32_t) override {}
    void OnCameraPlat(uint32_t) override {}
    void OnCameraLinestate(uint32_t) override {}
    void OnCameraNVRanalyze(uint32_t) override {}
    // These getters do not depend on the handlers above. Calling OnCameraOnlineExInfo(5) leaves
    // GetOnlineExInfo(5) false, as nothing is recorded.
    bool GetOnlineExInfo(uint32_t) override { return {}; }
    bool GetPTZExInfo(uint32_t) override { return {}; }
    bool GetUpdateImageExInfo(uint32_t) override { return {}; }
    bool GetRTNServerExInfo1(uint32_t) override { return {}; }
    bool GetRTNServerExInfo2(uint32_t) override { return {}; }
    bool GetPBNServerExInfo1(uint32_t) override { return {}; }
    bool GetPBNServerExInfo2(uint32_t) override { return {}; }
    bool GetPBNServerBKExInfo1(uint32_t) override { return {}; }
    bool GetPBNServerBKExInfo2(uint32_t) override { return {}; }
    bool GetPBSDCardExInfo1(uint32_t) override { return {}; }
    bool GetPBSDCardExInfo2(uint32_t) override { return {}; }
    bool GetPBNASExInfo1(uint32_t) override { return {}; }
    bool GetPBNASExInfo2(uint32_t) override { return {}; }
    bool GetPBNASExInfo3(uint32_t) override { return {}; }
    bool GetPCapaInfo(uint32_t) override { return {}; }
    bool GetTCapaInfo(uint32_t) override { return {}; }
    bool GetZCapaInfo(uint32_t) override { return {}; }
    bool GetIrisCapaInfo(uint32_t) override { return {}; }
    bool GetFocusCapaInfo(uint32_t) override { return {}; }
    bool GetPresetCapaInfo(uint32_t) override { return {}; }
    bool GetDIntCapaInfo(uint32_t) override { return {}; }
    bool GetTmalCapaInfo(uint32_t) override { return {}; }
    bool GetWirelessCapaInfo(uint32_t) override { return {}; }
    bool GetICRCapaInfo(uint32_t) override { return {}; }
    bool Get3GCapaInfo(uint32_t) override { return {}; }
    bool GetQualitySettable(uint32_t) override { return {}; }
    bool GetRTOnline(uint32_t) override { return {}; }
    bool GetRTOnlineEx(uint32_t) override { return {}; }
    bool GetPBAutoValid(uint32_t) override { return {}; }
    bool GetPBNServer(uint32_t) override { return {}; }
    bool GetPBNServerValid(uint32_t) override { return {}; }
    bool GetPBNServerBK(uint32_t) override { return {}; }
    bool GetPBNServerBKValid(uint32_t) override { return {}; }
    bool GetPBSDCard(uint32_t) override { return {}; }
    bool GetPBSDCardValid(uint32_t) override { return {}; }
    bool GetPBNAS(uint32_t) override { return {}; }
    bool GetPBNASValid(uint32_t) override { return {}; }
    bool GetPriExpired(uint32_t) override { return {}; }
    bool GetPriForbidden(uint32_t) override { return {}; }
    // Here the braces give a numeric 0, not false. The plain and the Unacked variant both return
    // 0, so they agree until a fake overrides one of them alone.
    uint8_t GetMotion(uint32_t) override { return {}; }
    uint8_t GetMotionUnacked(uint32_t) override { return {}; }
    // Returns a new empty vector by value, so a loop over it runs zero times. It is not derived
    // from GetMotion: a fake that makes GetMotion(5) return 1 must also override this list if the
    // code under test finds cameras through it.
    std::vector<uint32_t> GetMotionCameras() override { return {}; }
    std::vector<uint32_t> GetMotionCamerasUnacked() override { return {}; }
    uint8_t GetPlat(uint32_t) override { return {}; }
    uint8_t GetPlatUnacked(uint32_t) override { return {}; }
    // Gives an empty wide string, in line with GetPlat returning 0.
    std::wstring GetPlatInfo(uint32_t) override { return {}; }
    std::vector<uint32_t> GetPlatCameras() override { return {}; }
    std::vector<uint32_t> GetPlatCamerasUnacked() override { return {}; }
    uint8_t GetLinestate(uint32_t) override { return {}; }
    uint8_t GetLinestateUnacked(uint32_t) override { return {}; }
    std::vector<uint32_t> GetLinestateCameras() override { return {}; }
    std::vector<uint32_t> GetLinestateCamerasUnacked() override { return {}; }
    // This state is 32 bits wide, while motion, plat and linestate use 8 bits. Keep the width when
    // overriding, since a uint8_t return type would not match the interface.
    uint32_t GetNVRanalyze(uint32_t) override { return {}; }
    uint32_t GetNVRanalyzeUnacked(uint32_t) override { return {}; }
    std::vector<uint32_t> GetNVRanalyzeCameras() override { return {}; }
    std::vector<uint32_t> GetNVRanalyzeCamerasUnacked() override { return {}; }
    // The acknowledgement is dropped, so SetAlarmAck(5, 1) followed by GetAlarmAck(5) still gives
    // 0, and the Unacked getters do not change either.
    void SetAlarmAck(uint32_t, uint32_t) override {}
    void SetAlarmAckAll(uint32_t) override {}
    uint32_t GetAlarmAck(uint32_t) override { return {}; }
    // The setters store nothing and call no handler: after SetMotion(5, 1), GetMotion(5) is still
    // 0 and OnCameraMotion has not run.
    void SetMotion(uint32_t, uint8_t) override {}
    void SetPlat(uint32_t, uint8_t) override {}
    void SetLinestate(uint32_t, uint8_t) override {}
    void SetNVRanalyze(uint32_t, uint32_t) override {}
};
