// The sanitizers' options of the sanitized tree's test programs, linked into each of them. The runtime
// reads these before main; ASAN_OPTIONS, UBSAN_OPTIONS and LSAN_OPTIONS given by hand still override them.

#define LIMNEX_SANITIZER_OPTIONS extern "C" __attribute__((visibility("default"), used)) const char*

// Tests that refuse an oversized claim see the failed allocation come back, as it would without ASan.
LIMNEX_SANITIZER_OPTIONS __asan_default_options() {
    return "allocator_may_return_null=1:detect_leaks=1";
}

LIMNEX_SANITIZER_OPTIONS __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}

// The desktop libraries under the user-interface library keep caches, type registrations and bus
// connections for the life of the process, on purpose; a leak whose allocation they made is theirs.
LIMNEX_SANITIZER_OPTIONS __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\n"
           "leak:libgio-2.0.so\n"
           "leak:libgtk-3.so\n"
           "leak:libgdk-3.so\n"
           "leak:libpango-1.0.so\n"
           "leak:libpangoft2-1.0.so\n"
           "leak:libpangocairo-1.0.so\n"
           "leak:libcairo.so\n"
           "leak:libX11.so\n"
           "leak:libharfbuzz.so\n"
           "leak:libatk-1.0.so\n"
           "leak:libatk-bridge-2.0.so\n"
           "leak:libatspi.so\n";
}
