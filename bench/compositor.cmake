# A drawing pass that repaints the whole client through the dirty grid, against a plain copy.
add_executable(bench_compositor ${CMAKE_CURRENT_LIST_DIR}/compositor_bench.cpp)
target_link_libraries(bench_compositor PRIVATE benchmark::benchmark)
target_link_libraries(bench_compositor PRIVATE puzzle_compositor platform_headless)
