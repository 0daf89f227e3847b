# The IMG resource reader: header checks and the copy into an owned image. Its sources are
# compiled into the target so libFuzzer sees their branches.
puzzle_fuzz_target(img SOURCES ${CMAKE_CURRENT_LIST_DIR}/img_fuzz.cpp
                   ${CMAKE_SOURCE_DIR}/imaging/img_resource.cpp ${CMAKE_SOURCE_DIR}/imaging/image.cpp)
target_link_libraries(fuzz_img PRIVATE platform_headless)
