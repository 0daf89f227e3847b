# The running of outside programs for the desktop services.
puzzle_test(platform_desktop_test ${CMAKE_CURRENT_LIST_DIR}/run_program_test.cpp)
target_link_libraries(platform_desktop_test PRIVATE platform_desktop platform_headless)
