# Fonts and text drawing.
puzzle_test(platform_text_test ${CMAKE_CURRENT_LIST_DIR}/text_test.cpp)
target_link_libraries(platform_text_test PRIVATE platform_headless)
