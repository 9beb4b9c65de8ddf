#include "screen/format.h"

std::string DiskSize(unsigned long long bytes) {
    static const char suffixes[] = "KMGTPE";
    constexpr unsigned long long base = 1024;
    unsigned long long amount = bytes;
    // What the divisions dropped, as df keeps it: the tenths, and below them
    // 0 (nothing), 1 (less than half a tenth), 2 (exactly half) or 3 (more).
    unsigned long long tenths = 0;
    int rounding = 0;
    int exponent = 0;
    while (amount >= base && exponent < 6) {
        unsigned long long r10 = (amount % base) * 10 + tenths;
        unsigned long long r2 = (r10 % base) * 2 + (rounding >> 1);
        amount /= base;
        tenths = r10 / base;
        rounding = r2 < base ? r2 + rounding != 0 : 2 + (base < r2 + rounding);
        exponent++;
    }
    if (exponent == 0)
        return std::to_string(amount);
    // Rounded up: to tenths below 10, to whole units from 10 on.
    if (amount < 10) {
        if (rounding > 0 && ++tenths == 10) {
            amount++;
            tenths = 0;
        }
        rounding = 0;
        if (amount < 10)
            return std::to_string(amount) + "." + std::to_string(tenths) + suffixes[exponent - 1];
    }
    if (tenths + rounding > 0 && ++amount == base && exponent < 6)
        return std::string("1.0") + suffixes[exponent];
    return std::to_string(amount) + suffixes[exponent - 1];
}
