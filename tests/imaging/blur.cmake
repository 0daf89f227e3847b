# Gaussian blur of masks: kernels, worked lines, and the kernels against the plain formula.
imaging_test(blur_test ${CMAKE_CURRENT_LIST_DIR}/blur_test.cpp)
