// Feeds arbitrary bytes to numberFromText and aborts when its result, or the
// failure it raises, differs in any bit from the exact model.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "services/number_from_text.h"
#include "tests/fakes/fakes.h"
#include "tests/services/number_model.h"

namespace {

// Runs the input through numberFromText and through the model, and compares the two outcomes, each
// a value or a failure. On a mismatch the input bytes go to standard error in hex with both
// outcomes, and the process aborts only after that.
void report(std::string_view text, const rp::model::Outcome& got,
            const rp::model::Outcome& expected) {
  std::fprintf(stderr, "numberFromText disagrees with the model on %zu bytes:", text.size());
  for (const char c : text) std::fprintf(stderr, " %02x", static_cast<unsigned char>(c));
  auto show = [](const char* what, const rp::model::Outcome& o) {
    if (o.failure) {
      std::fprintf(stderr, "\n  %s: failure %d", what, static_cast<int>(*o.failure));
    } else {
      // Seventeen significant digits identify a double, and the bit pattern also tells apart NaNs
      // that look alike in decimal.
      std::fprintf(stderr, "\n  %s: %.17g (0x%016llx)", what, o.value,
                   static_cast<unsigned long long>(rp::model::bitsOf(o.value)));
    }
  };
  show("got", got);
  show("expected", expected);
  std::fprintf(stderr, "\n");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  rp::testing::ThrowingEnding ending;
  rp::model::Outcome got;
  // If the call throws, the assignment is not reached, so got.value keeps its initial value beside
  // the failure.
  got.failure = rp::testing::raised([&] { got.value = rp::numberFromText(text, ending); });
  const rp::model::Outcome expected = rp::model::expectedOutcome(text);
  if (!rp::model::sameOutcome(got, expected)) {
    report(text, got, expected);
    std::abort();
  }
  return 0;
}
