# Warnings are on for all our own code; outside headers are included as
# system headers. TAVRIN_WERROR turns them into errors: the build scripts and
# CI switch it on, a plain `cmake` (people building from source, packagers)
# leaves it off so a newer or older compiler's new warning cannot stop a build.
# The clang fuzz build never uses it: it exists to find crashes.
option(TAVRIN_WERROR "Treat compiler warnings as errors (on in CI and scripts/build.sh)" OFF)

function(tavrin_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(TAVRIN_WERROR AND NOT TAVRIN_FUZZ)
    target_compile_options(${target} PRIVATE -Werror)
    # GCC 12 at -O2/-O3 reports -Wrestrict inside libstdc++'s own
    # std::string code (GCC bug 105329): the warning names memcpy offsets no
    # caller can produce. It stays visible as a warning, not an error.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
      target_compile_options(${target} PRIVATE -Wno-error=restrict)
    endif()
  endif()
endfunction()
