# The command-line splitter and the argument table's limits. The table's one
# source is built in, not the window library, so that the fuzz build compiles
# it alone rather than every library the window links.
tkr_add_fuzzer(fuzz_shell_args SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/shell_args_fuzz.cpp
  ${CMAKE_SOURCE_DIR}/core/argument_table.cpp)
