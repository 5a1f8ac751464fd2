# The end-to-end bench runs the real program with its driver library against a real service.
target_sources(e2e_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/service_process.cpp
                                 ${PROJECT_SOURCE_DIR}/tests/support/two_accounts.cpp)
target_compile_definitions(e2e_bench PRIVATE BRELT_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
find_package(Qt6 REQUIRED COMPONENTS Quick Test)
add_library(brelt_e2e_driver MODULE ${CMAKE_CURRENT_SOURCE_DIR}/e2e_driver.cpp)
set_target_properties(brelt_e2e_driver PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
target_link_libraries(brelt_e2e_driver PRIVATE Qt6::Quick Qt6::Test brelt_warnings)
add_dependencies(e2e_bench brelt brelt-service brelt_e2e_driver)
target_link_libraries(e2e_bench PRIVATE Qt6::Test)
