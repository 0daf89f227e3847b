// Reads PDF files back with poppler's tools: the page count and size with pdfinfo, the first
// page's pixels with pdftoppm.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Both stay zero when pdfinfo cannot be run or prints no such lines.
struct PdfFacts {
    int pages = 0;
    double width = 0, height = 0; // the first page, in points
};

// Runs the command through the shell and gathers everything it writes to standard output. If the
// pipe cannot be opened the result is empty. The exit status is not looked at.
inline std::string commandOutput(const std::string& command) {
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            output.append(buffer, n);
        ::pclose(pipe);
    }
    return output;
}

// Single quotes stop spaces and other shell characters in the path from splitting it.
inline std::string shellQuoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

inline PdfFacts pdfFacts(const std::filesystem::path& pdf) {
    PdfFacts facts;
    // Error text is merged into the output and read along with the facts. Only lines that start
    // with the two prefixes are parsed: for example, "Page size: 595.28 x 841.89 pts" gives 595.28
    // and 841.89.
    std::istringstream lines(commandOutput("pdfinfo " + shellQuoted(pdf) + " 2>&1"));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Pages:", 0) == 0) std::sscanf(line.c_str(), "Pages: %d", &facts.pages);
        if (line.rfind("Page size:", 0) == 0)
            std::sscanf(line.c_str(), "Page size: %lf x %lf", &facts.width, &facts.height);
    }
    return facts;
}

// The first page rendered at dpi dots an inch.
struct Raster {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;

    // 0xRRGGBB at (x, y) from the top left.
    std::uint32_t at(int x, int y) const {
        // Uses three bytes a pixel, with rows top to bottom. x and y must lie inside the raster.
        const std::uint8_t* p = &rgb[(std::size_t(y) * width + x) * 3];
        return std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
    }
};

inline Raster renderFirstPage(const std::filesystem::path& pdf, int dpi) {
    const std::filesystem::path stem = pdf.string() + "-page";
    // -singlefile names the output stem.ppm instead of numbering it, so the file read below is
    // known.
    commandOutput("pdftoppm -f 1 -l 1 -singlefile -r " + std::to_string(dpi) + " " +
                  shellQuoted(pdf) + " " + shellQuoted(stem) + " 2>&1");
    Raster raster;
    std::ifstream in(stem.string() + ".ppm", std::ios::binary);
    std::string magic;
    int maximum = 0;
    in >> magic >> raster.width >> raster.height >> maximum;
    // Skips the one whitespace byte the format puts between the header and the pixels.
    in.get();
    // Anything other than binary RGB with 8 bits a channel gives an empty raster of zero width.
    if (magic != "P6" || maximum != 255) return {};
    raster.rgb.resize(std::size_t(raster.width) * raster.height * 3);
    in.read(reinterpret_cast<char*>(raster.rgb.data()), std::streamsize(raster.rgb.size()));
    std::filesystem::remove(stem.string() + ".ppm");
    return raster;
}
