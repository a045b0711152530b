# Fails unless the library's dynamic symbol table defines exactly COUNT symbols, each line matching
# PATTERN (a regular expression over nm's "address type name" lines):
#   cmake -DNM=nm -DLIB=lib.so -DPATTERN=" T Prefix_[A-Za-z_]+$" -DCOUNT=12 -P CheckExports.cmake
# Local entries that the linker leaves in the dynamic table (an inline variable made local by a
# version script) are not exports.
execute_process(COMMAND ${NM} -D --defined-only --extern-only ${LIB} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "nm failed on ${LIB}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${symbols}")
set(count 0)
foreach(line ${lines})
  if(NOT line MATCHES "${PATTERN}")
    message(FATAL_ERROR "exported beyond what is meant: ${line}")
  endif()
  math(EXPR count "${count} + 1")
endforeach()
if(NOT count EQUAL COUNT)
  message(FATAL_ERROR "expected ${COUNT} exports, found ${count}")
endif()
