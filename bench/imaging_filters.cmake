# Resizing pictures and blurring masks; bench/imaging_compare.py makes the inputs and sets the
# times against Pillow, libvips and OpenCV.
add_executable(bench_imaging_filters ${CMAKE_CURRENT_LIST_DIR}/imaging_filters_bench.cpp)
target_link_libraries(bench_imaging_filters PRIVATE benchmark::benchmark)
target_link_libraries(bench_imaging_filters PRIVATE puzzle_imaging platform_headless)
