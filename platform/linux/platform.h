#pragma once

// The factory of the Linux platform: every role the program runs on, built
// for this process in the order they need each other.

#include <memory>
#include <optional>

#include "platform/devices.h"
#include "platform/keyboard.h"
#include "platform/linux/cups_print_client.h"
#include "platform/linux/devices.h"
#include "platform/linux/locale_text.h"
#include "platform/linux/process.h"
#include "platform/linux/route_files.h"
#include "platform/linux/std_handles.h"
#include "platform/linux/terminal.h"
#include "platform/linux/time_zone.h"
#include "platform/linux/xml_library.h"
#include "platform/process.h"
#include "platform/std_handles.h"
#include "platform/text_screen.h"
#include "platform/tone.h"

namespace rp {

// Standard input and output, the process, the printers, the local zone, the
// route files and the XML library, the locale's text, and the controlling
// terminal as the screen, the keyboard and the tone. Nothing is taken at
// construction: the terminal waits for openTerminal(), so that a run that
// ends before it (a refusal at start, --table) leaves the terminal alone.
// The screen is the terminal's, which shows nothing when the terminal cannot
// place text and output goes elsewhere; with no controlling terminal there
// is no screen, and a console on standard output is then "Device
// unavailable".
class LinuxPlatform {
 public:
  LinuxPlatform();
  LinuxPlatform(const LinuxPlatform&) = delete;
  LinuxPlatform& operator=(const LinuxPlatform&) = delete;

  // Interrupt signals are ignored from here on, before the terminal goes
  // raw: one at any moment must not end the program with the terminal left
  // raw.
  void openTerminal();

  TextScreen& screen() { return *screen_; }
  Tone& tone() { return *tone_; }
  Keyboard& keyboard() { return *keyboard_; }
  StdHandles& handles() { return handles_; }
  Devices& devices() { return devices_; }
  Process& process() { return process_; }
  TimeZone& timeZone() { return timeZone_; }
  RouteFiles& routeFiles() { return routeFiles_; }
  XmlLibrary& xml() { return xml_; }
  // Made at the first call, in the locale set by then.
  LocaleText& locale();

 private:
  // The terminal's keyboard, when the run reads keys from it: a Ctrl-C
  // there breaks off a wait for the print service.
  WaitKeys printWaitKeys();

  LinuxStdHandles handles_;
  LinuxProcess process_;
  CupsLibrary printService_;
  LinuxDevices devices_;
  LinuxTimeZone timeZone_;
  LinuxRouteFiles routeFiles_;
  LinuxXmlLibrary xml_;
  std::optional<LinuxLocaleText> locale_;
  std::unique_ptr<LinuxTerminal> terminal_;
  NullScreen noScreen_;
  NullKeyboard noKeyboard_;
  NullTone noTone_;
  TextScreen* screen_ = &noScreen_;
  Keyboard* keyboard_ = &noKeyboard_;
  Tone* tone_ = &noTone_;
};

}  // namespace rp
