# The shipped program holds only what it runs.
#   cmake -DNM=<nm> -DPROGRAM=<odls> [section check] -P shipped_symbols.cmake
#
# 1. None of the reference search (its state on nested vectors, its search
#    and its report) is linked into PROGRAM, nor the helpers that only the
#    tests use (the 1536 line-keeping maps, the conjugate of a schema), nor
#    the engine's retired transpose half-tree and recursive sorter.
# 2. With CXX, OBJECTS (|-separated), LINK_FLAGS (|-separated), LIBRARIES,
#    CXXFILT, CANARY and OUTPUT: the program's objects, compiled with a
#    section per function, linked into OUTPUT with the linker's garbage
#    collection, leave no function of the program's own (a symbol in
#    namespace odls) unreachable from the entry: such a function is code
#    that the shipped program carries and never runs.  CANARY is the
#    mangled name of a function in OBJECTS that nothing calls, which must
#    be found, else the check could find nothing.
#    SKIP_SECTIONS=<why> skips this half and says why.
execute_process(COMMAND ${NM} -C ${PROGRAM} OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} -C ${PROGRAM} failed (${status})")
endif()
# A listing without the printer the program does run would prove nothing.
if(NOT symbols MATCHES "odls::PrintSquareCells\\(")
  message(FATAL_ERROR "no odls::PrintSquareCells in the symbols of ${PROGRAM}: is it stripped?")
endif()
set(found "")
foreach(name IN ITEMS "odls::ReportFound\\(" "odls::CreateSquare\\(" "odls::PrintSquare\\(std::vector"
                      "odls::SearchMates\\(" "odls::SearchMatesWith\\(" "odls::SetUpSearch\\("
                      "odls::ExtendPair\\(" "odls::ChooseNextCell\\(" "odls::InitFlags\\("
                      "LineKeepingMaps\\(" "ConjugateSchema\\(" "TMirrorPlan" "HandOnBelow\\(")
  string(REGEX MATCHALL "[^\n]*${name}[^\n]*" lines "${symbols}")
  foreach(line IN LISTS lines)
    string(APPEND found "  ${line}\n")
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "the shipped program links the reference search:\n${found}")
endif()
message(STATUS "no reference search symbols in ${PROGRAM}")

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
