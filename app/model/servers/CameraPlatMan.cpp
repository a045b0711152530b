/*
 * Loads the platform-event library, registers this object with its event server and turns the
 * server's callbacks into calls to the sink. Texts are converted between the library's UTF-8 and
 * the program's wide strings on the way. The login table and the state are updated before the sink
 * is called, and also when there is none. With no server the calls to it are skipped, while the
 * camera bookkeeping still runs.
 */
#include "app/model/servers/CameraPlatMan.h"

#include "platform/codepage.h"
#include "platform/dynlib.h"

namespace {
constexpr int kAllKinds = 1 | 2 | 4 | 8;
// Platform texts are outside input: bounded before they reach the windows.
constexpr size_t kMostSerial = 64;
constexpr size_t kMostText = 1024;

// Invalid UTF-8 becomes U+FFFD; the text is cut to `most` characters.
std::wstring PlatformText(const char* text, size_t most) {
    std::wstring wide = zplat::Utf8ToWide(text != nullptr ? text : "");
    if (wide.size() > most)
        wide.resize(most);
    return wide;
}
}  // namespace

// If the module or its entry point is missing, m_library and m_server stay null.
CCameraPlatMan::CCameraPlatMan() {
    using GetInterface = IPlatEvent* (*)();
    m_module = LoadLibraryW(L"libHubcast.so");
    if (m_module == nullptr)
        return;
    auto entry = zplat::ProcAddress<GetInterface>(m_module, "Hubcast_GetInterface");
    if (entry != nullptr)
        Bind(entry());
}

CCameraPlatMan::CCameraPlatMan(IPlatEvent* library) {
    Bind(library);
}

void CCameraPlatMan::Bind(IPlatEvent* library) {
    m_library = library;
    if (m_library == nullptr)
        return;
    // The library is initialized before its server is asked for; the destructor undoes the steps
    // in reverse.
    m_library->Initialize();
    m_server = m_library->GetServer();
    if (m_server != nullptr)
        m_server->Register(this, kAllKinds);
}

// The stop comes after the sink is gone, so it reports nothing here.
CCameraPlatMan::~CCameraPlatMan() {
    m_sink = nullptr;
    if (m_server != nullptr) {
        m_server->Register(nullptr, kAllKinds);
        m_server->Listen(0);
        m_server = nullptr;
    }
    if (m_library != nullptr) {
        m_library->Unitialize();
        m_library = nullptr;
    }
    // Unloaded last, because the calls above run code of this module. It is null when the library
    // object was handed in.
    if (m_module != nullptr)
        FreeLibrary(m_module);
}

void CCameraPlatMan::Listen(uint16_t port) {
    if (m_server != nullptr)
        m_server->Listen(port);
}

// Cameras may share a serial, and the library hears of it once. If cameras 3 and 8 both have "A1",
// adding 3 sends it with that camera's name and adding 8 only extends the set; removing 3 sends
// nothing and removing 8 withdraws it.
void CCameraPlatMan::AddCamera(uint32_t camera, const std::wstring& serial, const std::wstring& name) {
    if (camera == 0 || serial.empty())
        return;
    auto it = m_serials.find(serial);
    if (it != m_serials.end()) {
        it->second.insert(camera);
        return;
    }
    m_serials[serial].insert(camera);
    if (m_server != nullptr)
        m_server->AddSerial(zplat::WideToUtf8(serial).c_str(), zplat::WideToUtf8(name).c_str());
}

// The serial must be the one given to AddCamera, as the set is found by it.
void CCameraPlatMan::RemoveCamera(uint32_t camera, const std::wstring& serial) {
    auto it = m_serials.find(serial);
    if (camera == 0 || it == m_serials.end())
        return;
    it->second.erase(camera);
    if (!it->second.empty())
        return;
    // An emptied set is dropped at once, so a serial found in m_serials has at least one camera.
    m_serials.erase(it);
    if (m_server != nullptr)
        m_server->DelSerial(zplat::WideToUtf8(serial).c_str());
}

int CCameraPlatMan::OnServerState(IPlatEventServer*, int state) {
    m_state = state;
    if (m_sink != nullptr)
        m_sink->OnPlatStatus(state);
    return 0;
}

int CCameraPlatMan::OnClientLogin(IPlatEventServer*, int clientId, uint32_t ip, int port, const char* name) {
    // A repeated login under the same client id overwrites the entry and does not raise the count.
    LoginInfo& login = m_logins[static_cast<uint32_t>(clientId)];
    login.address = ip;
    login.port = static_cast<uint16_t>(port);
    login.name = PlatformText(name, kMostText);
    if (m_sink != nullptr)
        m_sink->OnPlatLogin(login.address, login.port, login.name.c_str());
    return 0;
}

int CCameraPlatMan::OnClientLogout(IPlatEventServer*, int clientId) {
    // The library gives only the client id here, so the address, port and name come from the login
    // table; an unknown id is not reported.
    auto it = m_logins.find(static_cast<uint32_t>(clientId));
    if (it == m_logins.end())
        return 0;
    // Copied before the erase, so the sink gets the details while GetLoginCount already leaves
    // this client out.
    const LoginInfo login = it->second;
    m_logins.erase(it);
    if (m_sink != nullptr)
        m_sink->OnPlatLogout(login.address, login.port, login.name.c_str());
    return 0;
}

int CCameraPlatMan::OnClientEvent(IPlatEventServer*, int, int eventCode, const char* serial,
                                  const char* text) {
    if (m_sink != nullptr) {
        const std::wstring wideSerial = PlatformText(serial, kMostSerial);
        const std::wstring wideText = PlatformText(text, kMostText);
        m_sink->OnPlatEvent(static_cast<uint32_t>(eventCode), wideSerial.c_str(), wideText.c_str());
    }
    return 0;
}
