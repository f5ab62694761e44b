#pragma once

// Whether this is a build with the address and undefined-behaviour
// sanitizers (the project's sanitizer and fuzz builds turn on both). A fault
// they find ends the process by their own exit, without a signal, so the
// terminal's modes need their death callback to be given back.

#if defined(__SANITIZE_ADDRESS__)
#define RP_SANITIZER_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define RP_SANITIZER_BUILD 1
#endif
#endif
