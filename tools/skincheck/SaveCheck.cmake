# Saves pictures through `skincheck save` and reads them back: a 1 x 1 BMP byte for byte, a JPEG of
# four quadrants through ffmpeg. Run with -DSKINCHECK=<program> -DWORK=<folder>.
file(MAKE_DIRECTORY ${WORK})

execute_process(COMMAND ${SKINCHECK} save --width 1 --height 1 --color 030201 --format bmp --out ${WORK}/one.bmp
                RESULT_VARIABLE rc)
file(READ ${WORK}/one.bmp bmp HEX)
set(want "424d3a000000000000003600000028000000010000000100000001001800000000000400000000000000000000000000000000000000010203")
if(NOT rc EQUAL 0 OR NOT bmp STREQUAL "${want}00")
  message(FATAL_ERROR "1 x 1 BMP: exit ${rc}, bytes ${bmp}")
endif()

execute_process(COMMAND ${SKINCHECK} save --width 32 --height 32 --quadrants --format jpeg --out ${WORK}/q.jpg
                RESULT_VARIABLE rc)
execute_process(COMMAND ffmpeg -v error -y -i ${WORK}/q.jpg -f rawvideo -pix_fmt rgb24 ${WORK}/q.rgb
                RESULT_VARIABLE decoded)
if(NOT rc EQUAL 0 OR NOT decoded EQUAL 0)
  message(FATAL_ERROR "quadrant JPEG: save exit ${rc}, ffmpeg exit ${decoded}")
endif()
# The centre of each quadrant: red, green (top), blue, white (bottom).
foreach(probe "8;8;255;0;0" "24;8;0;255;0" "8;24;0;0;255" "24;24;255;255;255")
  list(GET probe 0 x)
  list(GET probe 1 y)
  math(EXPR offset "(${y} * 32 + ${x}) * 3")
  file(READ ${WORK}/q.rgb pixel OFFSET ${offset} LIMIT 3 HEX)
  foreach(channel 0 1 2)
    math(EXPR at "${channel} * 2")
    string(SUBSTRING ${pixel} ${at} 2 byte)
    math(EXPR value "0x${byte}")
    math(EXPR index "${channel} + 2")
    list(GET probe ${index} expected)
    math(EXPR difference "${value} - ${expected}")
    if(difference GREATER 8 OR difference LESS -8)
      message(FATAL_ERROR "quadrant pixel ${x},${y}: ${pixel}")
    endif()
  endforeach()
endforeach()
