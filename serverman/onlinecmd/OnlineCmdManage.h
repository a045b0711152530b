/*
 * Carries camera commands out and their answers back, for two families of commands. An online
 * answer enters through the sink that Events() returns, which stands in front of
 * COnlineCmdManageObservable; the observable drops key 0 and then raises the event to the
 * registered sinks. CIntraCmdManage joins both roles in one object: it is the observable itself,
 * and its handlers look the camera up before they raise. Queries return just a bool, so what a
 * camera reports has to arrive as an event. Both managers keep a raw CServerManInst pointer that
 * they do not own.
 */
#pragma once
// Answers to a camera's online commands and intranet commands, raised to the registered sinks.
#include <cstdint>

#include "serverman/Observable.h"
#include "serverman/ServerManSinks.h"
#include "serverman/onlinecmd/PTZAreaZoom.h"

namespace ServerConn {
struct MSPresetSchedule;
struct IntraTMALInfo;
struct IntraTestCommand;
}  // namespace ServerConn

namespace ServerMan {

// Declared but not defined here, since the classes below hold just pointers to it. Code that
// follows m_inst needs ServerManInstImp.h, so CIntraCmdManage::Known is defined in the .cpp file.
class CServerManInst;
struct PresetParam;

class IOnlineCmdManage {
public:
    virtual void Register(IOnlineCmdManageSink* sink) = 0;
    virtual bool Unregister(IOnlineCmdManageSink* sink) = 0;
    virtual ~IOnlineCmdManage() = default;
};

// Camera commands by camera key; each returns false for a key that names no camera or when the
// camera's command could not be sent.
class IOnlineCmdManageEx : public IOnlineCmdManage {
public:
    virtual bool PTZControl(uint32_t key, uint32_t command, uint32_t speed1, uint32_t speed2) = 0;
    virtual bool PresetControl(uint32_t key, uint32_t command, const PresetParam* preset) = 0;
    virtual bool PTZPosControl(uint32_t key, uint32_t mode, const PTZPosition* position) = 0;
    // Computes the new position into `position`; nothing is sent. True when something changed.
    virtual bool PTZAreaZoom(uint32_t key, int32_t width, int32_t height, int32_t left, int32_t top,
                             int32_t right, int32_t bottom, AreaZoomPosition* position) = 0;
    virtual bool IsAreaZoomSupported(uint32_t key) = 0;
    virtual bool Command257(uint32_t key) = 0;
    // True says that the request went out, not what the status is. There is no output parameter,
    // so the answer can reach the caller just as an event.
    virtual bool GetSDRecordStatus(uint32_t key) = 0;
    virtual bool GetSDRecordStatusEx(uint32_t key) = 0;
    virtual bool GetImageVersion(uint32_t key) = 0;
    virtual bool GetControlDO(uint32_t key) = 0;
    virtual bool SetControlDO(uint32_t key, const ControlDO* control) = 0;
    virtual bool QueryAutoScan(uint32_t key) = 0;
    virtual bool QueryPresetSchedule(uint32_t key) = 0;
    virtual bool SetPresetSchedule(uint32_t key, const ServerConn::MSPresetSchedule* schedule) = 0;
    virtual bool QueryValueLimit(uint32_t key) = 0;
    virtual bool SetValueLimit(uint32_t key, uint32_t value) = 0;
    virtual bool SendOnlineCommand(uint32_t key, const OnlineCommandRecord* record) = 0;
};

// Packs the arguments of an answer into a CEventOperator and gives it to Raise. The operator type
// names its sink method as a template argument, so the types listed after it have to match that
// method's parameters in order. A new event needs an operator alias and a handler that tests its
// input.
class COnlineCmdManageObservable : public IServerManObservable<IOnlineCmdManageSink> {
public:
    using CGetPresetOperator = CEventOperator<IOnlineCmdManageSink, &IOnlineCmdManageSink::OnOnlineGetPreset,
                                              uint32_t, uint32_t, uint32_t, const PresetValue*>;
    using CGetPTZOPosOperator =
        CEventOperator<IOnlineCmdManageSink, &IOnlineCmdManageSink::OnOnlineGetPTZOPos, uint32_t,
                       const PTZPosition*>;
    using CGetSDRecordStatusOperator =
        CEventOperator<IOnlineCmdManageSink, &IOnlineCmdManageSink::OnOnlineGetSDRecordStatus, uint32_t,
                       const SDRecordStatus*>;
    using CGetControlDOOperator =
        CEventOperator<IOnlineCmdManageSink, &IOnlineCmdManageSink::OnOnlineGetControlDO, uint32_t,
                       const ControlDO*>;
    using CQueryAutoScanOperator =
        CEventOperator<IOnlineCmdManageSink, &IOnlineCmdManageSink::OnOnlineQueryAutoScan, uint32_t, uint8_t>;
    using CGetPresetScheduleOperator =
        CEventOperator<IOnlineCmdManageSink, &IOnlineCmdManageSink::OnOnlineGetPresetSchedule, uint32_t,
                       const void*>;
    using CSetPresetScheduleOperator =
        CEventOperator<IOnlineCmdManageSink, &IOnlineCmdManageSink::OnOnlineSetPresetSchedule, uint32_t>;
    using COnlineCommandOperator =
        CEventOperator<IOnlineCmdManageSink, &IOnlineCmdManageSink::OnOnlineCommand, uint32_t,
                       const OnlineCommandRecord*>;

    // Tests the key alone. A null `presets` is therefore passed on, and a sink has to check the
    // pointer before it reads entries.
    void OnOnlineGetPreset(uint32_t key, uint32_t maximum, uint32_t count,
                           const PresetValue* presets) override {
        if (key != 0)
            Raise(CGetPresetOperator(key, maximum, count, presets));
    }
    void OnOnlineGetPTZOPos(uint32_t key, const PTZPosition* position) override {
        // A missing position is dropped here, so sinks of this event receive a non-null pointer.
        // The same holds for the record status, control, schedule and command events below.
        if (key != 0 && position != nullptr)
            Raise(CGetPTZOPosOperator(key, position));
    }
    void OnOnlineGetSDRecordStatus(uint32_t key, const SDRecordStatus* status) override {
        if (key != 0 && status != nullptr)
            Raise(CGetSDRecordStatusOperator(key, status));
    }
    void OnOnlineGetControlDO(uint32_t key, const ControlDO* control) override {
        if (key != 0 && control != nullptr)
            Raise(CGetControlDOOperator(key, control));
    }
    void OnOnlineQueryAutoScan(uint32_t key, uint8_t on) override {
        if (key != 0)
            Raise(CQueryAutoScanOperator(key, on));
    }
    // The schedule travels as an untyped pointer, so the handler cannot check what it points to;
    // sender and sinks have to agree on the type.
    void OnOnlineGetPresetSchedule(uint32_t key, const void* schedule) override {
        if (key != 0 && schedule != nullptr)
            Raise(CGetPresetScheduleOperator(key, schedule));
    }
    void OnOnlineSetPresetSchedule(uint32_t key) override {
        if (key != 0)
            Raise(CSetPresetScheduleOperator(key));
    }
    void OnOnlineCommand(uint32_t key, const OnlineCommandRecord* record) override {
        if (key != 0 && record != nullptr)
            Raise(COnlineCommandOperator(key, record));
    }
};

// Splits receiving from raising: m_events takes answers in, m_observable holds the registered
// sinks. Passing an answer straight to m_observable would skip the check for removed cameras and
// leave just the key and null tests.
class COnlineCmdManage : public IOnlineCmdManageEx {
public:
    // m_events gets `this` while the object is still being built, and m_observable is constructed
    // after it. That works because the CKnownCameraEvents constructor stores the pointer without
    // using it, and it must stay that way.
    explicit COnlineCmdManage(CServerManInst* inst) : m_inst(inst), m_events(this) {}
    // Sinks go to the observable and not to m_events, so an answer that came in through Events()
    // has passed the camera check before they see it.
    void Register(IOnlineCmdManageSink* sink) override { m_observable.Register(sink); }
    bool Unregister(IOnlineCmdManageSink* sink) override { return m_observable.Unregister(sink); }
    // The facade's events reach the observable only while the camera is still in the tree.
    IOnlineCmdManageSink* Events() { return &m_events; }

    bool PTZControl(uint32_t key, uint32_t command, uint32_t speed1, uint32_t speed2) override;
    bool PresetControl(uint32_t key, uint32_t command, const PresetParam* preset) override;
    bool PTZPosControl(uint32_t key, uint32_t mode, const PTZPosition* position) override;
    bool PTZAreaZoom(uint32_t key, int32_t width, int32_t height, int32_t left, int32_t top, int32_t right,
                     int32_t bottom, AreaZoomPosition* position) override;
    bool IsAreaZoomSupported(uint32_t key) override;
    bool Command257(uint32_t key) override;
    bool GetSDRecordStatus(uint32_t key) override;
    bool GetSDRecordStatusEx(uint32_t key) override;
    bool GetImageVersion(uint32_t key) override;
    bool GetControlDO(uint32_t key) override;
    bool SetControlDO(uint32_t key, const ControlDO* control) override;
    bool QueryAutoScan(uint32_t key) override;
    bool QueryPresetSchedule(uint32_t key) override;
    bool SetPresetSchedule(uint32_t key, const ServerConn::MSPresetSchedule* schedule) override;
    bool QueryValueLimit(uint32_t key) override;
    bool SetValueLimit(uint32_t key, uint32_t value) override;
    bool SendOnlineCommand(uint32_t key, const OnlineCommandRecord* record) override;

private:
    // Drops answers for cameras that were removed meanwhile.
    class CKnownCameraEvents : public IOnlineCmdManageSink {
    public:
        explicit CKnownCameraEvents(COnlineCmdManage* owner) : m_owner(owner) {}
        void OnOnlineGetPreset(uint32_t key, uint32_t maximum, uint32_t count,
                               const PresetValue* presets) override;
        void OnOnlineGetPTZOPos(uint32_t key, const PTZPosition* position) override;
        void OnOnlineGetSDRecordStatus(uint32_t key, const SDRecordStatus* status) override;
        void OnOnlineGetControlDO(uint32_t key, const ControlDO* control) override;
        void OnOnlineQueryAutoScan(uint32_t key, uint8_t on) override;
        void OnOnlineGetPresetSchedule(uint32_t key, const void* schedule) override;
        void OnOnlineSetPresetSchedule(uint32_t key) override;
        void OnOnlineCommand(uint32_t key, const OnlineCommandRecord* record) override;

    private:
        // Takes the key alone, unlike the two-argument version in CIntraCmdManage; null payloads
        // are left to the handlers of the observable.
        bool Known(uint32_t key);
        // Points back at the object that holds this one as a member, so it stays valid as long as
        // this one exists. A memberwise copy of the manager would leave it pointing at the
        // original.
        COnlineCmdManage* m_owner;
    };

    CServerManInst* m_inst;
    CKnownCameraEvents m_events;
    COnlineCmdManageObservable m_observable;
};

class IIntraCmdManage {
public:
    virtual void Register(IIntraCmdManageSink* sink) = 0;
    virtual bool Unregister(IIntraCmdManageSink* sink) = 0;
    virtual ~IIntraCmdManage() = default;
};

// Intranet maintenance commands by camera key; false for a key that names no camera.
class IIntraCmdManageEx : public IIntraCmdManage {
public:
    // Texts 0 to 3 of the camera's last mail-information answer; null for any other index.
    virtual const char* GetIntraText(uint32_t key, uint32_t index) = 0;
    virtual bool QueryMailInfo(uint32_t key) = 0;
    virtual bool QueryNTPInfo(uint32_t key) = 0;
    virtual bool QueryTmalInfo(uint32_t key) = 0;
    virtual bool SetTmalInfo(uint32_t key, const ServerConn::IntraTMALInfo* info) = 0;
    virtual bool SendLinuxTestCmd(uint32_t key, const ServerConn::IntraTestCommand* command) = 0;
};

// Raises its four events itself; an answer for a camera the tree no longer knows is dropped.
class CIntraCmdManage : public IIntraCmdManageEx, public IServerManObservable<IIntraCmdManageSink> {
public:
    explicit CIntraCmdManage(CServerManInst* inst) : m_inst(inst) {}
    // Both base classes have a Register, and the qualified call picks the one of the observable.
    // An unqualified call would resolve to this override and recurse without end.
    void Register(IIntraCmdManageSink* sink) override { IServerManObservable::Register(sink); }
    bool Unregister(IIntraCmdManageSink* sink) override { return IServerManObservable::Unregister(sink); }
    const char* GetIntraText(uint32_t key, uint32_t index) override;
    bool QueryMailInfo(uint32_t key) override;
    bool QueryNTPInfo(uint32_t key) override;
    bool QueryTmalInfo(uint32_t key) override;
    bool SetTmalInfo(uint32_t key, const ServerConn::IntraTMALInfo* info) override;
    bool SendLinuxTestCmd(uint32_t key, const ServerConn::IntraTestCommand* command) override;

    using CGetMailInfoOperator =
        CEventOperator<IIntraCmdManageSink, &IIntraCmdManageSink::OnIntraGetMailInfo, uint32_t, const void*>;
    using CGetNTPInfoOperator =
        CEventOperator<IIntraCmdManageSink, &IIntraCmdManageSink::OnIntraGetNTPInfo, uint32_t, const void*>;
    using CCtlTMALInfoOperator =
        CEventOperator<IIntraCmdManageSink, &IIntraCmdManageSink::OnIntraCtlTMALInfo, uint32_t, const void*>;
    using CGetLinuxTestCmdOperator =
        CEventOperator<IIntraCmdManageSink, &IIntraCmdManageSink::OnIntraGetLinuxTestCmd, uint32_t,
                       const void*>;

    // An answer can come in after its camera was removed, for instance when the removal happens
    // between QueryMailInfo and the reply. Known then finds no item, and the event is dropped
    // without notice to the sinks.
    void OnIntraGetMailInfo(uint32_t key, const void* record) override {
        if (Known(key, record))
            Raise(CGetMailInfoOperator(key, record));
    }
    void OnIntraGetNTPInfo(uint32_t key, const void* record) override {
        if (Known(key, record))
            Raise(CGetNTPInfoOperator(key, record));
    }
    void OnIntraCtlTMALInfo(uint32_t key, const void* record) override {
        if (Known(key, record))
            Raise(CCtlTMALInfoOperator(key, record));
    }
    void OnIntraGetLinuxTestCmd(uint32_t key, const void* record) override {
        if (Known(key, record))
            Raise(CGetLinuxTestCmdOperator(key, record));
    }

private:
    // Tests the key and the record before it asks m_inst, so a null record costs no lookup. True
    // means that the camera was found at that moment.
    bool Known(uint32_t key, const void* record);

    // Not owned. Known follows this pointer without testing it, so it has to be non-null and
    // outlive the last answer.
    CServerManInst* m_inst;
};

}  // namespace ServerMan
