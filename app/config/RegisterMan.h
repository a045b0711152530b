/*
 * Gives typed access to the settings through pairs of getters and setters that override
 * IRegisterMan, with text passed as wide strings, numbers as int and lists as vectors. Behind them
 * stand one XML document and two managers, all owned by the store and shared by its methods. A
 * changed flag links edits to saving: SetModified raises it, and Save depends on it. Choosing the
 * folder, loading and migrating old settings are private steps.
 */
#pragma once
// The one settings store of the program: an XML document in memory, kept on disk as the Base64 of
// its text in the configuration folder. `localgroups` belongs to the group manager, every other
// setting to `localsettings`. Saves write a temporary file and rename it over the old one.
#include <memory>
#include <string>

#include "app/config/ConfigFolder.h"
#include "app/config/ConfigerGroupMan.h"
#include "app/config/ConfigerSettingMan.h"
#include "app/config/IRegisterMan.h"

// A forward declaration is enough because the class holds the document only through a unique_ptr.
// It spares this header an include of the XML library, but the constructors and the destructor
// must then be defined where TiXmlDocument is complete.
class TiXmlDocument;

// Empty tag base of the application's managers.
class ISingletonBase {};

// The unique_ptr members make the class impossible to copy, so two stores never free the same
// document; pass it by reference or pointer. The settings getters are not const, so a const
// reference can give the file path or the changed flag but cannot read a setting.
class CRegisterMan : public IRegisterMan, public ISingletonBase {
public:
    // Loads from the user's configuration folder (or, when that cannot be made, the program's).
    CRegisterMan();
    // The same for a program folder with its configuration beside it (tests, tools).
    explicit CRegisterMan(const std::wstring& programFolder);
    // Takes the folders ready made from the caller. Because it is explicit, a ConfigFolders value
    // cannot turn into a whole store by accident where a const CRegisterMan& is expected.
    explicit CRegisterMan(const ConfigFolders& folders);

    // Text getters of this form return a copy and nothing else, so the result has no separate sign
    // for a missing setting.
    std::wstring GetLoginServer() override;
    bool SetLoginServer(const std::wstring& text) override;
    // Numbers come back through the reference while the bool reports the outcome, which keeps a
    // real 0 apart from a failed read. Test the result first: with int port = 0 and a false
    // result, the 0 may just be the caller's own start value.
    bool GetLoginPort(int& value) override;
    bool SetLoginPort(int value) override;
    std::wstring GetLoginUser() override;
    bool SetLoginUser(const std::wstring& text) override;
    std::wstring GetLoginPass() override;
    bool SetLoginPass(const std::wstring& text) override;
    bool GetLoginSavePass(int& value) override;
    bool SetLoginSavePass(int value) override;
    bool GetLoginReplace(int& value) override;
    bool SetLoginReplace(int value) override;
    std::wstring GetImageFTPServer() override;
    bool SetImageFTPServer(const std::wstring& text) override;
    bool GetImageFTPPort(int& value) override;
    bool SetImageFTPPort(int value) override;
    std::wstring GetImageFTPPath() override;
    bool SetImageFTPPath(const std::wstring& text) override;
    std::wstring GetImageFTPUser() override;
    bool SetImageFTPUser(const std::wstring& text) override;
    std::wstring GetImageFTPPass() override;
    bool SetImageFTPPass(const std::wstring& text) override;
    bool GetImageFTPSavePass(int& value) override;
    bool SetImageFTPSavePass(int value) override;
    bool GetImageUpdateShowCameraValid(int& value) override;
    bool SetImageUpdateShowCameraValid(int value) override;
    bool GetConnectType(int& value) override;
    bool SetConnectType(int value) override;
    bool GetConn80Port(int& value) override;
    bool SetConn80Port(int value) override;
    bool GetBufferType(int& value) override;
    bool SetBufferType(int value) override;
    std::wstring GetSnapShotPath() override;
    bool SetSnapShotPath(const std::wstring& text) override;
    bool GetSnapShotType(int& value) override;
    bool SetSnapShotType(int value) override;
    std::wstring GetRecordPath() override;
    bool SetRecordPath(const std::wstring& text) override;
    bool GetRecordReserveDay(int& value) override;
    bool SetRecordReserveDay(int value) override;
    bool GetRecordPolicy(int& value) override;
    bool SetRecordPolicy(int value) override;
    bool GetRecordAudio(int& value) override;
    bool SetRecordAudio(int value) override;
    std::wstring GetAutoRecordPath() override;
    bool SetAutoRecordPath(const std::wstring& text) override;
    bool GetAutoRecordTime(int& value) override;
    bool SetAutoRecordTime(int value) override;
    std::wstring GetDDNSURL() override;
    bool SetDDNSURL(const std::wstring& text) override;
    // Lists travel whole and by value. To add a third folder to a list of two, read the vector,
    // append to that copy and give all three to the setter; appending alone leaves the store as it
    // was.
    std::vector<std::wstring> GetPBLocalPathList() override;
    bool SetPBLocalPathList(const std::vector<std::wstring>& folders) override;
    std::vector<std::wstring> GetAVISourPathList() override;
    bool SetAVISourPathList(const std::vector<std::wstring>& folders) override;
    std::wstring GetAVIDestPath() override;
    bool SetAVIDestPath(const std::wstring& text) override;
    bool GetAVIStandard(int& value) override;
    bool SetAVIStandard(int value) override;
    bool GetShowOnlineCamera(int& value) override;
    bool SetShowOnlineCamera(int value) override;
    bool GetShowValidCamera(int& value) override;
    bool SetShowValidCamera(int value) override;
    bool GetAutoPageTime(int& value) override;
    bool SetAutoPageTime(int value) override;
    bool GetDirectShow(int& value) override;
    bool SetDirectShow(int value) override;
    bool GetDirectShowMode(int& value) override;
    bool SetDirectShowMode(int value) override;
    bool GetVideoPTZCtl(int& value) override;
    bool SetVideoPTZCtl(int value) override;
    bool GetDigitalZoom(int& value) override;
    bool SetDigitalZoom(int value) override;
    std::vector<ServerLoginInfo> GetServerList() override;
    bool SetServerList(const std::vector<ServerLoginInfo>& logins) override;
    bool GetRTLayout(int& value) override;
    bool SetRTLayout(int value) override;
    bool GetPBLayout(int& value) override;
    bool SetPBLayout(int value) override;
    bool GetPBLocalLayout(int& value) override;
    bool SetPBLocalLayout(int value) override;
    bool GetPlayMode(int& value) override;
    bool SetPlayMode(int value) override;
    bool GetPBSource(int& value) override;
    bool SetPBSource(int value) override;
    bool GetPBPlayType(int& value) override;
    bool SetPBPlayType(int value) override;
    bool GetPBLocalPlayType(int& value) override;
    bool SetPBLocalPlayType(int value) override;
    bool GetPBDownPlayType(int& value) override;
    bool SetPBDownPlayType(int value) override;
    bool GetPBDownRecordType(int& value) override;
    bool SetPBDownRecordType(int value) override;
    bool GetHideControl(int& value) override;
    bool SetHideControl(int value) override;
    bool GetMaximize(int& value) override;
    bool SetMaximize(int value) override;
    bool GetFullScreen(int& value) override;
    bool SetFullScreen(int value) override;
    std::vector<HotKeyInfo> GetHotKeyList() override;
    bool SetHotKeyList(const std::vector<HotKeyInfo>& keys) override;
    bool GetAutoRun(int& value) override;
    bool SetAutoRun(int value) override;
    // One bool covers both numbers, as in GetAutoSearchCamera and GetAutoRunPelco below. Both are
    // plain ints, so the compiler will not notice swapped arguments; keep the same order in the
    // getter and the setter.
    bool GetPlanShutDown(int& first, int& second) override;
    bool SetPlanShutDown(int first, int second) override;
    std::vector<PresetLayoutInfo> GetPresetLayoutList() override;
    bool SetPresetLayoutList(const std::vector<PresetLayoutInfo>& layouts) override;
    bool GetPresetLayoutEnable(int& value) override;
    bool SetPresetLayoutEnable(int value) override;
    bool GetLock(int& value) override;
    bool SetLock(int value) override;
    bool GetSaveCameraPass(int& value) override;
    bool SetSaveCameraPass(int value) override;
    bool GetAutoSearchCamera(int& first, int& second) override;
    bool SetAutoSearchCamera(int first, int second) override;
    std::wstring GetLocalCameraPass(int cameraId) override;
    bool SetLocalCameraPass(int cameraId, const std::wstring& password) override;
    // Takes no camera id, so it is not the call for dropping the password of one camera.
    bool ClearLocalCameraPass() override;
    bool GetAutoRunPelco(int& first, int& second) override;
    bool SetAutoRunPelco(int first, int second) override;
    std::wstring GetComDevice() override;
    bool SetComDevice(const std::wstring& text) override;
    bool GetSessionMode(int& value) override;
    bool SetSessionMode(int value) override;
    bool GetAlarmMotion(int& value) override;
    bool SetAlarmMotion(int value) override;
    bool GetAlarmPlat(int& value) override;
    bool SetAlarmPlat(int value) override;
    bool GetAlarmPlatPort(int& value) override;
    bool SetAlarmPlatPort(int value) override;
    bool GetAlarmPop(int& value) override;
    bool SetAlarmPop(int value) override;
    bool GetAlarmAudio(int& value) override;
    bool SetAlarmAudio(int value) override;
    // The four alarm audio texts report the outcome apart from the text, unlike GetComDevice and
    // the other string getters. An empty text with a true result therefore differs from a false
    // result.
    bool GetAlarmAudioCamera(std::wstring& text) override;
    bool SetAlarmAudioCamera(const std::wstring& text) override;
    bool GetAlarmAudioLinestate(std::wstring& text) override;
    bool SetAlarmAudioLinestate(const std::wstring& text) override;
    bool GetAlarmAudioNVRanalyze(std::wstring& text) override;
    bool SetAlarmAudioNVRanalyze(const std::wstring& text) override;
    bool GetAlarmAudioNVRhardware(std::wstring& text) override;
    bool SetAlarmAudioNVRhardware(const std::wstring& text) override;
    // A caller that must not lose changes has to check the result rather than assume that the file
    // was written.
    bool Save() override;

    // Must be defined out of line, where TiXmlDocument is complete, because destroying m_document
    // needs the full type.
    virtual ~CRegisterMan();

    // Marks the store changed; the next Save writes the file.
    void SetModified() { m_modified = true; }
    bool IsModified() const { return m_modified; }
    // The pointer is borrowed: m_groupMan keeps ownership, so callers must not delete it or use it
    // after the store is gone.
    IConfigerGroupStore* GetConfigerGroupMan() const { return m_groupMan.get(); }
    // The path that saves go to.
    const std::wstring& GetFilePath() const { return m_filePath; }
    // Where the settings file that could not be read is kept when the store started with defaults
    // because of it; empty when the store read its settings or found none.
    const std::wstring& GetKeptAsidePath() const { return m_keptAside; }

private:
    void ChooseFolder();
    // The path the content was read from is passed in separately from m_filePath, so the two need
    // not be the same file.
    void LoadContent(const std::string& content, const std::wstring& readPath);
    void MigrateLegacySettings();

    // Held by value, so the store does not depend on the lifetime of the constructor's argument.
    ConfigFolders m_folders;
    bool m_folderBeside = false;
    // Declared before both managers and so destroyed after them, since members go in reverse
    // order. Keep this order, so that the document outlives the objects that work on it.
    std::unique_ptr<TiXmlDocument> m_document;
    // Held and deleted through the interface, so the concrete class can change without touching
    // this header.
    std::unique_ptr<IConfigerGroupStore> m_groupMan;
    std::unique_ptr<CConfigerSettingMan> m_settingMan;
    // Starts false for every constructor, so a new store counts as unchanged until something marks
    // it.
    bool m_modified = false;
    std::wstring m_filePath;
    std::wstring m_keptAside;
};

// The screen the user chose at start (from 1), or 0; set before the store is built.
extern int ScreenIndex;
