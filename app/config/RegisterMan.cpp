/*
 * Loads the settings store into an XML document at construction and writes it back Base64-encoded.
 * The constructor chooses the folder, reads the first usable file, hands the parsed document to
 * the group and setting managers, migrates legacy settings and saves; the destructor saves once
 * more. The accessors then go through the setting manager, with passwords encoded and decoded on
 * the way, while auto-run is kept outside the store. Shared state is the document, the modified
 * flag that decides whether Save writes, and ScreenIndex, which must be set before construction.
 */
#include "app/config/RegisterMan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>

#include <tinyxml.h>

#include "app/config/AutoStart.h"
#include "app/config/PasswordCodec.h"
#include "app/util/Base64.h"
#include "app/util/FileContent.h"
#include "app/util/FileTree.h"
#include "base/PathUtil.h"
#include "base/TextConv.h"
#include "platform/internal/xmlnesting.h"

// Read during construction: 1 or more selects the numbered file of that screen, anything lower the
// plain one. A later change does not move an existing object, because its path is already held in
// m_filePath.
int ScreenIndex = 0;

namespace {

const wchar_t kFileName[] = L"Optivra-11Cfg.cfg";
// Inclusive. A larger ScreenIndex still gets its own file name, but ChooseFolder does not copy
// such a file and the search from the plain name does not look at it.
constexpr int kLastNumberedFile = 16;
constexpr size_t kReadBlock = 1024;
// Far above any real store; a larger file is damaged, not settings.
constexpr off_t kMaxStoreBytes = 16 * 1024 * 1024;
const wchar_t kSetAsideSuffix[] = L".bad";
constexpr int kMostKeptAside = 100;

// The number goes behind the extension: 3 gives "Optivra-11Cfg.cfg3".
std::wstring NumberedName(int number) {
    return kFileName + FormatNumberW(number, 1, L'0', 10);
}

// The plain name and the numbered names 0 to 16.
std::vector<std::wstring> StoreFileNames() {
    // The order is the search order of the constructor, so the plain file wins over the numbered
    // ones. There are 18 names, the plain one and 17 numbered.
    std::vector<std::wstring> names = {kFileName};
    for (int n = 0; n <= kLastNumberedFile; ++n) {
        names.push_back(NumberedName(n));
    }
    return names;
}

// kNothing and kRefused both leave the content empty. They are kept apart because a refused file
// is moved aside before a save could replace it, while a missing or empty one needs no such care.
enum class StoreRead { kNothing, kContent, kRefused };

// All bytes of a settings file, read in blocks. Nothing when there is no such file or it is empty;
// refused when it is there but cannot be read whole: no access, not a plain file (a folder's size is
// no file size, a pipe would block), larger than any store, or a failed read.
StoreRead ReadWholeFile(const std::wstring& path, std::string& content) {
    content.clear();
    // Without O_NONBLOCK, opening a pipe that has no writer would hang here, before fstat could
    // refuse it. On a plain file the flag makes no difference.
    const int fd = ::open(NativePathW(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // ENOTDIR means that a parent of the path is not a folder, so the file cannot exist. Other
        // errors, such as denied access, may hide a real store and count as refused.
        return errno == ENOENT || errno == ENOTDIR ? StoreRead::kNothing : StoreRead::kRefused;
    }
    // Closes the descriptor on each of the returns below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxStoreBytes) {
        return StoreRead::kRefused;
    }
    content.reserve(static_cast<size_t>(info.st_size));
    char block[kReadBlock];
    // Counts down from the size fstat gave: 2500 bytes are taken as 1024, 1024 and 452 when each
    // read fills its request. A read of 0 bytes before the end means the file shrank meanwhile;
    // that is refused too, so that half a store is not parsed as a whole one.
    for (off_t left = info.st_size; left > 0;) {
        const ssize_t got = ::read(fd, block, static_cast<size_t>(std::min<off_t>(left, kReadBlock)));
        if (got <= 0) {
            content.clear();
            return StoreRead::kRefused;
        }
        content.append(block, static_cast<size_t>(got));
        left -= got;
    }
    // A file of size 0 skips the loop and ends here as kNothing.
    return content.empty() ? StoreRead::kNothing : StoreRead::kContent;
}

// A path as the operator reads it: without the "." and ".." of the folder layout.
std::wstring ShownPath(const std::wstring& path) {
    // Works on the text alone, so the path need not exist: "a/b/../c" becomes "a/c".
    return Utf8ToWide(std::filesystem::path(NativePathW(path)).lexically_normal().string());
}

// Where a file that cannot be read is kept: the first free one of NAME.bad, NAME.2.bad ...
// NAME.100.bad, so that a store damaged later never replaces one kept before (only past the last
// does the last give way).
std::wstring AsidePath(const std::wstring& path) {
    std::wstring aside;
    for (int n = 1; n <= kMostKeptAside; ++n) {
        aside = path + (n == 1 ? L"" : L"." + std::to_wstring(n)) + kSetAsideSuffix;
        std::error_code failed;
        // symlink_status looks at the name itself and does not follow a link, so a link to a
        // missing file still counts as taken. An error other than "not found" counts as taken as
        // well.
        if (std::filesystem::symlink_status(NativePathW(aside), failed).type() ==
            std::filesystem::file_type::not_found) {
            break;
        }
    }
    return aside;
}

// Moves a file that cannot be read out of the store's way; answers where it is now.
std::wstring SetAside(const std::wstring& path) {
    const std::wstring aside = AsidePath(path);
    std::error_code failed;
    // A rename needs rights on the folder, not on the file, so it can work for a file that could
    // not be opened. When it fails the file stays put and its old path is the one reported.
    std::filesystem::rename(NativePathW(path), NativePathW(aside), failed);
    return ShownPath(failed ? path : aside);
}

// Line ends as TinyXML turns them when it loads a file: CR LF and lone CR become LF.
std::string NormaliseLineEnds(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            result.push_back('\n');
            // Looking one character ahead turns the pair into one line end, not two: "a\r\nb\rc"
            // becomes "a\nb\nc".
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            result.push_back(text[i]);
        }
    }
    return result;
}

}  // namespace

// This constructor and the next one only work out the folders; the loading is done in the one that
// takes ConfigFolders.
CRegisterMan::CRegisterMan() : CRegisterMan(ProgramConfigFolders()) {}

CRegisterMan::CRegisterMan(const std::wstring& programFolder)
    : CRegisterMan(ConfigFoldersBeside(programFolder)) {}

// When this returns both managers exist, which the accessors rely on without checking. m_folders
// has to be set before ChooseFolder, and that call has to come before m_folderBeside is read.
CRegisterMan::CRegisterMan(const ConfigFolders& folders)
    : m_folders(folders), m_document(std::make_unique<TiXmlDocument>()) {
    ChooseFolder();
    // Without a private folder the installed one is used, and m_filePath, and so the target of
    // later saves, points there as well.
    const std::wstring folder = m_folderBeside ? m_folders.user : m_folders.installed;
    const std::wstring plain = folder + L"/" + kFileName;
    std::string content;
    std::wstring readPath;
    // The first candidate with content is read; one that cannot be read is set aside on the way.
    std::wstring refused;
    // Success is judged by the content, so an empty file counts as a miss and the search goes on.
    // readPath keeps the last path tried, which LoadContent needs to name a copy of damaged
    // content. Just the first refused file is moved aside; the test on refused keeps later ones
    // where they are.
    const auto read = [&](const std::wstring& path) {
        readPath = path;
        if (ReadWholeFile(path, content) == StoreRead::kRefused && refused.empty()) {
            refused = SetAside(path);
        }
        return !content.empty();
    };
    if (ScreenIndex >= 1) {
        // Screen 2 reads and saves its own file. If that file has no content, the plain one
        // supplies the starting values, but saving still goes to the numbered name.
        m_filePath = folder + L"/" + NumberedName(ScreenIndex);
        if (!read(m_filePath)) {
            read(plain);
        }
    } else {
        m_filePath = plain;
        // m_filePath stays the plain name whichever file is found, so content from a numbered file
        // is saved under the plain name.
        for (const std::wstring& name : StoreFileNames()) {
            if (read(folder + L"/" + name)) {
                break;
            }
        }
    }
    // A file moved aside is reported when no other candidate could take its place. LoadContent
    // sets m_keptAside just for content that is not empty, so the two reports cannot overwrite
    // each other.
    if (content.empty()) {
        m_keptAside = refused;
    }
    LoadContent(content, readPath);
    // Runs after the managers are loaded and before the save, so that its outcome goes out in the
    // same write.
    MigrateLegacySettings();
    Save();
}

CRegisterMan::~CRegisterMan() {
    // The managers were given pointers to this object and to the document, so they are released
    // while both are still intact. The document is cleared last because Save prints it.
    m_groupMan.reset();
    m_settingMan.reset();
    Save();
    m_document->Clear();
}

// The installed folder is only read: a store file there that the user has no copy of yet is copied
// over (it may be a default the installation brings), and nothing there is moved or deleted.
void CRegisterMan::ChooseFolder() {
    // The answer stays in m_folderBeside, from which the constructor picks its folder. On failure
    // nothing is copied.
    m_folderBeside = MakePrivateFolder(m_folders.user);
    if (!m_folderBeside) {
        return;
    }
    for (const std::wstring& name : StoreFileNames()) {
        const std::wstring from = m_folders.installed + L"/" + name;
        const std::wstring to = m_folders.user + L"/" + name;
        // Existence alone decides: a user file, even an empty one, keeps the installed copy from
        // coming over. The result of the copy is not needed, since a name that is still missing is
        // passed over by the search.
        if (!FileExistsW(to) && FileExistsW(from)) {
            CopyFileToW(from, to);
        }
    }
}

void CRegisterMan::LoadContent(const std::string& content, const std::wstring& readPath) {
    // The reverse of Save, which prints the document and encodes it. Parse gets the text from
    // memory, so the line ends that TinyXML would convert when loading a file are converted here.
    const std::string text = NormaliseLineEnds(Base64DecodeText(content));
    // TinyXML parses nested elements by recursion, so the depth is checked before it can use up
    // the stack. Text that fails the check leaves the document without a root element and is then
    // treated as damaged.
    if (zplat::XmlNestingWithin(text)) {
        m_document->Parse(text.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
    }
    // What cannot be read is kept aside before the first save replaces it.
    if (!content.empty() && (m_document->Error() || m_document->RootElement() == nullptr)) {
        // Empty content does not get here, because a first start is not damage.
        const std::wstring aside = AsidePath(readPath);
        // The copy holds the bytes as they were read, still encoded, and just the owner may read
        // it. The original stays in place until a save replaces it; if the copy cannot be written,
        // m_keptAside is left as it was.
        if (WriteFileReplacing(aside, content, 0600)) {
            m_keptAside = ShownPath(aside);
        }
    }
    // The order matters: both managers are created while the document still holds the parsed tree,
    // then the tree is dropped, and Load runs on the emptied document. Clearing earlier would
    // leave them nothing to look at on creation.
    m_groupMan.reset(CreateConfigerGroupMan(this, m_document.get()));
    m_settingMan = std::make_unique<CConfigerSettingMan>(this, m_document.get());
    m_document->Clear();
    m_groupMan->Load();
    m_settingMan->Load();
    // Makes the constructor's Save write even when no setting differs, so content found under
    // another name reaches m_filePath at once.
    SetModified();
}

bool CRegisterMan::Save() {
    // True means that nothing is waiting to be written, not that this call wrote something.
    if (!m_modified) {
        return true;
    }
    // The folder may have been removed since loading. The result is not checked because the write
    // below fails by itself without a folder.
    MakePrivateFolder(GetParentPathW(m_filePath));
    TiXmlPrinter printer;
    m_document->Accept(&printer);
    // A failed write keeps the flag, so the next save tries again.
    if (WriteFileReplacing(m_filePath, Base64EncodeText(printer.Str()), 0600)) {
        m_modified = false;
    }
    return !m_modified;
}

// An empty result can mean that no password is stored or that the stored text does not decode; the
// caller cannot tell the two apart.
std::wstring CRegisterMan::GetLoginPass() {
    return DecodePassword(m_settingMan->GetLoginPass());
}
// The manager receives the encoded form. An empty password encodes to an empty text, so passing
// one stores no password.
bool CRegisterMan::SetLoginPass(const std::wstring& text) {
    return m_settingMan->SetLoginPass(EncodePassword(text));
}
std::wstring CRegisterMan::GetImageFTPPass() {
    return DecodePassword(m_settingMan->GetImageFTPPass());
}
bool CRegisterMan::SetImageFTPPass(const std::wstring& text) {
    return m_settingMan->SetImageFTPPass(EncodePassword(text));
}

std::vector<ServerLoginInfo> CRegisterMan::GetServerList() {
    std::vector<ServerLoginInfo> logins = m_settingMan->GetServerList();
    // Decodes in the local copy, so the manager keeps the encoded passwords.
    for (ServerLoginInfo& info : logins) {
        info.password = DecodePassword(info.password);
    }
    return logins;
}

bool CRegisterMan::SetServerList(const std::vector<ServerLoginInfo>& logins) {
    // The caller's list keeps its plain passwords; the copy is what gets encoded. A list from
    // GetServerList can be changed and passed back as it is, since each password is decoded once
    // there and encoded once here.
    std::vector<ServerLoginInfo> encoded = logins;
    for (ServerLoginInfo& info : encoded) {
        info.password = EncodePassword(info.password);
    }
    return m_settingMan->SetServerList(encoded);
}

bool CRegisterMan::SetHotKeyList(const std::vector<HotKeyInfo>& keys) {
    return m_settingMan->SetHotKeyList(keys);
}

std::wstring CRegisterMan::GetLocalCameraPass(int cameraId) {
    return DecodePassword(m_settingMan->GetLocalCameraPass(cameraId));
}
// Encoded like the other passwords, but filed under the camera id, which is passed on unchanged.
bool CRegisterMan::SetLocalCameraPass(int cameraId, const std::wstring& password) {
    return m_settingMan->SetLocalCameraPass(cameraId, EncodePassword(password));
}
bool CRegisterMan::ClearLocalCameraPass() {
    return m_settingMan->ClearLocalCameraPass();
}

bool CRegisterMan::GetAutoRun(int& value) {
    std::wstring command;
    const bool read = ReadAutoStartCommand(command);
    // The command must equal the path of the running program exactly. An entry for a copy in
    // another folder gives value 0 with a true return, and a failed read gives 0 with false, so
    // the return has to be looked at as well.
    value = read && command == GetExePathW() ? 1 : 0;
    return read;
}

bool CRegisterMan::SetAutoRun(int value) {
    // Stores the same path that GetAutoRun compares with, or an empty command for 0. Other values
    // are not kept: after setting 2, GetAutoRun gives 1.
    return WriteAutoStartCommand(value ? GetExePathW() : std::wstring());
}

// From here down the accessors pass their arguments unchanged to the setting manager and return
// its answer. Checks and storage rules belong there, not here.
std::wstring CRegisterMan::GetLoginServer() {
    return m_settingMan->GetLoginServer();
}
// Neither sets m_modified nor calls Save itself, so what reaches the disk depends on that flag
// being raised elsewhere before the next save.
bool CRegisterMan::SetLoginServer(const std::wstring& text) {
    return m_settingMan->SetLoginServer(text);
}
// The reference goes straight through, so the manager decides what value holds after a false
// return.
bool CRegisterMan::GetLoginPort(int& value) {
    return m_settingMan->GetLoginPort(value);
}
bool CRegisterMan::SetLoginPort(int value) {
    return m_settingMan->SetLoginPort(value);
}
std::wstring CRegisterMan::GetLoginUser() {
    return m_settingMan->GetLoginUser();
}
bool CRegisterMan::SetLoginUser(const std::wstring& text) {
    return m_settingMan->SetLoginUser(text);
}
// GetLoginPass and SetLoginPass do not look at this flag in this class; the two settings are
// independent here.
bool CRegisterMan::GetLoginSavePass(int& value) {
    return m_settingMan->GetLoginSavePass(value);
}
bool CRegisterMan::SetLoginSavePass(int value) {
    return m_settingMan->SetLoginSavePass(value);
}
bool CRegisterMan::GetLoginReplace(int& value) {
    return m_settingMan->GetLoginReplace(value);
}
bool CRegisterMan::SetLoginReplace(int value) {
    return m_settingMan->SetLoginReplace(value);
}
std::wstring CRegisterMan::GetImageFTPServer() {
    return m_settingMan->GetImageFTPServer();
}
bool CRegisterMan::SetImageFTPServer(const std::wstring& text) {
    return m_settingMan->SetImageFTPServer(text);
}
bool CRegisterMan::GetImageFTPPort(int& value) {
    return m_settingMan->GetImageFTPPort(value);
}
bool CRegisterMan::SetImageFTPPort(int value) {
    return m_settingMan->SetImageFTPPort(value);
}
std::wstring CRegisterMan::GetImageFTPPath() {
    return m_settingMan->GetImageFTPPath();
}
bool CRegisterMan::SetImageFTPPath(const std::wstring& text) {
    return m_settingMan->SetImageFTPPath(text);
}
std::wstring CRegisterMan::GetImageFTPUser() {
    return m_settingMan->GetImageFTPUser();
}
bool CRegisterMan::SetImageFTPUser(const std::wstring& text) {
    return m_settingMan->SetImageFTPUser(text);
}
// As with the login, the image FTP password methods above do not consult this flag.
bool CRegisterMan::GetImageFTPSavePass(int& value) {
    return m_settingMan->GetImageFTPSavePass(value);
}
bool CRegisterMan::SetImageFTPSavePass(int value) {
    return m_settingMan->SetImageFTPSavePass(value);
}
bool CRegisterMan::GetImageUpdateShowCameraValid(int& value) {
    return m_settingMan->GetImageUpdateShowCameraValid(value);
}
bool CRegisterMan::SetImageUpdateShowCameraValid(int value) {
    return m_settingMan->SetImageUpdateShowCameraValid(value);
}
// Kinds and modes are plain ints at this level. This class attaches no meaning to the numbers, so
// a new kind needs no change here.
bool CRegisterMan::GetConnectType(int& value) {
    return m_settingMan->GetConnectType(value);
}
bool CRegisterMan::SetConnectType(int value) {
    return m_settingMan->SetConnectType(value);
}
bool CRegisterMan::GetConn80Port(int& value) {
    return m_settingMan->GetConn80Port(value);
}
bool CRegisterMan::SetConn80Port(int value) {
    return m_settingMan->SetConn80Port(value);
}
bool CRegisterMan::GetBufferType(int& value) {
    return m_settingMan->GetBufferType(value);
}
bool CRegisterMan::SetBufferType(int value) {
    return m_settingMan->SetBufferType(value);
}
// Paths are handled as plain text: nothing here creates the folder or tests that it exists.
std::wstring CRegisterMan::GetSnapShotPath() {
    return m_settingMan->GetSnapShotPath();
}
bool CRegisterMan::SetSnapShotPath(const std::wstring& text) {
    return m_settingMan->SetSnapShotPath(text);
}
bool CRegisterMan::GetSnapShotType(int& value) {
    return m_settingMan->GetSnapShotType(value);
}
bool CRegisterMan::SetSnapShotType(int value) {
    return m_settingMan->SetSnapShotType(value);
}
std::wstring CRegisterMan::GetRecordPath() {
    return m_settingMan->GetRecordPath();
}
bool CRegisterMan::SetRecordPath(const std::wstring& text) {
    return m_settingMan->SetRecordPath(text);
}
bool CRegisterMan::GetRecordReserveDay(int& value) {
    return m_settingMan->GetRecordReserveDay(value);
}
bool CRegisterMan::SetRecordReserveDay(int value) {
    return m_settingMan->SetRecordReserveDay(value);
}
bool CRegisterMan::GetRecordPolicy(int& value) {
    return m_settingMan->GetRecordPolicy(value);
}
bool CRegisterMan::SetRecordPolicy(int value) {
    return m_settingMan->SetRecordPolicy(value);
}
bool CRegisterMan::GetRecordAudio(int& value) {
    return m_settingMan->GetRecordAudio(value);
}
bool CRegisterMan::SetRecordAudio(int value) {
    return m_settingMan->SetRecordAudio(value);
}
std::wstring CRegisterMan::GetAutoRecordPath() {
    return m_settingMan->GetAutoRecordPath();
}
bool CRegisterMan::SetAutoRecordPath(const std::wstring& text) {
    return m_settingMan->SetAutoRecordPath(text);
}
bool CRegisterMan::GetAutoRecordTime(int& value) {
    return m_settingMan->GetAutoRecordTime(value);
}
bool CRegisterMan::SetAutoRecordTime(int value) {
    return m_settingMan->SetAutoRecordTime(value);
}
std::wstring CRegisterMan::GetDDNSURL() {
    return m_settingMan->GetDDNSURL();
}
bool CRegisterMan::SetDDNSURL(const std::wstring& text) {
    return m_settingMan->SetDDNSURL(text);
}
// Folder lists are read and set as a whole. To add one folder, read the list, extend it and set it
// again.
std::vector<std::wstring> CRegisterMan::GetPBLocalPathList() {
    return m_settingMan->GetPBLocalPathList();
}
bool CRegisterMan::SetPBLocalPathList(const std::vector<std::wstring>& folders) {
    return m_settingMan->SetPBLocalPathList(folders);
}
std::vector<std::wstring> CRegisterMan::GetAVISourPathList() {
    return m_settingMan->GetAVISourPathList();
}
bool CRegisterMan::SetAVISourPathList(const std::vector<std::wstring>& folders) {
    return m_settingMan->SetAVISourPathList(folders);
}
std::wstring CRegisterMan::GetAVIDestPath() {
    return m_settingMan->GetAVIDestPath();
}
bool CRegisterMan::SetAVIDestPath(const std::wstring& text) {
    return m_settingMan->SetAVIDestPath(text);
}
bool CRegisterMan::GetAVIStandard(int& value) {
    return m_settingMan->GetAVIStandard(value);
}
bool CRegisterMan::SetAVIStandard(int value) {
    return m_settingMan->SetAVIStandard(value);
}
// This and the next setting are read and set separately; neither pair calls the other.
bool CRegisterMan::GetShowOnlineCamera(int& value) {
    return m_settingMan->GetShowOnlineCamera(value);
}
bool CRegisterMan::SetShowOnlineCamera(int value) {
    return m_settingMan->SetShowOnlineCamera(value);
}
bool CRegisterMan::GetShowValidCamera(int& value) {
    return m_settingMan->GetShowValidCamera(value);
}
bool CRegisterMan::SetShowValidCamera(int value) {
    return m_settingMan->SetShowValidCamera(value);
}
bool CRegisterMan::GetAutoPageTime(int& value) {
    return m_settingMan->GetAutoPageTime(value);
}
bool CRegisterMan::SetAutoPageTime(int value) {
    return m_settingMan->SetAutoPageTime(value);
}
bool CRegisterMan::GetDirectShow(int& value) {
    return m_settingMan->GetDirectShow(value);
}
bool CRegisterMan::SetDirectShow(int value) {
    return m_settingMan->SetDirectShow(value);
}
bool CRegisterMan::GetDirectShowMode(int& value) {
    return m_settingMan->GetDirectShowMode(value);
}
bool CRegisterMan::SetDirectShowMode(int value) {
    return m_settingMan->SetDirectShowMode(value);
}
bool CRegisterMan::GetVideoPTZCtl(int& value) {
    return m_settingMan->GetVideoPTZCtl(value);
}
bool CRegisterMan::SetVideoPTZCtl(int value) {
    return m_settingMan->SetVideoPTZCtl(value);
}
bool CRegisterMan::GetDigitalZoom(int& value) {
    return m_settingMan->GetDigitalZoom(value);
}
bool CRegisterMan::SetDigitalZoom(int value) {
    return m_settingMan->SetDigitalZoom(value);
}
// The three layout numbers from here on are separate settings, and setting one makes no call for
// the others.
bool CRegisterMan::GetRTLayout(int& value) {
    return m_settingMan->GetRTLayout(value);
}
bool CRegisterMan::SetRTLayout(int value) {
    return m_settingMan->SetRTLayout(value);
}
bool CRegisterMan::GetPBLayout(int& value) {
    return m_settingMan->GetPBLayout(value);
}
bool CRegisterMan::SetPBLayout(int value) {
    return m_settingMan->SetPBLayout(value);
}
bool CRegisterMan::GetPBLocalLayout(int& value) {
    return m_settingMan->GetPBLocalLayout(value);
}
bool CRegisterMan::SetPBLocalLayout(int value) {
    return m_settingMan->SetPBLocalLayout(value);
}
bool CRegisterMan::GetPlayMode(int& value) {
    return m_settingMan->GetPlayMode(value);
}
bool CRegisterMan::SetPlayMode(int value) {
    return m_settingMan->SetPlayMode(value);
}
bool CRegisterMan::GetPBSource(int& value) {
    return m_settingMan->GetPBSource(value);
}
bool CRegisterMan::SetPBSource(int value) {
    return m_settingMan->SetPBSource(value);
}
// The play type methods from here on have the same signatures, so the compiler would not notice a
// call to the wrong one. Keep each getter and setter on the manager method of its own name.
bool CRegisterMan::GetPBPlayType(int& value) {
    return m_settingMan->GetPBPlayType(value);
}
bool CRegisterMan::SetPBPlayType(int value) {
    return m_settingMan->SetPBPlayType(value);
}
bool CRegisterMan::GetPBLocalPlayType(int& value) {
    return m_settingMan->GetPBLocalPlayType(value);
}
bool CRegisterMan::SetPBLocalPlayType(int value) {
    return m_settingMan->SetPBLocalPlayType(value);
}
bool CRegisterMan::GetPBDownPlayType(int& value) {
    return m_settingMan->GetPBDownPlayType(value);
}
bool CRegisterMan::SetPBDownPlayType(int value) {
    return m_settingMan->SetPBDownPlayType(value);
}
bool CRegisterMan::GetPBDownRecordType(int& value) {
    return m_settingMan->GetPBDownRecordType(value);
}
bool CRegisterMan::SetPBDownRecordType(int value) {
    return m_settingMan->SetPBDownRecordType(value);
}
bool CRegisterMan::GetHideControl(int& value) {
    return m_settingMan->GetHideControl(value);
}
bool CRegisterMan::SetHideControl(int value) {
    return m_settingMan->SetHideControl(value);
}
bool CRegisterMan::GetMaximize(int& value) {
    return m_settingMan->GetMaximize(value);
}
bool CRegisterMan::SetMaximize(int value) {
    return m_settingMan->SetMaximize(value);
}
// Handles the stored number alone; no window changes its state through this call.
bool CRegisterMan::GetFullScreen(int& value) {
    return m_settingMan->GetFullScreen(value);
}
bool CRegisterMan::SetFullScreen(int value) {
    return m_settingMan->SetFullScreen(value);
}
// SetHotKeyList stands further up, beside the server list. Neither of the two converts anything.
std::vector<HotKeyInfo> CRegisterMan::GetHotKeyList() {
    return m_settingMan->GetHotKeyList();
}
// Settings with two numbers travel as a pair: one bool answers for both, and first and second have
// to keep the same order in getter and setter.
bool CRegisterMan::GetPlanShutDown(int& first, int& second) {
    return m_settingMan->GetPlanShutDown(first, second);
}
bool CRegisterMan::SetPlanShutDown(int first, int second) {
    return m_settingMan->SetPlanShutDown(first, second);
}
// The result can be shorter than the stored lists: entries without a name, layout or check are
// left out, as are cameras with id 0.
std::vector<PresetLayoutInfo> CRegisterMan::GetPresetLayoutList() {
    return m_settingMan->GetPresetLayoutList();
}
// One id outside 0 to 64 makes the manager refuse the whole list before it writes anything. A
// false can also come from a list write that failed later.
bool CRegisterMan::SetPresetLayoutList(const std::vector<PresetLayoutInfo>& layouts) {
    return m_settingMan->SetPresetLayoutList(layouts);
}
// GetPresetLayoutList does not consult this flag, so the layouts can be read while it is 0.
bool CRegisterMan::GetPresetLayoutEnable(int& value) {
    return m_settingMan->GetPresetLayoutEnable(value);
}
bool CRegisterMan::SetPresetLayoutEnable(int value) {
    return m_settingMan->SetPresetLayoutEnable(value);
}
bool CRegisterMan::GetLock(int& value) {
    return m_settingMan->GetLock(value);
}
bool CRegisterMan::SetLock(int value) {
    return m_settingMan->SetLock(value);
}
// SetLocalCameraPass in this class does not check this flag before it passes a password on.
bool CRegisterMan::GetSaveCameraPass(int& value) {
    return m_settingMan->GetSaveCameraPass(value);
}
bool CRegisterMan::SetSaveCameraPass(int value) {
    return m_settingMan->SetSaveCameraPass(value);
}
bool CRegisterMan::GetAutoSearchCamera(int& first, int& second) {
    return m_settingMan->GetAutoSearchCamera(first, second);
}
bool CRegisterMan::SetAutoSearchCamera(int first, int second) {
    return m_settingMan->SetAutoSearchCamera(first, second);
}
bool CRegisterMan::GetAutoRunPelco(int& first, int& second) {
    return m_settingMan->GetAutoRunPelco(first, second);
}
bool CRegisterMan::SetAutoRunPelco(int first, int second) {
    return m_settingMan->SetAutoRunPelco(first, second);
}
std::wstring CRegisterMan::GetComDevice() {
    return m_settingMan->GetComDevice();
}
bool CRegisterMan::SetComDevice(const std::wstring& text) {
    return m_settingMan->SetComDevice(text);
}
bool CRegisterMan::GetSessionMode(int& value) {
    return m_settingMan->GetSessionMode(value);
}
bool CRegisterMan::SetSessionMode(int value) {
    return m_settingMan->SetSessionMode(value);
}
bool CRegisterMan::GetAlarmMotion(int& value) {
    return m_settingMan->GetAlarmMotion(value);
}
bool CRegisterMan::SetAlarmMotion(int value) {
    return m_settingMan->SetAlarmMotion(value);
}
bool CRegisterMan::GetAlarmPlat(int& value) {
    return m_settingMan->GetAlarmPlat(value);
}
bool CRegisterMan::SetAlarmPlat(int value) {
    return m_settingMan->SetAlarmPlat(value);
}
bool CRegisterMan::GetAlarmPlatPort(int& value) {
    return m_settingMan->GetAlarmPlatPort(value);
}
bool CRegisterMan::SetAlarmPlatPort(int value) {
    return m_settingMan->SetAlarmPlatPort(value);
}
bool CRegisterMan::GetAlarmPop(int& value) {
    return m_settingMan->GetAlarmPop(value);
}
bool CRegisterMan::SetAlarmPop(int value) {
    return m_settingMan->SetAlarmPop(value);
}
bool CRegisterMan::GetAlarmAudio(int& value) {
    return m_settingMan->GetAlarmAudio(value);
}
bool CRegisterMan::SetAlarmAudio(int value) {
    return m_settingMan->SetAlarmAudio(value);
}
// The alarm audio texts come back through a reference with the manager's bool beside them, while
// the text getters further up return the text alone.
bool CRegisterMan::GetAlarmAudioCamera(std::wstring& text) {
    return m_settingMan->GetAlarmAudioCamera(text);
}
bool CRegisterMan::SetAlarmAudioCamera(const std::wstring& text) {
    return m_settingMan->SetAlarmAudioCamera(text);
}
bool CRegisterMan::GetAlarmAudioLinestate(std::wstring& text) {
    return m_settingMan->GetAlarmAudioLinestate(text);
}
bool CRegisterMan::SetAlarmAudioLinestate(const std::wstring& text) {
    return m_settingMan->SetAlarmAudioLinestate(text);
}
bool CRegisterMan::GetAlarmAudioNVRanalyze(std::wstring& text) {
    return m_settingMan->GetAlarmAudioNVRanalyze(text);
}
bool CRegisterMan::SetAlarmAudioNVRanalyze(const std::wstring& text) {
    return m_settingMan->SetAlarmAudioNVRanalyze(text);
}
bool CRegisterMan::GetAlarmAudioNVRhardware(std::wstring& text) {
    return m_settingMan->GetAlarmAudioNVRhardware(text);
}
bool CRegisterMan::SetAlarmAudioNVRhardware(const std::wstring& text) {
    return m_settingMan->SetAlarmAudioNVRhardware(text);
}
