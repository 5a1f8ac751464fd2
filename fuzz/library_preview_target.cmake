# A Library preview fuzz target (${name}): the readers' own sources are built into it,
# instrumented, rather than linking the whole app library; the harness packs .docx inputs
# with the tests' ZIP writer.
find_package(ZLIB REQUIRED)
target_sources(${name} PRIVATE
  ${PROJECT_SOURCE_DIR}/app/library/document_preview_data.cpp
  ${PROJECT_SOURCE_DIR}/app/library/library_preview_image.cpp)
target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/app ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(${name} PRIVATE Qt6::Core Qt6::Gui QuaZip::QuaZip QCoro6::Core ZLIB::ZLIB)
