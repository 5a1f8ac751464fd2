# The contact inputs fuzz target's corpus (seeds and every input that ever failed) is replayed here.
target_include_directories(contactreq_tests PRIVATE ${PROJECT_SOURCE_DIR}/fuzz)
