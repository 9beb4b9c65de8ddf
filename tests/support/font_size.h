#pragma once

#include "screen/display.h"

// The fonts at another point size while the object lives, as the -s option
// would have opened them: MainFont, SmallFont two points smaller, LineHeight
// and VisibleRows. The fonts before are put back when it goes.
class ScopedFontSize {
  public:
    explicit ScopedFontSize(int size);
    ~ScopedFontSize();
    ScopedFontSize(const ScopedFontSize&) = delete;
    ScopedFontSize& operator=(const ScopedFontSize&) = delete;

  private:
    int size_, lineHeight_, visibleRows_;
    TTF_Font *main_, *small_;
};

// The smallest and the largest size the -s option takes.
constexpr int SmallestFontSize = 8;
constexpr int LargestFontSize = 14;
