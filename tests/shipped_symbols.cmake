# A shipped program holds only what it runs.
#   cmake -DNM=<nm> -DPROGRAM=<program> -DPRESENT=<regex> [-DDENY=<regex>|...]
#         [section check] -P shipped_symbols.cmake
#
# 1. PROGRAM's symbols (nm -C) list PRESENT, a function it runs (else the
#    program is stripped and the listing proves nothing), and none that
#    matches one of the DENY regular expressions (|-separated): the code
#    that only the tests use.
# 2. With CXX, OBJECTS (|-separated), LINK_FLAGS (|-separated), LIBRARIES,
#    CXXFILT, CANARY and OUTPUT: the program's objects, compiled with a
#    section per function, linked into OUTPUT with the linker's garbage
#    collection, leave no function of the program's own (a symbol in
#    namespace odls) unreachable from the entry: such a function is code
#    that the shipped program carries and never runs.  CANARY is the
#    mangled name of a function in OBJECTS that nothing calls, which must
#    be found, else the check could find nothing.  SEAMS (|-separated
#    parts of mangled names): functions that a library compiles in for the
#    tests alone, which the program never calls.
#    SKIP_SECTIONS=<why> skips this half and says why.
execute_process(COMMAND ${NM} -C ${PROGRAM} OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} -C ${PROGRAM} failed (${status})")
endif()
if(NOT PRESENT)
  message(FATAL_ERROR "PRESENT is not given")
endif()
# A listing without a function the program does run would prove nothing.
if(NOT symbols MATCHES "${PRESENT}")
  message(FATAL_ERROR "no ${PRESENT} in the symbols of ${PROGRAM}: is it stripped?")
endif()
string(REPLACE "|" ";" deny "${DENY}")
set(found "")
foreach(name IN LISTS deny)
  string(REGEX MATCHALL "[^\n]*${name}[^\n]*" lines "${symbols}")
  foreach(line IN LISTS lines)
    string(APPEND found "  ${line}\n")
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "${PROGRAM} links code that only the tests use:\n${found}")
endif()
message(STATUS "nothing that only the tests use in ${PROGRAM}")

if(DEFINED SKIP_SECTIONS)
  message(STATUS "unreachable code not looked for: ${SKIP_SECTIONS}")
  return()
endif()
foreach(variable CXX OBJECTS OUTPUT CANARY)
  if(NOT ${variable})
    message(FATAL_ERROR "${variable} is not given")
  endif()
endforeach()
string(REPLACE "|" ";" objects "${OBJECTS}")
string(REPLACE "|" ";" link_flags "${LINK_FLAGS}")
string(REPLACE "|" ";" seams "${SEAMS}")
execute_process(
  COMMAND ${CXX} ${link_flags} ${objects} -o ${OUTPUT} -Wl,--gc-sections -Wl,--print-gc-sections
          ${LIBRARIES}
  OUTPUT_VARIABLE link_output ERROR_VARIABLE link_log RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the link with garbage collection failed (${status}):\n${link_output}${link_log}")
endif()

# An inline function or a template instance is compiled into every object
# that uses it, and the linker keeps one copy: the others are named among
# the collected sections although the function is kept, so a name counts
# only when no copy of it is left in OUTPUT.
execute_process(COMMAND ${NM} ${OUTPUT} OUTPUT_VARIABLE kept RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} ${OUTPUT} failed (${status})")
endif()

# GNU ld and gold: "removing unused section '.text._ZN4odls...' in file 'x.o'";
# lld, on standard output: "removing unused section x.o:(.text._ZN4odls...)".
string(REGEX MATCHALL "unused section[^\n]*" removed "${link_output}\n${link_log}")
set(names "")
set(canary_found FALSE)
foreach(line IN LISTS removed)
  if(line MATCHES "'(\\.[^']+)' in file '([^']+)'")
    set(section ${CMAKE_MATCH_1})
    set(file ${CMAKE_MATCH_2})
  elseif(line MATCHES "section ([^ ]+):\\((\\.[^)]+)\\)")
    set(section ${CMAKE_MATCH_2})
    set(file ${CMAKE_MATCH_1})
  else()
    continue()
  endif()
  # The code of a function with mangled name S is in section .text.S; names
  # in namespace odls begin with _ZN4odls, _ZNK4odls (const members) or
  # _ZZN4odls (lambdas inside its functions).
  string(REGEX REPLACE "\\[.*\\]$" "" section "${section}")  # a COMDAT group's name
  if(NOT section MATCHES "^\\.text\\..*(_Z[A-Z]*N4odls[^ ]*)$")
    continue()
  endif()
  set(mangled ${CMAKE_MATCH_1})
  if(mangled STREQUAL CANARY)
    set(canary_found TRUE)
    continue()
  endif()
  string(FIND "${kept}" " ${mangled}\n" copy)
  if(NOT copy EQUAL -1)
    continue()
  endif()
  set(seam FALSE)
  foreach(name IN LISTS seams)
    string(FIND "${mangled}" "${name}" at)
    if(NOT at EQUAL -1)
      set(seam TRUE)
    endif()
  endforeach()
  if(seam)
    continue()
  endif()
  cmake_path(GET file FILENAME object)
  list(APPEND names "${mangled} ${object}")
endforeach()
if(NOT canary_found)
  message(FATAL_ERROR "the linker did not name ${CANARY}, which nothing calls: "
                      "it collects no unreachable code here\n${link_log}")
endif()
if(NOT names)
  message(STATUS "every function of the program's own is reachable from its entry")
  return()
endif()
list(REMOVE_DUPLICATES names)
set(listing "")
foreach(entry IN LISTS names)
  string(REPLACE " " ";" parts "${entry}")
  list(GET parts 0 mangled)
  list(GET parts 1 object)
  set(demangled ${mangled})
  if(CXXFILT)
    execute_process(COMMAND ${CXXFILT} ${mangled} OUTPUT_VARIABLE demangled
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
  string(APPEND listing "  ${demangled}   (${object})\n")
endforeach()
list(LENGTH names count)
message(FATAL_ERROR "the program holds functions of its own that nothing in it reaches (${count}):\n"
                    "${listing}")
