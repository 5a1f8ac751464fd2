# The writer's own sources are built into the target, instrumented.
pkg_check_modules(GUMBO REQUIRED IMPORTED_TARGET gumbo)
target_sources(${name} PRIVATE
  ${PROJECT_SOURCE_DIR}/app/documents/html_fragment.cpp
  ${PROJECT_SOURCE_DIR}/app/documents/word_writer.cpp)
target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/app)
target_link_libraries(${name} PRIVATE Qt6::Core Qt6::Gui QuaZip::QuaZip QCoro6::Core Boost::json PkgConfig::GUMBO)
