# The libraries' sources, one library per folder of src/: all but main(),
# whose logic is all here so that tests and fuzz targets can call it. Read
# by framepoke_library in CMakeLists.txt; fuzz/CMakeLists.txt builds the
# same code instrumented. For each LIBRARY of framepoke_libraries:
#   LIBRARY_dir              its folder, which is also its public include folder
#   LIBRARY_sources          its portable part
#   LIBRARY_posix_sources    its platform code on POSIX
#   LIBRARY_windows_sources  and on Windows
#   LIBRARY_links            the libraries of this list it uses
# The libraries:
#   framepoke_shared      what two or more programs use: the speedcode's
#                         format, reader and costs, the option table, the
#                         console, the command line, the file system,
#                         interrupts, the messages' text and errors
#   framepoke_core        framepoke's own
#   framepoke_cost_core   framepoke-cost's own
#   framepoke_play_core   framepoke-play's own
get_filename_component(framepoke_source_dir ${CMAKE_CURRENT_LIST_DIR}/../src ABSOLUTE)
set(framepoke_libraries framepoke_shared framepoke_core framepoke_cost_core framepoke_play_core)

set(framepoke_shared_dir ${framepoke_source_dir}/shared)
set(framepoke_shared_sources
  assemblers.cpp
  column_writer.cpp
  console_text.cpp
  cost_model.cpp
  file_system.cpp
  frame_steps.cpp
  output_policy.cpp
  option_table.cpp
  raster_time.cpp
  shown_text.cpp
  speedcode_line.cpp
  speedcode_reader.cpp)
set(framepoke_shared_posix_sources
  command_line_posix.cpp console_streams_posix.cpp file_system_posix.cpp interrupts_posix.cpp
  platform_posix.cpp)
set(framepoke_shared_windows_sources
  command_line_windows.cpp console_streams_windows.cpp file_system_windows.cpp
  interrupts_windows.cpp platform_windows.cpp)
set(framepoke_shared_links "")

set(framepoke_core_dir ${framepoke_source_dir}/framepoke)
set(framepoke_core_sources
  difference_scan.cpp
  difference_table.cpp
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
set(framepoke_core_posix_sources "")
set(framepoke_core_windows_sources "")
set(framepoke_core_links framepoke_shared)

set(framepoke_cost_core_dir ${framepoke_source_dir}/framepoke-cost)
set(framepoke_cost_core_sources
  cost_options.cpp
  cost_report.cpp
  cost_run.cpp
  cost_warnings.cpp
  line_buffer.cpp)
set(framepoke_cost_core_posix_sources "")
set(framepoke_cost_core_windows_sources "")
set(framepoke_cost_core_links framepoke_shared)

set(framepoke_play_core_dir ${framepoke_source_dir}/framepoke-play)
set(framepoke_play_core_sources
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
set(framepoke_play_core_posix_sources "")
set(framepoke_play_core_windows_sources "")
set(framepoke_play_core_links framepoke_shared)

foreach(library IN LISTS framepoke_libraries)
  foreach(list ${library}_sources ${library}_posix_sources ${library}_windows_sources)
    list(TRANSFORM ${list} PREPEND ${${library}_dir}/)
  endforeach()
endforeach()
