// Exports one function and no QxComRegisterServer entry point.
extern "C" int QxNothingToRegister() { return 0; }
