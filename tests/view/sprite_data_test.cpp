// The number text as the program embeds it, decoded sprite by sprite against the pictures.
#include <gtest/gtest.h>

#include <string>

#include "sprite_picture.h"
#include "view/number_text.h"
#include "view/view.h"

namespace tumbrix {
namespace {

using sprites::DecodeSprite;
using sprites::Picture;

Picture PictureOf(SpriteName sprite) {
  return sprites::ReadPicture(std::string(TUMBRIX_SPRITE_PICTURES) + "/" +
                              std::string(sprites::kPictureFiles[static_cast<int>(sprite)]));
}

constexpr std::array<SpriteName, kSpriteCount> kAllSprites = {
    SpriteName::ExitLabel,   SpriteName::NewLabel,   SpriteName::Stone0,   SpriteName::Stone1,
    SpriteName::Stone2,      SpriteName::Stone3,     SpriteName::PitStrip, SpriteName::StoreTop,
    SpriteName::StoreMiddle, SpriteName::StoreBottom};

TEST(NumberText, IsLinesOfNumbersEndedByTheEndMark) {
  const std::string_view text = NumberText();
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\x1a");
  EXPECT_TRUE(text.starts_with("8,0,1,2,3,4,5,6,9,10,11,12,13,7\r"));
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    const char c = text[i];
    ASSERT_TRUE((c >= '0' && c <= '9') || c == ',' || c == '-' || c == '\r') << "offset " << i;
    if (c == ',' || c == '\r') {
      EXPECT_NE(text[i + 1], ',') << "empty number at " << i;
    }
  }
  NumberTextReader reader;
  for (SpriteName sprite : kAllSprites) {
    const std::size_t start = reader.SpriteStart(sprite);
    EXPECT_EQ(text[start - 1], '\r') << "sprite " << static_cast<int>(sprite);
  }
}

TEST(NumberText, SowingTableIsTheFirstLine) {
  NumberTextReader reader;
  const SowingTable expected = {8, 0, 1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 7};
  EXPECT_EQ(ReadSowingTable(reader), expected);
  EXPECT_EQ(reader.read_position(), reader.SpriteStart(SpriteName::ExitLabel));
}

// Each sprite read from the text is its picture; the load leaves the reader at the next
// sprite (the end mark after the last); every word past the stored ones is zero.
TEST(LoadSprite, EverySpriteDecodesToItsPicture) {
  const std::string_view text = NumberText();
  NumberTextReader reader;
  SpriteBuffer buffer;
  for (int i = 0; i < kSpriteCount; ++i) {
    const SpriteName sprite = kAllSprites[static_cast<std::size_t>(i)];
    SCOPED_TRACE(sprites::kPictureFiles[static_cast<std::size_t>(i)]);
    buffer.fill(-1);  // what a capture or an earlier load might have left
    reader.SetReadPosition(sprite);
    LoadSprite(reader, buffer, LastIndex(sprite));

    const Picture picture = PictureOf(sprite);
    EXPECT_EQ(DecodeSprite(buffer), picture);
    const int record_words = platform::SpriteRecordWords(picture.width, picture.height);
    for (int w = kStoredNumberCounts[static_cast<std::size_t>(i)]; w < kSpriteBufferWords; ++w) {
      ASSERT_EQ(buffer[static_cast<std::size_t>(w)], 0) << "word " << w << " of " << record_words;
    }
    if (i + 1 < kSpriteCount) {
      EXPECT_EQ(reader.read_position(),
                reader.SpriteStart(kAllSprites[static_cast<std::size_t>(i + 1)]));
    } else {
      EXPECT_EQ(reader.read_position(), text.size() - 1);
    }
  }
}

TEST(LoadSprite, StoreLoadsRunOnWithoutRepositioning) {
  NumberTextReader reader;
  SpriteBuffer buffer;
  reader.SetReadPosition(SpriteName::StoreTop);
  LoadSprite(reader, buffer, 141);
  EXPECT_EQ(reader.read_position(), reader.SpriteStart(SpriteName::StoreMiddle));
  LoadSprite(reader, buffer, 125);
  EXPECT_EQ(reader.read_position(), reader.SpriteStart(SpriteName::StoreBottom));
  LoadSprite(reader, buffer, 129);
  EXPECT_EQ(DecodeSprite(buffer), PictureOf(SpriteName::StoreBottom));
}

// Worked out by hand from the first row of the red stone: catches a swapped byte order or
// plane order that an encoder and decoder written together would share.
TEST(LoadSprite, RecordWordsInPlaneAndByteOrder) {
  NumberTextReader reader;
  SpriteBuffer buffer;
  reader.SetReadPosition(SpriteName::Stone0);
  LoadSprite(reader, buffer, LastIndex(SpriteName::Stone0));
  EXPECT_EQ(buffer[0], 20);
  EXPECT_EQ(buffer[1], 20);
  // Row 0, plane 3: FE AF F0; plane 2: FF FF F0.
  EXPECT_EQ(buffer[2], static_cast<std::int16_t>(0xAFFE));
  EXPECT_EQ(buffer[3], static_cast<std::int16_t>(0xFFF0));
  EXPECT_EQ(buffer[4], static_cast<std::int16_t>(0xF0FF));
}

// The pictures themselves: the stones are one drawing in four colour pairs, and the strips
// carry the brown-and-black checks.
TEST(SpritePictures, StonesAreTheRedStoneRecoloured) {
  const Picture red = PictureOf(SpriteName::Stone0);
  const std::array<std::pair<int, int>, 3> shades = {{{1, 9}, {2, 10}, {5, 13}}};
  for (int s = 0; s < 3; ++s) {
    const Picture stone =
        PictureOf(static_cast<SpriteName>(static_cast<int>(SpriteName::Stone1) + s));
    ASSERT_EQ(stone.width, 20);
    ASSERT_EQ(stone.height, 20);
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 20; ++x) {
        int expected = red.At(x, y);
        if (expected == 4) expected = shades[static_cast<std::size_t>(s)].first;
        if (expected == 12) expected = shades[static_cast<std::size_t>(s)].second;
        if (x == 2 && y == 2) expected = 15;
        EXPECT_EQ(stone.At(x, y), expected) << "stone " << s + 1 << " at " << x << "," << y;
      }
    }
  }
  for (auto [x, y] : {std::pair{0, 0}, {19, 0}, {0, 19}, {19, 19}}) EXPECT_EQ(red.At(x, y), 15);
}

TEST(SpritePictures, StripsAreChecks) {
  for (SpriteName sprite : {SpriteName::PitStrip, SpriteName::StoreMiddle}) {
    const Picture strip = PictureOf(sprite);
    for (int y = 0; y < strip.height; ++y) {
      for (int x = 0; x < strip.width; ++x) {
        ASSERT_EQ(strip.At(x, y), (x + y) % 2 == 0 ? 6 : 0) << x << "," << y;
      }
    }
  }
  EXPECT_EQ(PictureOf(SpriteName::PitStrip).width, 49);
  EXPECT_EQ(PictureOf(SpriteName::StoreMiddle).height, 8);
}

}  // namespace
}  // namespace tumbrix
