# The contact replies fuzz target's corpus (seeds and every input that ever failed) is replayed here.
target_include_directories(contacts_tests PRIVATE ${PROJECT_SOURCE_DIR}/fuzz)
