// The register catalogue: the 90 entries of the register list, each with its register, list
// caption, displayed name, access, bit-name set and whether it is shown in the list, and the 25
// sets of bit names. Texts are exact, blanks included.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace qx::app {

enum class BitNameSet : uint8_t {
    Bit_Names_Generic,
    Bit_Names_Config1,
    Bit_Names_IntStatus1,
    Bit_Names_IntStatus2,
    Bit_Names_VID,
    Bit_Names_Revision,
    Bit_Names_PWMConfig,
    Bit_Names_Trange,
    Bit_Names_Acoustics1,
    Bit_Names_Acoustics2,
    Bit_Names_XORTest,
    Bit_Names_Config2,
    Bit_Names_ExtRes1,
    Bit_Names_ExtRes2,
    Bit_Names_Config3,
    Bit_Names_ProchotStatus,
    Bit_Names_ProchotLimit,
    Bit_Names_FanPPR,
    Bit_Names_Hyst1,
    Bit_Names_Hyst2,
    Bit_Names_Value10,
    Bit_Names_Tach16,
    Bit_Names_DynTmin1,
    Bit_Names_DynTmin2,
    Bit_Names_Config4,
};
inline constexpr int kBitNameSets = 25;

enum class RegisterAccessMode : uint8_t { ReadOnly, Writable };
enum class ListVisibility : uint8_t { Shown, Hidden };

struct CatalogueEntry {
    int16_t position;          // 1..90, the index of the entry in the register list
    uint8_t address;           // the chip register
    std::string_view caption;  // text of the entry in the register list
    std::string_view name;     // text shown when the entry is selected
    RegisterAccessMode access;
    BitNameSet bitNames;
    ListVisibility visibility;

    bool writable() const { return access == RegisterAccessMode::Writable; }
    bool shown() const { return visibility == ListVisibility::Shown; }
};

inline constexpr int kCatalogueEntries = 90;
using BitNames = std::array<std::string_view, 8>;

// Every entry, in position order (entry at index i has position i + 1).
std::span<const CatalogueEntry, kCatalogueEntries> registerCatalogue();
// The entry at a position 1..90; nullptr for any other position.
const CatalogueEntry* catalogueEntry(int position);
// The names of bits 0..7 of a set.
const BitNames& bitNames(BitNameSet set);

}  // namespace qx::app
