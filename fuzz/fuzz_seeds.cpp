// fuzz_seeds OUTDIR [MODULES_DIR] [PACKS_DIR]
//
// Writes the starting corpus of every fuzz target into OUTDIR/<target>/:
// small files made by the tests' module and picture writers, the items of
// the built packs (PACKS_DIR, when given) as pictures, and databases made by
// adding the writer's modules and the modules below MODULES_DIR (read where
// they are) through the program's own AddRecord. The modules and packs
// themselves are not copied: scripts/fuzz.sh hands their folders to the
// fuzzer as further read-only corpora.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "fuzz/fuzz_machine.h"
#include "platform/dos/dos_services.h"
#include "selector/database.h"
#include "selector/probe.h"
#include "tests/engine/module_writer.h"
#include "tests/graphics/picture_writer.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Set by main before the first seed is written; Seed and WritePackSeed build their paths from it.
fs::path out_dir;
int seeds_written = 0;

// Writes one corpus file, making the target's folder when needed. A second run replaces files of
// the same name, and trunc drops the tail of a longer old one.
void Seed(const std::string& target, const std::string& name, const Bytes& bytes) {
  const fs::path folder = out_dir / target;
  fs::create_directories(folder);
  std::ofstream file(folder / name, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  ++seeds_written;
}

Bytes TextBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Puts each value down lowest byte first, whatever the host's byte order: 1000 (0x3E8) becomes E8
// 03 00 00. The cast to unsigned makes negative values shift as plain bits, so -1 becomes four FF
// bytes.
Bytes Le32Record(std::initializer_list<int32_t> values) {
  Bytes bytes;
  for (const int32_t value : values) {
    for (int shift = 0; shift < 32; shift += 8)
      bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> shift));
  }
  return bytes;
}

// A missing file gives no bytes rather than an error. PictureSeeds relies on this for packs that
// are not in the folder.
Bytes ReadHostFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// --- modules -------------------------------------------------------------------

std::vector<int8_t> Square(size_t length, int8_t level) {
  std::vector<int8_t> data(length);
  // The level flips every 16 values, low half first: values 0 to 15 are -level, 16 to 31 are
  // +level.
  for (size_t i = 0; i < length; ++i) data[i] = (i / 16) % 2 ? level : static_cast<int8_t>(-level);
  return data;
}

// Builds a song whose cells walk through a table of effects. It needs at least three channels,
// because a cell of channel 2 is set by hand at the end, and at most nine, because the signature
// has room for one digit before CHN.
module_writer::ModSong EffectsMod(int channels) {
  module_writer::ModSong song;
  song.title = "fuzz seed";
  song.channels = channels;
  if (channels != 4) song.signature = std::to_string(channels) + "CHN";
  for (int s = 0; s < 3; ++s) {
    module_writer::ModSample sample;
    sample.name = "sample " + std::to_string(s + 1);
    sample.data = Square(512 << s, static_cast<int8_t>(40 + 20 * s));
    // Offsets are in words, so the second sample loops over bytes 128 to 383 of its 1024. The
    // third gets a loop length of one word, which in a MOD means no loop.
    sample.loop_start_words = s == 0 ? 0 : 64;
    sample.loop_length_words = s == 2 ? 1 : 128;
    // Gives 0, 5 and 10. The field is a signed four-bit number in a MOD, so 10 stands for -6.
    sample.finetune = static_cast<uint8_t>(s * 5);
    song.samples.push_back(sample);
  }
  song.song_length = 3;
  song.orders[0] = 0;
  song.orders[1] = 1;
  song.orders[2] = 0;
  constexpr uint16_t kPeriods[] = {428, 381, 339, 320, 285, 254, 226, 214};
  const uint8_t effects[][2] = {{0x0, 0x37}, {0x1, 0x08}, {0x2, 0x08}, {0x3, 0x10}, {0x4, 0x46},
                                {0x5, 0x02}, {0x6, 0x20}, {0x7, 0x34}, {0x8, 0x80}, {0x9, 0x02},
                                {0xA, 0x0F}, {0xC, 0x30}, {0xE, 0x93}, {0xE, 0xC4}, {0xE, 0xD2},
                                {0xF, 0x04}, {0xF, 0x90}};
  for (int pattern = 0; pattern < 2; ++pattern) {
    for (int row = 0; row < 64; ++row) {
      for (int channel = 0; channel < channels; ++channel) {
        module_writer::ModCell& cell = song.At(pattern, row, channel);
        // Notes fall on every fourth row, one row earlier in each following channel. Row 4 of
        // channel 0 takes period 381 and instrument 2. The cells between carry an effect alone,
        // which then works on a note already sounding.
        if ((row + channel) % 4 == 0) {
          cell.period = kPeriods[(row / 4 + channel) % 8];
          cell.instrument = static_cast<uint8_t>(1 + (row + channel) % 3);
        }
        // Moving on by 3 through 17 entries brings every channel past the whole table within 17
        // rows, as 3 and 17 share no factor. Pattern jumps, breaks and loops are not in the table,
        // since they would change which rows get played; they are placed singly below.
        const auto& effect = effects[(row * 3 + channel + pattern) % std::size(effects)];
        cell.effect = effect[0];
        cell.parameter = effect[1];
      }
    }
  }
  // Marks the start of a pattern loop, and the E62 at row 40 goes back here twice, so rows 32 to
  // 40 play three times. Both sit in channel 0 because loop points are kept per channel. The
  // assignment replaces the whole cell, including the note placed by the loops above.
  song.At(0, 32, 0) = {0, 0, 0xE, 0x60};
  song.At(0, 40, 0) = {0, 0, 0xE, 0x62};
  // The parameter of a pattern break is read as two decimal digits, so 0x10 goes on at row 10 of
  // the next order, not row 16.
  song.At(1, 48, 1) = {0, 0, 0xD, 0x10};
  song.At(1, 63, 2) = {0, 0, 0xB, 0x00};
  return song;
}

module_writer::S3mSong EffectsS3m() {
  module_writer::S3mSong song;
  song.title = "fuzz seed s3m";
  // In an S3M order list 254 is a marker that is skipped and 255 ends the song, so the patterns
  // played are 0, 1 and 0.
  song.orders = {0, 1, 254, 0, 255};
  song.pan_table = true;
  for (int channel = 0; channel < 32; ++channel)
    song.pans[channel] = static_cast<uint8_t>(0x20 | (channel * 3 % 16));
  for (int s = 0; s < 3; ++s) {
    module_writer::S3mSample sample;
    sample.name = "s3m sample " + std::to_string(s + 1);
    const bool wide = s == 1;
    const size_t values = 600;
    for (size_t i = 0; i < values; ++i) {
      const uint8_t level = static_cast<uint8_t>((i / 20) % 2 ? 0xC0 : 0x40);
      // The low byte of a 16-bit value comes first, so the wide sample holds 1200 bytes for its
      // 600 values. The loop points below count values, not bytes, and are the same for both
      // widths.
      if (wide) sample.data.push_back(0);
      sample.data.push_back(level);
    }
    // Bit 0 turns the loop on and bit 2 marks 16-bit data: the samples get 1, 5 and 0. The last
    // one keeps its loop points although its loop is off.
    sample.flags = static_cast<uint8_t>((s != 2 ? 1 : 0) | (wide ? 4 : 0));
    sample.loop_start = 100;
    sample.loop_end = 500;
    sample.c2_speed = 8363 + 1000 * static_cast<uint32_t>(s);
    song.samples.push_back(sample);
  }
  song.patterns.resize(2);
  for (int pattern = 0; pattern < 2; ++pattern) {
    for (int row = 0; row < 64; ++row) {
      for (int channel = 0; channel < 8; ++channel) {
        module_writer::S3mCell& cell = song.patterns[pattern].cells[row][channel];
        if ((row + channel) % 3 == 0) {
          // The high digit is the octave and the low one the semitone, so the remainder by 12
          // keeps the note valid: row 13 gives 0x41.
          cell.note = static_cast<uint8_t>(0x40 + (row % 12));
          cell.instrument = static_cast<uint8_t>(1 + (row + channel) % 3);
          cell.volume = static_cast<uint8_t>(row % 65);
        }
        // Runs through 1 to 26, the commands A to Z, each channel meeting all of them within 26
        // rows. The info byte wraps at 256: row 40 of channel 0 gives 280, stored as 24.
        cell.command = static_cast<uint8_t>(1 + (row * 5 + channel + pattern) % 26);
        cell.info = static_cast<uint8_t>(row * 7 + channel);
      }
    }
  }
  song.patterns[1].cells[20][0] = {255, 0, 255, 2, 0};     // B00
  song.patterns[1].cells[30][1] = {255, 0, 255, 3, 0x10};  // C10
  return song;
}

module_writer::XmSong EnvelopesXm() {
  module_writer::XmSong song;
  song.title = "fuzz seed xm";
  song.channels = 6;
  song.orders = {0, 1, 0};
  // An index into the order list, not a pattern number: after the third order, play goes on at the
  // second.
  song.restart = 1;
  for (int i = 0; i < 2; ++i) {
    module_writer::XmInstrument instrument;
    instrument.name = "xm instrument " + std::to_string(i + 1);
    for (int s = 0; s < 2; ++s) {
      module_writer::XmSample sample;
      sample.name = "xm sample";
      sample.sixteen_bit = s == 1;
      for (int v = 0; v < 400; ++v)
        sample.values.push_back(static_cast<int16_t>((v / 25) % 2 ? 9000 : -9000));
      // XM loop fields count bytes while the values above count samples. The 8-bit sample loops
      // from 50 for 200 bytes, the 16-bit one from 100 for 400 of its 800.
      const uint32_t width = sample.sixteen_bit ? 2 : 1;
      sample.loop_start = 50 * width;
      sample.loop_length = 200 * width;
      // Type 1 loops forwards and type 2 back and forth, so each instrument has one of both.
      sample.loop_type = static_cast<uint8_t>(1 + s);
      sample.relative_note = static_cast<int8_t>(i * 12 - 12);
      sample.finetune = static_cast<int8_t>(s * 20 - 10);
      instrument.samples.push_back(sample);
    }
    // The lower 48 keys play the first sample and the rest the second. Entries must stay below the
    // number of samples pushed above, which is two.
    for (size_t key = 0; key < instrument.key_map.size(); ++key)
      instrument.key_map[key] = static_cast<uint8_t>(key >= 48 ? 1 : 0);
    instrument.volume_envelope = {{{0, 64}, {10, 40}, {30, 50}, {60, 0}}, 1, 1, 2, 7};
    instrument.panning_envelope = {{{0, 0}, {20, 64}, {40, 32}}, 1, 0, 2, 5};
    instrument.vibrato_type = 1;
    instrument.vibrato_sweep = 8;
    instrument.vibrato_depth = 4;
    instrument.vibrato_rate = 16;
    instrument.fadeout = 512;
    song.instruments.push_back(instrument);
  }
  song.patterns.resize(2);
  for (int pattern = 0; pattern < 2; ++pattern) {
    module_writer::XmPattern& cells = song.patterns[pattern];
    cells.rows = pattern == 0 ? 64 : 32;
    for (int row = 0; row < cells.rows; ++row) {
      for (int channel = 0; channel < song.channels; ++channel) {
        module_writer::XmCell& cell = cells.At(row, channel, song.channels);
        if ((row + channel) % 4 == 0) {
          // Note 97 is the XM key-off. It lands on rows 4, 12, 20 and so on, in channels 0 and 4
          // only, because the test above lets no other channel through on those rows. The other
          // notes start at 37 and reach both halves of the key map.
          cell.note = static_cast<uint8_t>(row % 8 == 4 ? 97 : 37 + (row + channel) % 36);
          cell.instrument = static_cast<uint8_t>(1 + channel % 2);
        }
        // Stays within 0x10 to 0xEF, which takes in both plain volumes and volume column commands.
        cell.volume = static_cast<uint8_t>(0x10 + (row * 11 + channel) % 0xE0);
        // Covers effect numbers 0 to 33, past the sixteen that one hex digit can name, up to the
        // letters XM adds.
        cell.effect = static_cast<uint8_t>((row * 3 + channel) % 34);
        cell.parameter = static_cast<uint8_t>(row * 13 + channel);
      }
    }
  }
  song.patterns[1].compress = false;
  return song;
}

void ModuleSeeds() {
  Seed("module", "effects4.mod", module_writer::WriteMod(EffectsMod(4)));
  Seed("module", "effects8.mod", module_writer::WriteMod(EffectsMod(8)));
  Seed("module", "effects.s3m", module_writer::WriteS3m(EffectsS3m()));
  Seed("module", "envelopes.xm", module_writer::WriteXm(EnvelopesXm()));
  module_writer::S3mSong plain_s3m;
  plain_s3m.version = 0x1301;
  Seed("module", "plain.s3m", module_writer::WriteS3m(plain_s3m));
  Seed("module", "plain.xm", module_writer::WriteXm(module_writer::XmSong{}));
}

// --- settings, ORBANDEL.PAN and ORBANDEL.STP -------------------------------------

void SettingsSeeds() {
  const std::vector<std::pair<std::string, std::string>> items = {{"messagebackground", "ON"},
                                                                  {"loop", "OFF"},
                                                                  {"barsmode", "PATTERN"},
                                                                  {"sort", "TIME"},
                                                                  {"header", "RED"},
                                                                  {"load", "AUTO"},
                                                                  {"irq", "GUS"},
                                                                  {"staff", "MAD"},
                                                                  {"insthighlight", "WHITE"},
                                                                  {"default", "3DBARS"},
                                                                  {"hddcheck", "ON"},
                                                                  {"pianocolors", "-10,0,-63"},
                                                                  {"fscolor", "RANDOM"},
                                                                  {"plasma", "OFF"}};
  std::string crlf = "; Orbandel Player settings\r\n[Orbandel]\r\n";
  std::string lf;
  std::string spaced;
  // Each pair goes into three texts that differ in form only: CR LF with a comment, bare LF, and
  // tabs, a colon and a lone CR with a stray 0xFF byte before it.
  for (const auto& [item, value] : items) {
    crlf += item + "=" + value + "   ; comment\r\n";
    lf += item + "=" + value + "\n";
    spaced += "\t" + item + " :\t" + value + " \xFF\r";
  }
  Seed("settings", "crlf.ini", TextBytes(crlf));
  Seed("settings", "lf.ini", TextBytes(lf));
  // 0x1A is the DOS end-of-file character, with more text behind it. The literal is split because
  // a hex escape takes every hex digit that follows, and the "a" of "after" would become part of
  // it.
  Seed("settings", "spaced.ini",
       TextBytes(spaced + "\x1A"
                          "after the end of the file\r\n"));
  Seed("settings", "long.ini", TextBytes("loop=" + std::string(400, 'O') + "\r\n" + crlf));

  Seed("pan", "saved.pan", {0xD1, 33});
  Seed("pan", "extreme.pan", {0x81, 64});
  // One more than the 64 in extreme.pan, to stand on the other side of that value. The file after
  // it differs in length instead: three bytes where the others have two.
  Seed("pan", "too-loud.pan", {0, 65});
  Seed("pan", "long.pan", {1, 2, 3});

  Seed("statistics", "counts.stp", Le32Record({41, 7, 1000}));
  Seed("statistics", "extremes.stp", Le32Record({INT32_MAX, INT32_MIN, -1}));
  Seed("statistics", "hours.stp", Le32Record({3, 2, 3601}));
  // One byte less than the three 32-bit values of the other files.
  Seed("statistics", "short.stp", Bytes(11, 1));
}

// --- packs and pictures ------------------------------------------------------------

struct PackItem {
  // Counted from 1 by place in the pack. Skipped items leave gaps, so a seed's name still tells
  // which item it came from.
  int32_t number = 0;
  Bytes bytes;
};

// The items of a pack file on the host, read without the program's reader.
std::vector<PackItem> PackItems(const Bytes& pack) {
  // Reads past the end give 0, so a cut-off pack yields a count, offset or size that is passed
  // over below. The top byte is shifted as unsigned, since a set high bit would not fit a signed
  // int.
  auto le32 = [&](size_t at) {
    return at + 4 <= pack.size()
               ? static_cast<int32_t>(pack[at] | pack[at + 1] << 8 | pack[at + 2] << 16 |
                                      static_cast<uint32_t>(pack[at + 3]) << 24)
               : 0;
  };
  std::vector<PackItem> items;
  const int32_t count = std::clamp(le32(8), 0, 256);
  for (int32_t item = 1; item <= count; ++item) {
    // All offsets come first from byte 12, then all sizes. With three items, item 2 has its offset
    // at byte 16 and its size at byte 28.
    const int32_t offset = le32(12 + 4 * static_cast<size_t>(item - 1));
    const int32_t size = le32(12 + 4 * static_cast<size_t>(count + item - 1));
    // The sum is done in size_t, so two large 32-bit values do not overflow before the comparison
    // with the pack's length.
    if (offset <= 0 || size <= 0 || static_cast<size_t>(offset) + size > pack.size()) continue;
    items.push_back({item, Bytes(pack.begin() + offset, pack.begin() + offset + size)});
  }
  return items;
}

bool IsGfx(const Bytes& bytes) {
  return bytes.size() >= 14 && bytes[0] == 'G' && bytes[1] == 'f' && bytes[2] == 'x' &&
         bytes[3] == 0x1A;
}
// A PCX header takes 128 bytes and a 256-colour palette 768, so anything under 896 bytes cannot
// hold both.
bool IsPcx(const Bytes& bytes) { return bytes.size() >= 128 + 768 && bytes[0] == 0x0A; }

void WritePackSeed(const std::string& name, const std::vector<Bytes>& items) {
  const std::string path = (out_dir / "pack" / name).string();
  // WritePack opens the path itself instead of going through Seed, so the folder has to be made
  // here.
  fs::create_directories(out_dir / "pack");
  const std::string error = picture_writer::WritePack(path, items);
  if (!error.empty()) std::fprintf(stderr, "fuzz_seeds: %s: %s\n", name.c_str(), error.c_str());
  ++seeds_written;
}

void PictureSeeds(const fs::path& packs_dir) {
  const picture_writer::PaletteBytes grey = picture_writer::GreyPalette();
  Bytes pixels(24 * 10);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7);
  Seed("gfx", "raw.gfx", picture_writer::RawGfx(24, 10, pixels, &grey));
  Seed("gfx", "glyph.gfx", picture_writer::RawGfx(24, 10, pixels, nullptr));
  Seed("gfx", "runs.gfx",
       picture_writer::RunLengthGfx(
           20, 6,
           {picture_writer::Repeat(), picture_writer::Pairs({5, 3, 6, 0, 7, 2, 9}),
            picture_writer::Fill(8), picture_writer::Repeat(), picture_writer::Transparent(),
            picture_writer::Pairs({1, 20}), picture_writer::Fill(2)},
           &grey));
  Bytes pcx_pixels(40 * 12);
  // Gives runs of five equal pixels, eight to a row, for the run-length coding of PCX. The values
  // wrap at 256: the eighth run is 259, stored as 3.
  for (size_t i = 0; i < pcx_pixels.size(); ++i) pcx_pixels[i] = static_cast<uint8_t>(i / 5 * 37);
  picture_writer::PaletteBytes palette_8bit{};
  for (size_t i = 0; i < palette_8bit.size(); ++i) palette_8bit[i] = static_cast<uint8_t>(i);
  Seed("pcx", "small.pcx", picture_writer::Pcx(40, 12, pcx_pixels, palette_8bit));
  Seed("pcx", "plain192.pcx", picture_writer::Pcx(40, 12, pcx_pixels, palette_8bit, true));

  WritePackSeed("design.pak", picture_writer::DesignPackItems({}));
  WritePackSeed("orbandel.pak", picture_writer::OrbandelPackItems());
  WritePackSeed("style.pak",
                picture_writer::StyleGlyphItems({}, picture_writer::GlyphLook::kSolid));

  if (packs_dir.empty()) return;
  for (const char* pack : {"ORBANDEL.PAK", "DESIGN.PAK", "OLDSTYLE.PAK", "NEWSTYLE.PAK"}) {
    const Bytes bytes = ReadHostFile(packs_dir / pack);
    for (const PackItem& item : PackItems(bytes)) {
      const std::string name = std::string(pack) + "." + std::to_string(item.number);
      // Items that are neither kind of picture are left out. A seed is named after pack and item,
      // such as DESIGN.PAK.3.gfx.
      if (IsGfx(item.bytes)) Seed("gfx", name + ".gfx", item.bytes);
      if (IsPcx(item.bytes)) Seed("pcx", name + ".pcx", item.bytes);
    }
  }
}

// --- databases ------------------------------------------------------------------------

// The database target's input: the index's length, the index, the data.
Bytes DatabaseInput(const Bytes& index, const Bytes& data) {
  // Two bytes, low one first: an index of 20 bytes starts the input with 14 00. The index has to
  // stay below 65536 bytes, or 16384 entries of four bytes.
  Bytes input = {static_cast<uint8_t>(index.size()), static_cast<uint8_t>(index.size() >> 8)};
  input.insert(input.end(), index.begin(), index.end());
  input.insert(input.end(), data.begin(), data.end());
  return input;
}

void DatabaseSeeds(const fs::path& modules_dir) {
  // Folder names come from the process id, which the system uses again, so files of an earlier
  // process could still be there and would add their records to this database.
  fuzz::RemoveFile("ORBANDEL.IDX");
  fuzz::RemoveFile("ORBANDEL.DAT");
  // These names must fit DOS's 8.3 form, hence ENVELOPE.XM here for the seed called envelopes.xm.
  std::vector<std::pair<std::string, Bytes>> modules = {
      {"EFFECTS4.MOD", module_writer::WriteMod(EffectsMod(4))},
      {"EFFECTS8.MOD", module_writer::WriteMod(EffectsMod(8))},
      {"EFFECTS.S3M", module_writer::WriteS3m(EffectsS3m())},
      {"ENVELOPE.XM", module_writer::WriteXm(EnvelopesXm())}};
  for (const auto& [name, bytes] : modules) fuzz::WriteFile(name, bytes);

  pc::MachineSettings machine_settings = fuzz::FuzzSettings();
  // Lets the program read the modules in place through drive D:. The host paths found below are
  // turned into DOS paths, and one without a DOS form is left out.
  if (!modules_dir.empty()) machine_settings.drives['D'] = modules_dir.string();
  fuzz::FuzzMachine machine(machine_settings);
  const pc::MachineSettings& settings = machine.machine().settings();
  SetGusPort(settings.card_port);
  SetGusIrq(settings.card_irq);
  SetGusDma(0);
  StartDatabase();
  std::vector<std::string> paths;
  for (const auto& [name, bytes] : modules) paths.push_back("C:\\" + name);
  for (const fs::path& path : module_writer::CorpusModules(modules_dir)) {
    if (auto dos_path = pc::DosServices::Current().HostToDosPath(path.string())) {
      paths.push_back(*dos_path);
    }
  }
  int added = 0;
  // One run covers the whole list: a module that makes the program end stops the loop, and the
  // records added before it are kept.
  fuzz::RunProgram([&] {
    for (const std::string& path : paths) {
      if (LoadModuleTitled(path, 0, 0) == kLoadOk && AddRecord(path) == 0) ++added;
      // Runs whether or not the load worked, so that no module memory is still held when the
      // machine's destructor compares resources.
      UnloadModule();
    }
  });
  // The lookup files must be closed before the machine goes, as their handles count as not given
  // back. It comes before the host reads both files below.
  CloseLookupFiles();
  std::printf("fuzz_seeds: a database of %d records\n", added);

  const Bytes index = ReadHostFile(fuzz::Folder() / "ORBANDEL.IDX");
  const Bytes data = ReadHostFile(fuzz::Folder() / "ORBANDEL.DAT");
  Seed("database", "whole.db", DatabaseInput(index, data));
  // The fifth entry, bytes 20 to 23, is needed to tell where the fourth record's data ends. With
  // fewer than five records only whole.db is written.
  if (index.size() < 5 * 4) return;
  // The first four records; a torn last entry; a record cut short; an entry past the data.
  const uint32_t fifth = index[20] | index[21] << 8 | index[22] << 16 | uint32_t{index[23]} << 24;
  const Bytes four_index(index.begin(), index.begin() + 20);
  // The min keeps the end iterator inside the data when the fifth entry points beyond it.
  const Bytes four_data(data.begin(), data.begin() + std::min<size_t>(fifth, data.size()));
  Seed("database", "four.db", DatabaseInput(four_index, four_data));
  Bytes torn = four_index;
  torn.insert(torn.end(), {7, 0, 0});
  Seed("database", "torn.db", DatabaseInput(torn, four_data));
  // Drops the last 40 bytes, or everything when there are fewer: 500 bytes leave 460, 30 leave
  // none.
  const size_t cut = four_data.size() - std::min<size_t>(four_data.size(), 40);
  Seed("database", "cut.db",
       DatabaseInput(four_index, Bytes(four_data.begin(), four_data.begin() + cut)));
  Bytes past = four_index;
  // A full entry of 65535, low byte first, then one byte more, so this index is 25 bytes long and
  // does not divide into entries.
  past.insert(past.end(), {0xFF, 0xFF, 0, 0, 'E'});
  Seed("database", "past.db", DatabaseInput(past, four_data));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: fuzz_seeds OUTDIR [MODULES_DIR] [PACKS_DIR]\n");
    return 2;
  }
  out_dir = argv[1];
  const fs::path modules_dir = argc > 2 ? argv[2] : "";
  const fs::path packs_dir = argc > 3 ? argv[3] : "";
  ModuleSeeds();
  SettingsSeeds();
  PictureSeeds(packs_dir);
  // Comes last because it alone starts a machine, whose destructor aborts on a leak; the other
  // seeds are on disk by then.
  DatabaseSeeds(modules_dir);
  std::printf("fuzz_seeds: %d seeds in %s\n", seeds_written, out_dir.c_str());
  return 0;
}
