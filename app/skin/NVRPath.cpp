/*
 * Cuts the running program's path into its parts, resolves relative paths against its folder and
 * keeps the two screen sizes that give the scale factors. Both services are single objects made on
 * first use. The design size has to be set before the actual size is accepted.
 */
#include "app/skin/NVRPath.h"

#include <filesystem>
#include <system_error>

#include "base/TextConv.h"

namespace zelk {

CNVRPath::CNVRPath(const std::wstring& exePath) : exePath_(exePath) {
    // Only a drive path has a root; a program path here has none, even with a ':' in a folder name.
    if (exePath_.size() >= 2 && exePath_[1] == L':') {
        root_ = exePath_.substr(0, 1);
    }
    const size_t slash = exePath_.find_last_of(L"/\\");
    if (slash != std::wstring::npos) {
        // Without a slash the folder and the name both stay empty.
        exeDir_ = exePath_.substr(0, slash);
        exeName_ = exePath_.substr(slash + 1);
    }
}

// For a program at /opt/app/prog, "skin" becomes "/opt/app/skin". The rfind calls with position 0
// are starts-with tests.
std::wstring CNVRPath::MakeAbsolute(const std::wstring& path) {
    if (path.size() >= 2 && path[1] == L':') {
        return path;
    }
    if (path.rfind(L"\\\\", 0) == 0 || path.rfind(L"/", 0) == 0) {
        return path;
    }
    return exeDir_ + L"/" + path;
}

// The first valid design size stays for good; later calls return false.
bool CResolution::SetDesignSize(unsigned width, unsigned height) {
    if (width == 0 || height == 0 || (designWidth_ != 0 && designHeight_ != 0)) {
        return false;
    }
    designWidth_ = width;
    designHeight_ = height;
    return true;
}

// May be repeated, unlike the design size, and each accepted call changes the factors.
bool CResolution::SetActualSize(unsigned width, unsigned height) {
    if (width == 0 || height == 0 || designWidth_ == 0 || designHeight_ == 0) {
        return false;
    }
    actualWidth_ = width;
    actualHeight_ = height;
    return true;
}

// 1.0 until both sizes are known; 1920 actual over 1280 design gives 1.5.
double CResolution::GetScaleX() {
    return designWidth_ == 0 || actualWidth_ == 0 ? 1.0 : double(actualWidth_) / double(designWidth_);
}

double CResolution::GetScaleY() {
    return designHeight_ == 0 || actualHeight_ == 0 ? 1.0 : double(actualHeight_) / double(designHeight_);
}

INVRPath* GetNVRPath() {
    static CNVRPath path([] {
        std::error_code error;
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
        // An unreadable link gives an empty program path rather than an exception.
        return error ? std::wstring() : Utf8ToWide(exe.string());
    }());
    return &path;
}

IResolution* GetResolution() {
    static CResolution resolution;
    return &resolution;
}

}  // namespace zelk
