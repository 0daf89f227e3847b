// Writes every generated asset of the game under a root folder laid out like the source tree:
//   asset_generator <root>   ->   <root>/resources/art/..., <root>/titles/sample/...
// or only the desktop's icons of the game as PNGs:
//   asset_generator --desktop-icons <folder>   ->   <folder>/16.png ... <folder>/256.png
#include "tools/asset_generator/assets.h"

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

#include <fontconfig/fontconfig.h>

namespace {

// The file of the named face. Only that very family will do: a substitute would change every
// byte of the caption atlas.
std::string findFont(const char* family, const char* style) {
    FcConfig* config = FcInitLoadConfigAndFonts();
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(style));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    std::string path, matchedFamily, matchedStyle;
    FcChar8* value = nullptr;
    if (match && FcPatternGetString(match, FC_FILE, 0, &value) == FcResultMatch)
        path = reinterpret_cast<const char*>(value);
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &value) == FcResultMatch)
        matchedFamily = reinterpret_cast<const char*>(value);
    if (match && FcPatternGetString(match, FC_STYLE, 0, &value) == FcResultMatch)
        matchedStyle = reinterpret_cast<const char*>(value);
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    if (path.empty() || matchedFamily != family || matchedStyle != style)
        throw std::runtime_error(std::string("font not installed: ") + family + " " + style +
                                 " (Debian package fonts-liberation2)");
    return path;
}

void generate(const std::filesystem::path& root) {
    using namespace art;
    const auto resources = root / "resources" / "art";
    const auto title = root / "titles" / "sample";
    writeFile(resources / "skin.bmp", frameSkinBmp());
    writeFile(resources / "sprites.img", panelSpriteSheetImg());
    writeFile(resources / "captions.img", captionAtlasImg(findFont("Liberation Sans", "Bold"),
                                                          findFont("Liberation Sans", "Regular")));
    writeFile(resources / "plate.img", buttonPlateImg());
    writeFile(resources / "texture.jpg", backgroundTextureJpeg());
    writeFile(resources / "corner_br.img", cornerArcImg(true));
    writeFile(resources / "corner_bl.img", cornerArcImg(false));
    writeFile(title / "app.ico", appIcon());
    writeFile(title / "BLEEP3.wav", clickWav());
    writeFile(title / "music.mid", backgroundMusicMidi());
    writeFile(title / "final.mid", closingMusicMidi());
}

} // namespace

// The desktop's icons of the game, <folder>/<size>.png, made at build time: nothing of them is
// committed.
void generateDesktopIcons(const std::filesystem::path& folder) {
    for (int size : {16, 32, 48, 64, 128, 256})
        art::writeFile(folder / (std::to_string(size) + ".png"), art::appIconPng(size));
}

int main(int argc, char** argv) {
    const bool icons = argc == 3 && std::string(argv[1]) == "--desktop-icons";
    if (argc != 2 && !icons) {
        std::fprintf(stderr, "usage: %s <root folder>\n       %s --desktop-icons <folder>\n",
                     argv[0], argv[0]);
        return 2;
    }
    try {
        if (icons)
            generateDesktopIcons(argv[2]);
        else
            generate(argv[1]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "asset_generator: %s\n", error.what());
        return 1;
    }
    return 0;
}
