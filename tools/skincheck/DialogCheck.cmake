# Builds a small program folder (a popup template with a button, a check box and a label, its
# layout and pictures), runs `skincheck dialog` over it and checks the printed geometry, the hit
# codes and the picture's pixels. Run with -DSKINCHECK=<program> -DWORK=<folder>.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/resources ${WORK}/Optivra-11Cfg ${WORK}/Optivra-11Skin)
file(WRITE ${WORK}/resources/dialog_950.xml
     "<dialog id=\"950\" caption=\"\" style=\"WS_POPUP\" x=\"0\" y=\"0\" width=\"100\" height=\"60\">"
     "<control id=\"1\" class=\"Button\" text=\"\" style=\"BS_PUSHBUTTON\" x=\"2\" y=\"2\" width=\"10\" height=\"8\"/>"
     "<control id=\"2\" class=\"Button\" text=\"\" style=\"BS_AUTOCHECKBOX\" x=\"2\" y=\"20\" width=\"10\" height=\"8\"/>"
     "<control id=\"3\" class=\"Static\" text=\"\" x=\"2\" y=\"40\" width=\"10\" height=\"8\"/></dialog>")
file(WRITE ${WORK}/Optivra-11Cfg/Optivra-11Cfg.xml
     "<module id=\"950\"><dialog id=\"950\" width=\"160\" height=\"120\"/>"
     "<static id=\"1001\" x=\"10\" y=\"4\" width=\"100\" height=\"16\"/>"
     "<button id=\"1\" x=\"10\" y=\"30\" pic=\"button.bmp\"/>"
     "<button id=\"2\" x=\"10\" y=\"60\" width=\"80\" height=\"16\" pic=\"check.bmp\"/>"
     "<static id=\"3\" x=\"10\" y=\"90\" width=\"60\" height=\"20\"/></module>")
execute_process(COMMAND ${SKINCHECK} save --width 96 --height 20 --color 00C800 --format bmp
                        --out ${WORK}/Optivra-11Skin/button.bmp RESULT_VARIABLE rc1)
execute_process(COMMAND ${SKINCHECK} save --width 48 --height 24 --color 0000C8 --format bmp
                        --out ${WORK}/Optivra-11Skin/check.bmp RESULT_VARIABLE rc2)
execute_process(COMMAND ${SKINCHECK} dialog --program-folder ${WORK} --template 950 --out ${WORK}/dialog.png
                        --hit 50,10 --hit 50,100
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(want "size 160 120\nctl 1 10 30 24 20\nctl 2 10 60 80 16\nctl 3 10 90 60 20\nhit 50 10 2\nhit 50 100 1\n")
if(NOT rc1 EQUAL 0 OR NOT rc2 EQUAL 0 OR NOT rc EQUAL 0 OR NOT out STREQUAL want)
  message(FATAL_ERROR "skincheck dialog: exit ${rc} (pictures ${rc1} ${rc2}), output:\n${out}\n${err}")
endif()
# The button's cell is green; below the title strip the unskinned face is white.
execute_process(COMMAND ffmpeg -v error -y -i ${WORK}/dialog.png -f rawvideo -pix_fmt rgb24 ${WORK}/dialog.rgb
                RESULT_VARIABLE decoded)
if(NOT decoded EQUAL 0)
  message(FATAL_ERROR "dialog.png does not decode")
endif()
foreach(probe "20;40;00c800" "140;40;ffffff" "50;10;000000" "5;10;ff0000")
  list(GET probe 0 x)
  list(GET probe 1 y)
  list(GET probe 2 colour)
  math(EXPR offset "(${y} * 160 + ${x}) * 3")
  file(READ ${WORK}/dialog.rgb pixel OFFSET ${offset} LIMIT 3 HEX)
  if(NOT pixel STREQUAL colour)
    message(FATAL_ERROR "pixel ${x},${y}: ${pixel}, want ${colour}")
  endif()
endforeach()
