#include "play_program.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tool_error.h"
#include "platform.h"
#include "shown_text.h"
#include "hex_digits.h"
#include "play_error.h"
#include "stdio_file.h"

namespace {

std::string first_option(const play_first& f) {
  return "--first=" + f.name + "=" + shown_file_name(f.file);
}

}  // namespace

std::vector<std::uint8_t> basic_line(std::uint32_t start) {
  // The link to the next line ($080b, the end marker), the line number 10,
  // SYS and four digits, the line's end, then the zero link that ends the
  // text.
  std::vector<std::uint8_t> line = {0x0b, 0x08, 0x0a, 0x00, 0x9e};
  for (char c : std::to_string(start)) line.push_back(static_cast<std::uint8_t>(c));
  line.insert(line.end(), {0x00, 0x00, 0x00});
  return line;
}

std::uint64_t interrupt_cycles(const play_settings& settings) {
  // The interrupt sequence 7; pha txa pha tya pha 13; lda #, sta $01 5
  // before play and 5 after; lda #1, sta $d019 6; pla tay pla tax pla 16;
  // rti 6.
  std::uint64_t cycles = 7 + 13 + 5 + 5 + 6 + 16 + 6;
  // dec, bne not taken, lda #, sta: the frame that plays.
  if (settings.steps_every > 1) cycles += 6 + 2 + 2 + 4;
  for (const play_each_frame& e : settings.each_frame) cycles += 6 + e.cycles;
  return cycles;
}

std::uint32_t play_start_cycle(const play_settings& settings) {
  if (!settings.program) return call_start_cycle;
  // The interrupt breaks into the idle loop's jmp: signalled in the line's
  // first cycle, it waits at most 4 (the 6502 looks in an instruction's
  // last cycle but one, so one just missed costs the next jmp too), then the
  // sequence's 7, pha txa pha tya pha 13 and lda #, sta $01 5.
  std::uint32_t cycle = 1 + 4 + 7 + 13 + 5;
  // dec, bne not taken, lda #, sta: the frame that plays.
  if (settings.steps_every > 1) cycle += 6 + 2 + 2 + 4;
  return cycle;
}

std::vector<player_line> program_text(const play_settings& settings, std::uint8_t play_bank) {
  const std::string& p = settings.prefix;
  const std::string bank =
      "#$" + std::string(1, hex_digits[play_bank >> 4]) + hex_digits[play_bank & 0xf];
  const std::uint32_t line = settings.raster_line.value_or(default_raster_line);
  // BASIC and the KERNAL are banked out for good: the program needs
  // neither once started, and the RAM under the KERNAL holds the vectors.
  std::vector<player_line> lines = {{p + "_start", ""}, {"", "sei"}, {"", "cld"},
                                    {"", "lda " + bank}, {"", "sta $01"}};
  for (std::size_t k = 0; k < settings.firsts.size(); ++k) {
    const play_first& f = settings.firsts[k];
    const std::string from = p + "_first_" + std::to_string(k + 1);
    const std::uint32_t bytes = static_cast<std::uint32_t>(f.frame.size());
    for (std::uint32_t done = 0; done < bytes; done += copy_run)
      add_copy_loop(lines, from + "_copy_" + std::to_string(done / copy_run + 1),
                    from + "+" + std::to_string(done) + "-1",
                    f.name + "+" + std::to_string(done) + "-1", std::min(copy_run, bytes - done));
  }
  lines.insert(lines.end(), {
      {"", "lda #$35"},
      {"", "sta $01"},
      {"", "jsr " + p + "_init"},
      // No CIA interrupts, and none left pending.
      {"", "lda #$7f"},
      {"", "sta $dc0d"},
      {"", "sta $dd0d"},
      {"", "lda $dc0d"},
      {"", "lda $dd0d"},
      {"", "lda #<" + p + "_irq"},
      {"", "sta $fffe"},
      {"", "lda #>" + p + "_irq"},
      {"", "sta $ffff"},
      // RESTORE's NMI returns at once.
      {"", "lda #<" + p + "_nmi"},
      {"", "sta $fffa"},
      {"", "lda #>" + p + "_nmi"},
      {"", "sta $fffb"},
      {"", "lda #" + std::to_string(line & 0xff)},
      {"", "sta $d012"},
      {"", "lda $d011"},
      {"", "and #$7f"},
      {"", "ora #" + std::to_string(line > 0xff ? 0x80 : 0)},
      {"", "sta $d011"},
      {"", "lda #1"},
      {"", "sta $d01a"},
      {"", "sta $d019"},
      {"", "cli"},
      {p + "_idle", ""},
      {"", "jmp " + p + "_idle"},
      {p + "_irq", ""},
      {"", "pha"},
      {"", "txa"},
      {"", "pha"},
      {"", "tya"},
      {"", "pha"},
  });
  if (settings.steps_every > 1) {
    lines.push_back({"", "dec " + p + "_wait"});
    lines.push_back({"", "bne " + p + "_each"});
    lines.push_back({"", "lda #" + std::to_string(settings.steps_every)});
    lines.push_back({"", "sta " + p + "_wait"});
  }
  // play runs with $01 as its regions need, the rest with I/O in view.
  lines.insert(lines.end(), {{"", "lda " + bank}, {"", "sta $01"}, {"", "jsr " + p},
                             {"", "lda #$35"}, {"", "sta $01"}, {p + "_each", ""}});
  for (const play_each_frame& e : settings.each_frame) lines.push_back({"", "jsr " + e.label});
  lines.insert(lines.end(), {{"", "lda #1"}, {"", "sta $d019"}, {"", "pla"}, {"", "tay"},
                             {"", "pla"}, {"", "tax"}, {"", "pla"}, {p + "_nmi", ""}, {"", "rti"}});
  return lines;
}

std::uint32_t program_end(const play_settings& settings) {
  // program_text's bytes: sei cld lda sta: 1 + 1 + 2 + 2; lda sta jsr:
  // 2 + 2 + 3; the CIAs 2 + 3 + 3 + 3 + 3; the vectors 4 * 5; the raster
  // line 2 + 3 + 3 + 2 + 2 + 3; the enable 2 + 3 + 3; cli 1; jmp 3.
  std::uint32_t end = program_load + basic_line_bytes + 6 + 7 + 14 + 20 + 15 + 8 + 1 + 3;
  for (const play_first& f : settings.firsts)
    end += static_cast<std::uint32_t>(copy_loops(f.frame.size()) * copy_loop_bytes +
                                      f.frame.size());
  // The interrupt: 5 pushes; lda sta jsr lda sta 2 + 2 + 3 + 2 + 2; the
  // jsr of each --each-frame; lda sta 5; the pulls 5; rti 1.
  end += 5 + 11 + 3 * static_cast<std::uint32_t>(settings.each_frame.size()) + 5 + 5 + 1;
  // dec bne lda sta 3 + 2 + 2 + 3, and the counter's byte.
  if (settings.steps_every > 1) end += 10 + 1;
  return end;
}

void read_first_frames(play_settings& settings) {
  for (play_first& f : settings.firsts) {
    if (!settings.defines.find(f.name))
      throw tool_error(first_option(f) + ": label " + f.name +
                       " is not defined: give --define=" + f.name + "=ADDRESS");
    stdio_file owned(open_file_to_read(f.file));
    if (!owned) throw tool_error(shown_file_name(f.file) + ": " + std::strerror(errno));
    // One byte past the 6502's memory is enough to tell that it is too
    // large, however large the file is.
    f.frame.assign(0x10001, 0);
    const std::size_t got = std::fread(f.frame.data(), 1, f.frame.size(), owned.get());
    if (std::ferror(owned.get()))
      throw tool_error(shown_file_name(f.file) + ": " + std::strerror(errno));
    f.frame.resize(got);
    if (got == 0) throw tool_error(first_option(f) + ": the file is empty");
  }
}

void place_program(play_settings& settings, const std::vector<play_file>& files) {
  const std::uint32_t end = program_end(settings);
  if (settings.regions_implied) {
    settings.regions.front().first = end;
    settings.org = end;
    if (end > settings.regions.front().last)
      throw play_overflow("--program: the BASIC line, the program's code and its --first "
                          "frames take " + span_text(program_load, end) +
                          ", leaving no room below --limit");
  }
  for (const address_range& r : settings.regions)
    if (r.first < end && r.last >= program_load)
      throw play_overflow("--program: no room for the BASIC line, the program's code and its "
                          "--first frames at " + span_text(program_load, end) + ": the region " +
                          span_text(r.first, r.last + 1) + " meets them (start it at " +
                          address_text(end) + " or later, or give no --region and --org)");
  for (const address_range& r : settings.reserves)
    if (r.first < end && r.last >= program_load)
      throw play_overflow("--program: no room for the BASIC line, the program's code and its "
                          "--first frames at " + span_text(program_load, end) + ": --reserve=" +
                          span_text(r.first, r.last + 1) + " keeps part of them");
  for (std::size_t k = 0; k < settings.firsts.size(); ++k) {
    const play_first& f = settings.firsts[k];
    const std::uint32_t at = settings.defines.find(f.name)->address;
    const std::uint64_t stop = at + static_cast<std::uint64_t>(f.frame.size());
    const std::string frame = first_option(f) + ": its " + counted(f.frame.size(), "byte") +
                              " from " + address_text(at);
    if (stop > 0x10000)
      throw play_overflow(frame + " pass $ffff, larger than the memory at " + f.name);
    if (at < end && stop > program_load)
      throw play_overflow(frame + " meet the program's own bytes at " +
                          span_text(program_load, end));
    for (std::size_t j = 0; j < k; ++j) {
      const play_first& o = settings.firsts[j];
      const std::uint32_t other = settings.defines.find(o.name)->address;
      if (at < other + o.frame.size() && other < stop)
        throw play_overflow(frame + " meet the memory of " + first_option(o));
    }
    for (const play_file& file : files)
      for (const play_routine& r : file.routines)
        for (const play_line& line : r.lines) {
          if (line.what != speedcode_line::kind::store || line.label == f.name) continue;
          const play_define* d = settings.defines.find(line.label);
          const std::uint64_t a = d ? d->address + line.offset : 0x10000;
          if (a < at || a >= stop) continue;
          throw play_overflow(frame + " reach " + address_text(static_cast<std::uint32_t>(a)) +
                              ", which " + file_line(file.name, line.number) +
                              " stores into for " + line.label +
                              ": larger than its routines' stores allow");
        }
  }
}
