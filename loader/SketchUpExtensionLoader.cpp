#include "loader/SketchUpExtensionLoader.h"

#include "loader/ModuleCheck.h"

#include <ruby.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cstdlib>

namespace {

const char* const kSearchFolder = "x64";
const char* const kModuleName = "LimnexEx_2021_linux_x64_3_1_1";
const char* const kModuleExtension = ".so";
const char* const kModuleEntry = "Init_LimnexEx_2021_linux_x64_3_1_1";
const char* const kLogFile = "/tmp/SketchUpExtensionLoader.log";

// The loader's own folder, kept between calls: a failed dladdr leaves the previous value.
std::string cwd;
const int anchor = 0;

void writeAll(int fd, const std::string& text) {
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n <= 0) return;
        p += n;
        left -= size_t(n);
    }
}

// The text of the exception a Ruby call raised; called under rb_protect, as asking may raise again.
VALUE describeError(VALUE error) {
    VALUE message = rb_funcall(error, rb_intern("message"), 0);
    return rb_sprintf("%" PRIsVALUE ": %" PRIsVALUE, rb_class_name(rb_obj_class(error)), message);
}

VALUE callEntry(VALUE entry) {
    reinterpret_cast<void (*)()>(entry)();
    return Qnil;
}

// Loads and starts the module; the Ruby state of an exception its entry raised, which the caller passes on
// once every C++ object here is gone (a Ruby exception jumps over destructors).
int startModule() {
    Dl_info info;
    if (dladdr(&anchor, &info) != 0 && info.dli_fname) {
        std::string path = info.dli_fname;
        size_t cut = path.find_last_of("/\\");
        if (cut != std::string::npos) cwd = path.substr(0, cut == 0 ? 1 : cut);
    }
    // Without its own folder the loader would look for the module in the root folder, or wherever the
    // host happens to be, and could start a module that is not the extension's.
    if (cwd.empty()) {
        loader::writeFailure(loader::logPath(), "The folder of the extension loader cannot be found");
        return 0;
    }

    char saved[PATH_MAX];
    bool haveSaved = ::getcwd(saved, sizeof saved) != nullptr;
    std::string search = cwd + "/" + kSearchFolder;
    if (::chdir(search.c_str()) != 0) {
        // The module's own load then fails on its libraries, and that reason is logged.
    }

    int state = 0;
    std::string modulePath = cwd + "/" + kModuleName + kModuleExtension;
    const std::string fault = loader::moduleFault(modulePath);
    void* module = fault.empty() ? ::dlopen(modulePath.c_str(), RTLD_NOW) : nullptr;
    if (!fault.empty()) {
        loader::writeFailure(loader::logPath(), fault);
    } else if (!module) {
        const char* reason = ::dlerror();
        loader::writeFailure(loader::logPath(), reason ? reason : "");
    } else if (void* entry = ::dlsym(module, kModuleEntry)) {
        rb_protect(callEntry, VALUE(entry), &state);
    } else {
        const char* reason = ::dlerror();
        loader::writeFailure(loader::logPath(), std::string("The extension module has no entry ") +
                                                    kModuleEntry + ": " + (reason ? reason : ""));
    }

    if (haveSaved && ::chdir(saved) != 0) {
        // Nothing else can be done about a folder that vanished during the load.
    }
    if (state != 0) {
        VALUE error = rb_errinfo();
        std::string what = "something other than an exception";
        if (rb_obj_is_kind_of(error, rb_eException)) {
            int described = 0;
            VALUE text = rb_protect(describeError, error, &described);
            what = described == 0 ? std::string(RSTRING_PTR(text), size_t(RSTRING_LEN(text)))
                                  : "an exception that cannot be described";
            rb_set_errinfo(error);
        }
        loader::writeFailure(loader::logPath(), std::string("The extension module's entry ") + kModuleEntry +
                                                    " failed: it raised " + what);
    }
    return state;
}

} // namespace

namespace loader {

std::string logPath() {
    const char* path = std::getenv("LIMNEX_LOADER_LOG");
    return path && *path ? path : kLogFile;
}

void writeFailure(const std::string& path, const std::string& reason) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return;
    writeAll(fd, "Failed to load extension\n");
    writeAll(fd, reason + "\n");
    ::close(fd);
}

} // namespace loader

extern "C" void Init_LimnexExLoader_2021_linux_x64_3_1_1() {
    if (const int state = startModule()) rb_jump_tag(state);
}
