# The shipped program holds only what it runs: none of the reference search
# (its state on nested vectors, its search and its report) may be linked in,
# nor the helpers that only the tests use (the 1536 line-keeping maps, the
# conjugate of a schema), nor the engine's retired transpose half-tree and
# recursive sorter.
#   cmake -DNM=<nm> -DPROGRAM=<odls> -P shipped_symbols.cmake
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
