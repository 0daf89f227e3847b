# Relief shading: lighting figures, byte shading, and the kernel against its plain formulas.
imaging_test(relief_test ${CMAKE_CURRENT_LIST_DIR}/relief_test.cpp)
