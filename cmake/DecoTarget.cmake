# Which processor family the build targets, for the SIMD source files.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86|x86)$")
  set(DECO_X86 ON)
else()
  set(DECO_X86 OFF)
endif()
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
  set(DECO_AARCH64 ON)
else()
  set(DECO_AARCH64 OFF)
endif()

# Warnings for the project's own code; errors with DECO_WERROR (the test
# scripts turn it on; a user's build should not fail on a newer compiler's
# new warning).
function(deco_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 $<$<BOOL:${DECO_WERROR}>:/WX>)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter $<$<BOOL:${DECO_WERROR}>:-Werror>)
  endif()
endfunction()
