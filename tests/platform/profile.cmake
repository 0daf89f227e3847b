# The INI reader, built from its own source so that it is tested apart from the backends.
puzzle_test(platform_profile_test ${CMAKE_CURRENT_LIST_DIR}/profile_test.cpp
            ${CMAKE_SOURCE_DIR}/platform/core/profile.cpp)
