// makesplash: draws the IDE's start-up picture and writes it as a 24-bit
// Windows bitmap file (the format the splash window loads).
//
//   makesplash <output.bmp>
//
// The picture is made here rather than kept as a binary: a dark gradient,
// a chip with its pins, the product's name and a line below it, in a small
// built-in pixel font scaled up.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;

struct Rgb {
    uint8_t r, g, b;
};

class Picture {
public:
    Picture() : m_pixels(static_cast<std::size_t>(kWidth) * kHeight, Rgb{0, 0, 0}) {}
    void set(int x, int y, Rgb c) {
        if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) m_pixels[static_cast<std::size_t>(y) * kWidth + x] = c;
    }
    Rgb get(int x, int y) const { return m_pixels[static_cast<std::size_t>(y) * kWidth + x]; }
    void fill(int x0, int y0, int w, int h, Rgb c) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) set(x, y, c);
    }
    // Bottom-up rows, each padded to four bytes.
    bool writeBmp(const std::string& path) const {
        const int rowBytes = (kWidth * 3 + 3) & ~3;
        const uint32_t imageBytes = static_cast<uint32_t>(rowBytes) * kHeight;
        std::vector<uint8_t> out;
        auto put16 = [&](uint32_t v) {
            out.push_back(static_cast<uint8_t>(v));
            out.push_back(static_cast<uint8_t>(v >> 8));
        };
        auto put32 = [&](uint32_t v) {
            put16(v & 0xFFFF);
            put16(v >> 16);
        };
        out.push_back('B');
        out.push_back('M');
        put32(14 + 40 + imageBytes);
        put32(0);
        put32(14 + 40);
        put32(40);
        put32(kWidth);
        put32(kHeight);
        put16(1);
        put16(24);
        put32(0);  // no compression
        put32(imageBytes);
        put32(2835);  // 72 dots per inch
        put32(2835);
        put32(0);
        put32(0);
        for (int y = kHeight - 1; y >= 0; --y) {
            for (int x = 0; x < kWidth; ++x) {
                const Rgb c = get(x, y);
                out.push_back(c.b);
                out.push_back(c.g);
                out.push_back(c.r);
            }
            for (int pad = kWidth * 3; pad < rowBytes; ++pad) out.push_back(0);
        }
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
        return static_cast<bool>(file);
    }

private:
    std::vector<Rgb> m_pixels;
};

// A 5 by 7 pixel font: each glyph is seven rows, the high bit of five the
// leftmost pixel.
const std::map<char, std::vector<uint8_t>>& font() {
    static const std::map<char, std::vector<uint8_t>> glyphs = {
        {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
        {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
        {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
        {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
        {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
        {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
        {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
        {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
        {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
        {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
        {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
        {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
        {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
        {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
        {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
        {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
        {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
        {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
        {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}}, {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
        {' ', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    };
    return glyphs;
}

int textWidth(const std::string& text, int scale) { return static_cast<int>(text.size()) * 6 * scale - scale; }

void drawText(Picture& p, int x, int y, const std::string& text, int scale, Rgb colour, Rgb shadow) {
    for (int pass = 0; pass < 2; ++pass) {
        const int offset = pass == 0 ? std::max(1, scale / 3) : 0;
        const Rgb c = pass == 0 ? shadow : colour;
        int cx = x;
        for (char ch : text) {
            auto it = font().find(ch);
            if (it != font().end())
                for (int row = 0; row < 7; ++row)
                    for (int col = 0; col < 5; ++col)
                        if (it->second[static_cast<std::size_t>(row)] & (0x10 >> col))
                            p.fill(cx + col * scale + offset, y + row * scale + offset, scale, scale, c);
            cx += 6 * scale;
        }
    }
}

uint8_t mix(uint8_t a, uint8_t b, double t) { return static_cast<uint8_t>(std::lround(a + (b - a) * t)); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: makesplash <output.bmp>\n");
        return 2;
    }
    Picture p;
    // The background: navy at the top into a deep teal, a faint grid of
    // circuit lines over it.
    const Rgb top{14, 24, 52}, bottom{10, 78, 92};
    for (int y = 0; y < kHeight; ++y) {
        const double t = static_cast<double>(y) / (kHeight - 1);
        const Rgb row{mix(top.r, bottom.r, t), mix(top.g, bottom.g, t), mix(top.b, bottom.b, t)};
        for (int x = 0; x < kWidth; ++x) {
            Rgb c = row;
            if (x % 25 == 0 || y % 25 == 0) c = Rgb{mix(c.r, 90, 0.15), mix(c.g, 170, 0.15), mix(c.b, 190, 0.15)};
            p.set(x, y, c);
        }
    }
    // The chip: a dark square with pins on every side and a bright core.
    const int chipX = 40, chipY = 70, chipSize = 96;
    const Rgb pin{190, 196, 204}, body{28, 30, 36}, edge{70, 76, 88}, core{236, 168, 48};
    for (int i = 0; i < 8; ++i) {
        const int at = chipY + 8 + i * 11;
        p.fill(chipX - 10, at, 10, 5, pin);
        p.fill(chipX + chipSize, at, 10, 5, pin);
        const int across = chipX + 8 + i * 11;
        p.fill(across, chipY - 10, 5, 10, pin);
        p.fill(across, chipY + chipSize, 5, 10, pin);
    }
    p.fill(chipX, chipY, chipSize, chipSize, edge);
    p.fill(chipX + 3, chipY + 3, chipSize - 6, chipSize - 6, body);
    p.fill(chipX + 28, chipY + 28, chipSize - 56, chipSize - 56, core);
    drawText(p, chipX + 31, chipY + 41, "24", 2, Rgb{40, 30, 10}, core);

    // The name and what it is.
    const Rgb white{242, 246, 250}, shade{4, 10, 24}, soft{150, 214, 222};
    drawText(p, 168, 78, "VELMORA", 5, white, shade);
    drawText(p, 170, 134, "VEXA DEVELOPMENT SUITE", 1, soft, shade);
    p.fill(168, 150, textWidth("VELMORA", 5), 2, core);
    drawText(p, 170, 166, "EDIT  BUILD  DEBUG", 2, soft, shade);
    drawText(p, 40, 262, "TARVANE", 2, white, shade);
    drawText(p, 40 + textWidth("TARVANE", 2) + 10, 269, "STARTING...", 1, soft, shade);

    if (!p.writeBmp(argv[1])) {
        std::fprintf(stderr, "makesplash: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
