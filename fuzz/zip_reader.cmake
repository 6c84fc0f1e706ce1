# The zip reader on whole archives, and unpacking them into a scratch folder.
tkr_add_fuzzer(fuzz_zip_reader SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/zip_reader_fuzz.cpp LIBS tkr_documents_archive)
