/*
 * Builds the names and event lines shown for cameras and servers, and finds servers and their
 * settings by login data. Names go through fallbacks, from the given name to an address, a serial
 * or an "unknown" text, and the line builders add the time and a state or free text around them.
 * The lookups link a server handle to a stored setting through the login record, since neither
 * refers to the other here. The remote-server searches skip local servers and limit their steps by
 * the server count.
 */
#include "app/core/DisplayNames.h"

#include "app/core/InitializeMan.h"
#include "app/core/TimeText.h"
#include "app/model/servers/ICameraKernelMan.h"
#include "app/model/servers/ICameraLocalMan.h"
#include "app/model/servers/ILocalServerMan.h"
#include "app/model/servers/IServerConfigMan.h"
#include "app/model/servers/IServerKernelListMan.h"
#include "app/model/servers/IServerKernelMan.h"
#include "app/model/servers/IServerSettingMan.h"
#include "app/model/settings/WStrNoCaseLess.h"
#include "app/text/LangText.h"
#include "app/text/StateText.h"

namespace {

const std::wstring kGap = L"  ";

// Empty leading or trailing texts are left out together with their gap, so no double gap appears.
// The name is added even when it is empty.
std::wstring TextLine(const std::wstring& leading, const std::wstring& name, const std::wstring& trailing) {
    std::wstring line = GetNowDateTimeText();
    if (!leading.empty())
        line += kGap + leading;
    line += kGap + name;
    if (!trailing.empty())
        line += kGap + trailing;
    return line;
}

}  // namespace

std::wstring GetCameraShowName(uint32_t camera) {
    return GetCameraShowName(*GetCameraKernelMan(), camera);
}

std::wstring GetCameraShowName(ICameraKernelMan& cameras, uint32_t camera) {
    std::wstring name;
    cameras.GetCameraName(name, camera);
    // The serial is read into the same variable, so the unknown text appears only when both name
    // and serial are empty.
    if (name.empty())
        cameras.GetCameraSerial(name, camera);
    return name.empty() ? GetLangText(L"IDS_CAMERANAME_UNKNOWN") : name;
}

std::wstring GetLocalCameraShowName(uint32_t camera) {
    const std::wstring name = GetCameraLocalMan()->GetLocalCameraName(camera);
    return name.empty() ? GetLangText(L"IDS_CAMERANAME_UNKNOWN") : name;
}

std::wstring FormatServerAddress(const ServerLoginInfo& login) {
    std::wstring entry;
    std::wstring host;
    if (!login.server.empty()) {
        // A configured entry name replaces the address and also suppresses the port. User "op" on
        // "host1" with port 8000 gives "op@host1:8000", or "op@Main" if the address has an entry
        // called Main.
        entry = GetServerConfigMan()->GetServerConfigNameByUrl(login.server);
        host = entry.empty() ? login.server : entry;
    }
    std::wstring text = login.user.empty() ? std::wstring() : login.user + L"@";
    text += host;
    if (entry.empty() && login.port != 0)
        text += L":" + std::to_wstring(login.port);
    return text;
}

std::wstring GetServerShowName(uint32_t server) {
    IServerKernelMan* servers = GetServerKernelMan();
    std::wstring name = servers->GetServerName(server);
    // A login without user, server and port formats to an empty text, and that is what lets the
    // serial take over below.
    if (name.empty())
        name = FormatServerAddress(servers->GetServerParam(server));
    return name.empty() ? servers->GetServerSerial(server) : name;
}

std::wstring FormatServerEventLine(uint32_t server, uint32_t state) {
    return GetNowDateTimeText() + kGap + GetServerShowName(server) + kGap + GetServerStateText(state);
}

std::wstring FormatServerEventLineTime(uint32_t server, uint32_t state) {
    return GetNowTimeText() + kGap + GetServerShowName(server) + kGap + GetServerStateText(state);
}

std::wstring FormatCameraEventLine(uint32_t camera, uint32_t state) {
    return GetNowDateTimeText() + kGap + GetCameraShowName(camera) + kGap + GetCameraStateText(state);
}

std::wstring FormatServerTextLine(const std::wstring& leading, uint32_t server,
                                  const std::wstring& trailing) {
    return TextLine(leading, GetServerShowName(server), trailing);
}

std::wstring FormatCameraTextLine(const std::wstring& leading, uint32_t camera,
                                  const std::wstring& trailing) {
    return TextLine(leading, GetCameraShowName(camera), trailing);
}

std::wstring FormatInteger(uint16_t value, int width, wchar_t fill, int base) {
    // The limit keeps each remainder inside the 36-character digit string and rules out division
    // by zero.
    if (base < 2 || base > 36)
        base = 10;
    std::wstring digits;
    unsigned rest = value;
    // The body runs at least once, so 0 gives "0". Remainders come lowest digit first and are
    // therefore inserted at the front: 255 in base 16 with width 4 and fill 0 becomes "f", "ff"
    // and then "00ff".
    do {
        digits.insert(digits.begin(), L"0123456789abcdefghijklmnopqrstuvwxyz"[rest % unsigned(base)]);
        rest /= unsigned(base);
    } while (rest != 0);
    // Pads only; a number longer than the width is kept whole. Comparing as int lets a negative
    // width mean no padding.
    if (int(digits.size()) < width)
        digits.insert(0, size_t(width) - digits.size(), fill);
    return digits;
}

// Without a local server manager, every server counts as remote.
bool IsLocalServer(uint32_t server) {
    ILocalServerMan* local = GetLocalServerMan();
    return local != nullptr && local->IsLocalServerHandle(server);
}

bool IsCameraOfLocalServer(uint32_t camera) {
    return IsLocalServer(GetCameraKernelMan()->GetParentServerFromCamera(camera));
}

uint32_t GetPrevRemoteServer(uint32_t server) {
    IServerKernelMan* servers = GetServerKernelMan();
    // Bounded by the number of servers, so that a broken sibling chain cannot loop forever.
    uint32_t previous = servers->GetPrevSibServer(server);
    for (int steps = servers->GetServerCount(); previous != 0 && IsLocalServer(previous) && steps > 0;
         --steps)
        previous = servers->GetPrevSibServer(previous);
    // The loop can also stop on a local server when its steps run out; that case is reported as
    // none.
    return previous != 0 && IsLocalServer(previous) ? 0 : previous;
}

uint32_t FindServerByLoginInfo(const ServerLoginInfo& login) {
    IServerKernelListMan* list = GetServerKernelListMan();
    IServerKernelMan* servers = GetServerKernelMan();
    if (list == nullptr || servers == nullptr)
        return 0;
    // Bounded by the number of servers, so that a broken list cannot loop forever.
    int steps = servers->GetServerCount();
    // Skipped local servers use up a step as well, because continue still runs the decrement.
    for (uint32_t server = list->GetFirstServer(); server != 0 && steps >= 0;
         server = list->GetNextServer(server), --steps) {
        if (IsLocalServer(server))
            continue;
        const ServerLoginInfo other = servers->GetServerParam(server);
        // Port, server and user alone decide, the two texts without regard to case. If several
        // servers share a login, the first in list order is returned.
        if (other.port == login.port && WStrEqualNoCase(other.server, login.server) &&
            WStrEqualNoCase(other.user, login.user))
            return server;
    }
    return 0;
}

uint32_t FindServerSettingByLoginInfo(const ServerLoginInfo& login) {
    IServerSettingMan* settings = GetServerSettingMan();
    return settings == nullptr ? 0 : settings->FindServerSetting(login);
}

// Returns 0 both when a manager is missing and when no setting is found, so callers cannot tell
// these apart.
uint32_t FindServerSettingOfServer(uint32_t server) {
    IServerKernelMan* servers = GetServerKernelMan();
    return servers == nullptr ? 0 : FindServerSettingByLoginInfo(servers->GetServerParam(server));
}

// The reverse lookup ends in FindServerByLoginInfo and so never returns a local server.
uint32_t FindServerOfServerSetting(uint32_t id) {
    IServerSettingMan* settings = GetServerSettingMan();
    return settings == nullptr ? 0 : FindServerByLoginInfo(settings->GetServerSettingInfo(id));
}

bool WStringLessNoCase(const wchar_t* first, const wchar_t* firstEnd, const wchar_t* second,
                       const wchar_t* secondEnd) {
    // Each end pointer is exclusive and the ranges need no closing NUL, as they are copied into
    // strings for the comparer.
    return WStrNoCaseLess()(std::wstring(first, firstEnd), std::wstring(second, secondEnd));
}
