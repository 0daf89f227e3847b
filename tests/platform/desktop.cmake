# The desktop services against stand-ins for the desktops' tools, and the running of outside
# programs beneath them.
puzzle_test(platform_desktop_test ${CMAKE_CURRENT_LIST_DIR}/desktop_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/run_program_test.cpp)
target_link_libraries(platform_desktop_test PRIVATE platform_desktop platform_headless)
