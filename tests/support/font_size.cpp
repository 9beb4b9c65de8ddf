/*
 * Swaps the display's font globals for fonts opened at another size and later puts the saved
 * values back; the earlier fonts stay open meanwhile, as only their pointers are saved.
 */
#include "support/font_size.h"

#include "screen/row_cache.h"

ScopedFontSize::ScopedFontSize(int size)
    : size_(FontSize), lineHeight_(LineHeight), visibleRows_(VisibleRows), main_(MainFont),
      small_(SmallFont) {
    ClearRowCache();
    FontSize = size;
    MainFont = TTF_OpenFont(FontPath.c_str(), size);
    SmallFont = TTF_OpenFont(FontPath.c_str(), size - 2);
    // Needs MainFont open, and VisibleRows in turn needs this height.
    LineHeight = TTF_FontHeight(MainFont);
    VisibleRows = VisibleRowsFor(LineHeight);
}

ScopedFontSize::~ScopedFontSize() {
    ClearRowCache();
    TTF_CloseFont(MainFont);
    TTF_CloseFont(SmallFont);
    FontSize = size_;
    MainFont = main_;
    SmallFont = small_;
    LineHeight = lineHeight_;
    VisibleRows = visibleRows_;
}
