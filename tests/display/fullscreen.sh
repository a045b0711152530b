#!/usr/bin/env bash
# Full screen on the real screen, without a window manager: by the bottom bar's button, by the video
# window menu's "Full screen" and by a double click of a video window; back by Escape, by the menu
# and by a double click; and a start with full screen saved (the program killed while full screen).
# At every step a window of the program is shown and the cameras' pictures move on the screen.
source "$(dirname "$0")/lib.sh"
dt_init "$1"
dt_start_x
dt_start_simserver
dt_prepare_autologin 4

# Places inside the main window at its design size (1281 x 760): the first video window of the 2 x 2
# grid and the bottom bar's full-screen button.
readonly kWindowX=250 kWindowY=185 kButtonX=128 kButtonY=636
# The part of the screen a camera shown alone fills whatever its picture's aspect.
readonly kAloneX=760 kAloneY=340 kAloneW=400 kAloneH=400

# main_shown: the main window is viewable at its design size; sets main_x, main_y.
main_shown() {
    local line
    line=$(dt_windows | awk '$2 == "IsViewable" && $5 == 1281 && $6 == 760 { print; exit }')
    [ -n "$line" ] && read -r _ _ main_x main_y _ <<<"$line"
}

# full_shown: a window of the program covers the whole screen and the main window is not shown.
full_shown() {
    dt_windows | awk '$2 == "IsViewable" && $3 == 0 && $4 == 0 && $5 == 1920 && $6 == 1080 { f = 1 }
                      $2 == "IsViewable" && $5 == 1281 && $6 == 760 { m = 1 } END { exit !(f && !m) }'
}

expect_main() {
    dt_wait 30 main_shown || dt_fail "the main window is not shown"
    dt_video_moves $((main_x + kWindowX - 100)) $((main_y + kWindowY - 80)) 200 160 ||
        dt_fail "the first video window's picture does not move in the main window"
}

expect_full() {
    dt_wait 30 full_shown || dt_fail "no window of the program covers the screen"
    dt_video_moves "$1" "$2" "$3" "$4" || dt_fail "the picture does not move on the full screen"
}

# expect_grid_full: the video area fills the screen, its first window in the top-left quarter.
expect_grid_full() { expect_full 200 150 400 300; }
# expect_alone: one camera fills the screen.
expect_alone() { expect_full $kAloneX $kAloneY $kAloneW $kAloneH; }

window_point() { echo $((main_x + kWindowX)) $((main_y + kWindowY)); }

dt_case "start shows the main window with moving pictures"
dt_start_program
dt_wait_main
expect_main

dt_case "the bottom bar's button fills the screen; Escape returns"
dt_click $((main_x + kButtonX)) $((main_y + kButtonY))
expect_grid_full
dt_key Escape
expect_main

dt_case "the video window menu's Full screen shows the camera alone; the menu returns"
read -r x y <<<"$(window_point)"
dt_popup_click "$x" "$y" 60 32
expect_alone
dt_popup_click $((kAloneX + 200)) $((kAloneY + 200)) 60 32
expect_main

dt_case "a double click shows the camera alone; a double click returns"
read -r x y <<<"$(window_point)"
dt_double_click "$x" "$y"
expect_alone
dt_double_click $((kAloneX + 200)) $((kAloneY + 200))
expect_main

dt_case "a double click in the full-screen grid shows the camera alone; back to the grid, then Escape"
dt_click $((main_x + kButtonX)) $((main_y + kButtonY))
expect_grid_full
dt_double_click 400 300
expect_alone
dt_key Escape
expect_grid_full
dt_key Escape
expect_main

dt_case "a start with full screen saved fills the screen; Escape returns"
dt_click $((main_x + kButtonX)) $((main_y + kButtonY))
expect_grid_full
kill -KILL "$dt_program"
wait "$dt_program" 2>/dev/null || true
dt_start_program
dt_wait 60 full_shown || dt_fail "the program did not start in full screen"
expect_grid_full
dt_key Escape
expect_main
dt_done
