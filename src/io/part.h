// A part of a census run (--part RES/MOD): the units at the positions i of
// CensusUnits(order) with i % MOD == RES.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace odls::io {

// A part of a census run: units at positions i with i % Mod == Res in
// CensusUnits(order).  Res 0 of Mod 1 is the whole run.
struct TPart {
  int Res = 0;
  int Mod = 1;
};

bool InPart(std::size_t position, const TPart& part);
std::string PartText(const TPart& part);  // "RES/MOD"

// The inverse of PartText: "RES/MOD" with 0 <= RES < MOD, both decimal digits
// alone (no sign, blank or base prefix).  False (part untouched) otherwise.
bool ParsePart(std::string_view text, TPart& part);

// A number of --scheme K and --part RES/MOD by the one number rule
// (io/decimal.h), at most INT_MAX.  False (value untouched) otherwise.
bool ParseDecimal(std::string_view text, int& value);

}  // namespace odls::io
