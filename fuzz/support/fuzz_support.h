// What the fuzz targets share: a scratch folder that is the current folder
// while inputs run, an input reader, and the confinement of file writes.
//
// A target's LLVMFuzzerInitialize calls prepare() once (a target that
// defines none gets one that does only that); each input that
// leaves files behind ends with clearScratch(), so no input sees another's
// files. A program that reads and writes in its current folder runs inside
// an InScratch, which makes the scratch folder current for the input only
// (the fuzzer's own paths stay relative to where it was started). Programs that write files named by their input (a
// link command file names its outputs) run confined: writes outside the scratch folder fail as they would in a
// read-only folder, so a fuzzing session cannot scatter files over the machine.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::fuzz {

// Makes the scratch folder (under $TMPDIR), points the per-user settings
// (VELMORA_CONFIG_HOME) into it and fixes the output date
// (SOURCE_DATE_EPOCH), so a target never touches the user's own settings and
// every run writes the same bytes. Answers the scratch folder.
const std::string& prepare();
const std::string& scratchFolder();
// Marks what the scratch folder holds now (files a target made once, in its
// LLVMFuzzerInitialize) as staying there.
void keepScratch();
// Removes everything the last input left in the scratch folder and puts
// back the kept files as they were kept, so no input sees what an earlier
// one did to them.
void clearScratch();
// Writes a file of the scratch folder; its path.
std::string writeFile(const std::string& name, std::string_view bytes);

// The scratch folder is the current folder while one of these lives.
class InScratch {
public:
    InScratch();
    ~InScratch();
    InScratch(const InScratch&) = delete;
    InScratch& operator=(const InScratch&) = delete;

private:
    std::string previous_;
};

// Restricts the process's file writes to the scratch folder, the folders
// named in VELMORA_FUZZ_WRITABLE (':'-separated; a session's corpus and
// artifacts) and /dev/null. False when the kernel offers no such restriction
// (the target must then keep its input from naming paths).
bool confineWrites();

// Reads an input from the front; past its end every read gives 0 and the
// rest is empty.
class InputReader {
public:
    InputReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint32_t number(int bytes) {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) v = v << 8 | byte();
        return v;
    }
    // The next n bytes (fewer when the input ends first).
    std::string_view take(size_t n) {
        n = n < size_ - pos_ ? n : size_ - pos_;
        std::string_view r(reinterpret_cast<const char*>(data_) + pos_, n);
        pos_ += n;
        return r;
    }
    std::string_view rest() {
        std::string_view r(reinterpret_cast<const char*>(data_) + pos_, size_ - pos_);
        pos_ = size_;
        return r;
    }
    size_t left() const { return size_ - pos_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

}  // namespace velmora::fuzz
