/*
 * Checks the converters that carry media frames, server details, login data and PTZ records
 * between the program's own types and those of ServerMan, RecordMan and ServerConn. The tests fill
 * a source with mostly distinct values, convert it and compare field by field, so that two swapped
 * fields show up. Several convert back again to show that a round trip loses nothing. Some
 * converted records only borrow pointers, so their source has to outlive them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/core/MediaConversions.h"

namespace {

TEST(MediaConversionsTest, RecordFrameTakesEveryFieldAndFindsThePacket) {
    // Eight bytes stand ahead of a 30-byte payload, so the packet and the payload differ in both
    // start and length: 38 bytes against 30.
    std::vector<uint8_t> block(8 + 30, 0x11);
    ServerMan::MediaFrameRecord record;
    record.cameraId = 77;
    record.payload = block.data() + 8;
    record.payloadLength = 30;
    // 513 needs more than one byte; cut to eight bits it would come out as 1.
    record.word16 = 513;
    record.partByte = 1;
    record.time.seconds = 1704110400;
    record.time.extra = 250000;
    record.width = 176;
    record.height = 144;
    record.codec = 3;
    record.videoVariant = 4;
    record.extraHeader = 1;
    record.frameBlock = block.data();
    record.frameBlockLength = static_cast<uint32_t>(block.size());
    const MediaFrame media = FromServerManMediaFrame(record);
    EXPECT_EQ(media.packet, block.data());  // beside its length, not in a 32-bit field
    EXPECT_EQ(media.value2, block.size());
    // The names change on the way: word16 comes out as sequence and returns as streamValue,
    // partByte as index and previewFlag, codec as frameType and type, extraHeader as codecFlag and
    // subFlag.
    const RecordMan::BinFrame frame = ToRecordMediaFrame(media);
    EXPECT_EQ(frame.camera, 77u);
    EXPECT_EQ(frame.payload, block.data() + 8);
    EXPECT_EQ(frame.payloadLength, 30u);
    EXPECT_EQ(frame.sequence, 513);
    EXPECT_EQ(frame.index, 1);
    EXPECT_EQ(frame.time.seconds, 1704110400u);
    EXPECT_EQ(frame.time.extra, 250000);
    EXPECT_EQ(frame.width, 176u);
    EXPECT_EQ(frame.height, 144u);
    EXPECT_EQ(frame.frameType, 3u);
    EXPECT_EQ(frame.motion, 4);
    EXPECT_EQ(frame.codecFlag, 1);
    EXPECT_EQ(frame.packet, block.data());
    EXPECT_EQ(frame.packetLength, block.size());

    // Local playback hands the record managers' frame back: every field returns.
    const MediaFrame back = FromPBLocalMediaFrame(frame);
    EXPECT_EQ(back.mediaHandle, 77u);
    EXPECT_EQ(back.data, block.data() + 8);
    EXPECT_EQ(back.size, 30u);
    EXPECT_EQ(back.streamValue, 513);
    EXPECT_EQ(back.previewFlag, 1);
    EXPECT_EQ(back.time.extra, 250000);
    EXPECT_EQ(back.width, 176u);
    EXPECT_EQ(back.type, 3u);
    EXPECT_EQ(back.motion, 4);
    EXPECT_EQ(back.subFlag, 1);
    EXPECT_EQ(back.packet, block.data());
    EXPECT_EQ(back.value2, block.size());

    MediaFrame bare;  // no stored size: the data is all there is
    bare.data = block.data();
    bare.size = 12;
    // With packet and value2 left at their defaults, the data pointer and its size take their
    // place, so the packet is 12 bytes long.
    const RecordMan::BinFrame plain = ToRecordMediaFrame(bare);
    EXPECT_EQ(plain.packet, block.data());
    EXPECT_EQ(plain.packetLength, 12u);
}

// The current address appears once: in the list when the flag is clear, apart when it is set.
TEST(MediaConversionsTest, DetailListKeepsTheCurrentAddressOnce) {
    // The empty middle entry is dropped in both cases, so three slots give two addresses at most.
    const wchar_t* list[] = {L"10.0.0.1", L"", L"10.0.0.2"};
    struct Case {
        uint16_t flags;
        const wchar_t* text;
        std::vector<std::wstring> expected;
    } cases[] = {{0, L"", {L"10.0.0.1", L"10.0.0.2"}}, {1, L"10.0.0.1", {L"10.0.0.2"}}};
    for (const Case& c : cases) {
        ServerMan::ConnServerParam param;
        param.relayA.text = L"10.0.0.1";
        param.relayA.count = 3;
        param.relayA.list = list;
        param.relayA.values[0] = 8000;
        param.relayA.values[8] = c.flags;
        const DeviceDetailInfo detail = FromServerManTextListInfo(&param);
        EXPECT_EQ(detail.relayA.text, c.text);
        EXPECT_EQ(detail.relayA.flag, c.flags != 0);
        EXPECT_EQ(detail.relayA.list, c.expected);
        // Stops the test on a wrong size, since the next line indexes into the vector.
        ASSERT_EQ(detail.relayA.values.size(), 9u);
        EXPECT_EQ(detail.relayA.values[0], 8000);
        EXPECT_EQ(detail.common.values.size(), 5u);
        EXPECT_TRUE(detail.direct.list.empty());
    }
    // A null source gives an empty vector, not one sized and filled with zeros.
    EXPECT_TRUE(FromServerManTextListInfo(nullptr).direct.values.empty());
}

TEST(MediaConversionsTest, ServerRecordsCopyEveryFieldAndMissingOnesAreEmpty) {
    const ServerMan::SMSCheckInfo sms{7, 9, L"code 12"};
    const ServerItemText text = FromServerManNarrowTextInfo(&sms);
    EXPECT_EQ(text.value, 7u);
    EXPECT_EQ(text.code, 9u);
    EXPECT_EQ(text.text, "code 12");
    EXPECT_TRUE(FromServerManNarrowTextInfo(nullptr).text.empty());

    const ServerMan::ServerFlagInfo flags{{1, 0xC0, 3600}};
    const ServerPrivilegeInfo privilege = FromServerManStatusPair(&flags);
    EXPECT_EQ(privilege.flags, 1u);
    EXPECT_EQ(privilege.mask, 0xC0u);
    EXPECT_EQ(privilege.limit, 3600u);
    // Both record types fill ServerPrivilegeInfo by position: the first number goes to flags, the
    // second to mask, the third to limit.
    const ServerMan::LoginFlagInfo login{3, 2, 1};
    const ServerPrivilegeInfo status = FromServerManStatusPair(&login);
    EXPECT_EQ(status.flags, 3u);
    EXPECT_EQ(status.mask, 2u);
    EXPECT_EQ(status.limit, 1u);
    // The cast picks the overload; a bare nullptr would fit both pointer types and not compile.
    EXPECT_EQ(FromServerManStatusPair(static_cast<const ServerMan::ServerFlagInfo*>(nullptr)).mask, 0u);
}

// Each record built points into its own source, so an earlier one stays as it was.
TEST(MediaConversionsTest, LoginAndImageRequestsPointIntoTheirOwnSource) {
    // Both sources are named objects because the records hold pointers to their strings, which
    // would dangle after a temporary.
    ServerLoginInfo first{L"a.example", 80, L"admin", L"one"};
    ServerLoginInfo second{L"b.example", 81, L"guest", L"two"};
    const ServerMan::ServerLoginParam a = ToServerManLoginInfo(first);
    const ServerMan::ServerLoginParam b = ToServerManLoginInfo(second);
    EXPECT_STREQ(a.host, L"a.example");
    EXPECT_STREQ(b.password, L"two");
    const ServerLoginInfo back = FromServerManLoginInfo(&a);
    EXPECT_EQ(back.server, L"a.example");
    EXPECT_EQ(back.port, 80);
    EXPECT_EQ(back.user, L"admin");
    EXPECT_EQ(back.password, L"one");

    ImageUpdateParam image{L"owner", L"ftp.example", 21, L"ftpuser", L"secret", L"/fw/image.bin"};
    const ServerMan::ImageUpdateParam request = ToServerManImageUpdateInfo(image);
    EXPECT_STREQ(request.text1, L"owner");
    EXPECT_STREQ(request.address, L"ftp.example");
    EXPECT_EQ(request.port, 21);
    EXPECT_STREQ(request.text2, L"ftpuser");
    EXPECT_STREQ(request.text3, L"secret");
    EXPECT_STREQ(request.text4, L"/fw/image.bin");
}

// Online-command records: PTZ positions keep their valid fields, a preset points into its source,
// and a preset schedule goes to the tree and back unchanged while it fits the record.
TEST(MediaConversionsTest, OnlineCommandRecordsMapFieldByField) {
    // Mask bit 1 stands for pan, 2 for tilt and 4 for zoom, and a position whose bit is clear
    // becomes 0. Mask 5 is 1 + 4, so 10, 20, 30 turns into 10, 0, 30. Higher bits end up dropped:
    // 0xF2 leaves 2, and only tilt survives.
    struct {
        uint32_t mask;
        PTZPosInfo cleared;
    } const cases[] = {{7, {10, 20, 30, 7}}, {5, {10, 0, 30, 5}}, {0, {0, 0, 0, 0}}, {0xF2, {0, 20, 0, 2}}};
    for (const auto& c : cases) {
        ServerMan::PTZPosition tree;
        tree.mask = c.mask;
        tree.pan = 10;
        tree.tilt = 20;
        tree.zoom = 30;
        PTZPosInfo info = FromServerManPTZPos(tree);
        ClearInvalidPTZPos(info);
        EXPECT_EQ(info, c.cleared) << c.mask;
        // Goes back from the cleared position, so the record must carry the reduced mask and the
        // zeroed fields.
        const ServerMan::PTZPosition back = ToServerManPTZPos(info);
        EXPECT_EQ(back.mask, c.cleared.mask);
        EXPECT_EQ(back.tilt, static_cast<uint32_t>(c.cleared.tilt));
    }
    ServerMan::AreaZoomPosition zoomed{1, 2, 3, ServerMan::kAreaZoomPan | ServerMan::kAreaZoomZoom};
    // Pan and zoom give 1 + 4 = 5, the same bits as above. Tilt keeps its 2 although its bit is
    // clear, because the conversion alone clears nothing.
    EXPECT_EQ(FromServerManPTZPos(zoomed), (PTZPosInfo{1, 2, 3, 5}));

    PresetInfo preset;
    preset.number = 12;
    preset.name = L"Gate";
    const ServerMan::PresetParam param = ToServerManPresetInfo(preset);
    EXPECT_EQ(param.number, 12);
    // Compares addresses, not text: the record borrows the name, so preset must stay alive and
    // unchanged while param is in use.
    EXPECT_EQ(param.name, preset.name.c_str());
    EXPECT_EQ(FromServerManPresetInfo({9, 4}).number, 9);
    EXPECT_EQ(FromServerManSDRecordStatus({3, 4}).second, 4u);

    ServerConn::MSPresetSchedule tree;
    tree.cameraId = 5;
    tree.second = 2;
    tree.presets = {{1, "ab"}, {7, std::string("\xff", 1)}};
    tree.schedules = {{7, 100, 200}};
    const PresetScheduleInfo schedule = FromServerManPresetSchedule(tree);
    EXPECT_EQ(schedule.entries[0].values, (std::vector<uint32_t>{'a', 'b'}));
    // The byte 0xff has to widen as unsigned and give 255; through a signed char it would become
    // 4294967295.
    EXPECT_EQ(schedule.entries[1].values, std::vector<uint32_t>{255});
    EXPECT_EQ(schedule.items[0], (PresetScheduleItem{7, 100, 200}));
    ServerConn::MSPresetSchedule again;
    ASSERT_TRUE(ToServerManPresetSchedule(schedule, again));
    EXPECT_EQ(FromServerManPresetSchedule(again), schedule);
    EXPECT_EQ(again.presets[1].name, tree.presets[1].name);

    // What the record's byte counts cannot hold is refused, and the target stays as it was.
    PresetScheduleInfo tooLong = schedule;
    // 256 is one more than a one-byte count can hold and would wrap to 0.
    tooLong.entries[0].values.assign(256, 1);
    PresetScheduleInfo tooMany = schedule;
    tooMany.items.assign(256, {});
    for (const PresetScheduleInfo& bad : {tooLong, tooMany}) {
        ServerConn::MSPresetSchedule untouched;
        // A marker value: the refusal has to come before anything is written, even the camera id.
        untouched.cameraId = 99;
        EXPECT_FALSE(ToServerManPresetSchedule(bad, untouched));
        EXPECT_EQ(untouched.cameraId, 99u);
        EXPECT_TRUE(untouched.presets.empty());
    }
    // Cut to 255 values the same entry is accepted, which puts the limit exactly between 255 and
    // 256.
    tooLong.entries[0].values.resize(255);
    EXPECT_TRUE(ToServerManPresetSchedule(tooLong, again));
}

}  // namespace
