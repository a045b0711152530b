// The online-command answers the area zoom reads: the camera's type answer (class 64) and its
// position answer (class 16), each 24 bytes as they come off the wire, then the quality code, the
// picture size and the dragged rectangle. A result changes only the fields its bits name.
#include "fuzz/FuzzSupport.h"
#include "serverconn/MsgBuffer.h"
#include "serverconn/OnlineCmd.h"
#include "serverman/onlinecmd/PTZAreaZoom.h"

using namespace ServerConn;

namespace {

FuzzBytes Seed(uint32_t typeWord, uint32_t typeParam, uint32_t pan, uint32_t tilt, uint32_t zoom,
               const ServerMan::AreaZoomRect& rect) {
    FuzzBytes bytes(2 * kOnlineCommandSize + 7 * 4);
    CPutBuffer out(bytes.data(), static_cast<int32_t>(bytes.size()));
    EncodeOnlineCommand(out, {64, 0, typeWord, typeParam << 16, 0, 0});
    EncodeOnlineCommand(out, {16, 0x30080007, pan, tilt, zoom, 0});
    for (int32_t v : {0, rect.width, rect.height, rect.left, rect.top, rect.right, rect.bottom}) {
        out.PutU32(static_cast<uint32_t>(v));
    }
    return bytes;
}

}  // namespace

std::vector<FuzzBytes> MakeSeeds() {
    const ServerMan::AreaZoomRect corner{640, 480, 600, 400, 640, 480};
    const ServerMan::AreaZoomRect centre{704, 576, 300, 250, 400, 330};
    return {Seed(17u << 24, 0, 1000, 2000, 100, corner),  // a model numbered in the top byte
            Seed(160u << 24, 20, 35000, 9000, 2000, centre),
            Seed(0x40900005, 0, 1000, 30000, 100, centre),     // family 30, type 0x44000012
            Seed(0x40900001, 30, 18000, 4500, 1500, corner)};  // family 31, type 0x84000012
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const FuzzBytes typeBody = in.Take(kOnlineCommandSize);
    const FuzzBytes positionBody = in.Take(kOnlineCommandSize);
    OnlineCommandParam typeAnswer;
    OnlineCommandParam positionAnswer;
    if (!DecodeOnlineCommand(typeBody.data(), static_cast<int32_t>(typeBody.size()), typeAnswer) ||
        !DecodeOnlineCommand(positionBody.data(), static_cast<int32_t>(positionBody.size()),
                             positionAnswer)) {
        return 0;
    }
    // As the camera item keeps them: the type, the sub type and the type's parameter.
    const OnlineCameraTypeInfo type = UnpackCameraType(typeAnswer.p1, typeAnswer.p2, typeAnswer.p4);
    // As the reply router passes the position on: only the values its mask marks.
    const uint32_t mask = positionAnswer.word & 7;
    ServerMan::AreaZoomPosition position;
    position.pan = static_cast<int32_t>((mask & 1) != 0 ? positionAnswer.p1 : 0);
    position.tilt = static_cast<int32_t>((mask & 2) != 0 ? positionAnswer.p2 : 0);
    position.zoom = static_cast<int32_t>((mask & 4) != 0 ? positionAnswer.p3 : 0);
    const uint32_t quality = in.U32();
    ServerMan::AreaZoomRect rect;
    rect.width = static_cast<int32_t>(in.U32());
    rect.height = static_cast<int32_t>(in.U32());
    rect.left = static_cast<int32_t>(in.U32());
    rect.top = static_cast<int32_t>(in.U32());
    rect.right = static_cast<int32_t>(in.U32());
    rect.bottom = static_cast<int32_t>(in.U32());
    const ServerMan::AreaZoomPosition before = position;
    const int32_t changes =
        ServerMan::CalcAreaZoomPosition(type.high, type.low, type.p2High, quality, rect, &position);
    // A field whose bit is clear keeps its input value, or that value reduced to one turn.
    auto kept = [&](int32_t bit, int32_t after, int32_t input) {
        return (changes & bit) != 0 || (after >= 0 && after <= input);
    };
    const bool consistent = changes == 0
                                ? position.pan == before.pan && position.tilt == before.tilt &&
                                      position.zoom == before.zoom && position.changes == before.changes
                                : position.changes == changes &&
                                      kept(ServerMan::kAreaZoomPan, position.pan, before.pan) &&
                                      kept(ServerMan::kAreaZoomTilt, position.tilt, before.tilt) &&
                                      kept(ServerMan::kAreaZoomZoom, position.zoom, before.zoom);
    if (!consistent || (changes != 0 && !ServerMan::IsAreaZoomType(type.high))) {
        std::abort();
    }
    return 0;
}
