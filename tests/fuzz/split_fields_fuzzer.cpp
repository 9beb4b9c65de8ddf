// Feeds arbitrary bytes to SplitFields, into the 50-byte slots it may fill and
// one guard slot after them that must stay untouched (AddressSanitizer sees
// any write further out), and as command output to the df and du readers and
// the Disk Info texts. The first byte chooses maxFields, 0 to 6. A violated
// rule aborts.
#include "dialogs/info.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

void Require(bool holds, const char* what) {
    if (!holds) {
        fprintf(stderr, "SplitFields broke a rule: %s\n", what);
        abort();
    }
}

const char Untouched = 0x5A;

void CheckSplit(const std::string& line, int maxFields) {
    std::unique_ptr<char[][FieldSize]> fields(new char[maxFields + 1][FieldSize]);
    memset(fields.get(), Untouched, (maxFields + 1) * FieldSize);
    // Only the first maxFields slots are SplitFields's; the one after them is a guard.
    int count = SplitFields(line.c_str(), fields.get(), maxFields);
    Require(count >= 0 && count <= maxFields, "count within maxFields");
    for (int i = 0; i < count; i++) {
        const char* end = static_cast<const char*>(memchr(fields[i], '\0', FieldSize));
        Require(end != nullptr, "a field ends within its slot");
        Require(strcspn(fields[i], " \t\n") == static_cast<size_t>(end - fields[i]),
                "a field holds no separator");
    }
    for (int i = count; i <= maxFields; i++)
        for (int j = 0; j < FieldSize; j++)
            Require(fields[i][j] == Untouched, "slots past the count are not touched");
}

void CheckReaders(std::string output) {
    if (output.empty())
        return;
    FILE* df = fmemopen(&output[0], output.size(), "r");
    if (!df)
        return;
    Fields fields = {};
    ReadMountFields(df, fields);
    fclose(df);
    Require(DiskUsageText(fields).size() < CommandLineSize, "the first text fits its buffer");

    FILE* du = fmemopen(&output[0], output.size(), "r");
    if (!du)
        return;
    char record[CommandLineSize] = "";
    ReadRecord(du, record);
    fclose(du);
    Require(memchr(record, '\0', sizeof record) != nullptr, "the record ends within its buffer");
    Require(DirectoryTotalText(record, "/mnt/sd").size() < CommandLineSize,
            "the second text fits its buffer");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    int maxFields = data[0] % (FieldCount + 1);
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    CheckSplit(bytes.c_str(), maxFields);
    CheckReaders(bytes);
    return 0;
}
