# Warnings everywhere in our own code; errors only when QZ5_WERROR is on
# (the test command's builds), so a user's build never stops on a warning
# that another compiler version finds.
if(QZ5_WERROR)
  set(QZ5_WERROR_FLAGS -Werror)
else()
  set(QZ5_WERROR_FLAGS "")
endif()
function(qz5_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow ${QZ5_WERROR_FLAGS})
endfunction()
