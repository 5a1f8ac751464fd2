# The assistant text fuzz target's corpus (seeds and every input that ever failed) is replayed here.
target_include_directories(assistantoffline_tests PRIVATE ${PROJECT_SOURCE_DIR}/fuzz)
