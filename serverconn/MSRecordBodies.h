#pragma once
// Bodies of the media-server record searches, camera extra information, preset schedule, image
// update and alarm log messages.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "serverconn/MSBodies.h"

namespace ServerConn {

struct MSRecordSpan {
    uint32_t cameraId = 0;
    uint32_t first = 0;
    uint32_t second = 0;
};

struct MSRecordDays {
    uint32_t cameraId = 0;
    std::vector<uint32_t> days;
};

struct MSRecordHours {
    uint32_t cameraId = 0;
    uint32_t word = 0;
    std::array<uint8_t, 24> hours{};
};

struct MSRecordMinutes {
    uint32_t cameraId = 0;
    uint32_t first = 0;
    uint32_t second = 0;
    std::array<uint8_t, 60> minutes{};
};

struct MSLogItem {
    std::array<uint32_t, 6> words{};
    std::vector<uint8_t> block1;
    std::vector<uint8_t> block2;
    uint32_t word7 = 0;
    uint32_t word8 = 0;
    std::vector<uint8_t> block3;
    std::vector<uint8_t> block4;
};

struct MSPresetEntry {
    uint8_t number = 0;
    std::string name;  // at most 255 bytes on the wire
};

struct MSScheduleEntry {
    uint8_t preset = 0;
    uint32_t first = 0;
    uint32_t second = 0;
};

struct MSPresetSchedule {
    uint32_t cameraId = 0;
    uint8_t operation = 0;  // 0 asks for the schedule, 1 sets it
    uint8_t second = 0;
    std::vector<MSPresetEntry> presets;      // at most 255
    std::vector<MSScheduleEntry> schedules;  // at most 255
};

constexpr int32_t kMSImageUpdateSize = 226;

struct MSImageUpdate {
    uint32_t kind = 0;
    uint32_t cameraId = 0;
    std::array<uint8_t, 20> text1{};
    uint32_t serverAddress = 0;
    uint16_t serverPort = 0;
    std::array<uint8_t, 32> text2{};
    std::array<uint8_t, 32> text3{};
    std::array<uint8_t, 128> text4{};
};

// Requests.
void PutMSIdList(CPutBuffer& buffer, uint32_t count, const uint32_t* ids);
// 18 (record-time search) and 104 (camera extra information): a count and that many camera ids.
int SendMSIdList(INetConnection* connection, const MSCommandHeader& header, uint32_t count,
                 const uint32_t* ids);
void PutMSRecordHourSearch(CPutBuffer& buffer, uint32_t cameraId, uint32_t day, uint32_t third);
int SendMSRecordHourSearch(INetConnection* connection, const MSCommandHeader& header, uint32_t cameraId,
                           uint32_t day, uint32_t third);  // 20
// 22: an hour below 1 is sent as 0.
void PutMSRecordMinuteSearch(CPutBuffer& buffer, uint32_t cameraId, uint32_t word, uint32_t day,
                             int32_t hour);
int SendMSRecordMinuteSearch(INetConnection* connection, const MSCommandHeader& header, uint32_t cameraId,
                             uint32_t word, uint32_t day, int32_t hour);
int SendMSRequestByte(INetConnection* connection, const MSCommandHeader& header, uint8_t value);  // 102
void PutMSWordPairs(CPutBuffer& buffer, uint32_t count, const MSWordPair* pairs);
int SendMSWordPairs(INetConnection* connection, const MSCommandHeader& header, uint32_t count,
                    const MSWordPair* pairs);  // 43
// Null texts are sent as empty fields; an address text that is not dotted IPv4 is sent as 0.
void BuildMSImageUpdate(MSImageUpdate& body, uint32_t kind, uint32_t cameraId, const char* text1,
                        const char* address, uint16_t port, const char* text2, const char* text3,
                        const char* text4);
void PutMSImageUpdate(CPutBuffer& buffer, const MSImageUpdate& body);
int SendMSImageUpdate(INetConnection* connection, const MSCommandHeader& header,
                      const MSImageUpdate& body);  // 39
// Body size of request 41, or -1 when the record cannot travel (operation not 0 or 1, more than
// 255 presets or schedule entries, a name longer than 255 bytes).
int32_t MSPresetScheduleSize(const MSPresetSchedule& body);
void PutMSPresetSchedule(CPutBuffer& buffer, const MSPresetSchedule& body);
// 41; false (nothing sent) when the record cannot travel.
bool SendMSPresetSchedule(INetConnection* connection, const MSCommandHeader& header,
                          const MSPresetSchedule& body);

// Replies.
bool ReadMSRecordSpans(const uint8_t* body, int32_t length, std::vector<MSRecordSpan>& spans);  // 19
bool ReadMSRecordDays(const uint8_t* body, int32_t length, MSRecordDays& days);                 // 34
bool ReadMSRecordHours(const uint8_t* body, int32_t length, MSRecordHours& hours);              // 21
bool ReadMSRecordMinutes(const uint8_t* body, int32_t length, MSRecordMinutes& minutes);        // 23
bool ReadMSWordPairs(const uint8_t* body, int32_t length, std::vector<MSWordPair>& pairs);      // 105, 44
bool ReadMSLogItems(const uint8_t* body, int32_t length, std::vector<MSLogItem>& items);        // 45
bool ReadMSPresetSchedule(const uint8_t* body, int32_t length, MSPresetSchedule& schedule,
                          std::string* error = nullptr);  // 42

}  // namespace ServerConn
