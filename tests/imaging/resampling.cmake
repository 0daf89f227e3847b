# Resampling: the filter, the edge rule, and the kernels against the plain formulas.
imaging_test(resampling_test ${CMAKE_CURRENT_LIST_DIR}/resampling_test.cpp)
