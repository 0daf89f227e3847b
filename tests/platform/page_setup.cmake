# The page set-up dialog and the user's locale, run on the headless backend. Both change the
# process's environment, so they have a program of their own.
puzzle_test(platform_page_setup_test ${CMAKE_CURRENT_LIST_DIR}/page_setup_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/locale_test.cpp)
target_link_libraries(platform_page_setup_test PRIVATE platform_headless)
