# The layer's own file readers: settings (INI) files and .ico icons.
puzzle_fuzz_target(profile SOURCES ${CMAKE_CURRENT_LIST_DIR}/profile_fuzz.cpp
                   ${CMAKE_SOURCE_DIR}/platform/core/profile.cpp)
puzzle_fuzz_target(icon SOURCES ${CMAKE_CURRENT_LIST_DIR}/icon_fuzz.cpp LIBRARIES platform_headless)
