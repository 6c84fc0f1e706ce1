# The own PDF reader, on whole files and on bare object syntax.
tkr_add_fuzzer(fuzz_pdf_reader SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/pdf_reader_fuzz.cpp LIBS tkr_documents_pdf)
