# What a MIDI tune asks of a sound font, and the font cut down to it, on bytes made by the tests.
puzzle_test(platform_soundfont_test ${CMAKE_CURRENT_LIST_DIR}/soundfont_test.cpp)
target_link_libraries(platform_soundfont_test PRIVATE platform_soundfont)
