# Warnings for our own targets, and the sanitizer configuration.
add_compile_options(-Wall -Wextra)

if(PUZZLE_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()
