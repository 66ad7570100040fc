# Makes a text file of the Windows zip, whose lines end in CR LF for
# Notepad and cmd.exe:
#
#   cmake -DINPUT=FILE -DOUTPUT=FILE [-DMANDOC=PATH] -P cmake/windows_text.cmake
#
# With MANDOC, INPUT is a manual page, rendered by mandoc as plain ASCII
# text 78 columns wide, without the overstruck characters of its bold and
# underlined words, and with the register "windows" at 1, which the pages
# read to describe the Windows programs; without it INPUT is copied.
if(MANDOC)
  file(READ ${INPUT} page)
  set(windows_page ${OUTPUT}.1)
  file(WRITE ${windows_page} ".nr windows 1\n${page}")
  execute_process(COMMAND ${MANDOC} -T ascii -O width=78 ${windows_page}
                  OUTPUT_VARIABLE text RESULT_VARIABLE status ERROR_VARIABLE errors)
  file(REMOVE ${windows_page})
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "mandoc could not render ${INPUT}: ${errors}")
  endif()
  string(ASCII 8 backspace)
  string(REGEX REPLACE ".${backspace}" "" text "${text}")
else()
  file(READ ${INPUT} text)
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
