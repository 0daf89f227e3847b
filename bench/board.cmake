# Building the puzzle board (decode, fit, resize, relief of every tile, shadow) for a 24-megapixel
# photo and for the sample title; the photo is made from a bundled picture on the first run.
add_executable(bench_board ${CMAKE_CURRENT_LIST_DIR}/board_bench.cpp)
target_link_libraries(bench_board PRIVATE benchmark::benchmark)
target_compile_definitions(bench_board PRIVATE
    BOARD_BENCH_PICTURES="${CMAKE_SOURCE_DIR}/../shared/pictures"
    BOARD_BENCH_SAMPLE_TITLE="${CMAKE_SOURCE_DIR}/titles/sample"
    BOARD_BENCH_PHOTO="${CMAKE_CURRENT_BINARY_DIR}/board_photo_6000x4000.jpg")
target_link_libraries(bench_board PRIVATE puzzle_app platform_headless)
add_dependencies(bench_board DllImage)
