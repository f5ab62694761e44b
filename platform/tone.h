/*
 * Interface for sounding a tone, through the terminal or, with NullTone, silently.
 */
#pragma once

namespace rp {

class Tone {
 public:
  virtual ~Tone() = default;
  virtual void sound(int frequencyHz, int durationMs) = 0;
};

}  // namespace rp
