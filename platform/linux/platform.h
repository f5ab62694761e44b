#pragma once

// The factory of the Linux platform: every role the program runs on, built
// for this process in the order they need each other.

#include <memory>

#include "platform/devices.h"
#include "platform/keyboard.h"
#include "platform/linux/cups_print_client.h"
#include "platform/linux/devices.h"
#include "platform/linux/process.h"
#include "platform/linux/std_handles.h"
#include "platform/linux/terminal.h"
#include "platform/process.h"
#include "platform/std_handles.h"
#include "platform/text_screen.h"
#include "platform/tone.h"

namespace rp {

// Standard input and output, the process, the printers, and the controlling
// terminal as the screen, the keyboard and the tone. The screen is the
// terminal's, which shows nothing when the terminal cannot place text and
// output goes elsewhere; with no controlling terminal there is no screen, and
// a console on standard output is then "Device unavailable".
class LinuxPlatform {
 public:
  // Interrupt signals are ignored from here on, before the terminal goes
  // raw: one at any moment must not end the program with the terminal left
  // raw.
  LinuxPlatform();
  LinuxPlatform(const LinuxPlatform&) = delete;
  LinuxPlatform& operator=(const LinuxPlatform&) = delete;

  TextScreen& screen() { return *screen_; }
  Tone& tone() { return *tone_; }
  Keyboard& keyboard() { return *keyboard_; }
  StdHandles& handles() { return handles_; }
  Devices& devices() { return devices_; }
  Process& process() { return process_; }

 private:
  LinuxStdHandles handles_;
  LinuxProcess process_;
  CupsLibrary printService_;
  LinuxDevices devices_;
  std::unique_ptr<LinuxTerminal> terminal_;
  NullScreen noScreen_;
  NullKeyboard noKeyboard_;
  NullTone noTone_;
  TextScreen* screen_ = &noScreen_;
  Keyboard* keyboard_ = &noKeyboard_;
  Tone* tone_ = &noTone_;
};

}  // namespace rp
