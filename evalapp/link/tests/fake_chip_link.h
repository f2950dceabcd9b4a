// A chip of 256 byte registers behind the register link, for tests of the register model and
// the conversions. Reads and writes are logged; a write stores what the chip keeps of the byte
// and then runs the after-write hooks in the link's order (change tracking, the cached
// configuration, the PWM manual flags). Like the link, it keeps the state's register fields: a
// read leaves the register and its byte, a write the register and the value written.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <vector>

#include "common/errors.h"
#include "common/rounding.h"
#include "evalapp/link/program_state.h"
#include "evalapp/link/register_access.h"
#include "evalapp/link/register_table.h"

namespace qx::app::testing {

struct BusOp {
    char kind;  // 'R' read, 'W' write
    uint8_t reg;
    uint8_t value;
    friend bool operator==(const BusOp&, const BusOp&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const BusOp& op)
{
    return os << op.kind << std::hex << " 0x" << int(op.reg) << " 0x" << int(op.value) << std::dec;
}

class FakeChipLink final : public RegisterAccess {
public:
    explicit FakeChipLink(ProgramState& state) : s_(state)
    {
        for (const auto& t : kTrackedRegisterDefaults) regs[t.address] = t.powerOnDefault;
    }

    int16_t read(uint8_t reg) override
    {
        s_.Reg_Address = reg;
        if (failReadOf && *failReadOf == reg) throw AutomationError(ErrorCode::ObjectNotSet);
        ops.push_back({'R', reg, regs[reg]});
        s_.Reg_Read_Value = regs[reg];
        return regs[reg];
    }

    void write(uint8_t reg, int16_t value) override
    {
        s_.Reg_Address = reg;
        s_.Reg_Write_Value = value;
        const auto data = static_cast<uint8_t>(value & 0xFF);
        ops.push_back({'W', reg, data});
        regs[reg] = keep ? keep(reg, data) : data;
        if (!hooks) return;
        hooks->Track_Register_Change(reg);
        hooks->Refresh_Config_Cache(reg);
        hooks->Track_PWM_Manual(reg, data);
        s_.Reg_Address = reg;
    }

    std::vector<uint8_t> readsInOrder() const
    {
        std::vector<uint8_t> r;
        for (const auto& op : ops)
            if (op.kind == 'R') r.push_back(op.reg);
        return r;
    }
    std::vector<BusOp> writes() const
    {
        std::vector<BusOp> w;
        for (const auto& op : ops)
            if (op.kind == 'W') w.push_back(op);
        return w;
    }

    std::array<uint8_t, 256> regs{};
    std::vector<BusOp> ops;
    // What the chip stores of a written byte (all of it when not set).
    std::function<uint8_t(uint8_t reg, uint8_t data)> keep;
    std::optional<uint8_t> failReadOf;
    RegisterModel* hooks = nullptr;

private:
    ProgramState& s_;
};

}  // namespace qx::app::testing
