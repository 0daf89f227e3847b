# The background of a plain X session, set through the SDL backend on a private Xvfb and read
# back from screenshots; an end-to-end test, so one run of the whole program under one display.
if(PUZZLE_GAME)
    add_executable(platform_root_wallpaper_test ${CMAKE_CURRENT_LIST_DIR}/root_wallpaper_test.cpp)
    target_link_libraries(platform_root_wallpaper_test PRIVATE platform_sdl GTest::gtest
                          GTest::gtest_main)
    add_test(NAME e2e.root-wallpaper
             COMMAND bash ${CMAKE_SOURCE_DIR}/tests/e2e/on_private_display.sh
                     $<TARGET_FILE:platform_root_wallpaper_test>)
    set_tests_properties(e2e.root-wallpaper PROPERTIES LABELS e2e TIMEOUT 120)
endif()
