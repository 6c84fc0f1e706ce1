# The monitor settings file reader.
tkr_add_fuzzer(fuzz_setup_ini SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/setup_ini_fuzz.cpp LIBS tkr_monitor_profiles)
