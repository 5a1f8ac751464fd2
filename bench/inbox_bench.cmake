# The idle refresh runs against the real service program, signed in through the two-account fixture.
target_sources(inbox_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/service_process.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/two_accounts.cpp)
target_compile_definitions(inbox_bench PRIVATE BRELT_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
add_dependencies(inbox_bench brelt-service)
