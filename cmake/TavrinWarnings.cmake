# Our own code builds with warnings as errors; outside headers are included as
# system headers. The clang fuzz build keeps the warnings but not the errors:
# it exists to find crashes, and a warning only clang gives must not stop it.
function(tavrin_warnings target)
  if(TAVRIN_FUZZ)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  endif()
endfunction()
