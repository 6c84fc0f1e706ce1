# The main program and its worker copies, all in the one bin folder: the
# program finds its workers and plug-ins beside itself.
add_executable(TarnwickRovadididi main.cpp)
target_link_libraries(TarnwickRovadididi PRIVATE tkr_app_commandline tkr_app_shell)
# Plug-ins call back into the program through its exported functions.
set_target_properties(TarnwickRovadididi PROPERTIES ENABLE_EXPORTS ON)

foreach(worker TKVPrintThread TKVMonitorThread)
  add_custom_command(TARGET TarnwickRovadididi POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DTARGET=$<TARGET_FILE:TarnwickRovadididi>
            -DLINK=$<TARGET_FILE_DIR:TarnwickRovadididi>/${worker}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/worker_link.cmake
    BYPRODUCTS ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${worker}
    VERBATIM)
endforeach()
