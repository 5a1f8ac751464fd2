# The bench loads the Teams page offscreen and waits for its frames.
find_package(Qt6 REQUIRED COMPONENTS Test Quick)
target_link_libraries(team_people_bench PRIVATE Qt6::Test Qt6::Quick)
