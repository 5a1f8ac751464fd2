# The writer's tests unzip every package they build.
target_link_libraries(editor_tests PRIVATE QuaZip::QuaZip)

# The editor with the real web view runs in a window under Xvfb, in its own program: the
# web engine is set up before the application object exists.
add_executable(editor_webview_tests
  ${CMAKE_CURRENT_LIST_DIR}/webview/word_editor_webview_test.cxx
  ${CMAKE_CURRENT_LIST_DIR}/docx_package.cpp
  ${PROJECT_SOURCE_DIR}/host/web_engine_start.cpp)
target_include_directories(editor_webview_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/host)
find_package(Qt6 REQUIRED COMPONENTS WebEngineQuick)
target_link_libraries(editor_webview_tests PRIVATE brelt_test_support QuaZip::QuaZip Qt6::WebEngineQuick)
add_test(NAME WordEditorWebView
  COMMAND xvfb-run -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:editor_webview_tests>)
set_tests_properties(WordEditorWebView PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb" TIMEOUT 240)

# The rich-document fuzz target's corpus (seeds and every input that ever failed) is replayed here.
target_include_directories(editor_tests PRIVATE ${PROJECT_SOURCE_DIR}/fuzz)
