// Preloaded into a Ruby process: dladdr fails for addresses inside the extension loader, as it can for a
// module whose file the system no longer knows, and answers normally for everything else.
#include <dlfcn.h>

#include <cstring>

extern "C" __attribute__((visibility("default"))) int dladdr(const void* address, Dl_info* info) {
    using Dladdr = int (*)(const void*, Dl_info*);
    static const Dladdr next = reinterpret_cast<Dladdr>(dlsym(RTLD_NEXT, "dladdr"));
    if (!next) return 0;
    const int found = next(address, info);
    if (found != 0 && info->dli_fname && std::strstr(info->dli_fname, "LimnexExLoader_")) return 0;
    return found;
}
