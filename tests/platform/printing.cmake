# Printer device contexts on the headless backend, their PDFs read back with poppler's tools.
puzzle_test(platform_printing_test ${CMAKE_CURRENT_LIST_DIR}/printer_dc_test.cpp)
target_link_libraries(platform_printing_test PRIVATE platform_headless)

# The CUPS code against a private scheduler each test starts and stops itself; labelled cups.
add_executable(platform_cups_test ${CMAKE_CURRENT_LIST_DIR}/cups_scheduler_test.cpp)
target_link_libraries(platform_cups_test PRIVATE platform_cups platform_headless GTest::gtest
                      GTest::gtest_main)
target_sources(platform_cups_test PRIVATE $<$<BOOL:${PUZZLE_SANITIZE}>:${CMAKE_SOURCE_DIR}/tests/support/sanitizer_options.cpp>)
gtest_discover_tests(platform_cups_test TEST_PREFIX "platform_cups_test." DISCOVERY_TIMEOUT 60
                     PROPERTIES LABELS cups TIMEOUT 120)
