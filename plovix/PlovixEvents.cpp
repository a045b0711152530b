/*
 * Describes the control's events to its container and sends them to the connected sinks. Each
 * Fire_ method packs its typed arguments into VARIANTs in the declared order and passes them with
 * its event's id to Fire, which reverses them, calls the connection point and then releases them.
 * The ids 1 to 43 stand as plain numbers both in the table and in the Fire_ methods, and the
 * argument types are written in both places too. Nothing here compares the two, so a change to an
 * event has to be made on both sides.
 */
#include "plovix/PlovixEvents.h"

#include <algorithm>
#include <vector>

namespace plovix {

// Builds the table on the first call and hands out the same object from then on, so the reference
// stays good between calls. The argument types of a row are listed in the order of the Fire_
// method's parameters, not in the reversed order in which the sinks receive them.
const zcom::DispTable& EventTable() {
    // A page's handlers are bound to these ids and names, so a new event takes the next free id;
    // renumbering a row would send existing handlers the wrong event.
    static const zcom::DispTable table({
        {1, L"EventReady", VT_EMPTY, {}, L"method EventReady"},
        {2, L"EventServerAppend", VT_EMPTY, {VT_I4}, L"method EventServerAppend"},
        {3, L"EventServerRemove", VT_EMPTY, {VT_I4}, L"method EventServerRemove"},
        {4, L"EventServerType", VT_EMPTY, {VT_I4, VT_I4}, L"method EventServerType"},
        {5, L"EventServerState", VT_EMPTY, {VT_I4, VT_I4}, L"method EventServerState"},
        {6, L"EventCameraListReady", VT_EMPTY, {VT_I4}, L"method EventCameraListReady"},
        {7, L"EventGroupAppend", VT_EMPTY, {VT_I4, VT_BSTR}, L"method EventGroupAppend"},
        {8, L"EventGroupRemove", VT_EMPTY, {VT_I4}, L"method EventGroupRemove"},
        {9, L"EventGroupRename", VT_EMPTY, {VT_I4, VT_BSTR}, L"method EventGroupRename"},
        {10, L"EventCameraAppend", VT_EMPTY, {VT_I4, VT_BSTR}, L"method EventCameraAppend"},
        {11, L"EventCameraRemove", VT_EMPTY, {VT_I4}, L"method EventCameraRemove"},
        {12, L"EventCameraRename", VT_EMPTY, {VT_I4, VT_BSTR}, L"method EventCameraRename"},
        {13, L"EventCameraType", VT_EMPTY, {VT_I4, VT_I4}, L"method EventCameraType"},
        {14, L"EventCameraState", VT_EMPTY, {VT_I4, VT_I4}, L"method EventCameraState"},
        {15, L"EventCameraQuality", VT_EMPTY, {VT_I4, VT_I2, VT_I2, VT_I2}, L"method EventCameraQuality"},
        {16, L"EventCameraExInfo", VT_EMPTY, {VT_I4, VT_I4}, L"method EventCameraExInfo"},
        {17, L"EventGetPreset", VT_EMPTY, {VT_I4, VT_I4, VT_BSTR}, L"method EventGetPreset"},
        {18, L"EventRecordDate", VT_EMPTY, {VT_I4, VT_BSTR}, L"method EventRecordDate"},
        {19, L"EventRecordHour", VT_EMPTY, {VT_I4, VT_BSTR}, L"method EventRecordHour"},
        {20, L"EventRecordMinu", VT_EMPTY, {VT_I4, VT_BSTR}, L"method EventRecordMinu"},
        {21, L"EventRecordDateJump", VT_EMPTY, {VT_I4, VT_I4}, L"method EventRecordDateJump"},
        {22, L"EventRecordHourJump", VT_EMPTY, {VT_I4, VT_I2}, L"method EventRecordHourJump"},
        {23, L"EventRecordMinuJump", VT_EMPTY, {VT_I4, VT_I2}, L"method EventRecordMinuJump"},
        {24, L"EventRecordSecoJump", VT_EMPTY, {VT_I4, VT_I2}, L"method EventRecordSecoJump"},
        {25, L"EventActiveChange", VT_EMPTY, {VT_I4}, L"method EventActiveChange"},
        {26, L"EventVideoSizeChange", VT_EMPTY, {VT_I4, VT_I4, VT_I4}, L"method EventVideoSizeChange"},
        {27, L"EventStartReceiveMediaData", VT_EMPTY, {VT_I4}, L"method EventStartReceiveMediaData"},
        {28,
         L"EventVideoLButtonDblClk",
         VT_EMPTY,
         {VT_I4, VT_I4, VT_I4, VT_I4 | VT_BYREF},
         L"method EventVideoLButtonDblClk"},
        {29, L"EventVolumeChange", VT_EMPTY, {VT_I4}, L"method EventVolumeChange"},
        {30, L"EventCameraPlaybackFinish", VT_EMPTY, {VT_I4}, L"method EventCameraPlaybackFinish"},
        {31,
         L"EventCameraRecordQuality",
         VT_EMPTY,
         {VT_I4, VT_I2, VT_I2, VT_I2},
         L"method EventCameraRecordQuality"},
        {32, L"EventCameraMSExInfo", VT_EMPTY, {VT_I4, VT_I4}, L"method EventCameraMSExInfo"},
        {33, L"EventCameraMove", VT_EMPTY, {VT_I4}, L"method EventCameraMove"},
        {34, L"EventGroupMove", VT_EMPTY, {VT_I4}, L"method EventGroupMove"},
        {35, L"EventMicVolumeChange", VT_EMPTY, {VT_I4}, L"method EventMicVolumeChange"},
        {36, L"EventCameraFullScreen", VT_EMPTY, {VT_I4}, L"method EventCameraFullScreen"},
        {37, L"EventMediaState", VT_EMPTY, {VT_I4, VT_I4}, L"method EventMediaState"},
        {38, L"EventGetControlDO", VT_EMPTY, {VT_I4, VT_I4, VT_I4}, L"method EventGetControlDO"},
        {39, L"EventServerRename", VT_EMPTY, {VT_I4, VT_BSTR}, L"method EventServerRename"},
        {40, L"EventServerMove", VT_EMPTY, {VT_I4}, L"method EventServerMove"},
        {41,
         L"EventReceiveMediaData",
         VT_EMPTY,
         {VT_I4, VT_I4, VT_I4, VT_I4, VT_I4, VT_VARIANT | VT_BYREF},
         L"method EventReceiveMediaData"},
        {42, L"EventCameraPriExInfo", VT_EMPTY, {VT_I4, VT_I4}, L"method EventCameraPriExInfo"},
        {43, L"EventCameraSnapshot3", VT_EMPTY, {VT_I4, VT_I4, VT_BSTR}, L"method EventCameraSnapshot3"},
    });
    return table;
}

namespace {

// Shared body of the helpers below: the caller names the type and supplies a function that writes
// the matching union member. The two must agree, because the receiver picks the member by vt
// alone. The VARIANT is returned as a plain copy, so a string in it is handed on and not
// duplicated.
template <class Fill>
VARIANT Make(VARTYPE type, Fill fill) {
    VARIANT v;
    // Clears the type before anything else is set, since a local VARIANT starts with undefined
    // contents.
    VariantInit(&v);
    v.vt = type;
    fill(v);
    return v;
}

// For the arguments the table lists as VT_I4: keys, states, sizes and other 32-bit values.
VARIANT Long(LONG value) {
    return Make(VT_I4, [&](VARIANT& v) { v.lVal = value; });
}

// For the arguments listed as VT_I2. Using Long here instead would send a type that the table does
// not announce.
VARIANT Short(SHORT value) {
    return Make(VT_I2, [&](VARIANT& v) { v.iVal = value; });
}

// A copy made for the call; Fire frees it afterwards.
VARIANT TextVariant(LPCWSTR value) {
    // A null text is sent as an empty string, so that a handler gets a string of length 0;
    // SysAllocString would answer null for a null source.
    return Make(VT_BSTR, [&](VARIANT& v) { v.bstrVal = SysAllocString(value ? value : L""); });
}

// Passes the address, so a sink writes straight into the caller's variable. That variable must
// outlive the call, and clearing this VARIANT afterwards leaves it untouched.
VARIANT LongRef(LONG* value) {
    return Make(VT_I4 | VT_BYREF, [&](VARIANT& v) { v.plVal = value; });
}

// Refers to the caller's VARIANT without copying its contents; the caller still owns it and clears
// it.
VARIANT VariantRef(VARIANT* value) {
    return Make(VT_VARIANT | VT_BYREF, [&](VARIANT& v) { v.pvarVal = value; });
}

}  // namespace

// Takes over the strings inside the arguments. The list's elements are constant and cannot be
// reordered, so they are copied into a vector; the copies are shallow and share the same strings,
// which is why only the vector's elements are cleared and the list's are left alone.
LONG CProxy_IPlovixEvents::Fire(DISPID id, std::initializer_list<VARIANT> args) {
    // The sinks receive the last argument first.
    std::vector<VARIANT> lastFirst(args.begin(), args.end());
    // IDispatch expects the arguments back to front: Fire_EventCameraState(7, 2) reaches the sinks
    // as 2, 7.
    std::reverse(lastFirst.begin(), lastFirst.end());
    // For an event without arguments the vector is empty and the count 0, so the data pointer is
    // not to be read.
    const LONG result = point_.Fire(id, lastFirst.data(), static_cast<UINT>(lastFirst.size()));
    // Runs only after the sinks have returned, since they read these same strings during the call.
    // VariantClear frees a VT_BSTR but leaves the target of a VT_BYREF argument alone.
    for (VARIANT& arg : lastFirst) {
        VariantClear(&arg);
    }
    return result;
}

// The one event without arguments; the empty list still goes through Fire like the others.
LONG CProxy_IPlovixEvents::Fire_EventReady() {
    return Fire(1, {});
}

LONG CProxy_IPlovixEvents::Fire_EventServerAppend(LONG lServerKey) {
    return Fire(2, {Long(lServerKey)});
}

LONG CProxy_IPlovixEvents::Fire_EventServerRemove(LONG lServerKey) {
    return Fire(3, {Long(lServerKey)});
}

LONG CProxy_IPlovixEvents::Fire_EventServerType(LONG lServerKey, LONG lType) {
    return Fire(4, {Long(lServerKey), Long(lType)});
}

LONG CProxy_IPlovixEvents::Fire_EventServerState(LONG lServerKey, LONG lState) {
    return Fire(5, {Long(lServerKey), Long(lState)});
}

LONG CProxy_IPlovixEvents::Fire_EventCameraListReady(LONG lServerKey) {
    return Fire(6, {Long(lServerKey)});
}

// The name is copied for the call, so the caller's buffer need not be a BSTR and may be changed or
// freed once this returns.
LONG CProxy_IPlovixEvents::Fire_EventGroupAppend(LONG lGroupKey, LPCWSTR szName) {
    return Fire(7, {Long(lGroupKey), TextVariant(szName)});
}

LONG CProxy_IPlovixEvents::Fire_EventGroupRemove(LONG lGroupKey) {
    return Fire(8, {Long(lGroupKey)});
}

LONG CProxy_IPlovixEvents::Fire_EventGroupRename(LONG lGroupKey, LPCWSTR szName) {
    return Fire(9, {Long(lGroupKey), TextVariant(szName)});
}

LONG CProxy_IPlovixEvents::Fire_EventCameraAppend(LONG lCameraKey, LPCWSTR szName) {
    return Fire(10, {Long(lCameraKey), TextVariant(szName)});
}

LONG CProxy_IPlovixEvents::Fire_EventCameraRemove(LONG lCameraKey) {
    return Fire(11, {Long(lCameraKey)});
}

LONG CProxy_IPlovixEvents::Fire_EventCameraRename(LONG lCameraKey, LPCWSTR szName) {
    return Fire(12, {Long(lCameraKey), TextVariant(szName)});
}

LONG CProxy_IPlovixEvents::Fire_EventCameraType(LONG lCameraKey, LONG lType) {
    return Fire(13, {Long(lCameraKey), Long(lType)});
}

LONG CProxy_IPlovixEvents::Fire_EventCameraState(LONG lCameraKey, LONG lState) {
    return Fire(14, {Long(lCameraKey), Long(lState)});
}

// The resolution comes before the frame rate here, while SetQuality and GetQuality of the control
// take the frame rate first. All three values are VT_I2, so a swap would pass every type check
// unnoticed.
LONG CProxy_IPlovixEvents::Fire_EventCameraQuality(LONG lCameraKey, SHORT sRes, SHORT sFps, SHORT sBps) {
    return Fire(15, {Long(lCameraKey), Short(sRes), Short(sFps), Short(sBps)});
}

LONG CProxy_IPlovixEvents::Fire_EventCameraExInfo(LONG lCameraKey, LONG lExInfo) {
    return Fire(16, {Long(lCameraKey), Long(lExInfo)});
}

LONG CProxy_IPlovixEvents::Fire_EventGetPreset(LONG lCameraKey, LONG lIndex, LPCWSTR szName) {
    return Fire(17, {Long(lCameraKey), Long(lIndex), TextVariant(szName)});
}

// The date, hour and minute events carry text, whereas the Jump events below carry a single
// number.
LONG CProxy_IPlovixEvents::Fire_EventRecordDate(LONG lCameraKey, LPCWSTR szDate) {
    return Fire(18, {Long(lCameraKey), TextVariant(szDate)});
}

LONG CProxy_IPlovixEvents::Fire_EventRecordHour(LONG lCameraKey, LPCWSTR szHour) {
    return Fire(19, {Long(lCameraKey), TextVariant(szHour)});
}

LONG CProxy_IPlovixEvents::Fire_EventRecordMinu(LONG lCameraKey, LPCWSTR szMinu) {
    return Fire(20, {Long(lCameraKey), TextVariant(szMinu)});
}

// The date is sent as VT_I4, unlike the hour, minute and second jumps, which use VT_I2.
LONG CProxy_IPlovixEvents::Fire_EventRecordDateJump(LONG lCameraKey, LONG lDate) {
    return Fire(21, {Long(lCameraKey), Long(lDate)});
}

LONG CProxy_IPlovixEvents::Fire_EventRecordHourJump(LONG lCameraKey, SHORT sHour) {
    return Fire(22, {Long(lCameraKey), Short(sHour)});
}

LONG CProxy_IPlovixEvents::Fire_EventRecordMinuJump(LONG lCameraKey, SHORT sMinu) {
    return Fire(23, {Long(lCameraKey), Short(sMinu)});
}

LONG CProxy_IPlovixEvents::Fire_EventRecordSecoJump(LONG lCameraKey, SHORT sSeco) {
    return Fire(24, {Long(lCameraKey), Short(sSeco)});
}

LONG CProxy_IPlovixEvents::Fire_EventActiveChange(LONG lCameraKey) {
    return Fire(25, {Long(lCameraKey)});
}

LONG CProxy_IPlovixEvents::Fire_EventVideoSizeChange(LONG lCameraKey, LONG lWidth, LONG lHeight) {
    return Fire(26, {Long(lCameraKey), Long(lWidth), Long(lHeight)});
}

LONG CProxy_IPlovixEvents::Fire_EventStartReceiveMediaData(LONG lCameraKey) {
    return Fire(27, {Long(lCameraKey)});
}

// The sink's answer comes back through pVal. Nothing here writes to it, so the caller sets the
// value that should hold when no handler answers.
LONG CProxy_IPlovixEvents::Fire_EventVideoLButtonDblClk(LONG lCameraKey, LONG lCX, LONG lCY, LONG* pVal) {
    return Fire(28, {Long(lCameraKey), Long(lCX), Long(lCY), LongRef(pVal)});
}

// The argument is the volume itself; no camera key goes with it.
LONG CProxy_IPlovixEvents::Fire_EventVolumeChange(LONG lVolume) {
    return Fire(29, {Long(lVolume)});
}

LONG CProxy_IPlovixEvents::Fire_EventCameraPlaybackFinish(LONG lCameraKey) {
    return Fire(30, {Long(lCameraKey)});
}

// Same order as EventCameraQuality: resolution, frame rate, bit rate. Only the id tells the two
// events apart.
LONG CProxy_IPlovixEvents::Fire_EventCameraRecordQuality(LONG lCameraKey, SHORT sRes, SHORT sFps,
                                                         SHORT sBps) {
    return Fire(31, {Long(lCameraKey), Short(sRes), Short(sFps), Short(sBps)});
}

LONG CProxy_IPlovixEvents::Fire_EventCameraMSExInfo(LONG lCameraKey, LONG lMSExInfo) {
    return Fire(32, {Long(lCameraKey), Long(lMSExInfo)});
}

LONG CProxy_IPlovixEvents::Fire_EventCameraMove(LONG lCameraKey) {
    return Fire(33, {Long(lCameraKey)});
}

LONG CProxy_IPlovixEvents::Fire_EventGroupMove(LONG lGroupKey) {
    return Fire(34, {Long(lGroupKey)});
}

LONG CProxy_IPlovixEvents::Fire_EventMicVolumeChange(LONG lVolume) {
    return Fire(35, {Long(lVolume)});
}

LONG CProxy_IPlovixEvents::Fire_EventCameraFullScreen(LONG lCameraKey) {
    return Fire(36, {Long(lCameraKey)});
}

LONG CProxy_IPlovixEvents::Fire_EventMediaState(LONG lCameraKey, LONG lState) {
    return Fire(37, {Long(lCameraKey), Long(lState)});
}

// The enable value and the interval follow the camera key in the same order as in SetControlDO.
LONG CProxy_IPlovixEvents::Fire_EventGetControlDO(LONG lCameraKey, LONG lEnable, LONG lInterval) {
    return Fire(38, {Long(lCameraKey), Long(lEnable), Long(lInterval)});
}

LONG CProxy_IPlovixEvents::Fire_EventServerRename(LONG lServerKey, LPCWSTR szName) {
    return Fire(39, {Long(lServerKey), TextVariant(szName)});
}

LONG CProxy_IPlovixEvents::Fire_EventServerMove(LONG lServerKey) {
    return Fire(40, {Long(lServerKey)});
}

// The five numbers go by value and the data by reference, so a large block is not copied for the
// call. After the reversal pData is the first element and the camera key the sixth. The caller
// keeps pData alive until this returns and clears it itself.
LONG CProxy_IPlovixEvents::Fire_EventReceiveMediaData(LONG lCameraKey, LONG lType, LONG lSequence,
                                                      LONG lWidth, LONG lHeight, VARIANT* pData) {
    return Fire(
        41, {Long(lCameraKey), Long(lType), Long(lSequence), Long(lWidth), Long(lHeight), VariantRef(pData)});
}

// Has the same argument types as EventCameraMSExInfo (id 32), so a wrong id here would raise that
// event without any type error.
LONG CProxy_IPlovixEvents::Fire_EventCameraPriExInfo(LONG lCameraKey, LONG lMSExInfo) {
    return Fire(42, {Long(lCameraKey), Long(lMSExInfo)});
}

// A null szResult reaches the page as an empty string, so a handler cannot tell the two apart.
LONG CProxy_IPlovixEvents::Fire_EventCameraSnapshot3(LONG lCameraKey, LONG lSnapType, LPCWSTR szResult) {
    return Fire(43, {Long(lCameraKey), Long(lSnapType), TextVariant(szResult)});
}

}  // namespace plovix
