# The readers' own sources are built into the target, instrumented; gumbo and cmark-gfm are
# the system's.
pkg_check_modules(GUMBO REQUIRED IMPORTED_TARGET gumbo)
pkg_check_modules(CMARK_GFM REQUIRED IMPORTED_TARGET libcmark-gfm)
target_sources(${name} PRIVATE
  ${PROJECT_SOURCE_DIR}/app/documents/html_fragment.cpp
  ${PROJECT_SOURCE_DIR}/app/documents/rich_document.cpp
  ${PROJECT_SOURCE_DIR}/app/state/storage_files.cpp
  ${PROJECT_SOURCE_DIR}/app/records/record_ids.cpp
  ${PROJECT_SOURCE_DIR}/app/records/record_time.cpp)
target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/app)
target_link_libraries(${name} PRIVATE Qt6::Core Qt6::Gui Qt6::Concurrent QCoro6::Core Boost::json
  PkgConfig::GUMBO PkgConfig::CMARK_GFM)
