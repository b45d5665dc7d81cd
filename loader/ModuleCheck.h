#pragma once

// What the loader checks before it hands the extension module to the dynamic linker, which maps the file
// and runs code from it without looking at its content: a module that is not a regular file, is built for
// another processor, is cut short or whose loaded part differs from the digest the build recorded beside it
// would hang or kill the host.
//
// The bytes hashed for the digest (ModuleDigest.h) are the module's first bytes up to the end of its program
// header table or its furthest loadable segment: all the dynamic linker reads. Debugging data and section
// headers past them are left out, so `head -c SIZE module | b2sum` gives the same digits.

#include <string>

namespace loader {

// The line of the digest file for the module at `path`: for an ELF module the part the dynamic linker
// reads, for a Windows one the whole file. Empty with `fault` set when the module cannot be read or is no
// module for this processor.
std::string moduleDigestLine(const std::string& path, std::string& fault);

// Empty when the module at `path` may be handed to the dynamic linker, or is missing (the linker then says
// so); otherwise why not, with its path.
// Nothing at the module's or the digest's name is ever opened in a way that can wait.
std::string moduleFault(const std::string& path);

} // namespace loader
