# Writes a compilation database for clang-tidy that holds only the hosted
# build's entries: the 16-bit DOS build compiles the same sources with flags
# clang does not take.
file(READ ${INPUT} db)
string(JSON count LENGTH "${db}")
set(kept "[]")
set(index 0)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON entry GET "${db}" ${i})
  string(JSON command ERROR_VARIABLE no_command GET "${entry}" command)
  if(command MATCHES "-m16")
    continue()
  endif()
  string(JSON kept SET "${kept}" ${index} "${entry}")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUTPUT} "${kept}")
