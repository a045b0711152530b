// The platform-event messages as a hub or a client reads them: the header, then every body reader.
#include "fuzz/FuzzSupport.h"
#include "platevent/HubcastMessages.h"

using namespace hubcast;

namespace {

// One input is parsed as a header and, if that is accepted, its body is offered to the readers of
// nine message types, whatever command the header names. Written goes the other way to make the
// seeds, one for each of those nine types: body first, because the header has to carry its length.
// Results are not compared with anything, so a run can only show a fault inside the readers
// themselves.
template <class Message>
FuzzBytes Written(const Message& message) {
    FuzzBytes body(kBodyBufferSize);
    const int bodyLength = WriteBody(body.data(), int(body.size()), message);
    PE_Command_Header header;
    header.Command = Message::kCommand;
    // The header only points at the body, so body has to stay alive until WriteHeader has
    // returned.
    header.Body = body.data();
    // A negative result must not reach the cast: -1 would become a length of 4294967295.
    header.BodyLength = uint32_t(bodyLength > 0 ? bodyLength : 0);
    FuzzBytes out(kMessageBufferSize);
    const int length = WriteHeader(out.data(), int(out.size()), header);
    // Cuts the full-size buffer down to what was written; a failure gives an empty seed.
    out.resize(size_t(length > 0 ? length : 0));
    return out;
}

template <class Message>
void Read(const PE_Command_Header& header) {
    Message message;
    Clear(message);
    ReadBody(header, message);
}

}  // namespace

std::vector<FuzzBytes> MakeSeeds() {
    PE_Command_Authenticate_Request authenticate;
    authenticate.Name = "client";
    authenticate.Version = kProtocolVersion;
    PE_Command_Challenge_Request challenge;
    challenge.Mode = kChallengeMode;
    PE_Command_Event_Request event;
    event.Serial = "SN0001";
    event.Text = "motion";
    PE_Command_Addserial_Request add;
    add.Serial = "SN0002";
    PE_Command_Delserial_Request del;
    del.Serial = "SN0002";
    return {Written(authenticate),
            Written(challenge),
            Written(PE_Command_Challenge_Result{}),
            Written(PE_Command_Authenticate_Result{}),
            Written(PE_Command_Wrongcommand_Report{}),
            Written(event),
            Written(add),
            Written(del),
            Written(PE_Command_Event_Result{})};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzBytes message(data, data + size);
    PE_Command_Header header;
    if (!ReadHeader(message.data(), int(message.size()), header)) {
        return 0;
    }
    // Nothing here matches the command to the type, so a reader can meet a body laid out for
    // another message.
    Read<PE_Command_Authenticate_Request>(header);
    Read<PE_Command_Challenge_Request>(header);
    Read<PE_Command_Challenge_Result>(header);
    Read<PE_Command_Authenticate_Result>(header);
    Read<PE_Command_Wrongcommand_Report>(header);
    Read<PE_Command_Event_Request>(header);
    Read<PE_Command_Addserial_Request>(header);
    Read<PE_Command_Delserial_Request>(header);
    Read<PE_Command_Event_Result>(header);
    return 0;
}
