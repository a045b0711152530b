// closerequest WINDOW: asks the top-level window WINDOW (a decimal or 0x id) to close with the message
// a window manager sends it for its close button, a panel's or taskbar's Close, `wmctrl -c` or a
// logout: WM_DELETE_WINDOW. Sent straight to the window, with or without a window manager, it comes
// before any input the test sends afterwards. Ends once the X server has taken it; status 1 when it
// could not be sent.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

}  // namespace

int main(int argc, char** argv) {
    char* end = nullptr;
    const unsigned long window = argc == 2 ? std::strtoul(argv[1], &end, 0) : 0;
    if (window == 0 || *end != '\0') {
        std::fprintf(stderr, "usage: closerequest WINDOW\n");
        return 2;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    bool sent = xcb_connection_has_error(connection) == 0;
    if (sent) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = static_cast<xcb_window_t>(window);
        message.type = Atom(connection, "WM_PROTOCOLS");
        message.data.data32[0] = Atom(connection, "WM_DELETE_WINDOW");
        message.data.data32[1] = XCB_CURRENT_TIME;
        // Checked: the server has taken the message (or refused it) before the connection goes.
        xcb_generic_error_t* error = xcb_request_check(
            connection, xcb_send_event_checked(connection, 0, message.window, XCB_EVENT_MASK_NO_EVENT,
                                               reinterpret_cast<const char*>(&message)));
        sent = error == nullptr && xcb_connection_has_error(connection) == 0;
        std::free(error);
    }
    xcb_disconnect(connection);
    if (!sent) {
        std::fprintf(stderr, "closerequest: window %s could not be asked to close\n", argv[1]);
        return 1;
    }
    return 0;
}
