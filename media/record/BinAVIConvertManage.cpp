/*
 * Converts stored recordings of chosen cameras and a time range into AVI files through the storage
 * library's converter. Sources, destination and cameras are set first; StartConvertEx() checks
 * them, creates a converter and starts it. The library reports to the overloads that take an
 * IAVIConverter, and these pass the event on to the registered sinks through the overloads without
 * one. One converter exists at a time, and m_converting tells whether there is one to stop, pause
 * or resume.
 */
#include "media/record/BinAVIConvertManage.h"

#include <unistd.h>

#include <new>

#include "base/PathUtil.h"
#include "base/TextConv.h"

namespace RecordMan {

namespace {

// Binds a sink method and its argument types into the object that Notify() applies to the
// registered sinks.
template <auto Method, class... Args>
using ConvertEvent = zelk::COperator<IBinAVIConvertManageSink, Method, Args...>;

}  // namespace

IBinAVIConvertManage* CreateBinAVIConvertManage() {
    return new (std::nothrow) CBinAVIConvertManage();
}

// A null pointer or another implementation of the interface fails the cast, and nothing is
// deleted.
bool ReleaseBinAVIConvertManage(IBinAVIConvertManage* manage) {
    auto* own = dynamic_cast<CBinAVIConvertManage*>(manage);
    if (own == nullptr)
        return false;
    delete own;
    return true;
}

// Pairs with UninitStorage() in the destructor, which stops the converter first because it belongs
// to the library being shut down.
CBinAVIConvertManage::CBinAVIConvertManage() {
    InitStorage();
}

CBinAVIConvertManage::~CBinAVIConvertManage() {
    StopConvert();
    UninitStorage();
}

// The base is named because a plain Register(sink) would call this override again without end.
bool CBinAVIConvertManage::Register(IBinAVIConvertManageSink* sink) {
    return zelk::IZelkObservable<IBinAVIConvertManageSink>::Register(sink);
}

bool CBinAVIConvertManage::Unregister(IBinAVIConvertManageSink* sink) {
    return zelk::IZelkObservable<IBinAVIConvertManageSink>::Unregister(sink);
}

bool CBinAVIConvertManage::SetSourcePath(const wchar_t* const* folders, int count) {
    if (folders == nullptr || count <= 0)
        return false;
    // The list is built aside and moved in only when it is not empty, so a refused call leaves the
    // earlier sources in place.
    std::vector<std::wstring> kept = MakeStorageRoots(folders, count);
    if (kept.empty())
        return false;
    m_sources = std::move(kept);
    return true;
}

bool CBinAVIConvertManage::SetDestPath(const wchar_t* folder) {
    // The library writes only into a local folder as the system names it: a drive path (the
    // settings' default, the folder picker's answer) becomes the folder it stands for. A folder
    // that cannot take files is refused here, before any conversion starts into it.
    std::wstring path;
    if (!MakeStorageRoot(folder != nullptr ? folder : L"", path))
        return false;
    path = RemoveTrailingBackslashW(path);
    // Making files in a folder takes both the write and the search permission on it, hence the two
    // flags.
    if (!CreateDirTreeW(path) || ::access(NativePathW(path).c_str(), W_OK | X_OK) != 0)
        return false;
    m_dest = path;
    return true;
}

// Cameras and names stay paired by index. Key 0 is skipped together with its name: {7, 0, 9} with
// {a, b, c} gives {7, 9} and {a, c}.
bool CBinAVIConvertManage::SetCameraList(const uint32_t* cameras, const wchar_t* const* names, int count) {
    if (cameras == nullptr || count < 1)
        return false;
    std::vector<uint32_t> keys;
    std::vector<std::string> utf8;
    for (int i = 0; i < count; ++i) {
        if (cameras[i] == 0)
            continue;
        keys.push_back(cameras[i]);
        utf8.push_back(WideToUtf8(names != nullptr ? names[i] : nullptr));
    }
    if (keys.empty())
        return false;
    m_cameras = std::move(keys);
    m_names = std::move(utf8);
    return true;
}

bool CBinAVIConvertManage::StartConvertEx(const TimeValue* from, const TimeValue* to, uint8_t standardFlag,
                                          int splitMinutes, int sizeLimitMB) {
    // Comes before the checks, so a refused start has still ended the conversion that was running.
    StopConvert();
    if (m_sources.empty() || m_cameras.empty() || !CreateDirTreeW(m_dest))
        return false;
    uint32_t fromSeconds = 0, toSeconds = 0;
    // Both ends must convert to seconds before they are compared; the extra parts take part in the
    // order as well.
    if (from == nullptr || to == nullptr || !TimeValueSeconds(*from, fromSeconds) ||
        !TimeValueSeconds(*to, toSeconds) || !IsOrderedRange(fromSeconds, from->extra, toSeconds, to->extra))
        return false;
    const RootArray sources(m_sources);
    // These pointers lead into m_names, which must not change while they are in use.
    std::vector<const char*> names;
    for (const std::string& name : m_names)
        names.push_back(name.c_str());
    // A split time or size limit of 0 is passed to the library as -1.
    m_converter = QST_CreateCommonAVIConverter(
        sources.Data(), sources.Count(), m_dest.c_str(), m_cameras.data(), names.data(),
        static_cast<int32_t>(m_cameras.size()), this, standardFlag, 1, splitMinutes != 0 ? splitMinutes : -1,
        sizeLimitMB != 0 ? sizeLimitMB : -1);
    if (m_converter != nullptr) {
        const QSTTimeRange range{{static_cast<int32_t>(fromSeconds), from->extra},
                                 {static_cast<int32_t>(toSeconds), to->extra}};
        // StopConvert() would return at once here, since m_converting is not yet set, so the
        // converter that failed to start is taken down by hand.
        if (!m_converter->Start(&range)) {
            m_converter->Stop();
            QST_DelIAVIConverter(m_converter);
            m_converter = nullptr;
        }
    }
    m_converting = m_converter != nullptr;
    return m_converting;
}

bool CBinAVIConvertManage::StartConvert(const TimeValue* from, const TimeValue* to) {
    return StartConvertEx(from, to, 0, 0, 0);
}

// Does nothing unless a conversion runs, so it can be called repeatedly. It also clears the pause,
// so the next conversion does not begin as paused.
void CBinAVIConvertManage::StopConvert() {
    if (!m_converting)
        return;
    m_converter->Stop();
    QST_DelIAVIConverter(m_converter);
    m_converter = nullptr;
    m_converting = false;
    m_paused = false;
}

// True means the conversion is paused now, including when it was already; the library is not asked
// twice.
bool CBinAVIConvertManage::PauseConvert() {
    if (!m_converting)
        return false;
    if (m_paused)
        return true;
    m_paused = m_converter->Pause();
    return m_paused;
}

bool CBinAVIConvertManage::ResumeConvert() {
    if (!m_converting)
        return false;
    if (!m_paused)
        return true;
    // A failed resume keeps m_paused set, so the call can be made again.
    const bool resumed = m_converter->Resume();
    m_paused = !resumed;
    return resumed;
}

bool CBinAVIConvertManage::IsConverting() {
    return m_converting;
}

bool CBinAVIConvertManage::IsPaused() {
    return m_paused;
}

void CBinAVIConvertManage::OnConvertFinish() {
    Notify(ConvertEvent<&IBinAVIConvertManageSink::OnConvertFinish>());
}

void CBinAVIConvertManage::OnConvertProgress(int percent) {
    Notify(ConvertEvent<&IBinAVIConvertManageSink::OnConvertProgress, int>(percent));
}

void CBinAVIConvertManage::OnConvertError(int code) {
    Notify(ConvertEvent<&IBinAVIConvertManageSink::OnConvertError, int>(code));
}

// The converter is gone before the sinks are told, so in their handler IsConverting() is already
// false.
void CBinAVIConvertManage::OnConvertFinish(IAVIConverter*) {
    StopConvert();
    OnConvertFinish();
}

// The percentage is held within 0 to 100: -3 is passed on as 0 and 140 as 100.
void CBinAVIConvertManage::OnConvertProgress(IAVIConverter*, int32_t percent) {
    OnConvertProgress(percent <= 0 ? 0 : percent >= 100 ? 100 : static_cast<int>(percent));
}

// Without error details the code is kConvertFailed. The converter is not stopped here:
// IsConverting() stays true until a finish report or StopConvert().
void CBinAVIConvertManage::OnConvertError(IAVIConverter*, const QSTErrorInfo* error) {
    OnConvertError(error != nullptr && error->code == QST_ERROR_NO_RECORD ? kConvertNoRecord
                                                                          : kConvertFailed);
}

}  // namespace RecordMan
