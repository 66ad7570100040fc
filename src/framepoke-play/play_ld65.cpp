/*
 * Writes an ld65 configuration from a finished layout: first MEMORY areas, then the SEGMENTS that
 * go into them. Regions in use are split into those whose bytes are loaded in place and those that
 * play_init moves, which have an area for their run addresses only and are stored inside another
 * region's area. With --program the text also covers the two-byte load address and the program's
 * own bytes. The layout must have its load addresses and load regions filled in.
 */
#include "play_ld65.h"

#include <algorithm>
#include <vector>

#include "framepoke_version.h"
#include "play_program.h"
#include "play_source.h"

namespace {

std::string area_name(const play_settings& settings, std::size_t region) {
  return play_segment_name(settings, region) + "_AREA";
}

}  // namespace

std::string play_ld65_config(const play_layout& layout, const play_settings& settings) {
  std::vector<std::size_t> loaded, moved;
  for (std::size_t r = 0; r < layout.regions.size(); ++r) {
    const layout_region& region = layout.regions[r];
    if (region.fill == region.first) continue;
    (region.moved ? moved : loaded).push_back(r);
  }
  auto by_address = [&](std::size_t a, std::size_t b) {
    return layout.regions[a].first < layout.regions[b].first;
  };
  // ld65 writes areas that share a file in the order listed, so address order is needed for one
  // continuous image. The moved areas write nothing and stay unsorted.
  std::stable_sort(loaded.begin(), loaded.end(), by_address);
  std::string text = "# Written by framepoke-play " + std::string(framepoke_version) +
                     ": where ld65 puts the output's segments. Add to the\n"
                     "# program's configuration; ld65 reads every MEMORY and SEGMENTS block.\n"
                     "# Each area but the last runs, filled, up to the next one's start, so\n"
                     "# that the file is one image: where the program has areas of its own\n"
                     "# in between, end these there and list them in address order.\n";
  const std::string load = settings.segment + "_LOAD", own = settings.segment + "_PROGRAM";
  if (settings.program) {
    // The .prg's load address, then the program's own bytes up to the
    // first region.
    text = "# Written by framepoke-play " + std::string(framepoke_version) +
           ": the whole ld65 configuration of the program, a .prg\n"
           "# that loads at " + address_text(program_load) +
           ": ld65 -C THIS_FILE -o NAME.prg OBJECT.o\n";
    const std::uint32_t next = loaded.empty() ? program_end(settings)
                                              : layout.regions[loaded.front()].first;
    // The two bytes sit just below the load address, as a .prg starts with that address. For a
    // load address of $0900 and a first region at $1000, the program's area takes $0700 bytes,
    // filled.
    text += "MEMORY {\n    " + load + "_AREA: file = %O, start = " +
            address_text(program_load - 2) + ", size = $0002;\n    " + own +
            "_AREA: file = %O, start = " + address_text(program_load) + ", size = " +
            address_text(next - program_load) + (loaded.empty() ? "" : ", fill = yes") + ";\n";
  } else {
    text += "MEMORY {\n";
  }
  for (std::size_t n = 0; n < loaded.size(); ++n) {
    const layout_region& region = layout.regions[loaded[n]];
    const bool last = n + 1 == loaded.size();
    // For regions from $1000 and from $2000, the first area is $1000 bytes and filled, whatever
    // its region's own end; otherwise the second would land too early in the file.
    const std::uint32_t end = last ? region.end : layout.regions[loaded[n + 1]].first;
    text += "    " + area_name(settings, loaded[n]) + ": file = %O, start = " +
            address_text(region.first) + ", size = " + address_text(end - region.first) +
            (last ? "" : ", fill = yes") + ";\n";
  }
  for (std::size_t r : moved)
    text += "    " + area_name(settings, r) + ": file = \"\", start = " +
            address_text(layout.regions[r].first) + ", size = " +
            address_text(layout.regions[r].end - layout.regions[r].first) + ";\n";
  text += "}\nSEGMENTS {\n";
  if (settings.program)
    text += "    " + load + ": load = " + load + "_AREA, type = ro;\n    " + own + ": load = " +
            own + "_AREA, type = rw;\n";
  for (std::size_t r : loaded) {
    text += "    " + play_segment_name(settings, r) + ": load = " + area_name(settings, r) +
            ", type = rw;\n";
    // Its load images, in the order placed, follow the region's own bytes.
    std::vector<std::size_t> images;
    for (std::size_t m : moved)
      if (layout.regions[m].load_region == r) images.push_back(m);
    // ld65 lays segments into an area in the order listed, so they must follow the load addresses
    // the layout gave; otherwise the move would copy from the wrong place.
    std::stable_sort(images.begin(), images.end(), [&](std::size_t a, std::size_t b) {
      return layout.regions[a].load < layout.regions[b].load;
    });
    for (std::size_t m : images)
      text += "    " + play_segment_name(settings, m) + ": load = " + area_name(settings, r) +
              ", run = " + area_name(settings, m) + ", type = rw;\n";
  }
  text += "}\n";
  return text;
}
