/*
 * Serves picture and bitmap resources from files named by integer id. FindResourceW reads a
 * picture file whole and caches it under its path; the load, size and lock calls merely look into
 * that cached entry. LoadBitmapW bypasses the cache and builds a bitmap from the file on each
 * call.
 */
#include "platform/ui/resource.h"

#include <QFile>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/ui/dialog.h"
#include "platform/ui/dibits.h"
#include "platform/ui/gdi.h"

struct HRSRC__ {
    QByteArray bytes;
};

namespace {

bool IsPictureType(LPCWSTR type) {
    // An integer type is a number in pointer form and must not be read as a string.
    if (!type || IS_INTRESOURCE(type)) {
        return false;
    }
    return QString::fromWCharArray(type).compare(QLatin1String("Picture"), Qt::CaseInsensitive) == 0;
}

std::wstring FileOf(const wchar_t* prefix, LPCWSTR name) {
    if (!name || !IS_INTRESOURCE(name)) {
        return {};
    }
    return zui::ResourcePath(prefix + std::to_wstring(uintptr_t(name)) + L".bmp");
}

}  // namespace

HRSRC FindResourceW(HMODULE, LPCWSTR name, LPCWSTR type) {
    if (!IsPictureType(type)) {
        return nullptr;
    }
    const std::wstring path = FileOf(L"picture_", name);
    // The mutex guards the map. Entries are not removed, so handed-out handles stay valid; a
    // failed lookup is not stored and is tried again next time.
    static std::mutex mutex;
    static std::map<std::wstring, std::unique_ptr<HRSRC__>> loaded;
    std::lock_guard<std::mutex> lock(mutex);
    if (auto it = loaded.find(path); it != loaded.end()) {
        return it->second.get();
    }
    QFile file(QString::fromStdWString(path));
    if (path.empty() || !file.open(QIODevice::ReadOnly)) {
        return nullptr;
    }
    auto resource = std::make_unique<HRSRC__>();
    resource->bytes = file.readAll();
    return loaded.emplace(path, std::move(resource)).first->second.get();
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
    return resource;
}

DWORD SizeofResource(HMODULE, HRSRC resource) {
    return resource ? DWORD(resource->bytes.size()) : 0;
}

LPVOID LockResource(HGLOBAL loaded) {
    // Points into the cached bytes, so everyone who finds the same id shares them.
    return loaded ? static_cast<HRSRC>(loaded)->bytes.data() : nullptr;
}

HBITMAP LoadBitmapW(HINSTANCE, LPCWSTR name) {
    const std::wstring path = FileOf(L"bitmap_", name);
    QFile file(QString::fromStdWString(path));
    if (path.empty() || !file.open(QIODevice::ReadOnly)) {
        return nullptr;
    }
    const QByteArray bytes = file.readAll();
    return zui::LoadBitmapBytes(bytes.constData(), size_t(bytes.size()));
}
