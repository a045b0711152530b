# Three modal levels on a real screen: the main window, the local users and a dialog or box opened
# from them. While a box is open the dialog under it takes no click and no key, the box is transient
# for that dialog and stays above it in front, Return gives one answer, and a confirmed delete
# removes the user the question was about. Needs the group's `holds`, an unlocked administrator,
# `wm` (the window manager's name for the case names) and `deleted`, the user in the list's second
# row, which the last case deletes.

# Client pixels of the users list (315 x 279), Add user (270 x 178) and the box (190 x 117).
kUsersButtonX=262 kUsersAddY=69 kUsersDeleteY=98 kUsersOkY=258 kSecondRowX=60 kSecondRowY=114
kAddNameX=195 kAddNameY=41 kAddOkX=137 kAddOkY=157 kBoxOkX=52 kBoxButtonY=99

# transient_for ID OWNER: the window manager is told that ID belongs to OWNER.
transient_for() {
    [ "$(xprop -id "$1" WM_TRANSIENT_FOR 2>/dev/null | sed -n 's/.*window id # //p')" = "$(printf '0x%x' "$2")" ]
}

# in_front BOX UNDER...: the box is the one window of the program shown besides the windows UNDER,
# on top of them, and it has the keyboard.
in_front() {
    local box=$1
    shift
    dt_find_other "$@" && [ "$dt_win" = "$box" ] && ! dt_find_other "$@" "$box" && dt_on_top "$box" &&
        [ "$(xdotool getwindowfocus 2>/dev/null)" = "$box" ]
}

# opened OWNER UNDER...: a window other than UNDER and OWNER opens, transient for OWNER; sets opened.
opened() {
    dt_wait 15 dt_find_other "$@" || dt_fail "nothing opened over $(dt_windows | tr '\n' ';')"
    opened=$dt_win
    transient_for "$opened" "$1" ||
        dt_fail "$opened is not transient for $1: $(xprop -id "$opened" WM_TRANSIENT_FOR 2>&1)"
    dt_wait 5 in_front "$opened" "$@" || dt_fail "$opened is not in front: $(dt_windows | tr '\n' ';')"
}

dt_case "three levels ($wm): Add user's box belongs to Add user, which takes no click or key; Return answers once"
dt_open_settings_item 7
read -r users ux uy <<<"$dt_win $dt_x $dt_y"
dt_click $((ux + kUsersButtonX)) $((uy + kUsersAddY))
opened "$users" "$dt_main"
read -r add ax ay <<<"$opened $dt_x $dt_y"
# OK with an empty name: "Please enter a user name."
dt_click $((ax + kAddOkX)) $((ay + kAddOkY))
opened "$add" "$dt_main" "$users"
box=$opened
dt_click $((ax + kAddNameX)) $((ay + kAddNameY))
holds 1 in_front "$box" "$dt_main" "$users" "$add" || dt_fail "Add user took the click"
# Typed into the name field, these would give Add user a name and Return its OK: a second box.
dt_key x y z Return
dt_wait 10 dt_unviewable "$box" || dt_fail "Return did not answer the box"
holds 1 in_front "$add" "$dt_main" "$users" || dt_fail "a second answer: $(dt_windows | tr '\n' ';')"
dt_key Escape
dt_wait 10 dt_unviewable "$add" || dt_fail "Add user stays after Escape"

dt_case "three levels ($wm): the delete question stays above Users, whose Add does nothing; its OK deletes $deleted"
dt_click $((ux + kSecondRowX)) $((uy + kSecondRowY))
dt_click $((ux + kUsersButtonX)) $((uy + kUsersDeleteY))
opened "$users" "$dt_main"
read -r box bx by <<<"$opened $dt_x $dt_y"
dt_click $((ux + kUsersButtonX)) $((uy + kUsersAddY))
holds 1 in_front "$box" "$dt_main" "$users" || dt_fail "Users took the click: $(dt_windows | tr '\n' ';')"
dt_click $((bx + kBoxOkX)) $((by + kBoxButtonY))
dt_wait 10 dt_unviewable "$box" || dt_fail "the question stays after its OK"
# Users' OK writes the list.
dt_click $((ux + kUsersButtonX)) $((uy + kUsersOkY))
dt_wait 10 dt_unviewable "$users" || dt_fail "Users stays after its OK"
users_file=$XDG_CONFIG_HOME/Optivra/Optivra-11Cfg/UserCfg
grep -q '^name=operator' "$users_file" || dt_fail "the list lost its administrator: $(cat "$users_file")"
! grep -q "^name=$deleted\$" "$users_file" || dt_fail "$deleted was not deleted: $(cat "$users_file")"
