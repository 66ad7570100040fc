#include "framepoke.h"

#include <clocale>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "command_line.h"
#include "console_streams.h"
#include "difference_table.h"
#include "help_text.h"
#include "input_file.h"
#include "interrupts.h"
#include "kept_bytes.h"
#include "routine_writer.h"
#include "run_error.h"

void run_pairs(const run_settings& settings, const std::vector<input_name>& inputs,
               output_file& output, std::ostream& out, const std::vector<name_look>& looks) {
  const std::string indent_text(static_cast<std::size_t>(settings.indent), ' ');
  // A pair's summary comes before its inputs are opened, so that a failure
  // to open one follows it.
  const auto summarize = [&](const input_name& source, const input_name& destination) {
    out << "src filename:      " << source.base << '\n'
        << "dst filename:      " << destination.base << '\n'
        << "skip bytes:        " << settings.skip << '\n'
        << "output filename:   " << settings.outfile << '\n'
        << "label:             " << settings.label << '\n'
        << "register:          " << settings.reg.letter << '\n';
  };
  if (inputs.size() < 2) return;
  const auto open = [&](std::size_t i) {
    return input_file::open(inputs[i].path,
                            i < looks.size() && looks[i].examined ? std::optional(looks[i].kind)
                                                               : std::nullopt);
  };
  summarize(inputs[0], inputs[1]);
  pair_reader reader(open(0), settings.skip);
  for (std::size_t i = 1; i < inputs.size(); ++i) {
    if (i > 1) summarize(inputs[i - 1], inputs[i]);
    input_file destination = open(i);
    const std::string label_line = make_label_line(inputs[i - 1].base, inputs[i].base);
    out << "acme symbol:       " << label_line << '\n';
    // The pair's lines are shown before its work begins.
    show_console_text(out);

    // The whole comparison happens before the output is touched, so a pair
    // that fails while reading leaves no partial routine behind.
    const difference_table table =
        build_difference_table(reader, std::move(destination), i + 1 < inputs.size());
    output.append([&](text_output& routine) {
      routine.write(label_line);
      write_routine_body(table, settings.reg, indent_text, settings.label, routine);
    });
  }
}

namespace {

// main's start sequence; every failure is thrown from where it is found.
int run_steps(int argc, const char* const argv[], std::ostream& out, std::ostream& err) {
  run_settings settings;
  print_info(out);
  // Before help and options: a name the platform would have changed must
  // reach no file, and no wording of it should pass for what was typed.
  if (const std::optional<std::string> refusal = argument_outside_code_page())
    throw run_error(*refusal + ".");
  if (argc < 2 || is_help_word(argv[1])) {
    print_help(out);
    return 0;
  }
  const int first_file = parse_options(argc, argv, settings, err);
  const int file_count = argc - first_file;
  if (file_count == 0) throw run_error("no files specified.");
  if (file_count == 1) throw run_error("no destination file given.");

  std::vector<input_name> inputs;
  inputs.reserve(static_cast<std::size_t>(file_count));
  for (int i = first_file; i < argc; ++i) inputs.push_back(name_input(argv[i]));
  const std::vector<name_look> looks = look_at_inputs(inputs);
  refuse_inputs_read_twice(inputs, looks);
  output_file output(settings.outfile, inputs, looks);
  // From here on a signal or a file-size limit must find only whole
  // routines in the file.
  prepare_output_writes();

  run_pairs(settings, inputs, output, out, looks);
  output.close();
  out << "done!\n";
  return 0;
}

// Puts a failure's `text` on `stream`; where that cannot be written (a
// closed or full standard output), the failure is not lost but goes to
// `fallback`.
void report(const std::string& text, std::ostream& stream, std::ostream& fallback) {
  stream << text;
  stream.flush();
  if (!stream && &stream != &fallback) fallback << text;
}

}  // namespace

int run_framepoke(int argc, const char* const argv[], std::ostream& out, std::ostream& err) {
  // Base names are read in the user's character set. Nothing else depends
  // on LC_CTYPE: numbers are read by the program's own rules, the console
  // streams pass bytes through as they are, and on Windows file names are
  // converted in the ANSI code page explicitly.
  std::setlocale(LC_CTYPE, "");
  int status = 1;
  try {
    status = run_steps(argc, argv, out, err);
  } catch (const run_error& failure) {
    report(error_text(failure.what()),
           failure.where() == run_error::stream::standard_error ? err : out, err);
  } catch (const std::bad_alloc&) {
    report(error_text("out of memory."), out, err);
  }
  // The hold that a routine left when it could not be cut back after an
  // interrupt (interrupts.h): its message is out, the run ends by it now.
  release_interrupts();
  // The console text is what the user asked for; losing it must not pass
  // for success. A full disk behind a redirection ends up here; so does a
  // closed pipe, but only where SIGPIPE is ignored: otherwise the signal
  // ends the process at the write.
  out.flush();
  if (!out && status == 0) {
    err << error_text("couldn't write standard output.");
    return 1;
  }
  return status;
}
