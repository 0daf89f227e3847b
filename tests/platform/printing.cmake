# Printer device contexts on the headless backend, their PDFs read back with poppler's tools.
puzzle_test(platform_printing_test ${CMAKE_CURRENT_LIST_DIR}/printer_dc_test.cpp)
target_link_libraries(platform_printing_test PRIVATE platform_headless)

# The CUPS code against a private scheduler each test starts and stops itself; labelled cups.
# The same tests run once on the code linked in and, with the game, once through the printing
# module as the game loads it.
function(cups_scheduler_test name printing)
    add_executable(${name} ${CMAKE_CURRENT_LIST_DIR}/cups_scheduler_test.cpp)
    target_link_libraries(${name} PRIVATE ${printing} platform_headless GTest::gtest
                          GTest::gtest_main Cups::Cups)
    target_sources(${name} PRIVATE $<$<BOOL:${PUZZLE_SANITIZE}>:${CMAKE_SOURCE_DIR}/tests/support/sanitizer_options.cpp>)
    gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_TIMEOUT 60
                         PROPERTIES LABELS cups TIMEOUT 120)
endfunction()
cups_scheduler_test(platform_cups_test platform_cups)
if(PUZZLE_GAME)
    cups_scheduler_test(platform_cups_module_test platform_cups_loader)
    add_dependencies(platform_cups_module_test puzzle_printing)
endif()
