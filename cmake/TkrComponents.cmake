# tkr_component(<target> FOLDER <dir> [DEPS <libs...>])
#
# One static library made of every .cpp file in <dir> (not recursive). A folder
# with no sources yet gives an interface library, so that callers can already
# link it.
function(tkr_component target)
  cmake_parse_arguments(ARG "" "FOLDER" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_FOLDER}/*.cpp ${ARG_FOLDER}/*.c)
  if(sources)
    add_library(${target} STATIC ${sources})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()
