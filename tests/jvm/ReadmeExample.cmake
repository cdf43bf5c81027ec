# Cuts the README's Java example out of the README: the indented block that declares the class
# CLASS, from its first import to its last line, without the indent.
#   cmake -DREADME=<README.md> -DCLASS=Spin -DOUTPUT=<Spin.java> -P ReadmeExample.cmake
file(READ ${README} text)
# Semicolons would split the blocks as a CMake list: they are kept aside until the end.
string(REPLACE ";" "@SEMICOLON@" text "${text}")
string(REGEX MATCHALL "\n\n((    [^\n]*)?\n)+" blocks "${text}")
set(found "")
foreach(block IN LISTS blocks)
  if(block MATCHES "\n    public class ${CLASS} ")
    set(found "${block}")
    break()
  endif()
endforeach()
if(found STREQUAL "")
  message(FATAL_ERROR "${README} has no example of the class ${CLASS}")
endif()
string(REGEX REPLACE "\n    " "\n" found "${found}")
string(STRIP "${found}" found)
string(REPLACE "@SEMICOLON@" ";" found "${found}")
file(WRITE ${OUTPUT} "${found}\n")
