/*
 * Turns directory callbacks into owned SinkCall records appended to `calls`, so a test can inspect
 * them after the callback has returned. Overrides that carry an array go through List, which
 * stores the paging fields and whether the array was null; the others go straight to Add. The
 * override then copies the entries into the general-purpose vectors, so what a vector holds, and
 * how many elements one entry takes in it, depends on op. Tests read `calls` in order of arrival
 * or ask Last for the newest record of one op.
 */
#pragma once
// A directory sink that keeps what each call carried, copied, since records live only during it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "serverconn/DServer.h"

// Owned counterpart of MSConnEndpoint: addresses and credentials become strings, so they can be
// compared once the callback is over.
struct EndpointCopy {
    std::string publicAddress;
    std::vector<std::string> locals;
    ServerConn::MSConnPortPair ports[4];
    uint16_t flags = 0;
    std::string user;
    std::string password;
};

inline EndpointCopy CopyEndpoint(const ServerConn::MSConnEndpoint& e) {
    EndpointCopy c;
    // A std::string must not be built from a null pointer, so null is stored as "". The copy can't
    // tell the two apart.
    c.publicAddress = e.publicAddress != nullptr ? e.publicAddress : "";
    for (uint16_t i = 0; i < e.localCount; ++i) {
        c.locals.emplace_back(e.localAddresses[i]);
    }
    for (int i = 0; i < 4; ++i) {
        c.ports[i] = e.ports[i];
    }
    c.flags = e.flags;
    // Copied by length, not up to a terminator, so embedded zero bytes are kept and the source
    // needs no closing NUL.
    c.user.assign(e.userName, e.userNameLength);
    c.password.assign(e.password, e.passwordLength);
    return c;
}

// One shape for every op. Fields that an op doesn't carry keep their defaults: a "connect" record,
// for instance, has nullArray true and empty vectors.
struct SinkCall {
    std::string op;
    uint32_t handle = 0;
    // Also holds the result of connect and login, and the reason of disconnect; "verify" stores 0.
    int32_t status = 0;
    int32_t kind = 0;
    uint32_t total = 0;
    uint32_t start = 0;
    uint32_t count = 0;
    bool nullArray = true;
    // Written by op "100" alone; elsewhere it stays true and says nothing about the call.
    bool nullExtra = true;
    std::vector<uint32_t> ids;         // camera ids (113: wire id then camera id per entry)
    std::vector<std::string> serials;  // serials, or observed address for side info
    std::vector<uint32_t> values;      // states, caps flags, extras
    // One per server for "35" and one per device for "110", but two per camera for "122".
    std::vector<EndpointCopy> endpoints;
    std::vector<ServerConn::MSConnSideInfo> sides;
    std::vector<std::wstring> names;
};

class RecordingDServerSink : public ServerConn::IDServerSink {
public:
    void OnConnect(uint32_t handle, int32_t result) override { Add("connect", handle, result); }
    void OnLogin(uint32_t handle, int32_t result, const ServerConn::DServerLoginInfo* info) override {
        // The reference points into `calls`, which may reallocate on the next Add. It isn't used
        // after the hook below starts, so the hook may cause further callbacks on this sink.
        SinkCall& c = Add("login", handle, result);
        c.nullArray = info == nullptr;
        if (info != nullptr) {
            // Tests address these by position: values[0] is mask, values[5] verifyValue and
            // values[8] extra2. With a null info the vector stays empty.
            c.values = {info->mask,       info->observedAddress, info->observedPort,
                        info->flagBit0,   info->flagBit15,       info->verifyValue,
                        info->verifyCode, info->extra1,          info->extra2};
            // A null text leaves serials empty, while an empty text adds one empty string, so here
            // the two can be told apart.
            if (info->serverText != nullptr) {
                c.serials.emplace_back(info->serverText);
            }
        }
        // Runs last, so the hook can already find the finished record through Last("login"). It is
        // called for failed logins and null info too.
        if (onLogin) {
            onLogin(handle, result);
        }
    }
    void OnDisconnect(uint32_t handle, int32_t reason) override { Add("disconnect", handle, reason); }
    void OnVerifyRequest(uint32_t handle, uint32_t value, uint16_t code, const wchar_t* text) override {
        SinkCall& c = Add("verify", handle, 0);
        c.values = {value, code};
        c.names.emplace_back(text != nullptr ? text : L"");
    }
    void OnResponse113(uint32_t handle, int32_t status, uint32_t total, uint32_t start, uint32_t count,
                       const ServerConn::DServerCameraEntry* entries) override {
        SinkCall& c = List("113", handle, status, 0, total, start, count, entries);
        // A null array with a nonzero count is recorded with that count and no entries, so both
        // facts can be checked without reading through the pointer.
        for (uint32_t i = 0; entries != nullptr && i < count; ++i) {
            // Two ids per entry: entry i sits at ids[2*i] and ids[2*i+1], so the cameraId of entry
            // 1 is ids[3], while its serial is serials[1].
            c.ids.push_back(entries[i].wireId);
            c.ids.push_back(entries[i].cameraId);
            c.serials.emplace_back(entries[i].serial);
            c.names.emplace_back(entries[i].name);
            c.values.push_back(entries[i].flag);
        }
    }
    void OnResponse67(uint32_t handle, int32_t status, uint32_t total, uint32_t start, uint32_t count,
                      const ServerConn::DServerCameraItem* items) override {
        SinkCall& c = List("67", handle, status, 0, total, start, count, items);
        for (uint32_t i = 0; items != nullptr && i < count; ++i) {
            c.ids.push_back(items[i].cameraId);
            c.serials.emplace_back(items[i].serial);
        }
    }
    void OnResponse35(uint32_t handle, int32_t status, int32_t kind, uint32_t total, uint32_t start,
                      uint32_t count, const ServerConn::MSConnRequest* servers) override {
        SinkCall& c = List("35", handle, status, kind, total, start, count, servers);
        for (uint32_t i = 0; servers != nullptr && i < count; ++i) {
            c.endpoints.push_back(CopyEndpoint(servers[i].endpoint));
            c.sides.push_back(servers[i].side);
            c.serials.emplace_back(servers[i].side.observedAddress);
            // Cameras of successive servers run together in ids and names with no boundary kept.
            // Servers with 2 and 1 cameras give three ids but two endpoints, sides and serials.
            for (uint32_t k = 0; k < servers[i].cameraCount; ++k) {
                c.ids.push_back(servers[i].cameras[k].cameraId);
                c.names.emplace_back(servers[i].cameras[k].name);
            }
        }
    }
    void OnResponse122(uint32_t handle, int32_t status, int32_t kind, uint32_t total, uint32_t start,
                       uint32_t count, const ServerConn::DServerCameraPath* cameras) override {
        SinkCall& c = List("122", handle, status, kind, total, start, count, cameras);
        for (uint32_t i = 0; cameras != nullptr && i < count; ++i) {
            // Direct goes first, then relayed: camera i has its direct endpoint at endpoints[2*i]
            // and its relayed one at endpoints[2*i+1].
            c.endpoints.push_back(CopyEndpoint(cameras[i].request.direct));
            c.endpoints.push_back(CopyEndpoint(cameras[i].request.relayed));
            c.ids.push_back(cameras[i].request.cameraId);
            c.serials.emplace_back(cameras[i].serial);
            c.names.emplace_back(cameras[i].name);
        }
    }
    void OnResponse118(uint32_t handle, int32_t status, int32_t kind, uint32_t count,
                       const ServerConn::DServerCameraState* states) override {
        // This reply has no paging, so total and start are recorded as 0.
        SinkCall& c = List("118", handle, status, kind, 0, 0, count, states);
        for (uint32_t i = 0; states != nullptr && i < count; ++i) {
            c.ids.push_back(states[i].cameraId);
            c.values.push_back(states[i].state);
        }
    }
    void OnResponse110(uint32_t handle, int32_t status, uint32_t total, uint32_t start, uint32_t count,
                       const ServerConn::MSConnRequest* devices) override {
        SinkCall& c = List("110", handle, status, 0, total, start, count, devices);
        for (uint32_t i = 0; devices != nullptr && i < count; ++i) {
            c.ids.push_back(devices[i].requestId);
            c.endpoints.push_back(CopyEndpoint(devices[i].endpoint));
        }
    }
    void OnResponse88(uint32_t handle, int32_t status, uint32_t total, uint32_t start, uint32_t count,
                      const ServerConn::DServerCameraCaps* caps) override {
        SinkCall& c = List("88", handle, status, 0, total, start, count, caps);
        for (uint32_t i = 0; caps != nullptr && i < count; ++i) {
            c.ids.push_back(caps[i].cameraId);
            c.values.assign(caps[i].flags, caps[i].flags + ServerConn::kDServerCapsFlags);
        }
    }
    void OnResponse100(uint32_t handle, int32_t status, uint32_t total, uint32_t start, uint32_t count,
                       const ServerConn::DServerTextItem* items, const uint32_t* extra) override {
        SinkCall& c = List("100", handle, status, 0, total, start, count, items);
        // extra may be null while items is not. The loop then stores 0 for each item, and
        // nullExtra is what tells that from a real 0.
        c.nullExtra = extra == nullptr;
        for (uint32_t i = 0; items != nullptr && i < count; ++i) {
            c.names.emplace_back(items[i].text);
            c.values.push_back(extra != nullptr ? extra[i] : 0);
        }
    }
    void OnResponse102(uint32_t handle, int32_t status, uint32_t total, uint32_t start, uint32_t count,
                       const ServerConn::DServerValuePair* pairs) override {
        // The pairs themselves are not kept, just the paging fields and whether the array was
        // null.
        List("102", handle, status, 0, total, start, count, pairs);
    }

    // Searches from the newest call backwards and returns null if the op was never recorded. The
    // pointer leads into `calls`, so don't hold it across another callback.
    const SinkCall* Last(const std::string& op) const {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
            if (it->op == op) {
                return &*it;
            }
        }
        return nullptr;
    }

    std::vector<SinkCall> calls;
    std::function<void(uint32_t, int32_t)> onLogin;

private:
    SinkCall& Add(const char* op, uint32_t handle, int32_t status) {
        SinkCall& c = calls.emplace_back();
        c.op = op;
        c.handle = handle;
        c.status = status;
        return c;
    }
    // Takes the array as const void* so that every entry type fits; it is tested for null and
    // never read.
    SinkCall& List(const char* op, uint32_t handle, int32_t status, int32_t kind, uint32_t total,
                   uint32_t start, uint32_t count, const void* array) {
        SinkCall& c = Add(op, handle, status);
        c.kind = kind;
        c.total = total;
        c.start = start;
        c.count = count;
        c.nullArray = array == nullptr;
        return c;
    }
};
