# Relief shading of one board tile, the way the board burns the bevel into its picture.
add_executable(bench_imaging_relief ${CMAKE_CURRENT_LIST_DIR}/imaging_relief_bench.cpp)
target_link_libraries(bench_imaging_relief PRIVATE benchmark::benchmark)
target_link_libraries(bench_imaging_relief PRIVATE puzzle_imaging platform_headless)
