/*
 * Gives the control's code typed calls for reporting to the page: a firing method takes plain C++
 * values, and the private Fire takes the event's dispatch id together with the arguments as
 * VARIANTs. The proxy keeps no list of sinks; it reaches them through the connection point it was
 * built with. EventTable describes the same events as data, so a change to an event's arguments
 * has to be made in the table and in the method.
 */
#pragma once
// The events the control fires at the page, and the proxy that fires them: one firing function per
// event, each calling every connected sink in connection order and answering the last result.
#include <initializer_list>

#include "platform/com/atl.h"

namespace plovix {

// Ids, names, argument kinds (declaration order) and help texts of the event interface.
const zcom::DispTable& EventTable();

// The reference member leaves a proxy copyable but not assignable, and a copy fires at the same
// connection point.
class CProxy_IPlovixEvents {
public:
    explicit CProxy_IPlovixEvents(zcom::ConnectionPoint& point) : point_(point) {}

    LONG Fire_EventReady();
    LONG Fire_EventServerAppend(LONG lServerKey);
    LONG Fire_EventServerRemove(LONG lServerKey);
    LONG Fire_EventServerType(LONG lServerKey, LONG lType);
    LONG Fire_EventServerState(LONG lServerKey, LONG lState);
    LONG Fire_EventCameraListReady(LONG lServerKey);
    LONG Fire_EventGroupAppend(LONG lGroupKey, LPCWSTR szName);
    LONG Fire_EventGroupRemove(LONG lGroupKey);
    LONG Fire_EventGroupRename(LONG lGroupKey, LPCWSTR szName);
    LONG Fire_EventCameraAppend(LONG lCameraKey, LPCWSTR szName);
    LONG Fire_EventCameraRemove(LONG lCameraKey);
    LONG Fire_EventCameraRename(LONG lCameraKey, LPCWSTR szName);
    LONG Fire_EventCameraType(LONG lCameraKey, LONG lType);
    LONG Fire_EventCameraState(LONG lCameraKey, LONG lState);
    // Resolution comes before frame rate here, while IPlovix's SetQuality and GetQuality take the
    // frame rate first. All three are SHORT, so swapped arguments still compile.
    LONG Fire_EventCameraQuality(LONG lCameraKey, SHORT sRes, SHORT sFps, SHORT sBps);
    LONG Fire_EventCameraExInfo(LONG lCameraKey, LONG lExInfo);
    LONG Fire_EventGetPreset(LONG lCameraKey, LONG lIndex, LPCWSTR szName);
    LONG Fire_EventRecordDate(LONG lCameraKey, LPCWSTR szDate);
    LONG Fire_EventRecordHour(LONG lCameraKey, LPCWSTR szHour);
    LONG Fire_EventRecordMinu(LONG lCameraKey, LPCWSTR szMinu);
    LONG Fire_EventRecordDateJump(LONG lCameraKey, LONG lDate);
    LONG Fire_EventRecordHourJump(LONG lCameraKey, SHORT sHour);
    LONG Fire_EventRecordMinuJump(LONG lCameraKey, SHORT sMinu);
    LONG Fire_EventRecordSecoJump(LONG lCameraKey, SHORT sSeco);
    LONG Fire_EventActiveChange(LONG lCameraKey);
    LONG Fire_EventVideoSizeChange(LONG lCameraKey, LONG lWidth, LONG lHeight);
    LONG Fire_EventStartReceiveMediaData(LONG lCameraKey);
    // pVal is passed by address, so it must point to a LONG that stays valid until the call
    // returns.
    LONG Fire_EventVideoLButtonDblClk(LONG lCameraKey, LONG lCX, LONG lCY, LONG* pVal);
    LONG Fire_EventVolumeChange(LONG lVolume);
    LONG Fire_EventCameraPlaybackFinish(LONG lCameraKey);
    LONG Fire_EventCameraRecordQuality(LONG lCameraKey, SHORT sRes, SHORT sFps, SHORT sBps);
    LONG Fire_EventCameraMSExInfo(LONG lCameraKey, LONG lMSExInfo);
    LONG Fire_EventCameraMove(LONG lCameraKey);
    LONG Fire_EventGroupMove(LONG lGroupKey);
    LONG Fire_EventMicVolumeChange(LONG lVolume);
    LONG Fire_EventCameraFullScreen(LONG lCameraKey);
    LONG Fire_EventMediaState(LONG lCameraKey, LONG lState);
    LONG Fire_EventGetControlDO(LONG lCameraKey, LONG lEnable, LONG lInterval);
    LONG Fire_EventServerRename(LONG lServerKey, LPCWSTR szName);
    LONG Fire_EventServerMove(LONG lServerKey);
    LONG Fire_EventReceiveMediaData(LONG lCameraKey, LONG lType, LONG lSequence, LONG lWidth, LONG lHeight,
                                    VARIANT* pData);
    // Has the same parameter types and names as Fire_EventCameraMSExInfo but is a separate event,
    // so the compiler cannot catch a mix-up.
    LONG Fire_EventCameraPriExInfo(LONG lCameraKey, LONG lMSExInfo);
    LONG Fire_EventCameraSnapshot3(LONG lCameraKey, LONG lSnapType, LPCWSTR szResult);

private:
    // An initializer_list merely refers to a temporary array, so the arguments must not be kept
    // beyond the call.
    LONG Fire(DISPID id, std::initializer_list<VARIANT> args);

    // Borrowed, not owned: the connection point has to outlive the proxy.
    zcom::ConnectionPoint& point_;
};

}  // namespace plovix
