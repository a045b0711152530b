#pragma once
// Frame records across the layers: the server tree's and the buffer manager's records hold the
// application's MediaFrame values in another order; these copy them field by field.
#include "base/MediaFrame.h"
#include "media/buffer/BufferFrame.h"
#include "app/model/playback/PBDownInfo.h"
#include "app/devices/ICameraLocalSearch.h"
#include "app/model/servers/ServerRecords.h"
#include "media/record/IBinPlaybackManage.h"
#include "media/record/RecordTypes.h"
#include "serverman/ServerManSinks.h"
#include "serverman/camera/CameraItem.h"
#include "serverman/camera/CameraRules.h"
#include "serverman/onlinecmd/PTZAreaZoom.h"
#include "serverconn/MSRecordBodies.h"
#include "serverman/server/ConnServerParam.h"
#include "serverman/server/DServerItem.h"
#include "serverman/server/ServerManage.h"
#include "app/config/SettingRecords.h"

// The records' packet pointer has no place in MediaFrame's 32-bit value 1, which stays 0; value 2
// carries the packet length.
MediaFrame FromServerManMediaFrame(const ServerMan::MediaFrameRecord& frame);
MediaFrame FromServerManMediaFrame(const BufferMan::BufferFrame& frame);
// The frame's data becomes the whole packet (the payload is the packet's tail, so all of it).
BufferMan::BufferFrame ToBufferMediaFrame(const MediaFrame& frame);
// The record managers' frame: the packet is found from value 2, since the payload is its tail.
RecordMan::BinFrame ToRecordMediaFrame(const MediaFrame& frame);
// A frame handed out by local playback; value 2 carries its packet length.
MediaFrame FromPBLocalMediaFrame(const RecordMan::BinFrame& frame);

// Camera and server records of the server tree as the application keeps them; texts are copied,
// a missing record gives an empty one.
CameraQualityInfo FromServerManCameraQuality(const ServerMan::CameraQuality* quality);
ServerMan::CameraQuality ToServerManCameraQuality(const CameraQualityInfo& quality);
CameraConnInfo FromServerManTextInfo(const ServerMan::ServerConnAddress* info);
DeviceTextInfo FromServerManTextValue(const ServerMan::ServerAddressInfo* info);
// The second-factor check's text goes to the SMS sender in the system code page.
ServerItemText FromServerManNarrowTextInfo(const ServerMan::SMSCheckInfo* info);
ServerPrivilegeInfo FromServerManStatusPair(const ServerMan::LoginFlagInfo* info);
// The tree's three words (flags, denied-rights mask, viewing-time limit) in that order.
ServerPrivilegeInfo FromServerManStatusPair(const ServerMan::ServerFlagInfo* info);
// Each part's current address is shown once: listed among the others when its flag is clear, kept
// apart (and dropped from the list) when it is set.
DeviceDetailInfo FromServerManTextListInfo(const ServerMan::ConnServerParam* param);
ServerLoginInfo FromServerManLoginInfo(const ServerMan::ServerLoginParam* param);
// The records built here point into the given record's texts: they are valid while it lives
// unchanged, and the tree copies what it keeps.
ServerMan::ServerLoginParam ToServerManLoginInfo(const ServerLoginInfo& info);
ServerMan::ImageUpdateParam ToServerManImageUpdateInfo(const ImageUpdateParam& param);

// The server layer's recording request: the same fields, with the flag and the speed code trading
// places.
ServerMan::PlaybackRequest ToServerManRecordQuery(const PBDownInfo& info);
// The local-playback layer's request: the same fields, with the flag and the speed code trading
// places.
RecordMan::PlayRequest ToPBLocalRecordQuery(const PBDownInfo& info);
// A device the LAN search found, as a local server record; the model text stays empty and the
// password is the caller's.
LocalServerInfo FromCameraSearchInfo(const CameraSearchMan::CameraSearchInfo& info);

// Online-command records. The tree's preset answers carry numbers only, so a preset's name stays
// empty; a preset handed to the tree points into the given record's name.
PresetInfo FromServerManPresetInfo(const ServerMan::PresetValue& preset);
ServerMan::PresetParam ToServerManPresetInfo(const PresetInfo& preset);
PTZPosInfo FromServerManPTZPos(const ServerMan::PTZPosition& position);
ServerMan::PTZPosition ToServerManPTZPos(const PTZPosInfo& position);
// The area zoom's position: its change bits are the validity bits.
PTZPosInfo FromServerManPTZPos(const ServerMan::AreaZoomPosition& position);
ServerMan::AreaZoomPosition ToServerManAreaZoomPos(const PTZPosInfo& position);
// Pan, tilt or zoom without its validity bit becomes 0.
void ClearInvalidPTZPos(PTZPosInfo& position);
SDRecordStatusInfo FromServerManSDRecordStatus(const ServerMan::SDRecordStatus& status);
// Each entry's bytes become one integer each, and back.
PresetScheduleInfo FromServerManPresetSchedule(const ServerConn::MSPresetSchedule& schedule);
// False (and `out` untouched) when the schedule does not fit the camera's record: more than 255
// entries or items, or an entry of more than 255 values.
bool ToServerManPresetSchedule(const PresetScheduleInfo& schedule, ServerConn::MSPresetSchedule& out);
