# The main window under a window manager (openbox): its minimise button leaves it iconic until the
# operator or a second start brings it back; its maximise and restore buttons; full screen and back.
# Needs live view with a camera in the first video window.

# The caption buttons from the main window's right edge, and the bottom bar's full-screen button.
kMinimiseFromRight=78 kMaximiseFromRight=52 kButtonY=16 kFullX=128 kFullY=636
# The first video window of the 2 x 2 grid inside the main window.
kWindowX=250 kWindowY=185

# main_state ID: the window manager's view of the main window: iconic, maximised or normal.
main_state() {
    local wm
    wm=$(xprop -id "$1" WM_STATE _NET_WM_STATE 2>/dev/null)
    case $wm in
        *"window state: Iconic"*) echo iconic ;;
        *_NET_WM_STATE_MAXIMIZED_HORZ*) echo maximised ;;
        *) echo normal ;;
    esac
}

# main_is ID STATE: the window is in STATE, and viewable unless iconic.
main_is() {
    [ "$(main_state "$1")" = "$2" ] || return 1
    [ "$2" = iconic ] || [ "$(dt_window_line "$1" | awk '{ print $2 }')" = IsViewable ]
}

# covers_screen: a window of the program covers the whole screen.
covers_screen() {
    dt_windows | awk '$2 == "IsViewable" && $5 == 1920 && $6 == 1080 { f = 1 } END { exit !f }'
}

# stays ID STATE SECONDS: the window is in STATE at every look during the time.
stays() {
    local deadline=$((SECONDS + $3))
    while [ "$SECONDS" -lt "$deadline" ]; do
        main_is "$1" "$2" || return 1
        sleep 0.1
    done
}

main=$dt_main
dt_case "window manager: the main window is shown as a normal window"
dt_wait 15 main_is "$main" normal || dt_fail "the main window is not shown as a normal window"

# minimise SECONDS: the minimise button leaves the main window iconic for the time.
minimise() {
    dt_find '^Optivra$'
    dt_click $((dt_x + dt_w - kMinimiseFromRight)) $((dt_y + kButtonY))
    dt_wait 20 main_is "$main" iconic || dt_fail "the main window was not minimised, or came back at once"
    stays "$main" iconic "$1" || dt_fail "the main window came back by itself: $(main_state "$main")"
}

dt_case "window manager: minimise stays minimised; activating the window restores it"
minimise 3
dt_activate "$main"
dt_wait 20 main_is "$main" normal || dt_fail "activating the window did not restore it"

dt_case "window manager: minimised, a second start brings the window back"
minimise 2
"$dt_bin/Optivra" >>"$dt_dir/second.log" 2>&1 || dt_fail "the second start failed"
dt_wait 20 main_is "$main" normal || dt_fail "the second start did not bring the window back"

dt_case "window manager: maximise fills the screen; restore returns to the design size"
dt_find '^Optivra$'
read -r w h <<<"$dt_w $dt_h"
dt_click $((dt_x + dt_w - kMaximiseFromRight)) $((dt_y + kButtonY))
dt_wait 20 main_is "$main" maximised || dt_fail "the main window was not maximised"
dt_wait 20 dt_find '^Optivra$' || dt_fail "the maximised window is not shown"
[ "$dt_w" -gt "$w" ] && [ "$dt_h" -gt "$h" ] || dt_fail "the maximised window is ${dt_w}x$dt_h"
stays "$main" maximised 1 || dt_fail "the window left its maximised state: $(main_state "$main")"
dt_click $((dt_x + dt_w - kMaximiseFromRight)) $((dt_y + kButtonY))
dt_wait 20 main_is "$main" normal || dt_fail "the main window was not restored"
dt_find '^Optivra$'
[ "$dt_w" -eq "$w" ] && [ "$dt_h" -eq "$h" ] || dt_fail "the restored window is ${dt_w}x$dt_h, not ${w}x$h"

dt_case "window manager: full screen over the window manager and back by Escape"
dt_click $((dt_x + kFullX)) $((dt_y + kFullY))
dt_wait 15 covers_screen || dt_fail "no window of the program covers the screen"
dt_video_moves 200 150 400 300 || dt_fail "the pictures do not move on the full screen"
dt_key Escape
dt_wait 15 main_is "$main" normal || dt_fail "Escape did not bring the main window back"

dt_case "window manager: a double click shows the camera alone over the window manager; a double click returns"
dt_find '^Optivra$'
dt_double_click $((dt_x + kWindowX)) $((dt_y + kWindowY))
dt_wait 15 covers_screen || dt_fail "no window of the program covers the screen"
dt_video_moves 760 340 400 400 || dt_fail "the camera's picture does not move on the screen"
dt_double_click 960 540
dt_wait 15 main_is "$main" normal || dt_fail "the double click did not bring the main window back"
