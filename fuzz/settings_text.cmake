# The settings text reader, the print-log line reader and the shortcut readers.
tkr_add_fuzzer(fuzz_settings_text SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/settings_text_fuzz.cpp
  LIBS tkr_settings tkr_logs tkr_platform_core)
