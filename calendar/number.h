// The text-to-number conversion shared by the time check and the date fields.
#pragma once

#include <string_view>

#include "host/failure.h"

namespace tarvelin {

// The leading number of `text` as a 64-bit float; 0 when the text holds none.
//
// Leading blanks (space, tab, line feed, carriage return) are skipped. Then either
//  - a radix form: "&H" and hexadecimal digits, "&O" and octal digits, or "&" directly followed
//    by octal digits, with no blanks allowed inside; a value of up to 16 bits reads as a signed
//    16-bit number (&HFFFF is -1) unless a "&" mark follows, a larger one as a signed 32-bit
//    number, and digits beyond 32 bits leave their low 32 bits, read the same way; or
//  - a decimal form, blanks skipped anywhere: optional sign, digits with at most one decimal
//    point, optional "E" or "D" exponent with optional sign and digits; without a digit ahead of
//    the exponent letter the value is 0. The conversion is correctly rounded.
// A type mark may follow: "!" and "#" change nothing; "%" and "&" demand a number of at least one
// digit, without decimal point or exponent, inside the signed 16-bit ("%") or 32-bit ("&") range,
// else Failure 13. Anything after the number or its mark is ignored.
// A magnitude beyond the largest finite double is Failure 6.
double NumberFromText(std::string_view text, At at = At::current());

}  // namespace tarvelin
