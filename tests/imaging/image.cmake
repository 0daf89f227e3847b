# The Image record and IMG reader, compositing, colourising and lines: worked figures, and the
# fast kernels against plain per-pixel formulas.
imaging_test(image_test ${CMAKE_CURRENT_LIST_DIR}/image_test.cpp)
imaging_test(compositing_test ${CMAKE_CURRENT_LIST_DIR}/compositing_test.cpp)
imaging_test(colourise_test ${CMAKE_CURRENT_LIST_DIR}/colourise_test.cpp)
imaging_test(lines_test ${CMAKE_CURRENT_LIST_DIR}/lines_test.cpp)
