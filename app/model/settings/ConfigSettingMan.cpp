/*
 * Keeps the program's settings in memory and in step with a persistent store. The constructor
 * reads them once, with defaults for what is absent or out of range, and getters then answer from
 * memory. A typical setter ignores an equal value, updates memory, writes the store and raises an
 * event, in that order, so that listeners who call the getter see the new value. Tables of rows
 * tie each setting to its store functions, default and event, and the shared setters find a row by
 * using the setting's id as an index. Settings with rules of their own have hand-written setters
 * in the last part.
 */
#include "app/model/settings/ConfigSettingMan.h"

#include <climits>
#include <set>

#include "app/model/settings/WStrNoCaseLess.h"
#include "base/DiskPresence.h"
#include "base/PathUtil.h"
#include "platform/clock.h"
#include "serverman/server/ServerParser.h"

using namespace ConfigCatalogue;

namespace {

enum class Kind {
    kNumber,  // an integer, its default when absent or outside [min, max]
    kFlag,    // any stored non-zero is on; the default when absent
    kBits,    // the stored value masked with max; 0 when absent
};

// One stored integer or flag: how it is read and written, the range it must lie in when read,
// and the event a change raises (none for some; a few setters have rules of their own).
struct IntRow {
    // Also the row's position in the table, because SetInt looks the row up by this value.
    Int id;
    bool (IRegisterMan::*get)(int&);
    bool (IRegisterMan::*set)(int);
    Kind kind;
    // Flags use neither bound, and for bits max is the mask. The default need not lie in the
    // range: the alarm platform port has a minimum of 100 but defaults to 0, which is later read
    // as the default port.
    int min, max, defaultValue;
    // Null when a change is silent, or when the setter raises its events itself, as for the buffer
    // type.
    void (CConfigSettingMan::*raise)();
};

// The full range of int: no stored value is turned down, and the default applies only when the
// store has none.
constexpr int kAny = INT_MIN, kAll = INT_MAX;

// In the order the store is read; ports are 16-bit, so 65536 is out of range.
const IntRow kIntRows[] = {
    {kLoginPort, &IRegisterMan::GetLoginPort, &IRegisterMan::SetLoginPort, Kind::kNumber, 100, 65535, 3478,
     nullptr},
    {kLoginSavePass, &IRegisterMan::GetLoginSavePass, &IRegisterMan::SetLoginSavePass, Kind::kFlag, 0, 1, 0,
     nullptr},
    {kLoginReplace, &IRegisterMan::GetLoginReplace, &IRegisterMan::SetLoginReplace, Kind::kFlag, 0, 1, 0,
     nullptr},
    {kImageFTPPort, &IRegisterMan::GetImageFTPPort, &IRegisterMan::SetImageFTPPort, Kind::kNumber, 1, 65535,
     21, nullptr},
    {kImageFTPSavePass, &IRegisterMan::GetImageFTPSavePass, &IRegisterMan::SetImageFTPSavePass, Kind::kFlag,
     0, 1, 0, nullptr},
    {kConnectType, &IRegisterMan::GetConnectType, &IRegisterMan::SetConnectType, Kind::kNumber, 1, 2, 2,
     &CConfigSettingMan::OnConnType},
    {kBufferType, &IRegisterMan::GetBufferType, &IRegisterMan::SetBufferType, Kind::kNumber, 0, 3, 0,
     nullptr},
    {kSnapShotType, &IRegisterMan::GetSnapShotType, &IRegisterMan::SetSnapShotType, Kind::kNumber, 0, 1, 1,
     nullptr},
    {kRecordReserveDay, &IRegisterMan::GetRecordReserveDay, &IRegisterMan::SetRecordReserveDay, Kind::kNumber,
     1, 300, 30, &CConfigSettingMan::OnRecordReserveDay},
    {kRecordPolicy, &IRegisterMan::GetRecordPolicy, &IRegisterMan::SetRecordPolicy, Kind::kNumber, 1, 2, 1,
     &CConfigSettingMan::OnRecordPolicy},
    {kRecordAudio, &IRegisterMan::GetRecordAudio, &IRegisterMan::SetRecordAudio, Kind::kFlag, 0, 1, 1,
     &CConfigSettingMan::OnRecordAudio},
    {kAutoRecordTime, &IRegisterMan::GetAutoRecordTime, &IRegisterMan::SetAutoRecordTime, Kind::kNumber, 5,
     3600, 15, &CConfigSettingMan::OnAutoRecordTime},
    {kAVIStandard, &IRegisterMan::GetAVIStandard, &IRegisterMan::SetAVIStandard, Kind::kFlag, 0, 1, 0,
     &CConfigSettingMan::OnAVIStandard},
    {kAutoPageTime, &IRegisterMan::GetAutoPageTime, &IRegisterMan::SetAutoPageTime, Kind::kNumber, 5, 86400,
     15, &CConfigSettingMan::OnAutoPageTime},
    {kConn80Port, &IRegisterMan::GetConn80Port, &IRegisterMan::SetConn80Port, Kind::kFlag, 0, 1, 1,
     &CConfigSettingMan::OnConn80Port},
    {kDirectShow, &IRegisterMan::GetDirectShow, &IRegisterMan::SetDirectShow, Kind::kFlag, 0, 1, 1,
     &CConfigSettingMan::OnDirectShow},
    {kDirectShowMode, &IRegisterMan::GetDirectShowMode, &IRegisterMan::SetDirectShowMode, Kind::kNumber, 1, 3,
     1, &CConfigSettingMan::OnDirectShowMode},
    {kVideoPTZCtl, &IRegisterMan::GetVideoPTZCtl, &IRegisterMan::SetVideoPTZCtl, Kind::kFlag, 0, 1, 1,
     &CConfigSettingMan::OnVideoPTZCtrl},
    {kDigitalZoom, &IRegisterMan::GetDigitalZoom, &IRegisterMan::SetDigitalZoom, Kind::kFlag, 0, 1, 1,
     &CConfigSettingMan::OnDigitalZoom},
    {kHideControl, &IRegisterMan::GetHideControl, &IRegisterMan::SetHideControl, Kind::kFlag, 0, 1, 0,
     &CConfigSettingMan::OnHideControl},
    {kImageUpdateShowCameraValid, &IRegisterMan::GetImageUpdateShowCameraValid,
     &IRegisterMan::SetImageUpdateShowCameraValid, Kind::kFlag, 0, 1, 0,
     &CConfigSettingMan::OnImageUpdateValid},
    {kAutoRun, &IRegisterMan::GetAutoRun, &IRegisterMan::SetAutoRun, Kind::kFlag, 0, 1, 0,
     &CConfigSettingMan::OnAutoRun},
    {kMaximize, &IRegisterMan::GetMaximize, &IRegisterMan::SetMaximize, Kind::kFlag, 0, 1, 0, nullptr},
    {kFullScreen, &IRegisterMan::GetFullScreen, &IRegisterMan::SetFullScreen, Kind::kFlag, 0, 1, 0, nullptr},
    {kLock, &IRegisterMan::GetLock, &IRegisterMan::SetLock, Kind::kFlag, 0, 1, 0, nullptr},
    {kSaveCameraPass, &IRegisterMan::GetSaveCameraPass, &IRegisterMan::SetSaveCameraPass, Kind::kFlag, 0, 1,
     0, nullptr},
    {kSessionMode, &IRegisterMan::GetSessionMode, &IRegisterMan::SetSessionMode, Kind::kBits, 0, 3, 0,
     nullptr},
    {kAlarmMotion, &IRegisterMan::GetAlarmMotion, &IRegisterMan::SetAlarmMotion, Kind::kNumber, kAny, kAll, 0,
     &CConfigSettingMan::OnAlarmMotionEnable},
    {kAlarmPlat, &IRegisterMan::GetAlarmPlat, &IRegisterMan::SetAlarmPlat, Kind::kNumber, kAny, kAll, 0,
     nullptr},
    {kAlarmPlatPort, &IRegisterMan::GetAlarmPlatPort, &IRegisterMan::SetAlarmPlatPort, Kind::kNumber, 100,
     65535, 0, nullptr},
    {kAlarmPop, &IRegisterMan::GetAlarmPop, &IRegisterMan::SetAlarmPop, Kind::kNumber, kAny, kAll, 0,
     &CConfigSettingMan::OnAlarmPopEnable},
    {kAlarmAudio, &IRegisterMan::GetAlarmAudio, &IRegisterMan::SetAlarmAudio, Kind::kNumber, kAny, kAll, 0,
     &CConfigSettingMan::OnAlarmAudioEnable},
};
// Checks the number of rows but not their order. A new row must also stand at the place its id has
// in the enumeration, or SetInt would write and announce another setting.
static_assert(std::size(kIntRows) == kIntCount);

// One stored text; folders have a default source and may raise an event.
struct TextRow {
    Text id;
    std::wstring (IRegisterMan::*get)();
    bool (IRegisterMan::*set)(const std::wstring&);
    // Null for plain texts, which stay empty when nothing is stored.
    std::wstring (ITelvaneMan::*defaultFolder)(bool create);
    // Honoured by SetFolder alone; SetText does not look at it, so an event on a plain text row
    // would never be raised.
    void (CConfigSettingMan::*raise)();
};

const TextRow kTextRows[] = {
    {kLoginServer, &IRegisterMan::GetLoginServer, &IRegisterMan::SetLoginServer, nullptr, nullptr},
    {kLoginUser, &IRegisterMan::GetLoginUser, &IRegisterMan::SetLoginUser, nullptr, nullptr},
    {kLoginPass, &IRegisterMan::GetLoginPass, &IRegisterMan::SetLoginPass, nullptr, nullptr},
    {kImageFTPServer, &IRegisterMan::GetImageFTPServer, &IRegisterMan::SetImageFTPServer, nullptr, nullptr},
    {kImageFTPPath, &IRegisterMan::GetImageFTPPath, &IRegisterMan::SetImageFTPPath, nullptr, nullptr},
    {kImageFTPUser, &IRegisterMan::GetImageFTPUser, &IRegisterMan::SetImageFTPUser, nullptr, nullptr},
    {kImageFTPPass, &IRegisterMan::GetImageFTPPass, &IRegisterMan::SetImageFTPPass, nullptr, nullptr},
    {kSnapShotPath, &IRegisterMan::GetSnapShotPath, &IRegisterMan::SetSnapShotPath,
     &ITelvaneMan::GetDefaultSnapshotDir, nullptr},
    {kRecordPath, &IRegisterMan::GetRecordPath, &IRegisterMan::SetRecordPath,
     &ITelvaneMan::GetDefaultRecordDir, &CConfigSettingMan::OnRecordPath},
    {kAutoRecordPath, &IRegisterMan::GetAutoRecordPath, &IRegisterMan::SetAutoRecordPath,
     &ITelvaneMan::GetDefaultAutoRecordDir, &CConfigSettingMan::OnAutoRecordPath},
    {kAVIDestPath, &IRegisterMan::GetAVIDestPath, &IRegisterMan::SetAVIDestPath,
     &ITelvaneMan::GetDefaultTransAVIDir, &CConfigSettingMan::OnAVIDestPath},
    {kComDevice, &IRegisterMan::GetComDevice, &IRegisterMan::SetComDevice, nullptr, nullptr},
};
// As with the integers, only the count is checked, while SetText and SetFolder index the table by
// id.
static_assert(std::size(kTextRows) == kTextCount);

// One alarm sound: the file of the program's sound folder taken when none is stored.
struct SoundRow {
    Sound id;
    bool (IRegisterMan::*get)(std::wstring&);
    bool (IRegisterMan::*set)(const std::wstring&);
    // Starts with a slash because it is appended directly to the sound folder's path.
    const wchar_t* builtIn;
    // Must not be null, since SetSound calls it without a test.
    void (CConfigSettingMan::*raise)();
};

const SoundRow kSoundRows[] = {
    {kAlarmAudioCamera, &IRegisterMan::GetAlarmAudioCamera, &IRegisterMan::SetAlarmAudioCamera, L"/194.mp3",
     &CConfigSettingMan::OnAlarmAudioCamera},
    {kAlarmAudioLinestate, &IRegisterMan::GetAlarmAudioLinestate, &IRegisterMan::SetAlarmAudioLinestate,
     L"/195.mp3", &CConfigSettingMan::OnAlarmAudioLinestate},
    {kAlarmAudioNVRanalyze, &IRegisterMan::GetAlarmAudioNVRanalyze, &IRegisterMan::SetAlarmAudioNVRanalyze,
     L"/197.mp3", &CConfigSettingMan::OnAlarmAudioNVRanalyze},
    {kAlarmAudioNVRhardware, &IRegisterMan::GetAlarmAudioNVRhardware, &IRegisterMan::SetAlarmAudioNVRhardware,
     L"/198.mp3", &CConfigSettingMan::OnAlarmAudioNVRhardware},
};
static_assert(std::size(kSoundRows) == kSoundCount);

// One stored list of folders. Its event must not be null either: SetList and FollowRecordFolder
// call it untested.
struct ListRow {
    List id;
    std::vector<std::wstring> (IRegisterMan::*get)();
    bool (IRegisterMan::*set)(const std::vector<std::wstring>&);
    void (CConfigSettingMan::*raise)();
};

const ListRow kListRows[] = {
    {kPBLocalPath, &IRegisterMan::GetPBLocalPathList, &IRegisterMan::SetPBLocalPathList,
     &CConfigSettingMan::OnPBLocalPath},
    {kAVISourPath, &IRegisterMan::GetAVISourPathList, &IRegisterMan::SetAVISourPathList,
     &CConfigSettingMan::OnAVISourPath},
};
static_assert(std::size(kListRows) == kListCount);

constexpr const wchar_t kSoundFolder[] = L"/Optivra-11Sound";
constexpr int kDefaultAlarmPlatPort = 9888;
// A code, not a duration in any unit this code knows: ReadCatalogue accepts 1 to 7 and takes this
// one for anything else.
constexpr int kDefaultResearchTime = 5;

// Gives a usable value whatever the store holds. A number out of range is replaced by the default
// and not clamped: a login port stored as 70000 becomes 3478, not 65535. A flag stored as 5
// becomes 1, and bits stored as 6 under the mask 3 become 2.
int ReadInt(IRegisterMan* store, const IntRow& row) {
    int value = 0;
    // The range is not applied to the default, which is returned as the row has it.
    if (!(store->*row.get)(value))
        return row.defaultValue;
    switch (row.kind) {
        case Kind::kFlag:
            return value != 0 ? 1 : 0;
        case Kind::kBits:
            return value & row.max;
        case Kind::kNumber:
            break;
    }
    return (value < row.min || value > row.max) ? row.defaultValue : value;
}

// Local time as seconds since midnight: 13:05:10 gives 46800 + 300 + 10 = 47110.
int SecondsOfToday() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return now.wHour * 3600 + now.wMinute * 60 + now.wSecond;
}

// Lets 0 be stored as "no port chosen" while users of the port get a real number. SetAlarmPlat
// compares ports through this function too, so that 0 and the default count as the same port.
int EffectiveAlarmPlatPort(int port) {
    return port == 0 ? kDefaultAlarmPlatPort : port;
}

}  // namespace

// The three services are held as plain pointers and not deleted here. They must be ready for use
// already, because the reading below calls each of them.
CConfigSettingMan::CConfigSettingMan(ITelvaneMan* telvaneMan, IRegisterMan* registerMan,
                                     IDDNSURLMan* ddnsURLMan)
    : m_telvaneMan(telvaneMan), m_registerMan(registerMan), m_ddnsURLMan(ddnsURLMan) {
    ReadCatalogue();
}

CConfigSettingMan::~CConfigSettingMan() = default;

// Reads every setting once; creates no folder and writes nothing.
void CConfigSettingMan::ReadCatalogue() {
    // The order of the blocks matters in one place: the texts must be read before the lists, which
    // may fall back on the record folder.
    for (const IntRow& row : kIntRows)
        m_ints[row.id] = ReadInt(m_registerMan, row);

    int mode = 0, time = 0;
    // A failed read or an unknown mode discards the time as well: the plan is then off, and its
    // time is the present time of day.
    if (m_registerMan->GetPlanShutDown(mode, time) && mode >= 0 && mode <= 2) {
        m_planShutdownMode = mode;
        m_planShutdownTime = time;
    } else {
        m_planShutdownMode = 0;
        m_planShutdownTime = SecondsOfToday();
    }
    int on = 0, code = 0;
    // When the store has no entry, both members keep their initial values.
    if (m_registerMan->GetAutoSearchCamera(on, code)) {
        m_autoSearchCamera = on != 0;
        // An unknown code is replaced without touching the flag read with it.
        m_researchTime = (code >= 1 && code <= 7) ? code : kDefaultResearchTime;
    }
    int comIndex = 0;
    // The variable for the flag is used again here; its old value does not matter, as it is looked
    // at only after a successful read.
    if (m_registerMan->GetAutoRunPelco(on, comIndex)) {
        m_autoRunPelco = on != 0;
        m_comIndex = comIndex;
    }

    for (const TextRow& row : kTextRows) {
        std::wstring text = (m_registerMan->*row.get)();
        // Asks for the default folder's path with creation turned off, so that merely starting the
        // program leaves the disk alone. The folder is made later, by a getter called with create
        // set.
        if (text.empty() && row.defaultFolder != nullptr)
            text = (m_telvaneMan->*row.defaultFolder)(false);
        m_texts[row.id] = text;
    }
    // An empty list falls back to the record folder, read above, and keeps following it.
    for (const ListRow& row : kListRows) {
        std::vector<std::wstring>& list = m_lists[row.id];
        for (std::wstring& folder : (m_registerMan->*row.get)()) {
            // Blank entries are dropped first, so a list made up of blanks counts as empty and
            // follows the record folder.
            if (!folder.empty())
                list.push_back(std::move(folder));
        }
        // Must be noted before the fallback is added: afterwards the list is no longer empty and
        // would look like the operator's own choice.
        m_listFollowsRecord[row.id] = list.empty();
        if (list.empty() && !m_texts[kRecordPath].empty())
            list.push_back(m_texts[kRecordPath]);
    }
    const std::wstring soundFolder = GetModuleDirW() + kSoundFolder;
    for (const SoundRow& row : kSoundRows) {
        // The result of the read is not needed, since a file name left empty selects the built-in
        // sound.
        std::wstring file;
        (m_registerMan->*row.get)(file);
        m_sounds[row.id] = file.empty() ? soundFolder + row.builtIn : file;
    }
    // The stored "DDNSURL" is not read: only the override file or the built-in prefix count.
    if (!m_ddnsURLMan->GetDDNSURL(m_ddnsURL))
        m_ddnsURL = kDefaultDDNSURL;
}

// Shared path of the integer settings. The range of the row is not applied here, so callers must
// keep to it: a value outside it would be held during this run and replaced by the default at the
// next start.
void CConfigSettingMan::SetInt(Int id, int value) {
    // An equal value causes neither a write nor an event, so callers may set the same value
    // repeatedly.
    if (m_ints[id] == value)
        return;
    // Held before the event is raised, because the listeners are given no value and have to ask
    // the getter.
    m_ints[id] = value;
    const IntRow& row = kIntRows[id];
    (m_registerMan->*row.set)(value);
    if (row.raise != nullptr)
        (this->*row.raise)();
}

// Reduces the flag to 1 or 0, the same form in which ReadInt holds it, so that the comparison in
// SetInt works.
void CConfigSettingMan::SetFlag(Int id, bool on) {
    SetInt(id, on ? 1 : 0);
}

// Returns true only when the text was new and the store took it. When the store fails, the new
// text is still held for this run. No event is raised.
bool CConfigSettingMan::SetText(Text id, const std::wstring& text) {
    if (m_texts[id] == text)
        return false;
    m_texts[id] = text;
    return (m_registerMan->*kTextRows[id].set)(text);
}

// A folder is made before it is taken. Folders that differ only in case are different folders
// here, so that branch makes the folder too. A folder on a disk that is not there now is taken
// unmade, never made beneath it: it is made where it is used once the disk is back.
bool CConfigSettingMan::SetFolder(Text id, const std::wstring& folder) {
    std::wstring& held = m_texts[id];
    // The exact comparison comes first, so setting the folder already held touches no disk. When
    // the folder can neither be made nor excused by an absent disk, the old one stays in force.
    if (held == folder || !(CreateDirTreeW(folder) || IsDiskAbsentW(folder)))
        return false;
    // Has to be worked out before the next line, since held refers to the entry that is about to
    // be overwritten.
    const bool caseOnly = WStrEqualNoCase(held, folder);
    held = folder;
    const TextRow& row = kTextRows[id];
    const bool stored = (m_registerMan->*row.set)(folder);
    // Going from D:/Rec to d:/rec is stored but not announced.
    const bool raise = !caseOnly && row.raise != nullptr;
    if (raise)
        (this->*row.raise)();
    // Comes after the folder's own event, so listeners to the record folder hear of it before
    // those of the lists that follow it.
    if (id == kRecordPath)
        FollowRecordFolder(!caseOnly);
    // An announced change counts as success even when the store failed. For a silent one, which is
    // a change of case or a folder without an event, the store's answer decides.
    return raise || stored;
}

// A folder list the operator never chose stands for the record folder: local playback and the
// AVI converter look where the recordings go. Only the held list changes; the store keeps none.
// A change of case alone is silent, as it is for the lists themselves.
void CConfigSettingMan::FollowRecordFolder(bool raise) {
    for (const ListRow& row : kListRows) {
        if (!m_listFollowsRecord[row.id])
            continue;
        // The list becomes this one folder, and the following mark stays set, so the next change
        // of the record folder is taken over as well.
        m_lists[row.id] = {m_texts[kRecordPath]};
        if (raise)
            (this->*row.raise)();
    }
}

// With create set, the folder is made on the way out. The path is returned whether or not that
// worked, so a caller about to write there must still expect failure.
std::wstring CConfigSettingMan::GetFolder(Text id, bool create) {
    if (create && !m_texts[id].empty())
        CreateDirTreeW(m_texts[id]);
    return m_texts[id];
}

// Lists compare as sets: without case first (a change there is an event), then exactly (a
// change only in case is stored silently).
void CConfigSettingMan::SetList(List id, const std::vector<std::wstring>& folders) {
    std::vector<std::wstring> kept;
    for (const std::wstring& folder : folders) {
        // Blank folders and those that cannot be made are left out without notice. Unlike
        // SetFolder, this does not ask whether the disk is merely absent.
        if (!folder.empty() && CreateDirTreeW(folder))
            kept.push_back(folder);
    }
    std::vector<std::wstring>& held = m_lists[id];
    const ListRow& row = kListRows[id];
    // Sets drop repeats and order. With A, a, B given and a, b held, both sides have two entries
    // that match without case, so no event follows; the exact comparison further down still finds
    // a difference and stores the new list.
    const std::set<std::wstring, WStrNoCaseLess> newNoCase(kept.begin(), kept.end());
    const std::set<std::wstring, WStrNoCaseLess> oldNoCase(held.begin(), held.end());
    // The sizes are compared first because std::equal takes only the start of the second set and
    // would run past its end if that set were shorter.
    const bool changed = newNoCase.size() != oldNoCase.size() ||
                         !std::equal(newNoCase.begin(), newNoCase.end(), oldNoCase.begin(), WStrEqualNoCase);
    if (changed) {
        held = kept;
        // From here on the list is the operator's own and no longer moves with the record folder.
        m_listFollowsRecord[id] = false;
        (m_registerMan->*row.set)(held);
        (this->*row.raise)();
        return;
    }
    // Getting here means the folders are the same apart from case. If they are the same exactly,
    // nothing is written and a list that follows the record folder goes on following it.
    if (std::set<std::wstring>(kept.begin(), kept.end()) !=
        std::set<std::wstring>(held.begin(), held.end())) {
        held = kept;
        m_listFollowsRecord[id] = false;
        (m_registerMan->*row.set)(held);
    }
}

// Returns false only for the file already held; whether the store took the new one is not
// reported. The file is not checked for existence.
bool CConfigSettingMan::SetSound(Sound id, const std::wstring& file) {
    if (m_sounds[id] == file)
        return false;
    m_sounds[id] = file;
    const SoundRow& row = kSoundRows[id];
    (m_registerMan->*row.set)(file);
    (this->*row.raise)();
    return true;
}

// This and the raisers after it each notify the listeners of one sink type. Apart from
// OnBufferType they pass no value, so the setting must be updated before the call.
void CConfigSettingMan::OnConnType() {
    Raise<IConnTypeSink, &IConnTypeSink::OnConnType>();
}
void CConfigSettingMan::OnBufferTypeEx() {
    Raise<IBufferTypeExSink, &IBufferTypeExSink::OnBufferTypeEx>();
}
// The only one of these events with an argument: the getter already gives the new type by now, so
// the old one has to be handed over.
void CConfigSettingMan::OnBufferType(int oldBufferType) {
    Raise<IBufferTypeSink, &IBufferTypeSink::OnBufferType, int>(oldBufferType);
}
void CConfigSettingMan::OnRecordPath() {
    Raise<IRecordPathSink, &IRecordPathSink::OnRecordPath>();
}
void CConfigSettingMan::OnRecordReserveDay() {
    Raise<IRecordReserveDaySink, &IRecordReserveDaySink::OnRecordReserveDay>();
}
void CConfigSettingMan::OnRecordPolicy() {
    Raise<IRecordPolicySink, &IRecordPolicySink::OnRecordPolicy>();
}
void CConfigSettingMan::OnRecordAudio() {
    Raise<IRecordAudioSink, &IRecordAudioSink::OnRecordAudio>();
}
void CConfigSettingMan::OnAutoRecordPath() {
    Raise<IAutoRecordPathSink, &IAutoRecordPathSink::OnAutoRecordPath>();
}
void CConfigSettingMan::OnAutoRecordTime() {
    Raise<IAutoRecordTimeSink, &IAutoRecordTimeSink::OnAutoRecordTime>();
}
void CConfigSettingMan::OnDDNSURL() {
    Raise<IDDNSURLSink, &IDDNSURLSink::OnDDNSURL>();
}
void CConfigSettingMan::OnPBLocalPath() {
    Raise<IPBLocalPathSink, &IPBLocalPathSink::OnPBLocalPath>();
}
void CConfigSettingMan::OnAVISourPath() {
    Raise<IAVISourPathSink, &IAVISourPathSink::OnAVISourPath>();
}
void CConfigSettingMan::OnAVIDestPath() {
    Raise<IAVIDestPathSink, &IAVIDestPathSink::OnAVIDestPath>();
}
void CConfigSettingMan::OnAVIStandard() {
    Raise<IAVIStandardSink, &IAVIStandardSink::OnAVIStandard>();
}
void CConfigSettingMan::OnAutoPageTime() {
    Raise<IAutoPageTimeSink, &IAutoPageTimeSink::OnAutoPageTime>();
}
void CConfigSettingMan::OnConn80Port() {
    Raise<IConn80PortSink, &IConn80PortSink::OnConn80Port>();
}
void CConfigSettingMan::OnDirectShow() {
    Raise<IDirectShowSink, &IDirectShowSink::OnDirectShow>();
}
void CConfigSettingMan::OnDirectShowMode() {
    Raise<IDirectShowModeSink, &IDirectShowModeSink::OnDirectShowMode>();
}
void CConfigSettingMan::OnDigitalZoom() {
    Raise<IDigitalZoomSink, &IDigitalZoomSink::OnDigitalZoom>();
}
void CConfigSettingMan::OnVideoPTZCtrl() {
    Raise<IVideoPTZCtrlSink, &IVideoPTZCtrlSink::OnVideoPTZCtrl>();
}
// Serves three settings: the stored control-hiding flag and the two unstored playback ones. A
// listener cannot tell from the event which of them changed.
void CConfigSettingMan::OnHideControl() {
    Raise<IHideControlSink, &IHideControlSink::OnHideControl>();
}
void CConfigSettingMan::OnImageUpdateValid() {
    Raise<IImageUpdateValidSink, &IImageUpdateValidSink::OnImageUpdateValid>();
}
void CConfigSettingMan::OnAutoRun() {
    Raise<IAutoRunSink, &IAutoRunSink::OnAutoRun>();
}
void CConfigSettingMan::OnPlanShutdown() {
    Raise<IPlanShutdownSink, &IPlanShutdownSink::OnPlanShutdown>();
}
void CConfigSettingMan::OnAutoSearchCamera() {
    Raise<IAutoSearchCameraSink, &IAutoSearchCameraSink::OnAutoSearchCamera>();
}
void CConfigSettingMan::OnAutoSearchCameraTime() {
    Raise<IAutoSearchCameraTimeSink, &IAutoSearchCameraTimeSink::OnAutoSearchCameraTime>();
}
void CConfigSettingMan::OnAlarmMotionEnable() {
    Raise<IAlarmMotionEnableSink, &IAlarmMotionEnableSink::OnAlarmMotionEnable>();
}
// Stands for a change of the enabling value, of the port in effect, or of both at once.
void CConfigSettingMan::OnAlarmPlatEnable() {
    Raise<IAlarmPlatEnableSink, &IAlarmPlatEnableSink::OnAlarmPlatEnable>();
}
void CConfigSettingMan::OnAlarmPopEnable() {
    Raise<IAlarmPopEnableSink, &IAlarmPopEnableSink::OnAlarmPopEnable>();
}
void CConfigSettingMan::OnAlarmAudioEnable() {
    Raise<IAlarmAudioEnableSink, &IAlarmAudioEnableSink::OnAlarmAudioEnable>();
}
void CConfigSettingMan::OnAlarmAudioCamera() {
    Raise<IAlarmAudioCameraSink, &IAlarmAudioCameraSink::OnAlarmAudioCamera>();
}
void CConfigSettingMan::OnAlarmAudioLinestate() {
    Raise<IAlarmAudioLinestateSink, &IAlarmAudioLinestateSink::OnAlarmAudioLinestate>();
}
void CConfigSettingMan::OnAlarmAudioNVRanalyze() {
    Raise<IAlarmAudioNVRanalyzeSink, &IAlarmAudioNVRanalyzeSink::OnAlarmAudioNVRanalyze>();
}
void CConfigSettingMan::OnAlarmAudioNVRhardware() {
    Raise<IAlarmAudioNVRhardwareSink, &IAlarmAudioNVRhardwareSink::OnAlarmAudioNVRhardware>();
}

// From here through SetAlarmAudio the accessors go through SetInt and SetFlag, so whether a setter
// raises an event is decided by its row in kIntRows. This one has none.
void CConfigSettingMan::SetLoginPort(int value) {
    SetInt(ConfigCatalogue::kLoginPort, value);
}
int CConfigSettingMan::GetLoginPort() {
    return m_ints[ConfigCatalogue::kLoginPort];
}
void CConfigSettingMan::SetLoginSavePass(bool on) {
    SetFlag(ConfigCatalogue::kLoginSavePass, on);
}
bool CConfigSettingMan::GetLoginSavePass() {
    return Flag(ConfigCatalogue::kLoginSavePass);
}
void CConfigSettingMan::SetLoginReplace(bool on) {
    SetFlag(ConfigCatalogue::kLoginReplace, on);
}
bool CConfigSettingMan::GetLoginReplace() {
    return Flag(ConfigCatalogue::kLoginReplace);
}
void CConfigSettingMan::SetImageFTPPort(int value) {
    SetInt(ConfigCatalogue::kImageFTPPort, value);
}
int CConfigSettingMan::GetImageFTPPort() {
    return m_ints[ConfigCatalogue::kImageFTPPort];
}
void CConfigSettingMan::SetImageFTPSavePass(bool on) {
    SetFlag(ConfigCatalogue::kImageFTPSavePass, on);
}
bool CConfigSettingMan::GetImageFTPSavePass() {
    return Flag(ConfigCatalogue::kImageFTPSavePass);
}
void CConfigSettingMan::SetConnectType(int value) {
    SetInt(ConfigCatalogue::kConnectType, value);
}
int CConfigSettingMan::GetConnectType() {
    return m_ints[ConfigCatalogue::kConnectType];
}
void CConfigSettingMan::SetSnapShotType(int value) {
    SetInt(ConfigCatalogue::kSnapShotType, value);
}
int CConfigSettingMan::GetSnapShotType() {
    return m_ints[ConfigCatalogue::kSnapShotType];
}
void CConfigSettingMan::SetRecordReserveDay(int value) {
    SetInt(ConfigCatalogue::kRecordReserveDay, value);
}
int CConfigSettingMan::GetRecordReserveDay() {
    return m_ints[ConfigCatalogue::kRecordReserveDay];
}
void CConfigSettingMan::SetRecordPolicy(int value) {
    SetInt(ConfigCatalogue::kRecordPolicy, value);
}
int CConfigSettingMan::GetRecordPolicy() {
    return m_ints[ConfigCatalogue::kRecordPolicy];
}
void CConfigSettingMan::SetRecordAudio(bool on) {
    SetFlag(ConfigCatalogue::kRecordAudio, on);
}
bool CConfigSettingMan::GetRecordAudio() {
    return Flag(ConfigCatalogue::kRecordAudio);
}
void CConfigSettingMan::SetAutoRecordTime(int value) {
    SetInt(ConfigCatalogue::kAutoRecordTime, value);
}
int CConfigSettingMan::GetAutoRecordTime() {
    return m_ints[ConfigCatalogue::kAutoRecordTime];
}
void CConfigSettingMan::SetAVIStandard(bool on) {
    SetFlag(ConfigCatalogue::kAVIStandard, on);
}
bool CConfigSettingMan::GetAVIStandard() {
    return Flag(ConfigCatalogue::kAVIStandard);
}
void CConfigSettingMan::SetAutoPageTime(int value) {
    SetInt(ConfigCatalogue::kAutoPageTime, value);
}
int CConfigSettingMan::GetAutoPageTime() {
    return m_ints[ConfigCatalogue::kAutoPageTime];
}
void CConfigSettingMan::SetConn80Port(bool on) {
    SetFlag(ConfigCatalogue::kConn80Port, on);
}
bool CConfigSettingMan::GetConn80Port() {
    return Flag(ConfigCatalogue::kConn80Port);
}
void CConfigSettingMan::SetDirectShow(bool on) {
    SetFlag(ConfigCatalogue::kDirectShow, on);
}
bool CConfigSettingMan::GetDirectShow() {
    return Flag(ConfigCatalogue::kDirectShow);
}
void CConfigSettingMan::SetDirectShowMode(int value) {
    SetInt(ConfigCatalogue::kDirectShowMode, value);
}
int CConfigSettingMan::GetDirectShowMode() {
    return m_ints[ConfigCatalogue::kDirectShowMode];
}
void CConfigSettingMan::SetVideoPTZCtl(bool on) {
    SetFlag(ConfigCatalogue::kVideoPTZCtl, on);
}
bool CConfigSettingMan::GetVideoPTZCtl() {
    return Flag(ConfigCatalogue::kVideoPTZCtl);
}
void CConfigSettingMan::SetDigitalZoom(bool on) {
    SetFlag(ConfigCatalogue::kDigitalZoom, on);
}
bool CConfigSettingMan::GetDigitalZoom() {
    return Flag(ConfigCatalogue::kDigitalZoom);
}
void CConfigSettingMan::SetHideControl(bool on) {
    SetFlag(ConfigCatalogue::kHideControl, on);
}
bool CConfigSettingMan::GetHideControl() {
    return Flag(ConfigCatalogue::kHideControl);
}
void CConfigSettingMan::SetImageUpdateShowCameraValid(bool on) {
    SetFlag(ConfigCatalogue::kImageUpdateShowCameraValid, on);
}
bool CConfigSettingMan::GetImageUpdateShowCameraValid() {
    return Flag(ConfigCatalogue::kImageUpdateShowCameraValid);
}
void CConfigSettingMan::SetMaximize(bool on) {
    SetFlag(ConfigCatalogue::kMaximize, on);
}
bool CConfigSettingMan::GetMaximize() {
    return Flag(ConfigCatalogue::kMaximize);
}
void CConfigSettingMan::SetFullScreen(bool on) {
    SetFlag(ConfigCatalogue::kFullScreen, on);
}
bool CConfigSettingMan::GetFullScreen() {
    return Flag(ConfigCatalogue::kFullScreen);
}
void CConfigSettingMan::SetLock(bool on) {
    SetFlag(ConfigCatalogue::kLock, on);
}
bool CConfigSettingMan::GetLock() {
    return Flag(ConfigCatalogue::kLock);
}
// A whole number and not a flag: going from 1 to 2 is a change too and raises the event, although
// CCameraAlarmMan only distinguishes zero from non-zero.
void CConfigSettingMan::SetAlarmMotion(int value) {
    SetInt(ConfigCatalogue::kAlarmMotion, value);
}
int CConfigSettingMan::GetAlarmMotion() {
    return m_ints[ConfigCatalogue::kAlarmMotion];
}
void CConfigSettingMan::SetAlarmPop(int value) {
    SetInt(ConfigCatalogue::kAlarmPop, value);
}
int CConfigSettingMan::GetAlarmPop() {
    return m_ints[ConfigCatalogue::kAlarmPop];
}
void CConfigSettingMan::SetAlarmAudio(int value) {
    SetInt(ConfigCatalogue::kAlarmAudio, value);
}
int CConfigSettingMan::GetAlarmAudio() {
    return m_ints[ConfigCatalogue::kAlarmAudio];
}
// The plain texts use SetText, so a false result can mean either an unchanged text or a failed
// write.
bool CConfigSettingMan::SetLoginServer(const std::wstring& text) {
    return SetText(ConfigCatalogue::kLoginServer, text);
}
std::wstring CConfigSettingMan::GetLoginServer() {
    return m_texts[ConfigCatalogue::kLoginServer];
}
bool CConfigSettingMan::SetLoginUser(const std::wstring& text) {
    return SetText(ConfigCatalogue::kLoginUser, text);
}
std::wstring CConfigSettingMan::GetLoginUser() {
    return m_texts[ConfigCatalogue::kLoginUser];
}
bool CConfigSettingMan::SetLoginPass(const std::wstring& text) {
    return SetText(ConfigCatalogue::kLoginPass, text);
}
std::wstring CConfigSettingMan::GetLoginPass() {
    return m_texts[ConfigCatalogue::kLoginPass];
}
bool CConfigSettingMan::SetImageFTPServer(const std::wstring& text) {
    return SetText(ConfigCatalogue::kImageFTPServer, text);
}
std::wstring CConfigSettingMan::GetImageFTPServer() {
    return m_texts[ConfigCatalogue::kImageFTPServer];
}
bool CConfigSettingMan::SetImageFTPPath(const std::wstring& text) {
    return SetText(ConfigCatalogue::kImageFTPPath, text);
}
std::wstring CConfigSettingMan::GetImageFTPPath() {
    return m_texts[ConfigCatalogue::kImageFTPPath];
}
bool CConfigSettingMan::SetImageFTPUser(const std::wstring& text) {
    return SetText(ConfigCatalogue::kImageFTPUser, text);
}
std::wstring CConfigSettingMan::GetImageFTPUser() {
    return m_texts[ConfigCatalogue::kImageFTPUser];
}
bool CConfigSettingMan::SetImageFTPPass(const std::wstring& text) {
    return SetText(ConfigCatalogue::kImageFTPPass, text);
}
std::wstring CConfigSettingMan::GetImageFTPPass() {
    return m_texts[ConfigCatalogue::kImageFTPPass];
}
bool CConfigSettingMan::SetSnapShotPath(const std::wstring& folder) {
    return SetFolder(ConfigCatalogue::kSnapShotPath, folder);
}
std::wstring CConfigSettingMan::GetSnapShotPath(bool create) {
    return GetFolder(ConfigCatalogue::kSnapShotPath, create);
}
// Besides its own event, this can change the local playback and AVI source lists and raise their
// events, as long as those follow the record folder.
bool CConfigSettingMan::SetRecordPath(const std::wstring& folder) {
    return SetFolder(ConfigCatalogue::kRecordPath, folder);
}
std::wstring CConfigSettingMan::GetRecordPath(bool create) {
    return GetFolder(ConfigCatalogue::kRecordPath, create);
}
bool CConfigSettingMan::SetAutoRecordPath(const std::wstring& folder) {
    return SetFolder(ConfigCatalogue::kAutoRecordPath, folder);
}
std::wstring CConfigSettingMan::GetAutoRecordPath(bool create) {
    return GetFolder(ConfigCatalogue::kAutoRecordPath, create);
}
bool CConfigSettingMan::SetAVIDestPath(const std::wstring& folder) {
    return SetFolder(ConfigCatalogue::kAVIDestPath, folder);
}
std::wstring CConfigSettingMan::GetAVIDestPath(bool create) {
    return GetFolder(ConfigCatalogue::kAVIDestPath, create);
}
// The folders are made if needed, and those that cannot be made are missing from what the getter
// returns afterwards.
void CConfigSettingMan::SetPBLocalPaths(const std::vector<std::wstring>& folders) {
    SetList(ConfigCatalogue::kPBLocalPath, folders);
}
std::vector<std::wstring> CConfigSettingMan::GetPBLocalPaths() {
    return m_lists[ConfigCatalogue::kPBLocalPath];
}
void CConfigSettingMan::SetAVISourPaths(const std::vector<std::wstring>& folders) {
    SetList(ConfigCatalogue::kAVISourPath, folders);
}
std::vector<std::wstring> CConfigSettingMan::GetAVISourPaths() {
    return m_lists[ConfigCatalogue::kAVISourPath];
}
// The sound setters share SetSound; at the next start an empty name stored here selects the
// built-in file again.
bool CConfigSettingMan::SetAlarmAudioCamera(const std::wstring& file) {
    return SetSound(ConfigCatalogue::kAlarmAudioCamera, file);
}
std::wstring CConfigSettingMan::GetAlarmAudioCamera() {
    return m_sounds[ConfigCatalogue::kAlarmAudioCamera];
}
bool CConfigSettingMan::SetAlarmAudioLinestate(const std::wstring& file) {
    return SetSound(ConfigCatalogue::kAlarmAudioLinestate, file);
}
std::wstring CConfigSettingMan::GetAlarmAudioLinestate() {
    return m_sounds[ConfigCatalogue::kAlarmAudioLinestate];
}
bool CConfigSettingMan::SetAlarmAudioNVRanalyze(const std::wstring& file) {
    return SetSound(ConfigCatalogue::kAlarmAudioNVRanalyze, file);
}
std::wstring CConfigSettingMan::GetAlarmAudioNVRanalyze() {
    return m_sounds[ConfigCatalogue::kAlarmAudioNVRanalyze];
}
bool CConfigSettingMan::SetAlarmAudioNVRhardware(const std::wstring& file) {
    return SetSound(ConfigCatalogue::kAlarmAudioNVRhardware, file);
}
std::wstring CConfigSettingMan::GetAlarmAudioNVRhardware() {
    return m_sounds[ConfigCatalogue::kAlarmAudioNVRhardware];
}

// Does not use SetInt because two events are due, and the second needs the type held before the
// change.
void CConfigSettingMan::SetBufferType(int type) {
    const int old = m_ints[kBufferType];
    if (old == type)
        return;
    m_ints[kBufferType] = type;
    m_registerMan->SetBufferType(type);
    // Both events come after the new type is held, so a buffer size computed by a listener already
    // uses the new rule.
    OnBufferTypeEx();
    OnBufferType(old);
}

int CConfigSettingMan::GetBufferType() {
    return m_ints[kBufferType];
}

std::wstring CConfigSettingMan::GetDDNSURL() {
    return m_ddnsURL;
}

bool CConfigSettingMan::SetDDNSURL(const std::wstring& url) {
    // An address that the server parser does not recognise is refused, and the one held stays in
    // force.
    if (m_ddnsURL == url || !ServerMan::IsDDNSURL(url))
        return false;
    // Compared before the overwrite. A change of case alone is stored without an event, and the
    // store's answer becomes the result; any other change returns true even if the write failed.
    const bool caseOnly = WStrEqualNoCase(m_ddnsURL, url);
    m_ddnsURL = url;
    // Written to the store but not taken from it at the next start, so the change takes effect for
    // this run.
    const bool stored = m_registerMan->SetDDNSURL(url);
    if (caseOnly)
        return stored;
    OnDDNSURL();
    return true;
}

// Held in memory alone: nothing is stored and no event is raised, so whoever needs the value has
// to ask for it.
void CConfigSettingMan::SetHideVideo(bool on) {
    m_hideVideo = on;
}

bool CConfigSettingMan::GetHideVideo() {
    return m_hideVideo;
}

// Not stored either, so it lasts for this run, but a change is announced through the event shared
// with the stored control-hiding flag.
void CConfigSettingMan::SetHideControlPBTele(bool on) {
    if (m_hideControlPBTele == on)
        return;
    m_hideControlPBTele = on;
    OnHideControl();
}

bool CConfigSettingMan::GetHideControlPBTele() {
    return m_hideControlPBTele;
}

void CConfigSettingMan::SetHideControlPBLocal(bool on) {
    if (m_hideControlPBLocal == on)
        return;
    m_hideControlPBLocal = on;
    OnHideControl();
}

bool CConfigSettingMan::GetHideControlPBLocal() {
    return m_hideControlPBLocal;
}

// Taken only when the store could write the start-with-the-session entry.
void CConfigSettingMan::SetAutoRun(bool on) {
    // The store is written first, the reverse of SetInt. If that fails, the held flag keeps its
    // old value and no listener is told, so the getter never claims an entry that could not be
    // written.
    if (Flag(kAutoRun) == on || !m_registerMan->SetAutoRun(on ? 1 : 0))
        return;
    m_ints[kAutoRun] = on ? 1 : 0;
    OnAutoRun();
}

bool CConfigSettingMan::GetAutoRun() {
    return Flag(kAutoRun);
}

// A one-time power-off (mode 1) is stored as off, so it does not outlive this run.
void CConfigSettingMan::SetPlanShutdown(int mode, int time) {
    // Mode and time count as one setting: a change in either writes both and raises one event.
    if (mode == m_planShutdownMode && time == m_planShutdownTime)
        return;
    m_planShutdownMode = mode;
    m_planShutdownTime = time;
    // Memory and store differ on purpose here: mode 1 at 82800, which is 23:00, is held as 1 and
    // stored as 0 with the same time. GetPlanShutdown goes on reporting 1 until the program ends.
    m_registerMan->SetPlanShutDown(mode == 1 ? 0 : mode, time);
    OnPlanShutdown();
}

void CConfigSettingMan::GetPlanShutdown(int& mode, int& time) {
    mode = m_planShutdownMode;
    time = m_planShutdownTime;
}

// Written out by hand because switching off has a second effect, the clearing of remembered
// passwords. There is no event.
void CConfigSettingMan::SetSaveCameraPass(bool on) {
    if (Flag(kSaveCameraPass) == on)
        return;
    m_ints[kSaveCameraPass] = on ? 1 : 0;
    m_registerMan->SetSaveCameraPass(on ? 1 : 0);
    // Reached only when the flag really goes from on to off; switching off twice clears once.
    if (!on)
        m_registerMan->ClearLocalCameraPass();
}

bool CConfigSettingMan::GetSaveCameraPass() {
    return Flag(kSaveCameraPass);
}

void CConfigSettingMan::SetAutoSearchCamera(bool on) {
    if (m_autoSearchCamera == on)
        return;
    m_autoSearchCamera = on;
    // The store keeps the flag and the time code in one call, so the code held is written along to
    // preserve it.
    m_registerMan->SetAutoSearchCamera(on ? 1 : 0, m_researchTime);
    OnAutoSearchCamera();
}

bool CConfigSettingMan::GetAutoSearchCamera() {
    return m_autoSearchCamera;
}

// The mirror image of SetAutoSearchCamera: the flag is written along unchanged. The code is not
// checked here, but one outside 1 to 7 would be read back as 5 at the next start.
void CConfigSettingMan::SetResearchTime(int code) {
    if (m_researchTime == code)
        return;
    m_researchTime = code;
    m_registerMan->SetAutoSearchCamera(m_autoSearchCamera ? 1 : 0, code);
    // A separate event from the one for the flag, so listeners can tell a new interval from
    // switching the search on or off.
    OnAutoSearchCameraTime();
}

int CConfigSettingMan::GetResearchTime() {
    return m_researchTime;
}

// Camera passwords are kept only while the user asked for them to be remembered.
bool CConfigSettingMan::SetCameraPass(int cameraId, const std::wstring& password) {
    // False therefore means either that remembering is off or that the store failed.
    if (!Flag(kSaveCameraPass))
        return false;
    return m_registerMan->SetLocalCameraPass(cameraId, password);
}

// Asks the store on each call; unlike the other settings, camera passwords have no copy in memory
// here.
std::wstring CConfigSettingMan::GetCameraPass(int cameraId) {
    return m_registerMan->GetLocalCameraPass(cameraId);
}

void CConfigSettingMan::SetAutoRunPelco(bool on, int comIndex) {
    // The flag and the port index are compared and written as a pair. No event follows, so a
    // change is noticed only by asking.
    if (m_autoRunPelco == on && m_comIndex == comIndex)
        return;
    m_autoRunPelco = on;
    m_comIndex = comIndex;
    m_registerMan->SetAutoRunPelco(on ? 1 : 0, comIndex);
}

void CConfigSettingMan::GetAutoRunPelco(bool& on, int& comIndex) {
    on = m_autoRunPelco;
    comIndex = m_comIndex;
}

// A plain text: the path is not checked, and a change raises no event.
bool CConfigSettingMan::SetComDevice(const std::wstring& path) {
    return SetText(ConfigCatalogue::kComDevice, path);
}
std::wstring CConfigSettingMan::GetComDevice() {
    return m_texts[ConfigCatalogue::kComDevice];
}

// Takes a mask, not a bit number. With 3 held, clearing mask 2 leaves 1; with 1 held, setting mask
// 2 gives 3. The other bit is carried over, and nothing is written when the result is the same.
void CConfigSettingMan::SetSessionModeBit(int bit, bool on) {
    const int held = m_ints[kSessionMode];
    const int value = on ? (held | bit) : (held & ~bit);
    if (value == held)
        return;
    m_ints[kSessionMode] = value;
    m_registerMan->SetSessionMode(value);
}

void CConfigSettingMan::SetSessionModeBit0(bool on) {
    SetSessionModeBit(1, on);
}

bool CConfigSettingMan::GetSessionModeBit0() {
    return (m_ints[kSessionMode] & 1) != 0;
}

void CConfigSettingMan::SetSessionModeBit1(bool on) {
    // Mask 2 is the second bit. Together with mask 1 it makes up the 3 that ReadInt keeps when
    // reading this setting, so a further bit would also need a wider mask in its row.
    SetSessionModeBit(2, on);
}

bool CConfigSettingMan::GetSessionModeBit1() {
    return (m_ints[kSessionMode] & 2) != 0;
}

// One event for the flag and the port together; port 0 stands for the default port.
void CConfigSettingMan::SetAlarmPlat(int enable, int port) {
    // Both values are written before the single event, so a listener never sees a new enabling
    // value beside an old port.
    bool changed = false;
    if (m_ints[kAlarmPlat] != enable) {
        m_ints[kAlarmPlat] = enable;
        m_registerMan->SetAlarmPlat(enable);
        changed = true;
    }
    const int oldPort = m_ints[kAlarmPlatPort];
    if (oldPort != port) {
        m_ints[kAlarmPlatPort] = port;
        m_registerMan->SetAlarmPlatPort(port);
        // A port change counts only if the port in effect differs: from 0 to 9888 is stored
        // without an event, from 9888 to 9000 raises one. A change already noted for the enabling
        // value is kept.
        changed = changed || EffectiveAlarmPlatPort(oldPort) != EffectiveAlarmPlatPort(port);
    }
    if (changed)
        OnAlarmPlatEnable();
}

int CConfigSettingMan::GetAlarmPlat() {
    return m_ints[kAlarmPlat];
}

// Gives the port in effect, so callers never see the 0 that may be stored.
int CConfigSettingMan::GetAlarmPlatPort() {
    return EffectiveAlarmPlatPort(m_ints[kAlarmPlatPort]);
}
