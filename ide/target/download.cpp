// Putting a linked programming image into the target and comparing it with
// target memory. Intel hex and S-record images go into memory through the
// flash-aware write, block by block. Of an IEEE 695 image, everything that
// falls into the target's internal or external flash is gathered into whole
// range images first; the flash those ranges cover is erased, then
// programmed chunk by chunk, skipping what is still in the erased state.
// Everything else of the file is written as it is read.
#include <algorithm>
#include <chrono>
#include <memory>
#include <new>
#include <thread>

#include "coreref.h"
#include "image695.h"
#include "imagehex.h"
#include "targetmessages.h"
#include "xcpu.h"
#include "xcpuregistry.h"
#include "xflashdata.h"
#include "xttargetcomm.h"
#include "xupath.h"
#include "xustring.h"

namespace velmora::target {

namespace {

constexpr uint32_t kBlockSize = 8000;
constexpr uint32_t kDetectSize = 256;
constexpr uint32_t kChunkSize = 2048;

// One pass over a programming file in any of the three formats: blocks of
// contiguous bytes with the one-letter prefix of their memory space (0 for
// the formats that have none).
class ImageBlocks {
public:
    enum Next { Block, End, Error };
    virtual ~ImageBlocks() = default;
    virtual Next next(char& prefix, uint32_t& address, uint8_t* buffer, uint32_t& length) = 0;
    virtual int percent() const = 0;
    virtual const std::string& error() const = 0;

    static std::unique_ptr<ImageBlocks> open(int format, const std::string& path);
};

template <class Reader>
class RecordBlocks : public ImageBlocks {
public:
    explicit RecordBlocks(const std::string& path) : m_reader(path) {}
    Next next(char& prefix, uint32_t& address, uint8_t* buffer, uint32_t& length) override {
        prefix = 0;
        // The hex reader's blocks stay below the capacity.
        const int r = m_reader.readBlock(address, buffer, length, static_cast<int>(kBlockSize));
        return r == ImageData ? Block : r == ImageEnd && m_reader.errorText().empty() ? End : Error;
    }
    int percent() const override { return m_reader.progressPercent(); }
    const std::string& error() const override { return m_reader.errorText(); }

private:
    Reader m_reader;
};

class IeeeBlocks : public ImageBlocks {
public:
    explicit IeeeBlocks(const std::string& path) : m_reader(path) {}
    Next next(char& prefix, uint32_t& address, uint8_t* buffer, uint32_t& length) override {
        uint8_t kind = 0;
        const int r = m_reader.readBlock(kind, address, buffer, length, static_cast<int>(kBlockSize));
        prefix = static_cast<char>(kind);
        if (r == IeeeAbsFile::Ok) return Block;
        return r == IeeeAbsFile::EndOfData && m_reader.errorText().empty() ? End : Error;
    }
    int percent() const override { return m_reader.progressPercent(); }
    const std::string& error() const override { return m_reader.errorText(); }
    IeeeAbsFile& reader() { return m_reader; }

private:
    IeeeAbsFile m_reader;
};

std::unique_ptr<ImageBlocks> ImageBlocks::open(int format, const std::string& path) {
    switch (format) {
        case kImageIntelHex: return std::make_unique<RecordBlocks<IntelHexFile>>(path);
        case kImageSRecord: return std::make_unique<RecordBlocks<SRecordFile>>(path);
        case kImageIeee695: return std::make_unique<IeeeBlocks>(path);
        default: return nullptr;
    }
}

std::string fileNameOf(const std::string& path) { return XuPath::fileNameOf(path, true, true); }

}  // namespace

int detectImageFormat(const std::string& path) {
    uint8_t buffer[kDetectSize];
    uint32_t address = 0, length = 0;
    {
        IeeeAbsFile file(path);
        uint8_t kind = 0;
        if (file.errorText().empty() &&
            file.readBlock(kind, address, buffer, length, static_cast<int>(kDetectSize)) == IeeeAbsFile::Ok)
            return kImageIeee695;
    }
    {
        IntelHexFile file(path);
        if (file.readBlock(address, buffer, length, static_cast<int>(kDetectSize)) == ImageData) return kImageIntelHex;
    }
    SRecordFile file(path);
    if (file.readBlock(address, buffer, length, static_cast<int>(kDetectSize)) == ImageData) return kImageSRecord;
    return kImageUnknown;
}

bool XtTargetComm::isInternalFlashRange(uint32_t first, uint32_t last) {
    const uint32_t end = last != 0 ? last : first;
    CoreRef core;
    if (!core->getFlashData()->isUsingInternalFlash()) return false;
    const int family = core->getCpuRegistry()->getFamilyNumber();
    if (family == 1 && m_settings.useFlashRam == 0) return false;
    const uint64_t start = internalFlashStart(family);
    return end >= start && first < start + m_settings.memorySize;
}

bool XtTargetComm::isExternalFlashRange(uint32_t first, uint32_t last) {
    const uint32_t end = last != 0 ? last : first;
    XCpu* cpu = m_target ? m_target->getCpu() : nullptr;
    if (cpu == nullptr || !cpu->hasExternalFlash()) return false;
    CoreRef core;
    XFlashData* flash = core->getFlashData();
    const uint64_t deviceSize = flash->getDeviceSize();
    if (!flash->isUsingExternalFlash() || deviceSize == 0) return false;
    const uint64_t base = static_cast<uint32_t>(flash->getExtFlashAddress());
    const uint64_t units = static_cast<uint32_t>(std::max(flash->getExtFlashUnits(), 0));
    return end >= base && first < base + units * (deviceSize + 1);
}

// One memory space of an IEEE 695 file that lies in flash, held whole until
// it is programmed.
struct XtTargetComm::FlashImageRange {
    char prefix = 0;
    int spaceId = 0;
    uint32_t first = 0;
    uint32_t last = 0;
    std::vector<uint8_t> image;
};

bool XtTargetComm::downloadFile(const std::string& path, int format, bool verifyEachBlock) {
    XCpu* cpu = m_target ? m_target->getCpu() : nullptr;
    if (cpu == nullptr) return false;
    if (format == kImageUnknown) format = detectImageFormat(path);
    if (!reset(0)) return false;

    CoreRef core;
    XFlashData* flash = core->getFlashData();
    const bool simulator = isSimulatorSession();
    if (!simulator && cpu->isFlashSupported()) {
        bool autoSelect = false;
        if ((flash->getExtFlashAutoSelect(autoSelect) && autoSelect) || flash->isUsingExternalFlash()) {
            std::unique_ptr<XIFlashLoader> loader = makeFlashLoader();
            if (!loader || !loader->inspectFlash())
                postTargetMessage("Could not determine external flash selection.", 2);
        }
    }
    if (!simulator && core->getCpuRegistry()->getFamilyNumber() == 1) writeRegister("FLASH_PAGE", 0);
    const int romSpace = spaceIdByPrefix(cpu->getRomSpacePrefix());

    const bool progressOpen = m_progress->begin("Loading file ", fileNameOf(path));
    postTargetMessage("Loading file " + path + "...", 1);
    bool result = false;
    std::string readerError;
    try {
        if (format == kImageIntelHex || format == kImageSRecord) {
            result = downloadRecords(path, format, romSpace, verifyEachBlock, progressOpen, readerError);
            if (!result) postTargetMessage("Loading file " + path + " failed. " + readerError, 3);
        } else if (format == kImageIeee695) {
            int percent = 0;
            result = downloadIeee(path, verifyEachBlock, percent, progressOpen);
        }
    } catch (const std::bad_alloc&) {
        result = false;
        postTargetMessage("Loading file " + path + " failed. ", 3);
    }
    if (progressOpen) m_progress->end();
    if (result) postTargetMessage("Loading file " + path + " successful.", 1);
    m_registersStale = true;
    return result;
}

bool XtTargetComm::downloadRecords(const std::string& path, int format, int romSpace, bool verify, bool progressOpen,
                                   std::string& readerError) {
    std::unique_ptr<ImageBlocks> blocks = ImageBlocks::open(format, path);
    std::vector<uint8_t> buffer(kBlockSize);
    readerError = blocks->error();
    if (!readerError.empty()) return false;
    int budget = 1;
    for (;;) {
        char prefix = 0;
        uint32_t address = 0, length = 0;
        const ImageBlocks::Next next = blocks->next(prefix, address, buffer.data(), length);
        if (next == ImageBlocks::End) return true;
        if (next == ImageBlocks::Error) {
            readerError = blocks->error();
            return false;
        }
        if (progressOpen && !m_progress->setProgress(blocks->percent(), "")) return false;
        if (!writeTargetMemory(romSpace, address, length, buffer.data(), 0)) return false;
        if (verify && !verifyMemory(romSpace, address, length, buffer.data(), budget)) return false;
    }
}

bool XtTargetComm::downloadIeee(const std::string& path, bool verify, int& percent, bool progressOpen) {
    CoreRef core;
    XFlashData* flash = core->getFlashData();
    XCpu* cpu = m_target->getCpu();
    const std::string name = fileNameOf(path);
    IeeeBlocks blocks(path);
    std::vector<uint8_t> buffer(kBlockSize);
    std::vector<FlashImageRange> ranges;
    uint64_t total = 0;
    int budget = 1;
    bool result = blocks.error().empty();
    auto show = [&](int value, const std::string& text) {
        percent = value;
        return !progressOpen || m_progress->setProgress(value, text);
    };

    // Phase 1: the flash ranges of the file, then its blocks.
    std::vector<int> ids;
    const bool internal = flash->isUsingInternalFlash(), external = flash->isUsingExternalFlash();
    if (result && cpu->getMemorySpaceIds(ids) && !isSimulatorSession() && (internal || external)) {
        const uint64_t internalFirst = flash->getInternalFlashBase();
        // The flash size value is the highest offset of the flash.
        const uint64_t internalLast = internalFirst + flash->getFlashSize();
        const uint64_t deviceBytes = (uint64_t{flash->getDeviceSize()} + 2) & ~uint64_t{1};
        const uint64_t externalFirst = static_cast<uint32_t>(flash->getExtFlashAddress());
        const uint64_t externalLast =
            externalFirst + deviceBytes * static_cast<uint32_t>(std::max(flash->getExtFlashUnits(), 0)) - 1;
        uint64_t windowFirst = internal ? internalFirst : externalFirst;
        uint64_t windowLast = internal ? internalLast : externalLast;
        if (internal && external) {
            windowFirst = std::min(windowFirst, externalFirst);
            windowLast = std::max(windowLast, externalLast);
        }
        for (int id : ids) {
            if (id != 0 && id != 6 && id != 12) continue;
            if (!show(percent + 3, "")) {
                result = false;
                break;
            }
            XCpuMemorySpace space;
            uint32_t lowest = 0, highest = 0;
            if (!cpu->getMemorySpace(id, space) || space.getPrefix().empty() ||
                !blocks.reader().getAddressRange(lowest, highest, static_cast<uint8_t>(space.getPrefix()[0])) ||
                lowest > highest)
                continue;
            uint64_t first = std::max<uint64_t>(lowest & ~3u, windowFirst);
            uint64_t last = std::min<uint64_t>(highest, windowLast);
            if (!(first < last)) continue;
            const uint32_t f = static_cast<uint32_t>(first), l = static_cast<uint32_t>(last);
            if (!isInternalFlashRange(f, l) && !isExternalFlashRange(f, l)) continue;
            FlashImageRange range;
            range.prefix = space.getPrefix()[0];
            range.spaceId = id;
            range.first = f;
            range.last = l;
            try {
                range.image.assign(uint64_t{l} - f + 1, 0xFF);
            } catch (const std::bad_alloc&) {
                continue;
            }
            total += range.image.size();
            ranges.push_back(std::move(range));
        }
    }
    while (result) {
        char prefix = 0;
        uint32_t address = 0, length = 0;
        const ImageBlocks::Next next = blocks.next(prefix, address, buffer.data(), length);
        if (next == ImageBlocks::End) break;
        if (next == ImageBlocks::Error) {
            result = false;
            break;
        }
        const int p = blocks.percent() * 90 / 100 + 10;
        if (p > percent && !show(p, "")) {
            result = false;
            break;
        }
        // What lies in a range goes into its image; the runs before, after
        // and between are written from their own place in the block.
        std::vector<std::pair<uint32_t, uint32_t>> runs{{address, address + length}};
        for (FlashImageRange& r : ranges) {
            if (r.prefix != prefix) continue;
            std::vector<std::pair<uint32_t, uint32_t>> outside;
            for (const auto& [b, e] : runs) {
                const uint64_t lo = std::max<uint64_t>(b, r.first), hi = std::min<uint64_t>(e, uint64_t{r.last} + 1);
                if (lo >= hi) {
                    outside.emplace_back(b, e);
                    continue;
                }
                std::copy(buffer.begin() + (lo - address), buffer.begin() + (hi - address),
                          r.image.begin() + (lo - r.first));
                if (b < lo) outside.emplace_back(b, static_cast<uint32_t>(lo));
                if (hi < e) outside.emplace_back(static_cast<uint32_t>(hi), e);
            }
            runs.swap(outside);
        }
        const int space = spaceIdByPrefix(std::string(1, prefix));
        for (const auto& [b, e] : runs) {
            const uint8_t* bytes = buffer.data() + (b - address);
            const bool written = space == 0 || space == 6 || space == 12 ? writeTargetMemory(space, b, e - b, bytes, 0)
                                                                         : writeMemory(space, b, e - b, bytes);
            if (!written || (verify && !verifyMemory(space, b, e - b, bytes, budget))) {
                result = false;
                break;
            }
        }
    }

    // Phase 2: erasing what the ranges cover.
    int flags = 3;
    if (result && !ranges.empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(downloadPauseMs));
        percent = 1;
        bool internalEraseAllowed = true;
        for (FlashImageRange& r : ranges) {
            if (!result) break;
            if (internalEraseAllowed && isInternalFlashRange(r.first, r.last)) {
                if (!show(percent, name + "  [erasing internal flash]")) {
                    result = false;
                    break;
                }
                uint32_t pageSize = flash->getFlashPageSize();
                bool erased;
                if (usePageErase && pageSize != 0) {
                    pageSize += pageSize & 1;
                    const uint64_t base = flash->getInternalFlashBase();
                    const uint64_t start = r.first < base ? base : uint64_t{r.first} / pageSize * pageSize;
                    const uint64_t end = std::min<uint64_t>(r.last, base + flash->getFlashSize());
                    const uint64_t bytes = (end - start + 1 + pageSize - 1) / pageSize * pageSize;
                    erased = eraseFlashPages(static_cast<uint32_t>((start - base) / pageSize),
                                             static_cast<uint32_t>(bytes / pageSize), 0);
                } else {
                    erased = massEraseFlash();
                    internalEraseAllowed = false;
                }
                // Programming over flash that was not erased would leave
                // wrong contents behind.
                if (!erased) result = false;
                percent += 5;
            }
            if (result && isExternalFlashRange(r.first, r.last)) {
                std::vector<std::pair<uint32_t, uint32_t>> pages;
                std::vector<uint32_t> starts, ends;
                flash->getExternalPageRanges(pages);
                if (!pages.empty()) {
                    uint64_t chipBase = static_cast<uint32_t>(flash->getExtFlashAddress());
                    for (int u = 0; u < flash->getExtFlashUnits(); ++u) {
                        for (const auto& [s, e] : pages) {
                            if (r.first <= chipBase + e && r.last > chipBase + s) {
                                starts.push_back(static_cast<uint32_t>(chipBase + s));
                                ends.push_back(static_cast<uint32_t>(chipBase + e));
                            }
                        }
                        chipBase += uint64_t{pages.back().second} + 1;
                    }
                }
                const size_t portion = (starts.size() + 3) / 4;
                for (size_t at = 0; at < starts.size(); at += portion) {
                    if (!show(percent, name + "  [erasing external flash]")) {
                        result = false;
                        break;
                    }
                    const size_t n = std::min(portion, starts.size() - at);
                    std::unique_ptr<XIFlashLoader> loader = makeFlashLoader();
                    const bool erased =
                        loader &&
                        loader->eraseExternalRange(std::vector<uint32_t>(starts.begin() + at, starts.begin() + at + n),
                                                   std::vector<uint32_t>(ends.begin() + at, ends.begin() + at + n));
                    percent += 5;
                    if (!erased) {
                        postTargetMessage(XuString::format("Failed to erase external flash at address 0x%X. Please "
                                                           "check the external flash base address in the Target "
                                                           "Flash Settings.",
                                                           starts.front()),
                                          3);
                        flags |= 8;
                        break;
                    }
                }
            }
        }
    }

    // Phase 3: programming the ranges chunk by chunk.
    if (result && !ranges.empty()) {
        const int base = percent;
        if (!show(percent, name + "  [programming flash]")) result = false;
        uint64_t programmed = 0;
        for (FlashImageRange& r : ranges) {
            for (uint64_t offset = 0; result && offset < r.image.size(); offset += kChunkSize) {
                const uint32_t chunk = static_cast<uint32_t>(std::min<uint64_t>(kChunkSize, r.image.size() - offset));
                programmed += chunk;
                const int p = base + static_cast<int>((100 - base) * programmed / std::max<uint64_t>(total, 1));
                if (progressOpen && p > percent && !show(p, "")) {
                    result = false;
                    break;
                }
                // Whole words still erased at either end of the chunk are
                // not sent.
                const uint8_t* bytes = r.image.data() + offset;
                uint32_t firstWord = chunk, lastEnd = 0;
                for (uint32_t w = 0; w < chunk; w += 4) {
                    const uint32_t wordEnd = std::min(w + 4, chunk);
                    if (std::all_of(bytes + w, bytes + wordEnd, [](uint8_t b) { return b == 0xFF; })) continue;
                    if (firstWord == chunk) firstWord = w;
                    lastEnd = wordEnd;
                }
                if (firstWord == chunk) continue;
                const uint32_t address = static_cast<uint32_t>(r.first + offset + firstWord);
                const uint32_t count = lastEnd - firstWord;
                result = writeTargetMemory(r.spaceId, address, count, bytes + firstWord, flags) &&
                         (!verify || verifyMemory(r.spaceId, address, count, bytes + firstWord, budget));
            }
            std::vector<uint8_t>().swap(r.image);
        }
        if (result) show(100, "");
    }
    if (!result) postTargetMessage("Loading file " + path + " failed. " + blocks.error(), 3);
    flash->clearMessages();
    return result;
}

bool XtTargetComm::verifyFile(const std::string& path, int format, int budget) {
    XCpu* cpu = m_target ? m_target->getCpu() : nullptr;
    if (cpu == nullptr) return false;
    const std::string romPrefix = cpu->getRomSpacePrefix();
    const bool progressOpen = m_progress->begin("Verifying file ", fileNameOf(path));
    if (progressOpen) postTargetMessage("Verifying file " + path + "...", 1);
    if (format == kImageUnknown) format = detectImageFormat(path);
    bool result = false;
    int last = 0;
    std::unique_ptr<ImageBlocks> blocks = ImageBlocks::open(format, path);
    if (blocks && blocks->error().empty()) {
        result = true;
        std::vector<uint8_t> buffer(kBlockSize);
        for (;;) {
            char prefix = 0;
            uint32_t address = 0, length = 0;
            const ImageBlocks::Next next = blocks->next(prefix, address, buffer.data(), length);
            if (next == ImageBlocks::End) break;
            if (next == ImageBlocks::Error) {
                // A file that cannot be read to its end has not been
                // compared to its end.
                result = false;
                break;
            }
            if (blocks->percent() > last) {
                last = blocks->percent();
                if (progressOpen && !m_progress->setProgress(last, "")) break;
            }
            const std::string space = format == kImageIeee695 ? std::string(1, prefix) : romPrefix;
            if (!verifyMemoryByName(space, address, length, buffer.data(), budget)) {
                result = false;
                if (budget < 1) break;
            }
        }
    }
    if (progressOpen) {
        if (last < 100) m_progress->setProgress(100, "");
        std::this_thread::sleep_for(std::chrono::milliseconds(downloadPauseMs));
        m_progress->end();
    }
    if (result) postTargetMessage("Verifying file " + path + " successful.", 1);
    return result;
}

}  // namespace velmora::target
