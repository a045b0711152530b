# Three modal levels on a real screen: the main window, the local users and a dialog or box opened
# from them. While a box is open the dialog under it takes no click and no key, the box is transient
# for that dialog and stays above it in front, Return gives one answer, and a confirmed delete
# removes the user the question was about. Needs the group's `holds`, an unlocked administrator,
# `wm` (the window manager's name for the case names) and `deleted`, the user in the list's second
# row, which the last case deletes.

# Client pixels of the users list (315 x 279), Add user (270 x 178) and the box (190 x 117).
kUsersButtonX=262 kUsersAddY=69 kUsersDeleteY=98 kUsersOkY=258 kSecondRowX=60 kSecondRowY=114
kAddNameX=195 kAddNameY=41 kBoxOkX=52 kBoxButtonY=99

dt_case "three levels ($wm): Add user's box belongs to Add user, which takes no click or key; Return answers once"
# OK with an empty name: "Please enter a user name."
dt_add_user_box
dt_click $((ax + kAddNameX)) $((ay + kAddNameY))
holds 1 dt_in_front "$box" "$dt_main" "$users" "$add" || dt_fail "Add user took the click"
# Typed into the name field, these would give Add user a name and Return its OK: a second box.
dt_key x y z Return
dt_wait 10 dt_unviewable "$box" || dt_fail "Return did not answer the box"
holds 1 dt_in_front "$add" "$dt_main" "$users" || dt_fail "a second answer: $(dt_windows | tr '\n' ';')"
dt_key Escape
dt_wait 10 dt_unviewable "$add" || dt_fail "Add user stays after Escape"

dt_case "three levels ($wm): the delete question stays above Users, whose Add does nothing; its OK deletes $deleted"
dt_click $((ux + kSecondRowX)) $((uy + kSecondRowY))
dt_click $((ux + kUsersButtonX)) $((uy + kUsersDeleteY))
dt_opened "$users" "$dt_main"
read -r box bx by <<<"$dt_opened $dt_x $dt_y"
dt_click $((ux + kUsersButtonX)) $((uy + kUsersAddY))
holds 1 dt_in_front "$box" "$dt_main" "$users" || dt_fail "Users took the click: $(dt_windows | tr '\n' ';')"
dt_click $((bx + kBoxOkX)) $((by + kBoxButtonY))
dt_wait 10 dt_unviewable "$box" || dt_fail "the question stays after its OK"
# Users' OK writes the list.
dt_click $((ux + kUsersButtonX)) $((uy + kUsersOkY))
dt_wait 10 dt_unviewable "$users" || dt_fail "Users stays after its OK"
users_file=$XDG_CONFIG_HOME/Optivra/Optivra-11Cfg/UserCfg
grep -q '^name=operator' "$users_file" || dt_fail "the list lost its administrator: $(cat "$users_file")"
! grep -q "^name=$deleted\$" "$users_file" || dt_fail "$deleted was not deleted: $(cat "$users_file")"
