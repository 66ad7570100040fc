# The programs' libraries' sources: all but main(), whose logic is all here
# so that tests and fuzz targets can call it. Read by framepoke_program in
# CMakeLists.txt; fuzz/CMakeLists.txt builds the same code instrumented.
#   framepoke_core_sources           framepoke's portable part
#   framepoke_core_posix_sources     POSIX's platform code
#   framepoke_core_windows_sources   Windows's platform code
#   framepoke_cost_core_sources      framepoke-cost's portable part
#   framepoke_cost_core_posix_sources   and its platform code: POSIX's
#   framepoke_cost_core_windows_sources and Windows's
#   framepoke_console_sources        the console streams and the command-line
#   framepoke_console_posix_sources  check of every program, on POSIX
#   framepoke_console_windows_sources and on Windows
#   framepoke_play_core_sources      framepoke-play's (it links
#                                    framepoke_cost_core for the reader and
#                                    framepoke_core for the file identity and
#                                    the output writer, platform code and all)
get_filename_component(framepoke_source_dir ${CMAKE_CURRENT_LIST_DIR}/../src ABSOLUTE)
set(framepoke_core_sources
  difference_scan.cpp
  difference_table.cpp
  file_system.cpp
  framepoke.cpp
  help_text.cpp
  input_file.cpp
  kept_bytes.cpp
  offset_list.cpp
  options.cpp
  output_file.cpp
  path_name.cpp
  routine_writer.cpp
  run_error.cpp
  text_output.cpp)
set(framepoke_core_posix_sources file_system_posix.cpp interrupts_posix.cpp)
set(framepoke_core_windows_sources file_system_windows.cpp interrupts_windows.cpp)
set(framepoke_cost_core_sources
  assembler_labels.cpp
  column_writer.cpp
  cost_error.cpp
  cost_line.cpp
  cost_model.cpp
  cost_options.cpp
  cost_reader.cpp
  cost_report.cpp
  cost_run.cpp
  cost_steps.cpp
  cost_text.cpp
  cost_warnings.cpp
  line_buffer.cpp
  option_table.cpp
  raster_time.cpp)
set(framepoke_play_core_sources
  play_error.cpp
  play_input.cpp
  play_labels.cpp
  play_layout.cpp
  play_ld65.cpp
  play_map.cpp
  play_options.cpp
  play_plan.cpp
  play_player.cpp
  play_program.cpp
  play_run.cpp
  play_sharing.cpp
  play_source.cpp)
set(framepoke_cost_core_posix_sources cost_platform_posix.cpp)
set(framepoke_cost_core_windows_sources cost_platform_windows.cpp)
set(framepoke_console_sources console_text.cpp)
set(framepoke_console_posix_sources command_line_posix.cpp console_streams_posix.cpp)
set(framepoke_console_windows_sources command_line_windows.cpp console_streams_windows.cpp)
foreach(list framepoke_core_sources framepoke_core_posix_sources framepoke_core_windows_sources
        framepoke_cost_core_sources framepoke_cost_core_posix_sources
        framepoke_cost_core_windows_sources framepoke_console_sources
        framepoke_console_posix_sources framepoke_console_windows_sources
        framepoke_play_core_sources)
  list(TRANSFORM ${list} PREPEND ${framepoke_source_dir}/)
endforeach()
