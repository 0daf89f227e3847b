# Compositing sprites and shadows into the back buffer, and colourising the game screen's band.
add_executable(bench_imaging_compose ${CMAKE_CURRENT_LIST_DIR}/imaging_compose_bench.cpp)
target_link_libraries(bench_imaging_compose PRIVATE benchmark::benchmark)
target_link_libraries(bench_imaging_compose PRIVATE puzzle_imaging platform_headless)
