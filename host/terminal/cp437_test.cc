#include "host/terminal/cp437.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace tarvelin {
namespace {

// The PC's text screen, sixteen bytes a row, as a chart of code page 437 shows it. Byte 0 is
// a blank; 0xFF is the no-break space.
constexpr const char* kChart[16] = {
    " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼",       // 00
    "►◄↕‼¶§▬↨↑↓→←∟↔▲▼",       // 10
    " !\"#$%&'()*+,-./",      // 20
    "0123456789:;<=>?",       // 30
    "@ABCDEFGHIJKLMNO",       // 40
    "PQRSTUVWXYZ[\\]^_",      // 50
    "`abcdefghijklmno",       // 60
    "pqrstuvwxyz{|}~⌂",       // 70
    "ÇüéâäàåçêëèïîìÄÅ",       // 80
    "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ",       // 90
    "áíóúñÑªº¿⌐¬½¼¡«»",       // A0
    "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",       // B0
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧",       // C0
    "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",       // D0
    "αßΓπΣσµτΦΘΩδ∞φε∩",       // E0
    "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0",  // F0
};

TEST(CodePage437, EveryByteShowsItsGlyph) {
  for (int row = 0; row < 16; ++row) {
    std::string shown;
    for (int byte = row * 16; byte < row * 16 + 16; ++byte) {
      AppendUtf8(shown, GlyphOf(static_cast<unsigned char>(byte)));
    }
    char label[8];
    std::snprintf(label, sizeof label, "0x%02X", row * 16);
    EXPECT_EQ(shown, kChart[row]) << "the row of bytes from " << label;
  }
}

// A typed character comes back as its byte; a control picture does not, for a control byte is
// never typed as a character.
TEST(CodePage437, GlyphsBackToTheirBytes) {
  for (int byte = 0; byte < 256; ++byte) {
    const bool control = byte < 0x20 || byte == 0x7F;
    const int back = ByteOfGlyph(GlyphOf(static_cast<unsigned char>(byte)));
    EXPECT_EQ(back, control ? (byte == 0 ? 0x20 : -1) : byte) << "byte " << byte;
  }
}

}  // namespace
}  // namespace tarvelin
