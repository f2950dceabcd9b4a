// The set-up step for the board's SMBus: where its serial memory answers and how long its write
// cycle lasts, what the block device's block read sends, and the bus faults a user may want to
// see the communications library meet (keys in sim/setup.h).
#include <cstdint>
#include <optional>
#include <string>

#include "sim/board.h"
#include "sim/machine.h"
#include "sim/setup.h"

namespace qx::sim {

namespace {

// The whole text as a number within [low, high] (decimal, or hexadecimal after 0x).
std::optional<long> numberIn(const std::string& text, uint64_t low, uint64_t high)
{
    const auto v = SetupOptions::wholeNumber(text);
    if (!v || *v < low || *v > high) return std::nullopt;
    return static_cast<long>(*v);
}

// Whose address on the board's bus an address already is (the general call, the chip, a switch
// device or the block device); nothing when it is free.
const char* addressInUse(Board& board, uint8_t address)
{
    if (address == 0x00) return "the general call address";
    if (address == board.chip().address()) return "the chip's address";
    if (board.switchAt(address)) return "a switch device's address";
    if (address == board.blockDevice().address()) return "the block device's address";
    return nullptr;
}

}  // namespace

void setupBoardBus(Machine& machine, SetupOptions& options)
{
    Board* board = machine.board();
    if (!board) return;
    if (auto eeprom = options.take("eeprom")) {
        const auto address = numberIn(*eeprom, 0, 0xFE);
        if (*eeprom == "none") {
            board->setPresent(board->eeprom(), false);
        } else if (address && (*address & 1) == 0) {
            if (const char* owner = addressInUse(*board, static_cast<uint8_t>(*address))) {
                SetupOptions::warn("eeprom \"" + *eeprom + "\" is " + owner + "; 0xA0 used");
            } else {
                board->eeprom().setAddress(static_cast<uint8_t>(*address));
            }
        } else {
            SetupOptions::warn("eeprom \"" + *eeprom + "\" not understood (an even address or none); 0xA0 used");
        }
    }
    if (auto cycle = options.take("writecycle")) {
        if (const auto ms = numberIn(*cycle, 0, 1000)) {
            board->eeprom().setWriteCycle(static_cast<double>(*ms) / 1000.0);
        } else {
            SetupOptions::warn("writecycle \"" + *cycle + "\" not understood (0 to 1000 ms); 0 used");
        }
    }
    if (auto count = options.take("blockcount")) {
        if (const auto n = numberIn(*count, 0, 255)) {
            BlockDevice& block = board->blockDevice();
            block.setReadBlock(static_cast<uint8_t>(*n), block.readData());
        } else {
            SetupOptions::warn("blockcount \"" + *count + "\" not understood (0 to 255); 32 used");
        }
    }
    if (auto pec = options.take("blockpec")) {
        if (*pec == "read") {
            board->blockDevice().setReadPec(BlockDevice::ReadPec::Short);
        } else if (*pec == "full") {
            board->blockDevice().setReadPec(BlockDevice::ReadPec::Full);
        } else {
            SetupOptions::warn("blockpec \"" + *pec + "\" not understood (read or full); read used");
        }
    }
    if (auto fault = options.take("fault")) {
        if (*fault == "sclstuck") {
            board->bus().setSclStuckLow(true);
        } else if (*fault == "sdastuck") {
            board->bus().setSdaStuckLow(true);
        } else if (*fault != "none") {
            SetupOptions::warn("fault \"" + *fault + "\" not understood (sclstuck, sdastuck or none); none used");
        }
    }
    if (auto late = options.take("lateack")) {
        if (const auto reads = numberIn(*late, 0, 1000000)) {
            board->bus().acknowledgeLate(static_cast<int>(*reads));
        } else {
            SetupOptions::warn("lateack \"" + *late + "\" not understood (a number of line reads); 0 used");
        }
    }
}

}  // namespace qx::sim
