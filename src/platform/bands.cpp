// A large picture's rows shared out among a few threads, for the layers above.
#include "platform/bands.h"

#include "platform/platform.h"

void RunRowBands(int rows, const std::function<void(int first, int end)>& work) {
  const int count = BandCount(rows);
  RunBands(count, [&](int b) { work(BandFirstRow(b, count, rows), BandFirstRow(b + 1, count, rows)); });
}
