# Fails when a file of a lower layer includes a header of a layer above it, so that every include
# points down:
#   cmake -DROOT=<source folder> -P CheckLayers.cmake
set(lower platform network serverconn serverman storage mediakit base media)
set(above app plovix tools)

set(found "")
foreach(layer ${lower})
  set(banned ${above})
  # The recording library sits below the media pipeline that records through it.
  if(layer STREQUAL "storage")
    list(APPEND banned media)
  endif()
  list(JOIN banned "|" banned)
  file(GLOB_RECURSE files LIST_DIRECTORIES false ${ROOT}/${layer}/*.h ${ROOT}/${layer}/*.hpp
       ${ROOT}/${layer}/*.c ${ROOT}/${layer}/*.cpp)
  foreach(file ${files})
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](${banned})/")
    foreach(line ${includes})
      file(RELATIVE_PATH name ${ROOT} ${file})
      string(STRIP "${line}" line)
      string(APPEND found "\n  ${name}: ${line}")
    endforeach()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "includes that point up the layers:${found}")
endif()
