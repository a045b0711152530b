/*
 * Turns the replies of a directory server into the callbacks of DirectoryEvents. The owner fills
 * in the callbacks and calls Connect; login, groups and the camera list are reported from there,
 * and FindMediaServer takes the serial of a listed camera and is answered through mediaServer.
 * Replies whose override has an empty body here are ignored. The object has to outlive a media
 * server that was opened with the pointer from Server().
 */
#pragma once
// msclient's directory road: log in to a directory server, list its groups and cameras, and ask
// which media server carries a camera; the media server is then opened through the directory.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "serverconn/DServer.h"

namespace MsClient {

// One listed camera. The protocol road uses id in its media requests to the media server, and
// serial to ask the directory which server that is.
struct DirectoryCamera {
    uint32_t id = 0;
    std::wstring name;
    std::string serial;
};

// Reports of the directory road; each is called once at most, a failure ends the road.
struct DirectoryEvents {
    std::function<void(const std::string& message)> fail;
    std::function<void()> loggedIn;
    std::function<void(uint32_t id, uint32_t parent, const std::wstring& name)> group;
    std::function<void(const std::vector<DirectoryCamera>& cameras)> cameras;
    std::function<void(const ServerConn::MSConnRequest& server)> mediaServer;
};

class CMsDirectory : public ServerConn::IDServerSink {
public:
    explicit CMsDirectory(DirectoryEvents events);
    ~CMsDirectory();
    // A copy would share the raw m_server pointer and the connection handle, so copying is ruled
    // out.
    CMsDirectory(const CMsDirectory&) = delete;
    CMsDirectory& operator=(const CMsDirectory&) = delete;

    // The protocol road ends the run when this returns false. True means only that the attempt has
    // begun: its outcome comes through loggedIn or fail.
    bool Connect(const std::string& host, uint16_t port, const std::string& user,
                 const std::string& password);
    // Which media server carries the camera with this serial.
    bool FindMediaServer(const std::string& serial);
    // Null as long as m_server has not been set. The protocol road hands this pointer to
    // OpenFromDServer.
    ServerConn::IDServer* Server() { return m_server; }

    void OnConnect(uint32_t handle, int32_t result) override;
    void OnLogin(uint32_t handle, int32_t result, const ServerConn::DServerLoginInfo* info) override;
    void OnDisconnect(uint32_t handle, int32_t reason) override;
    void OnVerifyRequest(uint32_t handle, uint32_t value, uint16_t code, const wchar_t* text) override;
    void OnResponse113(uint32_t, int32_t, uint32_t, uint32_t, uint32_t,
                       const ServerConn::DServerCameraEntry*) override {}
    void OnResponse67(uint32_t handle, int32_t status, uint32_t total, uint32_t start, uint32_t count,
                      const ServerConn::DServerCameraItem* items) override;
    void OnResponse35(uint32_t handle, int32_t status, int32_t kind, uint32_t total, uint32_t start,
                      uint32_t count, const ServerConn::MSConnRequest* servers) override;
    void OnResponse122(uint32_t, int32_t, int32_t, uint32_t, uint32_t, uint32_t,
                       const ServerConn::DServerCameraPath*) override {}
    void OnResponse118(uint32_t handle, int32_t status, int32_t kind, uint32_t count,
                       const ServerConn::DServerCameraState* states) override;
    void OnResponse110(uint32_t, int32_t, uint32_t, uint32_t, uint32_t,
                       const ServerConn::MSConnRequest*) override {}
    void OnResponse88(uint32_t, int32_t, uint32_t, uint32_t, uint32_t,
                      const ServerConn::DServerCameraCaps*) override {}
    void OnResponse100(uint32_t handle, int32_t status, uint32_t total, uint32_t start, uint32_t count,
                       const ServerConn::DServerTextItem* items, const uint32_t* extra) override;
    void OnResponse102(uint32_t, int32_t, uint32_t, uint32_t, uint32_t,
                       const ServerConn::DServerValuePair*) override {}

private:
    DirectoryEvents m_events;
    ServerConn::IDServer* m_server = nullptr;
    uint32_t m_handle = 0;
    bool m_groupsDone = false;
    std::vector<DirectoryCamera> m_cameras;
};

}  // namespace MsClient
