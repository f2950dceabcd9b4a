/*
 * Forwards each KVNMbComms call through bound<Sig>, which takes the function's name from
 * kFunctionNames by its Function enumerator, looks it up on the first call, keeps the untyped
 * pointer in functions_ and casts it back to Sig. Only three signatures are used: Port, PortValue
 * and Transfer. The static_asserts tie each library declaration to one of them, so the
 * reinterpret_cast in bound is right only as long as each method below pairs its enumerator with
 * the alias that those asserts give to the same name.
 */
#include "comport/src/port_io_library.h"

#include <type_traits>

#include "mbcomms/mbcomms.h"

namespace qx::comport {

namespace {
using Port = int32_t(int32_t);
using PortValue = int32_t(int32_t, int32_t);
using Transfer = int32_t(int32_t, int32_t, int32_t, int32_t);
}  // namespace

// The calls must match the library's own declarations.
static_assert(std::is_same_v<decltype(::AddMultiPort), PortValue>);
// A mismatch between these aliases and the library header fails the build here, before any call
// could go through a pointer of the wrong type.
static_assert(std::is_same_v<decltype(::RemovePort), Port>);
static_assert(std::is_same_v<decltype(::QelInp), Port>);
static_assert(std::is_same_v<decltype(::QelOutp), PortValue>);
static_assert(std::is_same_v<decltype(::QelInpd), Port>);
static_assert(std::is_same_v<decltype(::QelOutpd), PortValue>);
// Reads and writes share Transfer: the fourth argument is a count for the reads and the data byte
// for the writes.
static_assert(std::is_same_v<decltype(::MBByteRead71138086), Transfer>);
static_assert(std::is_same_v<decltype(::MBByteWrite71138086), Transfer>);
static_assert(std::is_same_v<decltype(::MBByteRead153310B9), Transfer>);
static_assert(std::is_same_v<decltype(::MBByteWrite153310B9), Transfer>);

int32_t BoundPortIoLibrary::AddMultiPort(int32_t port, int32_t count)
{
    // First call: functions_[0] is empty, so "AddMultiPort" is looked up and stored; a second call
    // goes straight through the stored pointer.
    return bound<PortValue>(Function::AddMultiPort)(port, count);
}
// The template argument and the enumerator must agree; bound<Port>(Function::QelOutp) would still
// compile but call a two-argument function with one argument.
int32_t BoundPortIoLibrary::RemovePort(int32_t port) { return bound<Port>(Function::RemovePort)(port); }
int32_t BoundPortIoLibrary::QelInp(int32_t port) { return bound<Port>(Function::QelInp)(port); }
int32_t BoundPortIoLibrary::QelOutp(int32_t port, int32_t value)
{
    return bound<PortValue>(Function::QelOutp)(port, value);
}
int32_t BoundPortIoLibrary::QelInpd(int32_t port) { return bound<Port>(Function::QelInpd)(port); }
int32_t BoundPortIoLibrary::QelOutpd(int32_t port, int32_t value)
{
    return bound<PortValue>(Function::QelOutpd)(port, value);
}
// The read and write of each controller kind differ only in their enumerator, so a copied line
// must have both the name and the enumerator changed.
int32_t BoundPortIoLibrary::MBByteRead71138086(int32_t base, int32_t command, int32_t address, int32_t count)
{
    return bound<Transfer>(Function::MBByteRead71138086)(base, command, address, count);
}
int32_t BoundPortIoLibrary::MBByteWrite71138086(int32_t base, int32_t command, int32_t address, int32_t data)
{
    return bound<Transfer>(Function::MBByteWrite71138086)(base, command, address, data);
}
int32_t BoundPortIoLibrary::MBByteRead153310B9(int32_t base, int32_t command, int32_t address, int32_t count)
{
    return bound<Transfer>(Function::MBByteRead153310B9)(base, command, address, count);
}
int32_t BoundPortIoLibrary::MBByteWrite153310B9(int32_t base, int32_t command, int32_t address, int32_t data)
{
    return bound<Transfer>(Function::MBByteWrite153310B9)(base, command, address, data);
}

}  // namespace qx::comport
