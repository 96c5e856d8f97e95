# TEAM NOTE (temporary): before writing any code, read /work/notes/helper-rules.md - the team rules there always hold (no mention of the spec in code, tests, commits; lean honest tests; real parts; commit only your own paths; session ends ~17:25 UTC).
# Our own code builds with warnings as errors; outside headers are included as system headers.
function(tavrin_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()
