# Makes a text file of the Windows zip, whose lines end in CR LF for
# Notepad and cmd.exe:
#
#   cmake -DINPUT=FILE -DOUTPUT=FILE [-DMANDOC=PATH] -P cmake/windows_text.cmake
#
# With MANDOC, INPUT is a manual page, rendered by mandoc as plain ASCII
# text 78 columns wide, without the overstruck characters of its bold and
# underlined words; without it INPUT is copied.
if(MANDOC)
  execute_process(COMMAND ${MANDOC} -T ascii -O width=78 ${INPUT}
                  OUTPUT_VARIABLE text RESULT_VARIABLE status ERROR_VARIABLE errors)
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
