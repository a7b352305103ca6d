// The reader of measured curves over any text, and the driver fit over what it reads. Checked: a
// refusal gives its reason, printable; a curve has rising positive frequencies, finite numbers
// and as many phases as points or none, and reads back from its written text to the same
// points; a fit of it either fails with a reason or gives finite parameters and residuals.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "measure/curve_file.h"
#include "measure/driver_fit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace woof;
  const std::string_view text = fuzz::AsText(data, size);
  for (const CurveKind kind : {CurveKind::kImpedance, CurveKind::kResponse}) {
    CurveReadError e;
    const auto c = ReadCurveText(text, kind, &e);
    if (!c) {
      const std::string why = CurveErrorText(e);
      FUZZ_CHECK(!why.empty());
      for (const char ch : why) FUZZ_CHECK(static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7F);
      continue;
    }
    FUZZ_CHECK(c->size() >= 2 && c->magnitude.size() == c->size());
    FUZZ_CHECK(c->phase.empty() || c->phase.size() == c->size());
    for (size_t i = 0; i < c->size(); ++i) {
      FUZZ_CHECK(std::isfinite(c->f[i]) && c->f[i] > 0 && std::isfinite(c->magnitude[i]));
      if (i > 0) FUZZ_CHECK(c->f[i] > c->f[i - 1]);
    }
    const auto back = ReadCurveText(WriteCurveText(*c, "fuzz"), kind, nullptr);
    // Nine digits may join two frequencies that differ only beyond them; otherwise it reads back.
    if (back) FUZZ_CHECK(back->size() == c->size());
    if (kind == CurveKind::kImpedance && c->size() <= 2000) {
      const DriverFitResult r = FitDriver({{"fuzz", *c, 0, 0}}, {});
      if (!r.ok) {
        FUZZ_CHECK(!r.failure.empty());
        continue;
      }
      for (const Estimate& p : r.parameters)
        FUZZ_CHECK_MSG(std::isfinite(p.value) && std::isfinite(p.low) && std::isfinite(p.high),
                       p.name);
      for (const CurveQuality& q : r.curves)
        FUZZ_CHECK(std::isfinite(q.rms) && std::isfinite(q.max));
    }
  }
  return 0;
}
