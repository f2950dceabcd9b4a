// An end of the process that bypasses the program's own close: the X display connection breaking
// (the platform plugin then calls exit() itself) or any library calling exit(). While the guard
// lives, such an exit switches both board heaters off first, as every end of the program does.
#pragma once

namespace qx::app {

class Program;

// Create it once the program's communications object exists and before anything switches a heater
// on (main makes the object first, then the guard, then opens the wizard). A guard that finds one
// registers the process's exit handler if it is not registered yet, and that is therefore after
// everything the heaters' switch-off uses was built: the communications library and its engine,
// the parallel-port kit library with its backend and the simulated machine all come with the first
// communications object. exit() runs its handlers and destroys static objects in the reverse order
// of their arrival, so all of them are still there when the handler runs (the program itself lives
// on main's stack, which exit() leaves alone). A guard that finds no communications object guards
// nothing: no heater can be on without one. A normal end is untouched: main switches the heaters
// off itself and the guard has gone before main returns, so the handler then finds no program and
// does nothing.
class ExitGuard {
public:
    explicit ExitGuard(Program& program);
    ~ExitGuard();
    ExitGuard(const ExitGuard&) = delete;
    ExitGuard& operator=(const ExitGuard&) = delete;

private:
    Program& program_;
    bool armed_ = false;
};

}  // namespace qx::app
