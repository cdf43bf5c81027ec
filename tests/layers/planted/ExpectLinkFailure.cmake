# Builds TARGET in BINARY_DIR and passes only when the link fails and the linker names each symbol
# that the planted file reaches in a lower tier.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR} --target ${TARGET}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(all "${out}${err}")
if(rc EQUAL 0)
  message(FATAL_ERROR "${TARGET} linked although it reaches a tier below its own:\n${all}")
endif()
foreach(symbol IN ITEMS "CTvx_Lines::AddLine(CTvx_Line*)" "vtable for CTvx_Lines" "typeinfo for CTvx_Lines")
  string(FIND "${all}" "undefined reference to `${symbol}'" at)
  if(at LESS 0)
    message(FATAL_ERROR "the failed link of ${TARGET} does not name `${symbol}`:\n${all}")
  endif()
endforeach()
message(STATUS "${TARGET} failed to link as it must, naming each planted symbol")
