/*
 * Keeps picture values and two display flags per camera, in three separate tables chosen by play
 * mode. CBCHSManBase does the storing, and its two derived classes register as sinks for the
 * removal of cameras. CBCHSMan owns the tables and passes each call to the one Table() picks, so
 * one camera id can hold different values in different modes.
 */
#include "app/model/settings/BCHSMan.h"

// Returns null for an unknown camera. The getters use it because operator[] would add a record
// just by reading.
const CBCHSManBase::Record* CBCHSManBase::Find(uint32_t camera) const {
    const auto it = m_records.find(camera);
    return it != m_records.end() ? &it->second : nullptr;
}

void CBCHSManBase::SetBCHS(uint32_t camera, int brightness, int contrast, int hue, int saturation) {
    // Creates the record on first use; the flags of an existing one stay as they are.
    Record& record = m_records[camera];
    record.brightness = brightness;
    record.contrast = contrast;
    record.hue = hue;
    record.saturation = saturation;
}

void CBCHSManBase::GetBCHS(uint32_t camera, int* brightness, int* contrast, int* hue, int* saturation) {
    const Record* found = Find(camera);
    // An unknown camera reads as a default Record, the same values a new entry starts with.
    // Callers may pass null for values they don't want.
    const Record record = found != nullptr ? *found : Record();
    if (brightness != nullptr)
        *brightness = record.brightness;
    if (contrast != nullptr)
        *contrast = record.contrast;
    if (hue != nullptr)
        *hue = record.hue;
    if (saturation != nullptr)
        *saturation = record.saturation;
}

void CBCHSManBase::SetDisplayFlagA(uint32_t camera, bool on) {
    // May create the record, in which case its picture values are the defaults and GetBCHS returns
    // the same as before.
    m_records[camera].flagA = on;
}

void CBCHSManBase::SetDisplayFlagB(uint32_t camera, bool on) {
    m_records[camera].flagB = on;
}

bool CBCHSManBase::GetDisplayFlagA(uint32_t camera) {
    const Record* record = Find(camera);
    return record != nullptr && record->flagA;
}

bool CBCHSManBase::GetDisplayFlagB(uint32_t camera) {
    const Record* record = Find(camera);
    return record != nullptr && record->flagB;
}

CBCHSManTele::CBCHSManTele(CameraRemoveObservable* cameraKernelMan) : m_cameraKernelMan(cameraKernelMan) {
    m_cameraKernelMan->Register(this);
}

// The observable is called again here, so it must outlive this table.
CBCHSManTele::~CBCHSManTele() {
    m_cameraKernelMan->Unregister(this);
}

CBCHSManLocal::CBCHSManLocal(ICameraLocalMan* cameraLocalMan) : m_cameraLocalMan(cameraLocalMan) {
    // The cast names the sink interface to register, and the destructor must use the same one.
    m_cameraLocalMan->Register(static_cast<ICameraLocalRemoveSink*>(this));
}

CBCHSManLocal::~CBCHSManLocal() {
    m_cameraLocalMan->Unregister(static_cast<ICameraLocalRemoveSink*>(this));
}

CBCHSMan::CBCHSMan(IPlayModeMan* playModeMan, CameraRemoveObservable* cameraKernelMan,
                   ICameraLocalMan* cameraLocalMan)
    : m_playModeMan(playModeMan),
      m_live(std::make_unique<CBCHSManTele>(cameraKernelMan)),
      m_remote(std::make_unique<CBCHSManTele>(cameraKernelMan)),
      m_local(std::make_unique<CBCHSManLocal>(cameraLocalMan)) {}

// Each table unregisters itself as it is destroyed, so both camera managers must still exist at
// this point.
CBCHSMan::~CBCHSMan() {
    m_live.reset();
    m_remote.reset();
    m_local.reset();
}

// The mode is asked on each call. A brightness set in mode 2 isn't seen in mode 4, but is there
// again after switching back; modes other than 2 and 4 share the live table.
IBCHSMan& CBCHSMan::Table() {
    switch (m_playModeMan->GetPlayMode()) {
        case 2:
            return *m_remote;
        case 4:
            return *m_local;
        default:
            return *m_live;
    }
}

void CBCHSMan::SetBCHS(uint32_t camera, int brightness, int contrast, int hue, int saturation) {
    Table().SetBCHS(camera, brightness, contrast, hue, saturation);
}

void CBCHSMan::GetBCHS(uint32_t camera, int* brightness, int* contrast, int* hue, int* saturation) {
    Table().GetBCHS(camera, brightness, contrast, hue, saturation);
}

void CBCHSMan::SetDisplayFlagA(uint32_t camera, bool on) {
    Table().SetDisplayFlagA(camera, on);
}

void CBCHSMan::SetDisplayFlagB(uint32_t camera, bool on) {
    Table().SetDisplayFlagB(camera, on);
}

bool CBCHSMan::GetDisplayFlagA(uint32_t camera) {
    // A flag set in one mode reads false in another whose table has no record for the camera.
    return Table().GetDisplayFlagA(camera);
}

bool CBCHSMan::GetDisplayFlagB(uint32_t camera) {
    return Table().GetDisplayFlagB(camera);
}
