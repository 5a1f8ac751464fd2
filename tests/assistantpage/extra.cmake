target_link_libraries(assistantpage_tests PRIVATE brelt_service_core)
# The assistant reply fuzz target's corpus (seeds and every input that ever failed) is replayed here.
target_include_directories(assistantpage_tests PRIVATE ${PROJECT_SOURCE_DIR}/fuzz)
