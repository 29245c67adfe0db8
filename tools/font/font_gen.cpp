// Turns a freely licensed 8x16 console font, given as a gzipped PCF file (the bold Terminus font
// of Debian's xfonts-terminus), into the table of the printable ASCII glyphs that the screen
// draws. The table is committed (src/platform/font_8x16.inc); the target regenerate_font_table
// runs this tool again.
// Usage: font_gen <font.pcf.gz> <output.inc>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Each table type is a single bit, compared whole against the type word of a directory entry.
constexpr std::uint32_t kMetricsTable = 1u << 2;
constexpr std::uint32_t kBitmapsTable = 1u << 3;
constexpr std::uint32_t kEncodingsTable = 1u << 5;
constexpr std::uint32_t kAcceleratorsTable = 1u << 1;
constexpr std::uint32_t kBdfAcceleratorsTable = 1u << 8;
constexpr std::uint32_t kCompressedMetrics = 0x100;
constexpr int kFirstGlyph = 32;
constexpr int kLastGlyph = 126;
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;

// Unpacks the whole file into memory, 64 KB at a time. gzread gives 0 at the end and a negative
// count on error, and both end the loop, so the last count is looked at once the file is closed.
std::vector<std::uint8_t> ReadGzip(const char* path) {
  gzFile file = gzopen(path, "rb");
  if (file == nullptr) throw std::runtime_error(std::string("cannot open ") + path);
  std::vector<std::uint8_t> data;
  std::uint8_t buffer[65536];
  int count;
  while ((count = gzread(file, buffer, sizeof buffer)) > 0)
    data.insert(data.end(), buffer, buffer + count);
  gzclose(file);
  if (count < 0) throw std::runtime_error(std::string("cannot read ") + path);
  return data;
}

// Reads the fields of one table in the byte order its format word gives.
class TableReader {
 public:
  // The format word itself is little-endian in every table, so it is read with a fixed order
  // before big_endian_ can be set from it. The reader keeps a reference to the data, which must
  // outlive it.
  TableReader(const std::vector<std::uint8_t>& data, std::size_t offset)
      : data_(data), position_(offset) {
    format_ = Read32(false);
    big_endian_ = (format_ & 4u) != 0;
  }
  std::uint32_t format() const { return format_; }
  std::size_t position() const { return position_; }
  std::uint32_t U32() { return Read32(big_endian_); }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  // The cast to 16 bits restores the sign: the bytes FF FE in big-endian order give -2.
  std::int16_t I16() {
    Need(2);
    std::uint16_t a = data_[position_], b = data_[position_ + 1];
    position_ += 2;
    return static_cast<std::int16_t>(big_endian_ ? (a << 8) | b : (b << 8) | a);
  }
  std::uint8_t U8() {
    Need(1);
    return data_[position_++];
  }
  // Makes no bounds check; the next read does that through Need.
  void Skip(std::size_t n) { position_ += n; }

 private:
  void Need(std::size_t n) const {
    if (position_ + n > data_.size()) throw std::runtime_error("font file truncated");
  }
  std::uint32_t Read32(bool big_endian) {
    Need(4);
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      std::uint32_t byte = data_[position_ + static_cast<std::size_t>(i)];
      v |= big_endian ? byte << (24 - 8 * i) : byte << (8 * i);
    }
    position_ += 4;
    return v;
  }
  const std::vector<std::uint8_t>& data_;
  std::size_t position_;
  std::uint32_t format_ = 0;
  bool big_endian_ = false;
};

// A glyph's ink box in pixels relative to its origin on the baseline: right minus left is its
// width, ascent plus descent its number of rows.
struct Metrics {
  int left = 0;
  int right = 0;
  int ascent = 0;
  int descent = 0;
};

// Finds the four tables, loads metrics, bitmap offsets and encodings, then draws each character
// into a cell of 16 bytes. The result is 95 cells, 1520 bytes, in character order. Bad input
// throws, also through the at() calls when an index runs past the data.
std::vector<std::uint8_t> ConvertFont(const std::vector<std::uint8_t>& data) {
  if (data.size() < 8 || data[0] != 1 || data[1] != 'f' || data[2] != 'c' || data[3] != 'p')
    throw std::runtime_error("not a PCF font");
  auto le32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(data.at(at) | (data.at(at + 1) << 8) |
                                      (data.at(at + 2) << 16) | (data.at(at + 3) << 24));
  };
  std::size_t metrics_at = 0, bitmaps_at = 0, encodings_at = 0, accelerators_at = 0;
  std::uint32_t table_count = le32(4);
  for (std::uint32_t t = 0; t < table_count; ++t) {
    // The directory follows the 8-byte header in entries of 16 bytes, with the type first and the
    // table's offset in the last four. Entry 2 starts at 40 and its offset stands at 52.
    std::size_t entry = 8 + 16 * static_cast<std::size_t>(t);
    std::uint32_t type = le32(entry);
    std::size_t offset = le32(entry + 12);
    if (type == kMetricsTable) metrics_at = offset;
    if (type == kBitmapsTable) bitmaps_at = offset;
    if (type == kEncodingsTable) encodings_at = offset;
    // The BDF accelerators win in whichever order the two tables come; the plain ones only fill an
    // empty place.
    if (type == kBdfAcceleratorsTable || (type == kAcceleratorsTable && accelerators_at == 0))
      accelerators_at = offset;
  }
  // Zero can mean "not found" because the file's header occupies offset 0.
  if (!metrics_at || !bitmaps_at || !encodings_at || !accelerators_at)
    throw std::runtime_error("font lacks a needed table");

  TableReader accelerators(data, accelerators_at);
  // Passes over eight bytes of flags and padding to reach the ascent and descent.
  accelerators.Skip(8);
  int font_ascent = accelerators.I32();
  int font_descent = accelerators.I32();
  if (font_ascent + font_descent != kCellHeight) throw std::runtime_error("font is not 16 high");

  TableReader metrics_table(data, metrics_at);
  std::vector<Metrics> metrics;
  if (metrics_table.format() & kCompressedMetrics) {
    int count = metrics_table.I16();
    for (int i = 0; i < count; ++i) {
      Metrics m;
      // Compressed metrics are unsigned bytes with 0x80 added, so 0x83 means 3 and 0x7E means -2.
      m.left = metrics_table.U8() - 0x80;
      m.right = metrics_table.U8() - 0x80;
      metrics_table.U8();  // width
      m.ascent = metrics_table.U8() - 0x80;
      m.descent = metrics_table.U8() - 0x80;
      metrics.push_back(m);
    }
  } else {
    int count = metrics_table.I32();
    for (int i = 0; i < count; ++i) {
      Metrics m;
      m.left = metrics_table.I16();
      m.right = metrics_table.I16();
      metrics_table.I16();  // width
      m.ascent = metrics_table.I16();
      m.descent = metrics_table.I16();
      metrics_table.I16();  // attributes
      metrics.push_back(m);
    }
  }

  TableReader bitmaps(data, bitmaps_at);
  std::uint32_t format = bitmaps.format();
  // The low two bits give the row padding and bits 4 and 5 the scan unit, both as powers of two:
  // format 0x0E means rows padded to 4 bytes, scan units of 1 byte, and the most significant bit
  // and byte first.
  int row_pad = 1 << (format & 3);
  bool msb_bit_first = (format & 8) != 0;
  bool msb_byte_first = (format & 4) != 0;
  int scan_unit = 1 << ((format >> 4) & 3);
  int glyph_count = bitmaps.I32();
  std::vector<std::uint32_t> offsets;
  for (int i = 0; i < glyph_count; ++i) offsets.push_back(bitmaps.U32());
  // Four 32-bit sizes of the bitmap data, one for each row padding, stand between the offsets and
  // the data.
  bitmaps.Skip(16);
  std::size_t bitmap_data = bitmaps.position();

  TableReader encodings(data, encodings_at);
  int min_code = encodings.I16();
  int max_code = encodings.I16();
  int min_byte1 = encodings.I16();
  encodings.I16();
  encodings.I16();  // default glyph
  if (min_byte1 != 0) throw std::runtime_error("unexpected two-byte encoding");
  // Indexed by code minus min_code. The cast to unsigned keeps the "no glyph" mark as 0xFFFF
  // instead of -1.
  std::vector<int> glyph_of_code;
  for (int code = min_code; code <= max_code; ++code)
    glyph_of_code.push_back(static_cast<std::uint16_t>(encodings.I16()));

  std::vector<std::uint8_t> table;
  for (int code = kFirstGlyph; code <= kLastGlyph; ++code) {
    std::uint8_t cell[kCellHeight] = {};
    // A character without a glyph still adds a blank cell, so the cell of a code always starts at
    // (code - 32) * 16.
    int glyph = (code >= min_code && code <= max_code) ? glyph_of_code[code - min_code] : 0xFFFF;
    if (glyph != 0xFFFF && glyph < glyph_count) {
      const Metrics& m = metrics.at(static_cast<std::size_t>(glyph));
      int width = m.right - m.left;
      // Whole bytes for the width, rounded up to the padding: a width of 8 with padding 4 gives 1
      // byte, then 4.
      int row_bytes = ((width + 7) / 8 + row_pad - 1) / row_pad * row_pad;
      for (int r = 0; r < m.ascent + m.descent; ++r) {
        // Lines all glyphs up on one baseline: with a font ascent of 12 and a glyph ascent of 10,
        // the glyph's first row lands in cell row 2. Rows and columns outside the cell are
        // dropped.
        int cell_row = font_ascent - m.ascent + r;
        if (cell_row < 0 || cell_row >= kCellHeight) continue;
        for (int c = 0; c < width; ++c) {
          int byte_index = c / 8;
          // With scan units of 4 bytes, byte 1 is fetched from 2 and byte 4 from 7.
          if (msb_byte_first != msb_bit_first)  // bytes reversed within each scan unit
            byte_index =
                byte_index / scan_unit * scan_unit + (scan_unit - 1 - byte_index % scan_unit);
          std::uint8_t byte = data.at(bitmap_data + offsets[static_cast<std::size_t>(glyph)] +
                                      static_cast<std::size_t>(r * row_bytes + byte_index));
          int bit = msb_bit_first ? 7 - c % 8 : c % 8;
          int x = m.left + c;
          if (((byte >> bit) & 1) && x >= 0 && x < kCellWidth)
            cell[cell_row] |= static_cast<std::uint8_t>(0x80 >> x);
        }
      }
    }
    table.insert(table.end(), cell, cell + kCellHeight);
  }
  return table;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: font_gen <font.pcf.gz> <output.inc>\n";
    return 2;
  }
  try {
    // The font is converted before the output is opened, so an unusable font leaves an existing
    // table as it was.
    std::vector<std::uint8_t> table = ConvertFont(ReadGzip(argv[1]));
    std::ofstream out(argv[2]);
    std::string source = argv[1];
    out << "// Generated by tools/font/font_gen from "
        << source.substr(source.find_last_of('/') + 1)
        << "\n// (Terminus Font, copyright (c) 2010-2014 Dimitar Toshkov Zhekov, with Reserved "
           "Font\n"
           "// Name \"Terminus Font\"; SIL Open Font License 1.1, see font_8x16.LICENSE).\n"
           "// Glyphs 32 to 126, 16 rows each, bit 7 the leftmost pixel.\n";
    for (std::size_t i = 0; i < table.size(); ++i) {
      char text[8];
      std::snprintf(text, sizeof text, "0x%02X,", table[i]);
      // Sixteen values to a line put one glyph on each.
      out << text << ((i % 16 == 15) ? "\n" : "");
    }
    if (!out) throw std::runtime_error(std::string("cannot write ") + argv[2]);
  } catch (const std::exception& failure) {
    std::cerr << "font_gen: " << failure.what() << '\n';
    return 1;
  }
  return 0;
}
