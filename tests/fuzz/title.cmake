# Whole titles through start-up and the first seconds of play, and the music file check, on the
# headless backend. The game's own libraries are instrumented too, so libFuzzer sees their
# branches and the sanitizers their memory; the tests are not built beside the fuzzers, so
# nothing else links them.
foreach(library platform_core platform_headless puzzle_imaging puzzle_app_base puzzle_compositor
                puzzle_ui puzzle_sound puzzle_print puzzle_game puzzle_app)
    target_compile_options(${library} PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
endforeach()

puzzle_fuzz_target(title SOURCES ${CMAKE_CURRENT_LIST_DIR}/title_fuzz.cpp
                   LIBRARIES puzzle_app platform_headless)
puzzle_fuzz_target(music SOURCES ${CMAKE_CURRENT_LIST_DIR}/music_fuzz.cpp
                   LIBRARIES platform_headless)
# The game finds the image library beside itself.
add_dependencies(fuzz_title DllImage)
