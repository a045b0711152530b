#pragma once
// The picture adjustment service: one table per play mode, each call going to the table of the
// current mode. Tables forget a camera when it leaves the server tree or the local recordings.
#include <map>
#include <memory>

#include "app/config/RegisterMan.h"
#include "app/model/servers/ICameraKernelMan.h"
#include "app/model/servers/ICameraLocalMan.h"
#include "app/model/settings/IBCHSMan.h"
#include "app/model/settings/IPlayModeMan.h"

// One table.
class CBCHSManBase : public IBCHSMan, public ISingletonBase {
public:
    void SetBCHS(uint32_t camera, int brightness, int contrast, int hue, int saturation) override;
    void GetBCHS(uint32_t camera, int* brightness, int* contrast, int* hue, int* saturation) override;
    void SetDisplayFlagA(uint32_t camera, bool on) override;
    void SetDisplayFlagB(uint32_t camera, bool on) override;
    bool GetDisplayFlagA(uint32_t camera) override;
    bool GetDisplayFlagB(uint32_t camera) override;

protected:
    void Erase(uint32_t camera) { m_records.erase(camera); }

private:
    struct Record {
        int brightness = 0;
        int contrast = 0;
        int hue = 0;
        int saturation = 0;
        bool flagA = false;
        bool flagB = false;
    };
    const Record* Find(uint32_t camera) const;

    std::map<uint32_t, Record> m_records;
};

// The camera kernel's removal event, all that the server tables listen to.
using CameraRemoveObservable = zelk::IZelkObservable<ICameraRemoveSink>;

// The table of cameras of the servers.
class CBCHSManTele : public CBCHSManBase, public ICameraRemoveSink {
public:
    explicit CBCHSManTele(CameraRemoveObservable* cameraKernelMan);
    ~CBCHSManTele() override;
    CBCHSManTele(const CBCHSManTele&) = delete;
    CBCHSManTele& operator=(const CBCHSManTele&) = delete;
    void OnCameraRemove(uint32_t camera) override { Erase(camera); }

private:
    CameraRemoveObservable* m_cameraKernelMan;
};

// The table of cameras of local recordings.
class CBCHSManLocal : public CBCHSManBase, public ICameraLocalRemoveSink {
public:
    explicit CBCHSManLocal(ICameraLocalMan* cameraLocalMan);
    ~CBCHSManLocal() override;
    CBCHSManLocal(const CBCHSManLocal&) = delete;
    CBCHSManLocal& operator=(const CBCHSManLocal&) = delete;
    void OnCameraLocalRemove(uint32_t camera) override { Erase(camera); }

private:
    ICameraLocalMan* m_cameraLocalMan;
};

class CBCHSMan : public IBCHSMan, public ISingletonBase {
public:
    CBCHSMan(IPlayModeMan* playModeMan, CameraRemoveObservable* cameraKernelMan,
             ICameraLocalMan* cameraLocalMan);
    ~CBCHSMan() override;

    void SetBCHS(uint32_t camera, int brightness, int contrast, int hue, int saturation) override;
    void GetBCHS(uint32_t camera, int* brightness, int* contrast, int* hue, int* saturation) override;
    void SetDisplayFlagA(uint32_t camera, bool on) override;
    void SetDisplayFlagB(uint32_t camera, bool on) override;
    bool GetDisplayFlagA(uint32_t camera) override;
    bool GetDisplayFlagB(uint32_t camera) override;

private:
    // The table of the current play mode.
    IBCHSMan& Table();

    IPlayModeMan* m_playModeMan;
    std::unique_ptr<CBCHSManTele> m_live;
    std::unique_ptr<CBCHSManTele> m_remote;
    std::unique_ptr<CBCHSManLocal> m_local;
};
