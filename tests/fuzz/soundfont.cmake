# What a MIDI tune asks of a sound font, and the font cut down to it; the sources are built into
# the target so that they are instrumented.
puzzle_fuzz_target(soundfont SOURCES ${CMAKE_CURRENT_LIST_DIR}/soundfont_fuzz.cpp
                   ${CMAKE_SOURCE_DIR}/platform/soundfont/font_subset.cpp
                   ${CMAKE_SOURCE_DIR}/platform/soundfont/tune_instruments.cpp)
