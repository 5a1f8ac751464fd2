# The whole application library is built instrumented in the fuzz folder; the target reads
# through the state as start-up does, with the tests' seeding helper for the private steps.
target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/state_seed.cpp)
target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/app ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(${name} PRIVATE app Qt6::Core Boost::json QCoro6::Core)
# No other target links the library here, so its coverage is narrowed to what this one reads
# (AddressSanitizer and UndefinedBehaviorSanitizer still cover all of it).
target_compile_options(app PRIVATE
  -fsanitize-coverage-allowlist=${CMAKE_CURRENT_SOURCE_DIR}/workspace_snapshot_coverage.txt)
