/*
 * Declares the class that stands between application code and the managers of the server tree. An
 * application call enters through an override and is answered from the managers. A tree event
 * enters through the nested CTreeSink, passes to the kernel's method for that event and goes from
 * there through Raise to the observers. The settings and the platform service reach the kernel
 * through sink bases of its own. What it keeps between calls is little: borrowed manager pointers,
 * the optional platform service, the cache of upper-case names and a helper for connection
 * parameters.
 */
#pragma once
// The application's one front to the cameras of the server tree: questions by camera key go to the
// tree's camera manager, and the tree's camera, alarm-log and intranet events come back as the
// kernel's own events, filtered against the tree.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "app/config/RegisterMan.h"
#include "app/model/servers/CameraPlatMan.h"
#include "app/model/servers/ConnParamAnswer.h"
#include "app/model/servers/ICameraKernelMan.h"
#include "app/model/settings/IConfigSettingMan.h"
#include "serverman/ServerManSinks.h"

namespace ServerMan {
class ICameraManageEx;
class IAlarmManageEx;
class IIntraCmdManageEx;
class IServerManageEx;
}  // namespace ServerMan

// The public sink bases let the platform service and the settings call this object directly, while
// the three tree managers are given its m_treeSink instead. The managers are borrowed; the
// platform service is owned.
class CCameraKernelMan : public ICameraKernelMan,
                         public ISingletonBase,
                         public ICameraPlatManSink,
                         public IAlarmPlatEnableSink {
public:
    // With the server manage and the settings the kernel runs the platform-event service, over the
    // given library object or else the program's platform-event library.
    CCameraKernelMan(ServerMan::ICameraManageEx* cameraManage, ServerMan::IAlarmManageEx* alarmManage,
                     ServerMan::IIntraCmdManageEx* intraManage,
                     ServerMan::IServerManageEx* serverManage = nullptr,
                     IConfigSettingMan* settings = nullptr, IPlatEvent* platLibrary = nullptr);
    ~CCameraKernelMan() override;
    // A copy would be broken from the start: m_treeSink and m_connParamAnswer hold a pointer to
    // the kernel they were built in, and the managers know the address of one particular sink.
    // Deleting the copies also leaves the class without implicit moves.
    CCameraKernelMan(const CCameraKernelMan&) = delete;
    CCameraKernelMan& operator=(const CCameraKernelMan&) = delete;

    // Raising the events: each walks its own observable.
    void OnCameraAppendEx(uint32_t camera) override;
    // The plain and Ex forms are separate events with separate observers. For append, remove and
    // rename the tree sink raises the Ex form first, so work that plain observers depend on
    // belongs in an Ex observer.
    void OnCameraAppend(uint32_t camera) override;
    void OnCameraPreRemove(uint32_t camera) override;
    void OnCameraRemove(uint32_t camera) override;
    void OnCameraRemoveEx(uint32_t camera) override;
    void OnCameraRedebugInfo(uint32_t camera) override;
    void OnCameraMove(uint32_t camera) override;
    void OnCameraRename(uint32_t camera) override;
    void OnCameraRenameEx(uint32_t camera) override;
    void OnCameraStateChange(uint32_t camera) override;
    void OnCameraMediaStateChange(uint32_t camera) override;
    void OnCameraQualityChange(uint32_t camera) override;
    void OnCameraRecordQualityChange(uint32_t camera) override;
    void OnCameraDSExInfoChange(uint32_t camera) override;
    void OnCameraMSExInfoChange(uint32_t camera) override;
    void OnCameraPriExInfoChange(uint32_t camera) override;
    void OnCameraGetType(uint32_t camera) override;
    void OnCameraGetCapability(uint32_t camera) override;
    void OnCameraGetImageVersion(uint32_t camera) override;
    void OnCameraUpdateImage(uint32_t camera, const void* reply, uint32_t status) override;
    void OnCameraCommandConn(uint32_t camera) override;
    void OnCameraMediaConn(uint32_t camera) override;
    void OnCameraConnServerParam(uint32_t camera) override;
    void OnCameraReMSType(uint32_t camera) override;
    // When the tree raises this, eventType and eventBits are words 2 and 3 of an alarm log item,
    // both non-zero.
    void OnCameraLogEvent(uint32_t camera, uint32_t eventType, uint32_t eventBits) override;
    void OnCameraGetMailInfo(uint32_t camera, const void* record) override;
    void OnCameraGetNTPInfo(uint32_t camera, const void* record) override;
    void OnCameraCtlTMALInfo(uint32_t camera, const void* record) override;
    void OnCameraGetLinuxTestCmd(uint32_t camera, const void* record) override;
    void OnCameraPlatEvent(uint32_t camera, uint32_t eventCode, const wchar_t* text) override;
    void OnCameraPlatStatus() override;
    void OnCameraPlatLogin(uint32_t address, uint16_t port, const wchar_t* name) override;
    void OnCameraPlatLogout(uint32_t address, uint16_t port, const wchar_t* name) override;
    void OnCameraMSDeviceAlarm(uint32_t camera, const ServerMan::DeviceAlarmRecord* alarm) override;

    void StartPlatEvent() override;
    void StopPlatEvent() override;
    int GetPlatEventState() override;
    int GetPlatServerCount() override;
    // These four take platform reports in which logins go by address and port and cameras by
    // serial, whereas OnCameraPlatEvent above gives the application a camera key.
    int OnPlatStatus(int state) override;
    int OnPlatLogin(uint32_t address, uint16_t port, const wchar_t* name) override;
    int OnPlatLogout(uint32_t address, uint16_t port, const wchar_t* name) override;
    int OnPlatEvent(uint32_t eventCode, const wchar_t* serial, const wchar_t* text) override;
    // The constructor registers the kernel for this settings event only when it also creates
    // m_platMan.
    void OnAlarmPlatEnable() override;
    uint32_t GetCameraCount() override;
    bool HasCamera(uint32_t camera) override;
    uint32_t GetCameraID(uint32_t camera) override;
    // Fills out and returns that same string, so the reference leads to the caller's variable and
    // not to storage in the kernel. The other methods that take out work the same way.
    std::wstring& GetCameraSerial(std::wstring& out, uint32_t camera) override;
    // An ID needs its server beside it to become a key. OnAlarmLogItem treats a result of 0 as no
    // camera.
    uint32_t GetCameraKeyFromIDEx(uint32_t id, uint32_t server) override;
    uint32_t GetCameraKeyFromSerialEx(const std::wstring& serial, uint32_t server) override;
    bool RequestCameraMSExInfo(uint32_t camera) override;
    // Can be true only for a camera of the tree that has a route: its serial under a directory
    // server, a command connection otherwise.
    bool RequestConnServerParam(uint32_t camera) override;
    uint32_t GetParentServerFromCamera(uint32_t camera) override;
    uint32_t GetTopServerFromCamera(uint32_t camera) override;
    uint32_t GetParentGroupFromCamera(uint32_t camera) override;
    uint32_t GetNextSibCamera(uint32_t camera) override;
    uint32_t GetPrevSibCamera(uint32_t camera) override;
    // Both ends of the sibling chain are found by stepping from the given camera, so the cost
    // grows with its distance from that end.
    uint32_t GetFirstSibCamera(uint32_t camera) override;
    uint32_t GetLastSibCamera(uint32_t camera) override;
    uint32_t GetCameraExInfo(uint32_t camera) override;
    uint32_t GetCameraMSExInfo(uint32_t camera) override;
    uint32_t GetCameraPriExInfo(uint32_t camera) override;
    uint32_t GetMSUserType(uint32_t camera) override;
    uint32_t GetMSConnectMode(uint32_t camera) override;
    uint32_t GetCameraType(uint32_t camera) override;
    uint32_t GetCameraTypeEx(uint32_t camera) override;
    uint32_t GetCameraCapability(uint32_t camera) override;
    uint32_t GetCameraFlags(uint32_t camera) override;
    uint32_t GetCameraFlagsEx(uint32_t camera) override;
    uint32_t GetCameraSubType(uint32_t camera) override;
    uint32_t GetCameraChannel(uint32_t camera) override;
    uint32_t GetVideoModeEx(uint32_t camera) override;
    // current and count are outputs that the manager fills in; the return value is the manager's
    // own.
    bool GetChannelTypeInfo(uint32_t camera, uint32_t& current, uint32_t& count) override;
    uint32_t GetBootloaderVersion(uint32_t camera) override;
    uint32_t GetFirmwareVersion(uint32_t camera) override;
    uint32_t GetUpdateTime(uint32_t camera) override;
    std::wstring& GetCameraName(std::wstring& out, uint32_t camera) override;
    std::wstring& GetCameraNameEx(std::wstring& out, uint32_t camera) override;
    uint32_t GetCameraState(uint32_t camera) override;
    uint32_t GetMediaState(uint32_t camera) override;
    bool SetQuality(uint32_t camera, const CameraQualityInfo& quality) override;
    CameraQualityInfo GetQuality(uint32_t camera) override;
    CameraQualityInfo GetRecordQuality(uint32_t camera) override;
    bool RequestQuality(uint32_t camera) override;
    bool RequestRecordQuality(uint32_t camera) override;
    bool UpdateImage(uint32_t camera, uint32_t option, const ImageUpdateParam& param) override;
    bool RequestCameraDebugInfo(uint32_t camera) override;
    std::wstring& GetCameraDebugInfo(std::wstring& out, uint32_t camera) override;
    // Entries are single bytes, here and in the frame rate list, so a manager value above 255
    // would lose its upper bits.
    CameraResList GetRESList(uint32_t camera) override;
    uint32_t GetRESCode(uint32_t camera, uint32_t resolution) override;
    uint32_t GetRESName(uint32_t camera, uint32_t resolution) override;
    CameraResList GetFrameRateList(uint32_t camera) override;
    uint32_t GetFrameRateCode(uint32_t camera, uint32_t frameRate) override;
    uint32_t GetBitRateHigh(uint32_t camera, uint32_t resolution, uint32_t frameRate) override;
    uint32_t GetBitRateLow(uint32_t camera, uint32_t resolution, uint32_t frameRate) override;
    bool HasCommandConn(uint32_t camera) override;
    bool HasMediaConn(uint32_t camera) override;
    CameraConnInfo GetCommandConnInfo(uint32_t camera) override;
    CameraConnInfo GetCommandConnLocalInfo(uint32_t camera) override;
    CameraConnInfo GetMediaConnInfo(uint32_t camera) override;
    CameraConnInfo GetMediaConnLocalInfo(uint32_t camera) override;
    uint32_t GetConnServerType(uint32_t camera) override;
    DeviceTextInfo GetConnServerAddr(uint32_t camera) override;
    DeviceDetailInfo GetCameraDetail(uint32_t camera) override;
    // This and the four commands below have no result: a camera outside the tree, or a null record
    // where one is taken, turns the call into a no-op.
    void QueryMailInfo(uint32_t camera) override;
    void QueryNTPInfo(uint32_t camera) override;
    void QueryTmalInfo(uint32_t camera) override;
    void SetTmalInfo(uint32_t camera, const ServerConn::IntraTMALInfo* record) override;
    void SendLinuxTestCmd(uint32_t camera, const ServerConn::IntraTestCommand* record) override;

private:
    // The tree's sinks share method names with the kernel's own events, so they live apart.
    class CTreeSink : public ServerMan::ICameraManageSink,
                      public ServerMan::IAlarmManageSink,
                      public ServerMan::IIntraCmdManageSink {
    public:
        // Only stores the pointer. The kernel is still being built at this point and m_upperNames
        // does not exist yet, so nothing may be called through it here.
        explicit CTreeSink(CCameraKernelMan* kernel) : m_kernel(kernel) {}
        void OnCameraAppend(uint32_t key) override;
        void OnCameraPreRemove(uint32_t key) override;
        void OnCameraRemove(uint32_t key) override;
        void OnCameraRename(uint32_t key) override;
        void OnCameraRedebugInfo(uint32_t key) override;
        void OnCameraMove(uint32_t key) override;
        void OnCameraStateChange(uint32_t key) override;
        void OnCameraMediaStateChange(uint32_t key) override;
        void OnCameraQualityChange(uint32_t key) override;
        void OnCameraRecordQualityChange(uint32_t key) override;
        void OnCameraDSExInfoChange(uint32_t key) override;
        void OnCameraMSExinfoChange(uint32_t key) override;
        void OnCameraPriExInfoChange(uint32_t key) override;
        void OnCameraGetType(uint32_t key) override;
        void OnCameraGetVideoMode(uint32_t) override {}  // no application event for it
        void OnCameraGetCapInfo(uint32_t key) override;
        void OnCameraGetImageVersion(uint32_t key) override;
        void OnCameraUpdateImage(uint32_t key, const void* reply, uint32_t status) override;
        void OnCameraCommandConn(uint32_t key) override;
        void OnCameraMediaConn(uint32_t key) override;
        void OnCameraConnServerParam(uint32_t key) override;
        void OnCameraReMSType(uint32_t key) override;
        void OnCameraMSDeviceAlarm(uint32_t key, const ServerMan::DeviceAlarmRecord* alarm) override;
        // Received and ignored; of the alarm events, it is OnAlarmLogItem that is passed on to the
        // application.
        void OnAlarmReserved(uint32_t, const ServerMan::AlarmMemoRecord*) override {}
        void OnAlarmLogItem(uint32_t server, const ServerMan::AlarmLogItem* item) override;
        void OnIntraGetMailInfo(uint32_t key, const void* record) override;
        void OnIntraGetNTPInfo(uint32_t key, const void* record) override;
        void OnIntraCtlTMALInfo(uint32_t key, const void* record) override;
        void OnIntraGetLinuxTestCmd(uint32_t key, const void* record) override;

    private:
        // A camera event counts only for a non-zero key the tree holds.
        bool Known(uint32_t key) const;
        // Points back at the object that contains this sink, so it stays valid for as long as the
        // sink itself exists.
        CCameraKernelMan* m_kernel;
    };

    // Packs the observer method and its arguments into an operator and has the observable base for
    // Sink apply it. The caller names Sink and Method, while Args is deduced: OnCameraLogEvent
    // passing camera, type and bits gives three uint32_t values. Arguments go by value, so a
    // pointer is copied but not the record behind it.
    template <class Sink, auto Method, class... Args>
    void Raise(Args... args) {
        zelk::IZelkObservable<Sink>::Notify(zelk::COperator<Sink, Method, Args...>(args...));
    }
    // Steps through the siblings until there is no next one; 0 for 0.
    uint32_t LastOfWalk(uint32_t camera, uint32_t (CCameraKernelMan::*step)(uint32_t));
    // The counterpart of CTreeSink::Known for calls that come from the application.
    bool CanQuery(uint32_t camera) { return camera != 0 && HasCamera(camera); }

    // Not owned. This manager and the next two must not be null, and must outlive the kernel,
    // because the destructor unregisters from them.
    ServerMan::ICameraManageEx* m_cameraManage;
    ServerMan::IAlarmManageEx* m_alarmManage;
    ServerMan::IIntraCmdManageEx* m_intraManage;
    // May be null: RequestConnServerParam then goes by the command connection alone, and no
    // platform service is made.
    ServerMan::IServerManageEx* m_serverManage;
    // May be null, which also means no platform service. Otherwise it must outlive the kernel when
    // m_platMan was made, since the destructor unregisters from it.
    IConfigSettingMan* m_settings;
    // Owned; only while the kernel has the server manage and the settings.
    std::unique_ptr<CCameraPlatMan> m_platMan;
    void ApplyPlatSetting();
    // The managers are given the address of this member for the time between constructor and
    // destructor, so it has to stay a direct member and not be replaced meanwhile.
    CTreeSink m_treeSink{this};
    // Maps a camera key to its upper-case name, filled on demand by GetCameraNameEx. Any new path
    // that changes a name has to erase the key here, or the old name keeps being served. The map
    // has no lock, so name queries and tree events must not run at the same time on different
    // threads.
    std::map<uint32_t, std::wstring> m_upperNames;
    // Takes the requests for which RequestConnServerParam has found a route. Declared last, it is
    // destroyed first, while the other members still exist.
    CConnParamAnswer m_connParamAnswer{this};
};
