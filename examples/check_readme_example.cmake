# SPDX-License-Identifier: MIT
# Fails unless the first C++ block of README.md's "## The library" section is,
# line for line, the marked part of readme_example.cpp.
# cmake -DREADME=README.md -DEXAMPLE=examples/readme_example.cpp -P check_readme_example.cmake
file(READ "${README}" readme)
file(READ "${EXAMPLE}" example)

string(FIND "${readme}" "\n## The library\n" section)
if(section EQUAL -1)
  message(FATAL_ERROR "README.md has no '## The library' section")
endif()
string(SUBSTRING "${readme}" ${section} -1 readme)
string(FIND "${readme}" "```cpp\n" open)
if(open EQUAL -1)
  message(FATAL_ERROR "README.md's library section has no C++ block")
endif()
math(EXPR open "${open} + 7")
string(SUBSTRING "${readme}" ${open} -1 readme)
string(FIND "${readme}" "```" close)
string(SUBSTRING "${readme}" 0 ${close} block)

string(FIND "${example}" "// README begins\n" begin)
string(FIND "${example}" "// README ends\n" end)
if(begin EQUAL -1 OR end EQUAL -1)
  message(FATAL_ERROR "${EXAMPLE} lacks its README markers")
endif()
math(EXPR begin "${begin} + 17")
math(EXPR length "${end} - ${begin}")
string(SUBSTRING "${example}" ${begin} ${length} body)

if(NOT block STREQUAL body)
  message(FATAL_ERROR "README.md's library example and ${EXAMPLE} differ:\n--- README\n${block}--- example\n${body}")
endif()
