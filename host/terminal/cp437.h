// Code page 437: how the PC showed each byte, and back again for keys.
#pragma once

#include <string>

namespace tarvelin {

// The Unicode glyph of a byte; control bytes have their PC pictures (0 is a blank).
char16_t GlyphOf(unsigned char byte);
// The byte whose glyph is `glyph`, or -1. Control pictures are not taken
// back: a typed character is never a control byte.
int ByteOfGlyph(char32_t glyph);
void AppendUtf8(std::string& out, char32_t code);

}  // namespace tarvelin
