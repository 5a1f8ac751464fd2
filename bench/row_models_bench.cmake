# The save bench waits for the page and the write with QTest::qWaitFor.
find_package(Qt6 REQUIRED COMPONENTS Test)
target_link_libraries(row_models_bench PRIVATE Qt6::Test)
