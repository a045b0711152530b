/*
 * Keeps a cached set of yes/no facts and a few expiring alarm flags for each camera, and tells
 * listeners when they change. A kernel callback picks a list of steps, and Refresh works through
 * it: Compute derives each fact from the kernel's words, and a group that differs from the cache
 * is stored and raises its event. Alarm callbacks stamp and set flags, which the timer pass clears
 * through Tick once they have run out. All of this rests on m_cameras, filled by OnCameraAppendEx;
 * updates for a camera without an entry are dropped, and its reads give false, zero or empty.
 * Values are stored before the event goes out, because a listener may read them back or remove the
 * camera during the call.
 */
#include "app/model/servers/CameraExInfoMan.h"

#include <utility>

#include "app/model/servers/AlarmTicks.h"
#include "app/model/servers/IServerKernelMan.h"
#include "platform/clock.h"
#include "serverman/ServerManSinks.h"

namespace {

// The five alarm bits of a log event, each with its own stamp.
constexpr uint8_t kMotionBits[5] = {0x01, 0x02, 0x04, 0x08, 0x10};
// SetNVRanalyze ignores a non-zero word that lacks this bit; zero still passes, as the way to
// clear the flag.
constexpr uint32_t kAnalysisAlarmBit = 0x10000;

// True only when all bits of the mask are set, where a plain & is true for any one of them: for
// the word 0x4 and the mask 0xC, Has gives false but & gives non-zero.
bool Has(uint32_t word, uint32_t mask) {
    return (word & mask) == mask;
}

// The events whose facts a refresh step compares, in event order: the first five and the
// capability and later facts stand alone; five events cover two or three facts each.
struct EventFacts {
    // The facts of a group must be neighbours in CameraFact, since Refresh reaches them as first +
    // i.
    CameraFact first;
    // At most 3, the size of the values array in Refresh.
    int count;
};
// Shares its index with kEventRaise: entry n names the facts whose change raises method n. Entry
// 9, for example, compares three facts starting at kPBNASExInfo1 and raises OnCameraPBNASExInfo. A
// new entry must go to the same position in both tables, and the numbers in the enum and step
// lists below must follow.
constexpr EventFacts kEventFacts[35] = {
    {kOnlineExInfo, 1},      {kPTZExInfo, 1},        {kRTDownExInfo, 1},     {kPBDownExInfo, 1},
    {kUpdateImageExInfo, 1}, {kRTNServerExInfo1, 2}, {kPBNServerExInfo1, 2}, {kPBNServerBKExInfo1, 2},
    {kPBSDCardExInfo1, 2},   {kPBNASExInfo1, 3},     {kPCapaInfo, 1},        {kTCapaInfo, 1},
    {kZCapaInfo, 1},         {kIrisCapaInfo, 1},     {kFocusCapaInfo, 1},    {kPresetCapaInfo, 1},
    {kDIntCapaInfo, 1},      {kTmalCapaInfo, 1},     {kWirelessCapaInfo, 1}, {kICRCapaInfo, 1},
    {k3GCapaInfo, 1},        {kQualitySettable, 1},  {kRTOnline, 1},         {kRTOnlineEx, 1},
    {kPBAutoValid, 1},       {kPBNServer, 1},        {kPBNServerValid, 1},   {kPBNServerBK, 1},
    {kPBNServerBKValid, 1},  {kPBSDCard, 1},         {kPBSDCardValid, 1},    {kPBNAS, 1},
    {kPBNASValid, 1},        {kPriExpired, 1},       {kPriForbidden, 1}};

using RaiseMethod = void (CCameraExInfoMan::*)(uint32_t);
// Held as member pointers so that Refresh can raise any event by its step number alone.
constexpr RaiseMethod kEventRaise[35] = {
    &CCameraExInfoMan::OnCameraOnlineExInfo,      &CCameraExInfoMan::OnCameraPTZExInfo,
    &CCameraExInfoMan::OnCameraRTDownExInfo,      &CCameraExInfoMan::OnCameraPBDownExInfo,
    &CCameraExInfoMan::OnCameraUpdateImageExInfo, &CCameraExInfoMan::OnCameraRTNServerExInfo,
    &CCameraExInfoMan::OnCameraPBNServerExInfo,   &CCameraExInfoMan::OnCameraPBNServerBKExInfo,
    &CCameraExInfoMan::OnCameraPBSDCardExInfo,    &CCameraExInfoMan::OnCameraPBNASExInfo,
    &CCameraExInfoMan::OnCameraPCapaInfo,         &CCameraExInfoMan::OnCameraTCapaInfo,
    &CCameraExInfoMan::OnCameraZCapaInfo,         &CCameraExInfoMan::OnCameraIrisCapaInfo,
    &CCameraExInfoMan::OnCameraFocusCapaInfo,     &CCameraExInfoMan::OnCameraPresetCapaInfo,
    &CCameraExInfoMan::OnCameraDIntCapaInfo,      &CCameraExInfoMan::OnCameraTmalCapaInfo,
    &CCameraExInfoMan::OnCameraWirelessCapaInfo,  &CCameraExInfoMan::OnCameraICRCapaInfo,
    &CCameraExInfoMan::OnCamera3GCapaInfo,        &CCameraExInfoMan::OnCameraQualitySettable,
    &CCameraExInfoMan::OnCameraRTOnline,          &CCameraExInfoMan::OnCameraRTOnlineEx,
    &CCameraExInfoMan::OnCameraPBAutoValid,       &CCameraExInfoMan::OnCameraPBNServer,
    &CCameraExInfoMan::OnCameraPBNServerValid,    &CCameraExInfoMan::OnCameraPBNServerBK,
    &CCameraExInfoMan::OnCameraPBNServerBKValid,  &CCameraExInfoMan::OnCameraPBSDCard,
    &CCameraExInfoMan::OnCameraPBSDCardValid,     &CCameraExInfoMan::OnCameraPBNAS,
    &CCameraExInfoMan::OnCameraPBNASValid,        &CCameraExInfoMan::OnCameraPriExpired,
    &CCameraExInfoMan::OnCameraPriForbidden};

// Event indexes of the refresh steps; kLineStep hands the line value to SetLinestate.
enum : int {
    // Must equal the position of kQualitySettable in kEventFacts, right after the capability
    // entries 10 to 20; the names after it count up from here to 34.
    kEvQualitySettable = 21,
    kEvRTOnline,
    kEvRTOnlineEx,
    kEvPBAutoValid,
    kEvPBNServer,
    kEvPBNServerValid,
    kEvPBNServerBK,
    kEvPBNServerBKValid,
    kEvPBSDCard,
    kEvPBSDCardValid,
    kEvPBNAS,
    kEvPBNASValid,
    kEvPriExpired,
    kEvPriForbidden,
    // Not a table index, so Refresh has to test for it before it looks anything up.
    kLineStep = -1
};
// The order here is the order in which listeners get the events. The capability steps 10 to 20 and
// the two kPri steps are left out, as their facts read other kernel words and have lists of their
// own.
const std::vector<int> kExInfoSteps = {0,
                                       1,
                                       2,
                                       3,
                                       4,
                                       5,
                                       6,
                                       7,
                                       8,
                                       9,
                                       kEvQualitySettable,
                                       kEvRTOnline,
                                       kEvRTOnlineEx,
                                       kLineStep,
                                       kEvPBAutoValid,
                                       kEvPBNServer,
                                       kEvPBNServerValid,
                                       kEvPBNServerBK,
                                       kEvPBNServerBKValid,
                                       kEvPBSDCard,
                                       kEvPBSDCardValid,
                                       kEvPBNAS,
                                       kEvPBNASValid};
// The two facts computed from GetCameraPriExInfo.
const std::vector<int> kRightSteps = {kEvPriExpired, kEvPriForbidden};
// The facts whose Compute reads GetCameraState, directly or through kRTOnline, together with the
// line value. A fact that starts to depend on the state has to be added here, or it stays stale
// after a state change.
const std::vector<int> kStateSteps = {kEvQualitySettable, kEvRTOnline,      kEvRTOnlineEx, kLineStep,
                                      kEvPBAutoValid,     kEvPBSDCardValid, kEvPBNASValid};
// The eleven facts taken from GetCameraCapability, by their table positions.
const std::vector<int> kCapabilitySteps = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
// The two facts that read the MS user type; kQualitySettable also reads the connect mode. Here
// kPBAutoValid goes first, the reverse of its order in the other lists.
const std::vector<int> kConnectionSteps = {kEvPBAutoValid, kEvQualitySettable};

}  // namespace

// The camera kernel and the timer manager are called again in the destructor, so both must outlive
// this object.
CCameraExInfoMan::CCameraExInfoMan(IServerKernelMan* serverKernel, ICameraKernelMan* cameraKernel,
                                   IWindowTimerMan* timers)
    : m_serverKernel(serverKernel), m_cameraKernel(cameraKernel), m_timers(timers) {
    // Each registration here needs its counterpart in the destructor; otherwise the kernel would
    // keep a pointer to a destroyed object.
    m_cameraKernel->Register<ICameraAppendExSink>(this);
    m_cameraKernel->Register<ICameraRemoveExSink>(this);
    m_cameraKernel->Register<ICameraMSExInfoChangeSink>(this);
    m_cameraKernel->Register<ICameraDSExInfoChangeSink>(this);
    m_cameraKernel->Register<ICameraPriExInfoChangeSink>(this);
    m_cameraKernel->Register<ICameraStateChangeSink>(this);
    m_cameraKernel->Register<ICameraGetCapabilitySink>(this);
    m_cameraKernel->Register<ICameraReMSTypeSink>(this);
    m_cameraKernel->Register<ICameraLogEventSink>(this);
    m_cameraKernel->Register<ICameraPlatEventSink>(this);
    m_cameraKernel->Register<ICameraMSDeviceAlarmSink>(this);
    // Expiry does not count these calls. Tick measures elapsed ticks, so a late call only delays
    // the clearing of a flag.
    m_timerId = m_timers->SetTimer(this, 1000);
}

// The timer goes first, then the sinks are taken off in the order in which they were registered.
CCameraExInfoMan::~CCameraExInfoMan() {
    m_timers->KillTimer(m_timerId);
    m_timerId = 0;
    m_cameraKernel->Unregister<ICameraAppendExSink>(this);
    m_cameraKernel->Unregister<ICameraRemoveExSink>(this);
    m_cameraKernel->Unregister<ICameraMSExInfoChangeSink>(this);
    m_cameraKernel->Unregister<ICameraDSExInfoChangeSink>(this);
    m_cameraKernel->Unregister<ICameraPriExInfoChangeSink>(this);
    m_cameraKernel->Unregister<ICameraStateChangeSink>(this);
    m_cameraKernel->Unregister<ICameraGetCapabilitySink>(this);
    m_cameraKernel->Unregister<ICameraReMSTypeSink>(this);
    m_cameraKernel->Unregister<ICameraLogEventSink>(this);
    m_cameraKernel->Unregister<ICameraPlatEventSink>(this);
    m_cameraKernel->Unregister<ICameraMSDeviceAlarmSink>(this);
}

// This method and those like it below pass on nothing but the camera id, so a listener has to ask
// for the new value itself. That is why callers store the value before they raise.
void CCameraExInfoMan::OnCameraOnlineExInfo(uint32_t c) {
    Raise<ICameraOnlineExInfoSink, &ICameraOnlineExInfoSink::OnCameraOnlineExInfo>(c);
}
void CCameraExInfoMan::OnCameraPTZExInfo(uint32_t c) {
    Raise<ICameraPTZExInfoSink, &ICameraPTZExInfoSink::OnCameraPTZExInfo>(c);
}
void CCameraExInfoMan::OnCameraRTDownExInfo(uint32_t c) {
    Raise<ICameraRTDownExInfoSink, &ICameraRTDownExInfoSink::OnCameraRTDownExInfo>(c);
}
void CCameraExInfoMan::OnCameraPBDownExInfo(uint32_t c) {
    Raise<ICameraPBDownExInfoSink, &ICameraPBDownExInfoSink::OnCameraPBDownExInfo>(c);
}
void CCameraExInfoMan::OnCameraUpdateImageExInfo(uint32_t c) {
    Raise<ICameraUpdateImageExInfoSink, &ICameraUpdateImageExInfoSink::OnCameraUpdateImageExInfo>(c);
}
void CCameraExInfoMan::OnCameraRTNServerExInfo(uint32_t c) {
    Raise<ICameraRTNServerExInfoSink, &ICameraRTNServerExInfoSink::OnCameraRTNServerExInfo>(c);
}
void CCameraExInfoMan::OnCameraPBNServerExInfo(uint32_t c) {
    Raise<ICameraPBNServerExInfoSink, &ICameraPBNServerExInfoSink::OnCameraPBNServerExInfo>(c);
}
void CCameraExInfoMan::OnCameraPBNServerBKExInfo(uint32_t c) {
    Raise<ICameraPBNServerBKExInfoSink, &ICameraPBNServerBKExInfoSink::OnCameraPBNServerBKExInfo>(c);
}
void CCameraExInfoMan::OnCameraPBSDCardExInfo(uint32_t c) {
    Raise<ICameraPBSDCardExInfoSink, &ICameraPBSDCardExInfoSink::OnCameraPBSDCardExInfo>(c);
}
void CCameraExInfoMan::OnCameraPBNASExInfo(uint32_t c) {
    Raise<ICameraPBNASExInfoSink, &ICameraPBNASExInfoSink::OnCameraPBNASExInfo>(c);
}
void CCameraExInfoMan::OnCameraPCapaInfo(uint32_t c) {
    Raise<ICameraPCapaInfoSink, &ICameraPCapaInfoSink::OnCameraPCapaInfo>(c);
}
void CCameraExInfoMan::OnCameraTCapaInfo(uint32_t c) {
    Raise<ICameraTCapaInfoSink, &ICameraTCapaInfoSink::OnCameraTCapaInfo>(c);
}
void CCameraExInfoMan::OnCameraZCapaInfo(uint32_t c) {
    Raise<ICameraZCapaInfoSink, &ICameraZCapaInfoSink::OnCameraZCapaInfo>(c);
}
void CCameraExInfoMan::OnCameraIrisCapaInfo(uint32_t c) {
    Raise<ICameraIrisCapaInfoSink, &ICameraIrisCapaInfoSink::OnCameraIrisCapaInfo>(c);
}
void CCameraExInfoMan::OnCameraFocusCapaInfo(uint32_t c) {
    Raise<ICameraFocusCapaInfoSink, &ICameraFocusCapaInfoSink::OnCameraFocusCapaInfo>(c);
}
void CCameraExInfoMan::OnCameraPresetCapaInfo(uint32_t c) {
    Raise<ICameraPresetCapaInfoSink, &ICameraPresetCapaInfoSink::OnCameraPresetCapaInfo>(c);
}
void CCameraExInfoMan::OnCameraDIntCapaInfo(uint32_t c) {
    Raise<ICameraDIntCapaInfoSink, &ICameraDIntCapaInfoSink::OnCameraDIntCapaInfo>(c);
}
void CCameraExInfoMan::OnCameraTmalCapaInfo(uint32_t c) {
    Raise<ICameraTmalCapaInfoSink, &ICameraTmalCapaInfoSink::OnCameraTmalCapaInfo>(c);
}
void CCameraExInfoMan::OnCameraWirelessCapaInfo(uint32_t c) {
    Raise<ICameraWirelessCapaInfoSink, &ICameraWirelessCapaInfoSink::OnCameraWirelessCapaInfo>(c);
}
void CCameraExInfoMan::OnCameraICRCapaInfo(uint32_t c) {
    Raise<ICameraICRCapaInfoSink, &ICameraICRCapaInfoSink::OnCameraICRCapaInfo>(c);
}
void CCameraExInfoMan::OnCamera3GCapaInfo(uint32_t c) {
    Raise<ICamera3GCapaInfoSink, &ICamera3GCapaInfoSink::OnCamera3GCapaInfo>(c);
}
void CCameraExInfoMan::OnCameraQualitySettable(uint32_t c) {
    Raise<ICameraQualitySettableSink, &ICameraQualitySettableSink::OnCameraQualitySettable>(c);
}
void CCameraExInfoMan::OnCameraRTOnline(uint32_t c) {
    Raise<ICameraRTOnlineSink, &ICameraRTOnlineSink::OnCameraRTOnline>(c);
}
void CCameraExInfoMan::OnCameraRTOnlineEx(uint32_t c) {
    Raise<ICameraRTOnlineExSink, &ICameraRTOnlineExSink::OnCameraRTOnlineEx>(c);
}
void CCameraExInfoMan::OnCameraPBAutoValid(uint32_t c) {
    Raise<ICameraPBAutoValidSink, &ICameraPBAutoValidSink::OnCameraPBAutoValid>(c);
}
void CCameraExInfoMan::OnCameraPBNServer(uint32_t c) {
    Raise<ICameraPBNServerSink, &ICameraPBNServerSink::OnCameraPBNServer>(c);
}
void CCameraExInfoMan::OnCameraPBNServerValid(uint32_t c) {
    Raise<ICameraPBNServerValidSink, &ICameraPBNServerValidSink::OnCameraPBNServerValid>(c);
}
void CCameraExInfoMan::OnCameraPBNServerBK(uint32_t c) {
    Raise<ICameraPBNServerBKSink, &ICameraPBNServerBKSink::OnCameraPBNServerBK>(c);
}
void CCameraExInfoMan::OnCameraPBNServerBKValid(uint32_t c) {
    Raise<ICameraPBNServerBKValidSink, &ICameraPBNServerBKValidSink::OnCameraPBNServerBKValid>(c);
}
void CCameraExInfoMan::OnCameraPBSDCard(uint32_t c) {
    Raise<ICameraPBSDCardSink, &ICameraPBSDCardSink::OnCameraPBSDCard>(c);
}
void CCameraExInfoMan::OnCameraPBSDCardValid(uint32_t c) {
    Raise<ICameraPBSDCardValidSink, &ICameraPBSDCardValidSink::OnCameraPBSDCardValid>(c);
}
void CCameraExInfoMan::OnCameraPBNAS(uint32_t c) {
    Raise<ICameraPBNASSink, &ICameraPBNASSink::OnCameraPBNAS>(c);
}
void CCameraExInfoMan::OnCameraPBNASValid(uint32_t c) {
    Raise<ICameraPBNASValidSink, &ICameraPBNASValidSink::OnCameraPBNASValid>(c);
}
void CCameraExInfoMan::OnCameraPriExpired(uint32_t c) {
    Raise<ICameraPriExpiredSink, &ICameraPriExpiredSink::OnCameraPriExpired>(c);
}
void CCameraExInfoMan::OnCameraPriForbidden(uint32_t c) {
    Raise<ICameraPriForbiddenSink, &ICameraPriForbiddenSink::OnCameraPriForbidden>(c);
}
// This event and the three after it are not in kEventRaise; they come from the alarm setters and
// from Tick.
void CCameraExInfoMan::OnCameraMotion(uint32_t c) {
    Raise<ICameraMotionSink, &ICameraMotionSink::OnCameraMotion>(c);
}
void CCameraExInfoMan::OnCameraPlat(uint32_t c) {
    Raise<ICameraPlatSink, &ICameraPlatSink::OnCameraPlat>(c);
}
// Raised for each new line value and again when the flag expires, while the other three alarm
// events mark only the change between zero and non-zero.
void CCameraExInfoMan::OnCameraLinestate(uint32_t c) {
    Raise<ICameraLinestateSink, &ICameraLinestateSink::OnCameraLinestate>(c);
}
void CCameraExInfoMan::OnCameraNVRanalyze(uint32_t c) {
    Raise<ICameraNVRanalyzeSink, &ICameraNVRanalyzeSink::OnCameraNVRanalyze>(c);
}

// The pointer leads into the map and is good until that camera is erased, which a listener may do
// during any raised event. Look it up again after raising instead of keeping it.
CameraExInfoItem* CCameraExInfoMan::Find(uint32_t camera) {
    if (camera == 0)
        return nullptr;
    auto it = m_cameras.find(camera);
    return it == m_cameras.end() ? nullptr : &it->second;
}

// Answers from the cache without calling Compute, so between a kernel change and the matching
// Refresh step it still gives the old value.
bool CCameraExInfoMan::Fact(uint32_t camera, CameraFact fact) {
    const CameraExInfoItem* item = Find(camera);
    return item != nullptr && item->facts[fact];
}

// Looks at the camera's direct parent server, not at servers further up.
int CCameraExInfoMan::ServerType(uint32_t camera) {
    return m_serverKernel->GetServerType(m_cameraKernel->GetParentServerFromCamera(camera));
}

// Every input is read again for each fact: each step sees the tree as it is at that moment.
bool CCameraExInfoMan::Compute(uint32_t camera, CameraFact fact) {
    ICameraKernelMan& k = *m_cameraKernel;
    const int t = ServerType(camera);
    // Type 2 facts are read from the MS word, type 4 facts mostly from GetCameraExInfo, and facts
    // that test these flags are false for other types. kRTDownExInfo, kPBDownExInfo, the
    // capability facts and the kPri facts do not look at the type at all.
    const bool ms2 = t == 2;
    const bool ds4 = t == 4;
    switch (fact) {
        case kOnlineExInfo:
            // For type 4 either word is enough, so the fact stays true as long as one of the two
            // has the bit.
            return (ms2 && (k.GetCameraMSExInfo(camera) & 0x1)) ||
                   (ds4 && ((k.GetCameraExInfo(camera) & 0x1) || (k.GetCameraMSExInfo(camera) & 0x1)));
        case kPTZExInfo:
            return (ms2 && (k.GetCameraMSExInfo(camera) & 0x2)) ||
                   (ds4 && ((k.GetCameraExInfo(camera) & 0x2) || (k.GetCameraMSExInfo(camera) & 0x2)));
        case kRTDownExInfo:
            return k.GetCameraMSExInfo(camera) & 0x100;
        case kPBDownExInfo:
            return k.GetCameraMSExInfo(camera) & 0x4;
        case kUpdateImageExInfo:
            if (ms2)
                return k.GetCameraMSExInfo(camera) & 0x200;
            if (!ds4)
                return false;
            // With a command connection and a non-zero MS word, that word alone decides: 0x1 gives
            // false here even if the other word has 0x800. The other word is asked only when the
            // MS word cannot answer.
            if (k.HasCommandConn(camera) && k.GetCameraMSExInfo(camera) != 0)
                return k.GetCameraMSExInfo(camera) & 0x200;
            return k.GetCameraExInfo(camera) & 0x800;
        case kRTNServerExInfo1:
            return ds4 && (k.GetCameraExInfo(camera) & 0x4);
        case kRTNServerExInfo2:
            // Needs 0x4 as well as 0x8, so this fact is never true on a word for which the first
            // one is false.
            return ds4 && Has(k.GetCameraExInfo(camera), 0xC);
        // Two facts share one rule but are cached apart, because they belong to different events,
        // each of which compares and stores its own copy.
        case kPBNServerExInfo1:
        case kPBNServer:
            return (ms2 && (k.GetCameraMSExInfo(camera) & 0x400)) ||
                   (ds4 && (k.GetCameraExInfo(camera) & 0x10));
        case kPBNServerExInfo2:
        case kPBNServerValid:
            return (ms2 && (k.GetCameraMSExInfo(camera) & 0x800)) ||
                   (ds4 && Has(k.GetCameraExInfo(camera), 0x30));
        case kPBNServerBKExInfo1:
        case kPBNServerBK:
            // Both 0x1000 and 0x4000 must be set. The valid fact below adds 0x2000, so 0x5000
            // means present but not valid and 0x7000 means both.
            return ds4 && Has(k.GetCameraExInfo(camera), 0x5000);
        case kPBNServerBKExInfo2:
        case kPBNServerBKValid:
            return ds4 && Has(k.GetCameraExInfo(camera), 0x7000);
        case kPBSDCardExInfo1:
        case kPBSDCard:
            return (ms2 && (k.GetCameraMSExInfo(camera) & 0x8)) ||
                   (ds4 && (k.GetCameraExInfo(camera) & 0x40));
        case kPBSDCardExInfo2:
            // The presence bit plus the one above it: 0x8 and 0x10 for type 2, 0x40 and 0x80 for
            // type 4. kPBSDCardValid does not use this rule; it combines presence with kRTOnline.
            return (ms2 && Has(k.GetCameraMSExInfo(camera), 0x18)) ||
                   (ds4 && Has(k.GetCameraExInfo(camera), 0xC0));
        case kPBNASExInfo1:
        case kPBNAS:
            return (ms2 && (k.GetCameraMSExInfo(camera) & 0x20)) ||
                   (ds4 && (k.GetCameraExInfo(camera) & 0x100));
        case kPBNASExInfo2:
            // A bit of its own that does not include the presence bit, so this fact can be true
            // while kPBNASExInfo1 is false.
            return (ms2 && (k.GetCameraMSExInfo(camera) & 0x80)) ||
                   (ds4 && (k.GetCameraExInfo(camera) & 0x400));
        case kPBNASExInfo3:
            // 0x60 is the presence bit 0x20 with 0x40; 0x300 is the presence bit 0x100 with 0x200.
            return (ms2 && Has(k.GetCameraMSExInfo(camera), 0x60)) ||
                   (ds4 && Has(k.GetCameraExInfo(camera), 0x300));
        case kPCapaInfo:
            return k.GetCameraCapability(camera) & 0x100;
        case kTCapaInfo:
            return k.GetCameraCapability(camera) & 0x200;
        case kZCapaInfo:
            return k.GetCameraCapability(camera) & 0x400;
        case kIrisCapaInfo:
            return k.GetCameraCapability(camera) & 0x80000;
        case kFocusCapaInfo:
            return k.GetCameraCapability(camera) & 0x100000;
        case kPresetCapaInfo:
            return k.GetCameraCapability(camera) & 0x4000;
        case kDIntCapaInfo:
            return k.GetCameraCapability(camera) & 0x20000;
        case kTmalCapaInfo:
            return k.GetCameraCapability(camera) & 0x200000;
        case kWirelessCapaInfo:
            return k.GetCameraCapability(camera) & 0x40000;
        case kICRCapaInfo:
            return k.GetCameraCapability(camera) & 0x8;
        case k3GCapaInfo:
            return k.GetCameraCapability(camera) & 0x2;
        case kQualitySettable: {
            // State 1 is required for both server types, before any user or mode is looked at.
            if (k.GetCameraState(camera) != 1)
                return false;
            const uint32_t u = k.GetMSUserType(camera);
            if (ms2) {
                // The parent server must itself have no parent; a camera below a nested type 2
                // server is not settable whatever the user type.
                const bool top =
                    m_serverKernel->GetParentServerFromServer(k.GetParentServerFromCamera(camera)) == 0;
                return top && (u == 0 || u == 2 || u == 3);
            }
            if (!ds4 || u == 4 || u == 5)
                return false;
            const uint32_t m = k.GetMSConnectMode(camera);
            const uint32_t ds = k.GetCameraExInfo(camera);
            // Mode 2 is enough by itself. Mode 1 also needs bit 0x1 and must not have both bits of
            // 0xC: 0x5 is settable, 0xD is not.
            return m == 2 || (m == 1 && (ds & 0x1) && !Has(ds, 0xC));
        }
        case kRTOnline:
            // For type 2 any state but 3 counts, while kRTOnlineEx below accepts only state 1;
            // state 2 therefore gives true here and false there. For type 4 the two facts are the
            // same.
            return (ms2 && k.GetCameraState(camera) != 3) || (ds4 && (k.GetCameraExInfo(camera) & 0x1));
        case kRTOnlineEx:
            return (ms2 && k.GetCameraState(camera) == 1) || (ds4 && (k.GetCameraExInfo(camera) & 0x1));
        case kPBAutoValid: {
            if (ds4) {
                const uint32_t ds = k.GetCameraExInfo(camera);
                // Any one of four sources will do. The first two stand on their own bits, while
                // 0x41 and 0x301 also ask for the online bit 0x1: 0x40 alone gives false, 0x41
                // gives true.
                return Has(ds, 0x30) || Has(ds, 0x7000) || Has(ds, 0x41) || Has(ds, 0x301);
            }
            // State 2 rules the fact out here, although kRTOnline accepts it.
            if (!ms2 || k.GetCameraState(camera) == 2)
                return false;
            const uint32_t u = k.GetMSUserType(camera);
            if (u == 0 || u == 3 || u == 4 || u == 5)
                return true;
            // User type 2 depends on the card or the NAS being valid, and both need kRTOnline, so
            // state 3 gives false for this type but true for 0, 3, 4 and 5. User types not named
            // here get false.
            return u == 2 && (Compute(camera, kPBSDCardValid) || Compute(camera, kPBNASValid));
        }
        case kPBSDCardValid:
            // For type 4 this comes down to bits 0x1 and 0x40 of one word; for type 2 it is bit
            // 0x8 and a state other than 3.
            return Compute(camera, kRTOnline) && Compute(camera, kPBSDCardExInfo1);
        case kPBNASValid:
            return Compute(camera, kRTOnline) && Compute(camera, kPBNASExInfo1) &&
                   Compute(camera, kPBNASExInfo3);
        case kPriExpired:
            return k.GetCameraPriExInfo(camera) & 0x1;
        case kPriForbidden:
            return k.GetCameraPriExInfo(camera) & 0x2;
        // The count is no fact; it shares the false result at the end.
        case kCameraFactCount:
            break;
    }
    return false;
}

// Zero means there is nothing to report, and SetLinestate ignores it. For a type 2 server state 1
// gives 1, states 2, 3 and 4 give 2, and other states give 0.
uint8_t CCameraExInfoMan::LineValue(uint32_t camera) {
    if (ServerType(camera) != 2)
        return 0;
    const uint32_t s = m_cameraKernel->GetCameraState(camera);
    if (s == 1)
        return 1;
    return s == 2 || s == 3 || s == 4 ? 2 : 0;
}

// Runs the steps in list order. A group raises its event once, however many of its facts changed,
// and an unchanged group raises nothing, so callers may pass more steps than strictly needed.
void CCameraExInfoMan::Refresh(uint32_t camera, const std::vector<int>& steps) {
    for (int step : steps) {
        // Has to come before the table lookup, as -1 is no valid index. SetLinestate copes with a
        // missing camera itself.
        if (step == kLineStep) {
            SetLinestate(camera, LineValue(camera));
            continue;
        }
        // A listener may have removed the camera during an earlier step's event.
        CameraExInfoItem* item = Find(camera);
        // Without the entry the remaining steps have nothing to compare with, so the whole run
        // ends.
        if (item == nullptr)
            return;
        const EventFacts& group = kEventFacts[step];
        bool values[3] = {};
        bool changed = false;
        for (int i = 0; i < group.count; ++i) {
            // The new values are gathered aside first, so the cache is touched only if at least
            // one of them differs.
            values[i] = Compute(camera, static_cast<CameraFact>(group.first + i));
            changed = changed || values[i] != item->facts[group.first + i];
        }
        if (!changed)
            continue;
        // The whole group is written before the event, so a listener never sees half of it
        // updated. The item must not be used after the raise, as it may be gone by then.
        for (int i = 0; i < group.count; ++i)
            item->facts[group.first + i] = values[i];
        (this->*kEventRaise[step])(camera);
    }
}

void CCameraExInfoMan::OnCameraAppendEx(uint32_t camera) {
    // A repeated append keeps the existing entry with its running alarms, and 0 is refused because
    // Find treats it as no camera.
    if (camera == 0 || m_cameras.count(camera) != 0)
        return;
    // All facts are computed up front without raising anything, so later refreshes report only
    // differences from this starting point.
    CameraExInfoItem item;
    for (int f = 0; f < kCameraFactCount; ++f)
        item.facts[f] = Compute(camera, static_cast<CameraFact>(f));
    m_cameras.emplace(camera, std::move(item));
}

// Drops the alarm flags and stamps along with the facts and raises no event. Pointers from Find to
// this entry are dead afterwards; an unknown camera is simply ignored.
void CCameraExInfoMan::OnCameraRemoveEx(uint32_t camera) {
    m_cameras.erase(camera);
}

void CCameraExInfoMan::OnCameraMSExInfoChange(uint32_t camera) {
    Refresh(camera, kExInfoSteps);
}
// Uses the same list as the MS change, since many facts depend on either word according to the
// server type.
void CCameraExInfoMan::OnCameraDSExInfoChange(uint32_t camera) {
    Refresh(camera, kExInfoSteps);
}
void CCameraExInfoMan::OnCameraPriExInfoChange(uint32_t camera) {
    Refresh(camera, kRightSteps);
}
void CCameraExInfoMan::OnCameraStateChange(uint32_t camera) {
    Refresh(camera, kStateSteps);
}
void CCameraExInfoMan::OnCameraGetCapability(uint32_t camera) {
    Refresh(camera, kCapabilitySteps);
}
void CCameraExInfoMan::OnCameraReMSType(uint32_t camera) {
    Refresh(camera, kConnectionSteps);
}

// ---- alarm flags ----

template <class Value>
Value CCameraExInfoMan::Read(uint32_t camera, Value CameraExInfoItem::*field, bool unackedOnly) {
    // For an unacked read, a running acknowledgement hides the value as zero, the same answer as
    // for an unknown camera. The stored flag itself is not changed.
    const CameraExInfoItem* item = Find(camera);
    return item == nullptr || (unackedOnly && item->AlarmAck != 0) ? Value() : item->*field;
}

// Lists the cameras whose field is non-zero, in rising id order as the map is sorted. With
// unackedOnly, cameras whose acknowledgement is still running are left out.
template <class Value>
std::vector<uint32_t> CCameraExInfoMan::Cameras(Value CameraExInfoItem::*field, bool unackedOnly) {
    std::vector<uint32_t> out;
    for (const auto& [camera, item] : m_cameras) {
        if (item.*field != 0 && (!unackedOnly || item.AlarmAck == 0))
            out.push_back(camera);
    }
    return out;
}
uint8_t CCameraExInfoMan::GetMotion(uint32_t camera) {
    return Read(camera, &CameraExInfoItem::Motion, false);
}
uint8_t CCameraExInfoMan::GetMotionUnacked(uint32_t camera) {
    return Read(camera, &CameraExInfoItem::Motion, true);
}
uint8_t CCameraExInfoMan::GetPlat(uint32_t camera) {
    return Read(camera, &CameraExInfoItem::Plat, false);
}
uint8_t CCameraExInfoMan::GetPlatUnacked(uint32_t camera) {
    return Read(camera, &CameraExInfoItem::Plat, true);
}
// Tick clears the flag but not the text, so the last text can still be read after the alarm has
// expired.
std::wstring CCameraExInfoMan::GetPlatInfo(uint32_t camera) {
    const CameraExInfoItem* item = Find(camera);
    return item == nullptr ? std::wstring() : item->PlatInfo;
}
uint8_t CCameraExInfoMan::GetLinestate(uint32_t camera) {
    return Read(camera, &CameraExInfoItem::Linestate, false);
}
uint8_t CCameraExInfoMan::GetLinestateUnacked(uint32_t camera) {
    return Read(camera, &CameraExInfoItem::Linestate, true);
}
uint32_t CCameraExInfoMan::GetNVRanalyze(uint32_t camera) {
    return Read(camera, &CameraExInfoItem::NVRanalyze, false);
}
uint32_t CCameraExInfoMan::GetNVRanalyzeUnacked(uint32_t camera) {
    return Read(camera, &CameraExInfoItem::NVRanalyze, true);
}
// The seconds left as of the last timer pass; zero means no acknowledgement is running.
uint32_t CCameraExInfoMan::GetAlarmAck(uint32_t camera) {
    return Read(camera, &CameraExInfoItem::AlarmAck, false);
}

std::vector<uint32_t> CCameraExInfoMan::GetMotionCameras() {
    return Cameras(&CameraExInfoItem::Motion, false);
}
std::vector<uint32_t> CCameraExInfoMan::GetMotionCamerasUnacked() {
    return Cameras(&CameraExInfoItem::Motion, true);
}
std::vector<uint32_t> CCameraExInfoMan::GetPlatCameras() {
    return Cameras(&CameraExInfoItem::Plat, false);
}
std::vector<uint32_t> CCameraExInfoMan::GetPlatCamerasUnacked() {
    return Cameras(&CameraExInfoItem::Plat, true);
}
std::vector<uint32_t> CCameraExInfoMan::GetLinestateCameras() {
    return Cameras(&CameraExInfoItem::Linestate, false);
}
std::vector<uint32_t> CCameraExInfoMan::GetLinestateCamerasUnacked() {
    return Cameras(&CameraExInfoItem::Linestate, true);
}
std::vector<uint32_t> CCameraExInfoMan::GetNVRanalyzeCameras() {
    return Cameras(&CameraExInfoItem::NVRanalyze, false);
}
std::vector<uint32_t> CCameraExInfoMan::GetNVRanalyzeCamerasUnacked() {
    return Cameras(&CameraExInfoItem::NVRanalyze, true);
}

// Starts a countdown that hides the alarms from the unacked getters; zero ends it at once. The
// alarm flags stay as they are and no event is raised.
void CCameraExInfoMan::SetAlarmAck(uint32_t camera, uint32_t seconds) {
    CameraExInfoItem* item = Find(camera);
    if (item == nullptr)
        return;
    item->AlarmAck = seconds;
    item->AlarmAckTick = seconds != 0 ? GetTickCount() : 0;
    // A new countdown must not inherit the part of a second left over from the previous one.
    item->AlarmAckRemainder = 0;
}

// Covers only the cameras present now, all with one common start tick.
void CCameraExInfoMan::SetAlarmAckAll(uint32_t seconds) {
    const uint32_t now = GetTickCount();
    for (auto& [camera, item] : m_cameras) {
        item.AlarmAck = seconds;
        item.AlarmAckTick = seconds != 0 ? now : 0;
        item.AlarmAckRemainder = 0;
    }
}

// Replaces the whole flag set instead of adding to it, and leaves the stamps alone: a caller that
// turns a bit on must stamp it first, or Tick judges the bit by an old stamp.
void CCameraExInfoMan::SetMotion(uint32_t camera, uint8_t flags) {
    CameraExInfoItem* item = Find(camera);
    if (item == nullptr || item->Motion == flags)
        return;
    // Worked out before the old value is overwritten. 0 to 0x01 and 0x03 to 0 raise the event;
    // 0x01 to 0x03 is stored silently.
    const bool edge = item->Motion == 0 || flags == 0;
    item->Motion = flags;
    if (edge)
        OnCameraMotion(camera);
}

// Follows the same edge rule as SetMotion; PlatTick and PlatInfo are left to the caller.
void CCameraExInfoMan::SetPlat(uint32_t camera, uint8_t value) {
    CameraExInfoItem* item = Find(camera);
    if (item == nullptr || item->Plat == value)
        return;
    const bool edge = item->Plat == 0 || value == 0;
    item->Plat = value;
    if (edge)
        OnCameraPlat(camera);
}

void CCameraExInfoMan::SetLinestate(uint32_t camera, uint8_t value) {
    CameraExInfoItem* item = Find(camera);
    // Zero is ignored, not taken as a clear, so a non-zero flag is cleared by Tick alone.
    if (value == 0 || item == nullptr)
        return;
    if (item->LinestateLast == 0) {
        // The first value after the camera appeared says nothing new.
        item->Linestate = 0;
        item->LinestateLast = value;
        item->LinestateTick = 0;
        return;
    }
    // Compares with the last known value, not with the flag. After a change from 1 to 2 the flag
    // expires to 0, but a further 2 stays quiet and only a 1 raises again.
    if (item->LinestateLast == value)
        return;
    item->LinestateLast = value;
    item->Linestate = value;
    item->LinestateTick = GetTickCount();
    OnCameraLinestate(camera);
}

void CCameraExInfoMan::SetNVRanalyze(uint32_t camera, uint32_t bits) {
    if (bits != 0 && (bits & kAnalysisAlarmBit) == 0)
        return;
    CameraExInfoItem* item = Find(camera);
    // The same word again does not restart its minute, unlike a repeated motion bit, whose stamp
    // is renewed.
    if (item == nullptr || item->NVRanalyze == bits)
        return;
    const uint32_t old = item->NVRanalyze;
    item->NVRanalyze = bits;
    item->NVRanalyzeTick = bits != 0 ? GetTickCount() : 0;
    // Going from one non-zero word to another stores the new word and restarts the time, but
    // raises no event.
    if (bits == 0 || old == 0)
        OnCameraNVRanalyze(camera);
}

void CCameraExInfoMan::OnCameraLogEvent(uint32_t camera, uint32_t eventType, uint32_t eventBits) {
    CameraExInfoItem* item = Find(camera);
    if (item == nullptr || eventType != 1)
        return;
    const uint32_t now = GetTickCount();
    uint8_t reported = 0;
    for (int i = 0; i < 5; ++i) {
        if (eventBits & kMotionBits[i]) {
            // Stamped even if the bit is already set, so a repeated event keeps its bit alive for
            // another minute.
            item->MotionTick[i] = now;
            reported |= kMotionBits[i];
        }
    }
    const uint8_t merged = item->Motion | reported;
    if (reported == 0 || merged == item->Motion)
        return;
    // With flags already up, the added bit crosses no edge, so it is stored directly; only the
    // first bit goes through SetMotion and raises the event.
    if (item->Motion != 0)
        item->Motion = merged;
    else
        SetMotion(camera, merged);
}

void CCameraExInfoMan::OnCameraPlatEvent(uint32_t camera, uint32_t eventCode, const wchar_t* text) {
    CameraExInfoItem* item = Find(camera);
    if (item == nullptr || (eventCode & 0x1) == 0)
        return;
    // Each such event renews the stamp and replaces the text, even when the flag is already up and
    // no event is raised. A null text is stored as empty.
    item->PlatTick = GetTickCount();
    item->PlatInfo = text != nullptr ? text : L"";
    if ((item->Plat | 1) != item->Plat)
        SetPlat(camera, item->Plat | 1);
}

void CCameraExInfoMan::OnCameraMSDeviceAlarm(uint32_t camera, const ServerMan::DeviceAlarmRecord* alarm) {
    if (alarm == nullptr || Find(camera) == nullptr)
        return;
    // A zero word is skipped rather than passed on, as SetNVRanalyze would take it as a clear.
    if (alarm->words[0] != 0)
        SetNVRanalyze(camera, alarm->words[0]);
}

// Each step may raise an event whose listener drops the camera, so the entry is found anew.
void CCameraExInfoMan::Tick(uint32_t camera, uint32_t now) {
    // Not checked for null: the caller must pass a camera that is in the map at this moment, as
    // OnWindowTimer does.
    CameraExInfoItem* item = Find(camera);
    // Bits are removed from a copy, because SetMotion compares with the stored flags; had they
    // been cleared already, it would find no change and raise nothing.
    uint8_t motion = item->Motion;
    for (int i = 0; i < 5; ++i) {
        // Each bit runs on its own stamp: one set at tick 5000 expires from tick 65000 on. Across
        // the wrap, start 0xFFFFFF00 and now 0x100 count as 255 + 256 = 511 ms.
        if ((motion & kMotionBits[i]) && TickExpired(item->MotionTick[i], now)) {
            motion &= static_cast<uint8_t>(~kMotionBits[i]);
            item->MotionTick[i] = 0;
        }
    }
    if (motion != item->Motion) {
        // While other bits remain, the change is silent: 0x03 losing 0x01 becomes 0x02 without an
        // event.
        if (motion != 0)
            item->Motion = motion;
        else
            SetMotion(camera, motion);
    }
    if ((item = Find(camera)) == nullptr)
        return;
    if ((item->Plat & 1) && TickExpired(item->PlatTick, now)) {
        item->PlatTick = 0;
        // Only bit 1 expires; if other bits are left, they are kept and no event goes out.
        const uint8_t plat = item->Plat & 0xFE;
        if (plat != 0)
            item->Plat = plat;
        else
            SetPlat(camera, plat);
    }
    if ((item = Find(camera)) == nullptr)
        return;
    if (item->Linestate != 0 && TickExpired(item->LinestateTick, now)) {
        // Cleared here directly because SetLinestate ignores zero. LinestateLast stays, so the
        // next refresh with the same line value does not raise the alarm again.
        item->Linestate = 0;
        item->LinestateTick = 0;
        OnCameraLinestate(camera);
    }
    if ((item = Find(camera)) == nullptr)
        return;
    if (item->NVRanalyze != 0 && TickExpired(item->NVRanalyzeTick, now)) {
        item->NVRanalyzeTick = 0;
        // Zero always counts as an edge from a non-zero word, so this raises the event.
        SetNVRanalyze(camera, 0);
    }
    if ((item = Find(camera)) == nullptr || item->AlarmAck == 0)
        return;
    // Whole seconds are taken off and the rest is carried over, so uneven timer calls lose no
    // time. With 10 s left, 2700 ms elapsed and 400 ms carried, ms is 1100 and seconds is 3; 7 s
    // remain and 100 ms are carried on.
    const uint32_t elapsed = TickElapsed(item->AlarmAckTick, now);
    const uint32_t ms = elapsed % 1000 + item->AlarmAckRemainder;
    const uint32_t seconds = elapsed / 1000 + ms / 1000;
    if (item->AlarmAck > seconds) {
        item->AlarmAck -= seconds;
        item->AlarmAckTick = now;
        item->AlarmAckRemainder = ms % 1000;
    } else {
        // Reached also when exactly the remaining seconds have passed. No event marks the end;
        // alarms that are still set simply show up again in the unacked getters.
        item->AlarmAck = 0;
        item->AlarmAckTick = 0;
        item->AlarmAckRemainder = 0;
    }
}

// Events of one camera come before those of the next; a listener may remove cameras meanwhile,
// so the walk goes on from the next key instead of a held iterator.
void CCameraExInfoMan::OnWindowTimer(uint32_t) {
    // One tick value serves the whole pass, so all cameras are judged at the same moment.
    const uint32_t now = GetTickCount();
    for (auto it = m_cameras.begin(); it != m_cameras.end();) {
        // Copied out before Tick, since the entry behind the iterator may be erased during it.
        const uint32_t camera = it->first;
        Tick(camera, now);
        // Works whether or not the camera is still there. An entry added meanwhile with a higher
        // id is visited in this same pass.
        it = m_cameras.upper_bound(camera);
    }
}
