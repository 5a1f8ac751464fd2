# The contact pass runs against the real service program, signed in through the two-account fixture.
target_sources(contact_sync_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/service_process.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/two_accounts.cpp)
target_compile_definitions(contact_sync_bench PRIVATE BRELT_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
add_dependencies(contact_sync_bench brelt-service)
