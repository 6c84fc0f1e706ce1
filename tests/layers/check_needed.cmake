# cmake -DPROGRAM=<file> -DFORBIDDEN=<name> -P check_needed.cmake
# Fails when a shared library whose name contains FORBIDDEN is among the
# program's NEEDED entries.
execute_process(COMMAND readelf -d ${PROGRAM} OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "readelf -d ${PROGRAM} failed (${rc})")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*" needed "${dynamic}")
if(NOT needed)
  message(FATAL_ERROR "${PROGRAM} has no NEEDED entries: not a dynamic program?")
endif()
foreach(entry IN LISTS needed)
  if(entry MATCHES "${FORBIDDEN}")
    message(FATAL_ERROR "${PROGRAM} needs ${FORBIDDEN}: ${entry}")
  endif()
endforeach()
message(STATUS "${PROGRAM}: no ${FORBIDDEN} among ${needed}")
