#pragma once

// The calls of a library loaded with dlopen when it is first needed, so that
// a program that never needs it never maps it.

#include <dlfcn.h>

namespace rp {

// Finds one call by its name, typed as the library's header declares it, so
// that a call through the pointer is checked like a direct one; false when
// the library lacks it.
template <typename Call>
bool findCall(void* library, const char* name, Call& call) {
  call = reinterpret_cast<Call>(::dlsym(library, name));
  return call != nullptr;
}

}  // namespace rp
