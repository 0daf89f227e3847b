// Text: decoding the program's 8-bit strings, breaking them into lines and drawing the glyphs
// into a device context.
#include "platform/core/text.h"
#include "platform/core/dc.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace platform {
namespace {

// A character of the text, and whether a prefix ampersand asked to underline it.
struct TextChar {
    char32_t code;
    bool underlined = false;
};

// Part of the text shown on one line: characters [begin, end) of the decoded text.
struct Line {
    std::size_t begin, end;
    int width;
};

constexpr char32_t kReplacement = 0xFFFD;

// Bytes that do not start valid UTF-8 are read as Windows-1252, in which older text files are
// written; it equals Latin-1 apart from these 32 printable characters.
char32_t fromWindows1252(unsigned char byte) {
    static constexpr char32_t k80to9F[32] = {
        0x20AC,       kReplacement, 0x201A, 0x0192, 0x201E, 0x2026,       0x2020, 0x2021,
        0x02C6,       0x2030,       0x0160, 0x2039, 0x0152, kReplacement, 0x017D, kReplacement,
        kReplacement, 0x2018,       0x2019, 0x201C, 0x201D, 0x2022,       0x2013, 0x2014,
        0x02DC,       0x2122,       0x0161, 0x203A, 0x0153, kReplacement, 0x017E, 0x0178};
    return byte >= 0x80 && byte < 0xA0 ? k80to9F[byte - 0x80] : byte;
}

struct Decoded {
    char32_t code;
    std::size_t length; // bytes used
};

// The character at the start of bytes (never empty): a whole, shortest-form UTF-8 sequence, or
// else the first byte alone.
Decoded decodeCharacter(std::string_view bytes) {
    const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byteAt(0);
    if (lead < 0x80) return {lead, 1};
    const Decoded single{fromWindows1252(lead), 1};
    std::size_t length;
    char32_t code, smallest;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07, smallest = 0x10000;
    } else {
        return single;
    }
    if (bytes.size() < length) return single;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byteAt(i) & 0xC0) != 0x80) return single;
        code = code << 6 | (byteAt(i) & 0x3F);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    if (code < smallest || code > 0x10FFFF || surrogate) return single;
    return {code, length};
}

bool isLineBreak(char32_t code) {
    return code == '\r' || code == '\n';
}

// The characters to lay out. Control characters show nothing; line breaks stay unless the text
// is one line. With prefixes an ampersand underlines the next character and "&&" is one
// ampersand.
std::vector<TextChar> decodeText(std::string_view text, std::uint32_t flags) {
    const bool prefixes = !(flags & kTextNoPrefix);
    const bool lineBreaks = !(flags & kTextSingleLine);
    std::vector<TextChar> chars;
    bool underlineNext = false;
    for (std::size_t at = 0; at < text.size();) {
        const Decoded decoded = decodeCharacter(text.substr(at));
        at += decoded.length;
        const char32_t code = decoded.code;
        if (code < 0x20 && !(lineBreaks && isLineBreak(code))) continue;
        if (prefixes && code == '&' && !underlineNext) {
            underlineNext = true;
            continue;
        }
        chars.push_back({code, underlineNext && code != '&'});
        underlineNext = false;
    }
    return chars;
}

std::string_view textView(const char* text, int length) {
    if (!text) return {};
    return length < 0 ? std::string_view(text) : std::string_view(text, std::size_t(length));
}

int advanceOf(Font& font, const TextChar& c) {
    return core::glyphOf(font, c.code).advance;
}

int widthOf(Font& font, const std::vector<TextChar>& chars, std::size_t begin, std::size_t end) {
    int width = 0;
    for (std::size_t i = begin; i < end; ++i)
        width += advanceOf(font, chars[i]);
    return width;
}

// Greedy breaking at spaces: a line takes words while they fit in maxWidth; the spaces where it
// breaks are dropped. A word wider than maxWidth gets a line of its own and sticks out of it,
// as Windows does (clipped to the rectangle unless told not to).
void wrapParagraph(Font& font, const std::vector<TextChar>& chars, std::size_t begin,
                   std::size_t end, int maxWidth, std::vector<Line>& lines) {
    std::size_t start = begin;
    do {
        constexpr std::size_t kNone = std::size_t(-1);
        std::size_t breakEnd = kNone, breakNext = end, i = start;
        int width = 0, widthAtBreak = 0;
        for (; i < end; ++i) {
            const bool space = chars[i].code == ' ';
            if (space && i > start && chars[i - 1].code != ' ') {
                breakEnd = i;
                widthAtBreak = width;
            }
            width += advanceOf(font, chars[i]);
            if (space) {
                breakNext = i + 1;
                continue;
            }
            if (width > maxWidth && breakEnd != kNone) break;
        }
        if (i == end) {
            lines.push_back({start, end, width});
            start = end;
        } else {
            lines.push_back({start, breakEnd, widthAtBreak});
            start = breakNext;
        }
    } while (start < end);
}

// Lines from explicit breaks (CR, LF or CR LF; a break at the very end starts no new line) and,
// with word breaking, from wrapping each paragraph to maxWidth.
std::vector<Line> layOut(Font& font, const std::vector<TextChar>& chars, std::uint32_t flags,
                         int maxWidth) {
    if (flags & kTextSingleLine) return {{0, chars.size(), widthOf(font, chars, 0, chars.size())}};
    std::vector<Line> lines;
    std::size_t start = 0;
    for (std::size_t i = 0;; ++i) {
        const bool atEnd = i == chars.size();
        if (!atEnd && !isLineBreak(chars[i].code)) continue;
        if (atEnd && start == i) break;
        if (flags & kTextWordBreak)
            wrapParagraph(font, chars, start, i, maxWidth, lines);
        else
            lines.push_back({start, i, widthOf(font, chars, start, i)});
        if (atEnd) break;
        if (chars[i].code == '\r' && i + 1 < chars.size() && chars[i + 1].code == '\n') ++i;
        start = i + 1;
    }
    return lines;
}

int widestLine(const std::vector<Line>& lines) {
    int widest = 0;
    for (const Line& line : lines)
        widest = std::max(widest, line.width);
    return widest;
}

// The rectangle the text needs. Wrapped text keeps the given width unless a word is wider.
void fitRect(Rect& rect, const std::vector<Line>& lines, int textHeight, std::uint32_t flags) {
    const int right = rect.left + widestLine(lines);
    const bool wrapped = (flags & kTextWordBreak) && !(flags & kTextSingleLine);
    rect.right = wrapped ? std::max(rect.right, right) : right;
    rect.bottom = rect.top + textHeight;
}

// Vertical placement applies to a single line only.
int firstLineTop(const Rect& rect, int textHeight, std::uint32_t flags) {
    if (!(flags & kTextSingleLine)) return rect.top;
    if (flags & kTextBottom) return rect.bottom - textHeight;
    if (flags & kTextVCenter) return rect.top + (rect.height() - textHeight) / 2;
    return rect.top;
}

int lineLeft(const Rect& rect, int width, std::uint32_t flags) {
    if (flags & kTextRight) return rect.right - width;
    if (flags & kTextCenter) return rect.left + (rect.width() - width) / 2;
    return rect.left;
}

// Draws lines of one text in a context's colours, within a logical clip rectangle.
class LinePainter {
  public:
    LinePainter(Dc& dc, Font& font, const Rect& clip)
        : dc_(dc), font_(font), clip_(clip), metrics_(core::fontMetrics(font)) {}

    void paint(const std::vector<TextChar>& chars, const Line& line, int left, int top) {
        if (dc_.backgroundMode == BackgroundMode::Opaque)
            fill({left, top, left + line.width, top + metrics_.height}, dc_.backgroundColour);
        const int baseline = top + metrics_.ascent;
        int x = left;
        for (std::size_t i = line.begin; i < line.end; ++i) {
            const core::Glyph& glyph = core::glyphOf(font_, chars[i].code);
            blend(glyph, x + glyph.left, baseline - glyph.top);
            // A one-pixel rule just under the baseline, as wide as the character's cell.
            if (chars[i].underlined)
                fill({x, baseline + 1, x + glyph.advance, baseline + 2}, dc_.textColour);
            x += glyph.advance;
        }
    }

  private:
    void fill(const Rect& logical, ColourRef colour) {
        core::forEachClipped(dc_, intersect(logical, clip_), [&](const Rect& part) {
            for (int y = part.top; y < part.bottom; ++y)
                for (int x = part.left; x < part.right; ++x)
                    core::writePixel(dc_.surface.at(x, y), colour);
        });
    }

    void blend(const core::Glyph& glyph, int left, int top) {
        const Rect box{left, top, left + glyph.width, top + glyph.height};
        const int columnShift = left + dc_.origin.x, rowShift = top + dc_.origin.y;
        core::forEachClipped(dc_, intersect(box, clip_), [&](const Rect& part) {
            for (int y = part.top; y < part.bottom; ++y) {
                const std::uint8_t* coverage =
                    glyph.coverage.data() + std::size_t(y - rowShift) * glyph.width;
                for (int x = part.left; x < part.right; ++x)
                    if (const std::uint8_t c = coverage[x - columnShift])
                        core::blendPixel(dc_.surface.at(x, y), dc_.textColour, c);
            }
        });
    }

    Dc& dc_;
    Font& font_;
    const Rect clip_;
    const TextMetrics& metrics_;
};

Rect clipFor(const Rect& rect, std::uint32_t flags) {
    constexpr int kFar = 1 << 30;
    return flags & kTextNoClip ? Rect{-kFar, -kFar, kFar, kFar} : rect;
}

} // namespace

TextMetrics getTextMetrics(Dc* dc) {
    return core::fontMetrics(*core::currentFont(*dc));
}

Size getTextExtent(Dc* dc, std::string_view text) {
    Font& font = *core::currentFont(*dc);
    const std::vector<TextChar> chars = decodeText(text, kTextSingleLine | kTextNoPrefix);
    return {widthOf(font, chars, 0, chars.size()), core::fontMetrics(font).height};
}

// Returns the height of the text; when a single line is centred or bottom-aligned vertically,
// the distance from the rectangle's top to the text's bottom instead, as on Windows.
int drawText(Dc* dc, const char* text, int length, Rect* rect, std::uint32_t flags) {
    if (!dc || !rect) return 0;
    Font& font = *core::currentFont(*dc);
    const std::vector<TextChar> chars = decodeText(textView(text, length), flags);
    const std::vector<Line> lines = layOut(font, chars, flags, rect->width());
    const int lineHeight = core::fontMetrics(font).height;
    const int textHeight = int(lines.size()) * lineHeight;
    if (flags & kTextCalcRect) {
        fitRect(*rect, lines, textHeight, flags);
        return textHeight;
    }
    const int top = firstLineTop(*rect, textHeight, flags);
    LinePainter painter(*dc, font, clipFor(*rect, flags));
    for (std::size_t i = 0; i < lines.size(); ++i)
        painter.paint(chars, lines[i], lineLeft(*rect, lines[i].width, flags),
                      top + int(i) * lineHeight);
    const bool placedVertically =
        (flags & kTextSingleLine) && (flags & (kTextVCenter | kTextBottom));
    return placedVertically ? top - rect->top + textHeight : textHeight;
}

} // namespace platform
