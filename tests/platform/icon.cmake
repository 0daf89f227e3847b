# The icon reader and icon drawing.
puzzle_test(platform_icon_test ${CMAKE_CURRENT_LIST_DIR}/icon_test.cpp)
target_link_libraries(platform_icon_test PRIVATE platform_headless)
