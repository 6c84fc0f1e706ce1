# cmake -DSOURCE_DIR=<tree> -P check_sources.cmake
#
# 1. No source file outside app/, tests/ and fuzz/ includes "app/...", and no
#    build file there links one of the app libraries: the application shell
#    is the top layer. Nor does it include the main window's header by any
#    path: code below app/ reaches the window through a narrow interface of
#    its own subsystem, never through the whole window.
# 2. The subsystems' interface headers hold pure abstract classes and plain
#    records only: no function declared there (a member declared without a
#    definition fails only at link time, on its first call), no function
#    body (working code belongs to its subsystem, with its tests), and no Qt
#    include (it would reach every includer).
cmake_minimum_required(VERSION 3.25)
set(problems "")

# Build trees inside the source tree are not sources.
file(GLOB_RECURSE caches LIST_DIRECTORIES false "${SOURCE_DIR}/*/CMakeCache.txt")
set(build_trees "")
foreach(cache IN LISTS caches)
  get_filename_component(tree "${cache}" DIRECTORY)
  list(APPEND build_trees "${tree}/")
endforeach()

function(in_build_tree path out)
  set(${out} FALSE PARENT_SCOPE)
  foreach(tree IN LISTS build_trees)
    string(FIND "${path}" "${tree}" at)
    if(at EQUAL 0)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

file(GLOB_RECURSE files LIST_DIRECTORIES false
     "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.hpp" "${SOURCE_DIR}/*.c" "${SOURCE_DIR}/*.cc" "${SOURCE_DIR}/*.cpp"
     "${SOURCE_DIR}/*CMakeLists.txt" "${SOURCE_DIR}/*.cmake")
set(scanned 0)
foreach(file IN LISTS files)
  file(RELATIVE_PATH rel "${SOURCE_DIR}" "${file}")
  if(rel MATCHES "^(app|tests|fuzz|\\.git)/")
    continue()
  endif()
  in_build_tree("${file}" skip)
  if(skip)
    continue()
  endif()
  math(EXPR scanned "${scanned} + 1")
  file(READ "${file}" text)
  if(rel MATCHES "(CMakeLists\\.txt|\\.cmake)$")
    if(text MATCHES "tkr_app_[a-z_]+")
      list(APPEND problems "${rel} links ${CMAKE_MATCH_0}, a library of app/")
    endif()
  elseif(text MATCHES "#[ \t]*include[ \t]*[\"<]app/[^\">]*[\">]")
    list(APPEND problems "${rel}: ${CMAKE_MATCH_0}")
  elseif(text MATCHES "#[ \t]*include[ \t]*[\"<]([^\">]*/)?main_dialog\\.h[\">]")
    list(APPEND problems "${rel} includes the main window: ${CMAKE_MATCH_0}")
  endif()
endforeach()
if(scanned LESS 20)
  list(APPEND problems "only ${scanned} files found under ${SOURCE_DIR}: wrong folder?")
endif()

set(interface_headers
  filelist/filelist_services.h printers/printer_services.h logs/log_services.h
  printengine/print_engine_services.h monitor/monitor_services.h documents/document_services.h
  service/service_runner_files.h)
foreach(rel IN LISTS interface_headers)
  if(NOT EXISTS "${SOURCE_DIR}/${rel}")
    list(APPEND problems "${rel} is missing")
    continue()
  endif()
  file(READ "${SOURCE_DIR}/${rel}" text)
  string(REGEX REPLACE "//[^\n]*" "" code "${text}")
  string(REGEX REPLACE "[\r\n\t ]+" " " code "${code}")
  if(code MATCHES "#include <Q[^>]*>")
    list(APPEND problems "${rel} includes ${CMAKE_MATCH_0}")
  endif()
  # A name, a parameter list and then ";" or "{" is a function declared
  # without "= 0" (pure) or "= default", or one with a body; a call after
  # "=" is a member's default value.
  if(code MATCHES "[^= ] [A-Za-z0-9_:~]+ ?\\([^()]*\\)( ?(const|noexcept|override|final|&))* ?[;{]")
    string(SUBSTRING "${CMAKE_MATCH_0}" 2 -1 function)
    list(APPEND problems "${rel} declares or defines a function: ${function}")
  endif()
endforeach()

if(problems)
  list(JOIN problems "\n  " report)
  message(FATAL_ERROR "Layer rules broken:\n  ${report}")
endif()
message(STATUS "Layer rules hold (${scanned} files below app/ scanned)")
