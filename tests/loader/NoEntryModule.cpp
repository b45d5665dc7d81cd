// A module that loads but exports no entry for the loader to start, as a module of another product or a
// damaged build would.
extern "C" __attribute__((visibility("default"))) int limnexModuleWithoutEntry() {
    return 1;
}
