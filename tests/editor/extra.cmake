# The writer's tests unzip every package they build.
target_link_libraries(editor_tests PRIVATE QuaZip::QuaZip)
