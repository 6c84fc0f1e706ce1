# The command-line splitter and the argument table's limits.
tkr_add_fuzzer(fuzz_shell_args SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/shell_args_fuzz.cpp LIBS tkr_app_shell)
