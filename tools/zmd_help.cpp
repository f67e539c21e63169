#include "tools/zmd_help.h"

namespace {

const char* const general =
    "usage: gurdo_zmd COMMAND [OPTIONS] FILE.zmd...\n"
    "       gurdo_zmd convert [-o DIR] [-j N] [--scale S] [OPTIONS] PATH...\n"
    "       gurdo_zmd help [COMMAND]\n"
    "\n"
    "commands:\n"
    "  info FILE.zmd...     mode, sizes, checksums and the scene's contents\n"
    "  verify FILE.zmd...   one line per file; exit 0 only when every file is whole\n"
    "  dump FILE.zmd        the text property form, as the converter's .zmd.txt\n"
    "  preview FILE.zmd     a PNG picture of the scene\n"
    "  export FILE.zmd      the scene as glTF 2.0 (.glb, or .gltf and .bin)\n"
    "  view FILE.zmd        a web page that draws the scene, for any browser\n"
    "  convert PATH...      convert models (.mqo files, or folders of them) with the\n"
    "                       converter, each in a scratch folder, several at once\n"
    "  help [COMMAND]       this text, or a command's options and an example\n"
    "\n"
    "A FILE of - is standard input, -o - standard output; ./- names a file \"-\".\n"
    "\n"
    "options:\n"
    "  -o OUT               dump: write to OUT instead of standard output\n"
    "                       preview: the picture's name (default FILE.preview.png)\n"
    "                       export: FILE.glb by default; view: FILE.html\n"
    "  --gltf               export: write FILE.gltf and FILE.bin instead\n"
    "  --json               info, verify: one JSON document on standard output\n"
    "  --max-memory BYTES   the reading commands: what reading a file may take\n"
    "                       (K, M, G allowed; default 32 times the file, at least 256M)\n"
    "  --size WxH           preview: picture size (default 800x600)\n"
    "  --view VIEW          preview: front, back, left, right, top or iso (default iso)\n"
    "  --flat               preview: light faces by their face normals\n"
    "  --key-file PATH      read the key of encrypted files from PATH\n"
    "convert options:\n"
    "  -o DIR               where NAME.zmd, NAME.zmd.txt and NAME.log go (default .)\n"
    "  -j N                 models converted at once (default the processors this\n"
    "                       process may use)\n"
    "  -r, --recursive      folders with their subfolders; -o DIR mirrors the tree\n"
    "  --scale S            the converter's scale (default 1)\n"
    "  --default-material NAME  faces without a material get material NAME\n"
    "  --strict             a model whose log has an ERROR line fails\n"
    "  --timeout SECONDS    a model running longer fails (default no limit)\n"
    "  --depfile            write NAME.zmd.d, the model's dependencies in Make syntax\n"
    "  --json FILE          write a report of every model to FILE\n"
    "  --quiet              print failures only\n"
    "  -v, --verbose        print each model's own log lines as well\n"
    "  --watch              convert, then again whenever a model or its textures\n"
    "                       change, until Ctrl-C\n"
    "  --converter PATH     the converter to run (default the one beside gurdo_zmd)\n"
    "  --help, --version\n"
    "\n"
    "exit codes: 0 ok, 1 damaged or unreadable file (convert: a model failed),\n"
    "            2 usage error\n";

const char* const info =
    "usage: gurdo_zmd info [--json] [--max-memory BYTES] [--key-file PATH] FILE.zmd...\n"
    "\n"
    "Mode, sizes, compression ratio, checksums, root type, the materials with their\n"
    "textures, the geometries and their patches. A FILE of - is standard input.\n"
    "\n"
    "  --json               one JSON document: per file and totals\n"
    "  --max-memory BYTES   what reading a file may take (K, M, G allowed)\n"
    "  --key-file PATH      read the key of encrypted files from PATH\n"
    "\n"
    "example:\n"
    "  gurdo_zmd info --json out/*.zmd > contents.json\n";

const char* const verify =
    "usage: gurdo_zmd verify [--json] [--max-memory BYTES] [--key-file PATH] FILE.zmd...\n"
    "\n"
    "One line per file, FILE: whole or what is wrong with it; exit 0 only when every\n"
    "file is whole. A FILE of - is standard input.\n"
    "\n"
    "  --json               one JSON document: per file and totals\n"
    "  --max-memory BYTES   what reading a file may take (K, M, G allowed)\n"
    "  --key-file PATH      read the key of encrypted files from PATH\n"
    "\n"
    "example:\n"
    "  gurdo_zmd verify out/*.zmd && echo all whole\n";

const char* const dump =
    "usage: gurdo_zmd dump [-o OUT] [--max-memory BYTES] [--key-file PATH] FILE.zmd\n"
    "\n"
    "The text form of the scene, byte for byte the converter's .zmd.txt.\n"
    "A FILE of - is standard input.\n"
    "\n"
    "  -o OUT               write to OUT (default, and with -o -, standard output)\n"
    "  --max-memory BYTES   what reading the file may take (K, M, G allowed)\n"
    "  --key-file PATH      read the key of encrypted files from PATH\n"
    "\n"
    "example:\n"
    "  gurdo_zmd dump car.zmd | diff - car.zmd.txt\n";

const char* const preview =
    "usage: gurdo_zmd preview [-o OUT.png] [--size WxH] [--view VIEW] [--flat]\n"
    "                         [--max-memory BYTES] [--key-file PATH] FILE.zmd\n"
    "\n"
    "A PNG picture of the scene. A FILE of - is standard input, and then -o is\n"
    "needed; -o - writes the picture to standard output.\n"
    "\n"
    "  -o OUT.png           the picture's name (default FILE.preview.png)\n"
    "  --size WxH           picture size (default 800x600)\n"
    "  --view VIEW          front, back, left, right, top or iso (default iso)\n"
    "  --flat               light faces by their face normals\n"
    "  --max-memory BYTES   what reading the file may take (K, M, G allowed)\n"
    "  --key-file PATH      read the key of encrypted files from PATH\n"
    "\n"
    "example:\n"
    "  gurdo_zmd preview --view front --size 400x300 -o car.png car.zmd\n";

const char* const convert =
    "usage: gurdo_zmd convert [-o DIR] [-j N] [-r] [--scale S] [OPTIONS] PATH...\n"
    "\n"
    "Converts models (.mqo files, or folders of them) with the converter, each in a\n"
    "scratch folder of its own, several at once; outputs are replaced only when\n"
    "their bytes changed.\n"
    "\n"
    "  -o DIR               where NAME.zmd, NAME.zmd.txt and NAME.log go (default .)\n"
    "  -j N                 models converted at once (default the processors this\n"
    "                       process may use)\n"
    "  -r, --recursive      folders with their subfolders; -o DIR mirrors the tree\n"
    "  --scale S            the converter's scale (default 1)\n"
    "  --default-material NAME  faces without a material get material NAME\n"
    "  --strict             a model whose log has an ERROR line fails\n"
    "  --timeout SECONDS    a model running longer fails (default no limit)\n"
    "  --depfile            write NAME.zmd.d, the model's dependencies in Make syntax\n"
    "  --json FILE          write a report of every model to FILE\n"
    "  --quiet              print failures only\n"
    "  -v, --verbose        print each model's own log lines as well\n"
    "  --watch              convert, then again whenever a model or its textures\n"
    "                       change, until Ctrl-C\n"
    "  --converter PATH     the converter to run (default the one beside gurdo_zmd)\n"
    "\n"
    "example:\n"
    "  gurdo_zmd convert -r -o out --depfile --json out/report.json models/\n";

const char* const exportgltf =
    "usage: gurdo_zmd export [-o OUT] [--gltf] [--max-memory BYTES] [--key-file PATH] FILE.zmd\n"
    "\n"
    "The scene as glTF 2.0 for any 3-D tool: one mesh per geometry, one primitive\n"
    "per patch, one material per scene material, a diffuse PNG or JPEG beside the\n"
    "scene as its texture. A FILE of - is standard input.\n"
    "\n"
    "  -o OUT               the document (default FILE.glb; a name ending .gltf\n"
    "                       writes the text form)\n"
    "  --gltf               write FILE.gltf and FILE.bin instead of FILE.glb\n"
    "  --max-memory BYTES   what reading the file may take (K, M, G allowed)\n"
    "  --key-file PATH      read the key of encrypted files from PATH\n"
    "\n"
    "example:\n"
    "  gurdo_zmd export -o car.glb car.zmd\n";

const char* const view =
    "usage: gurdo_zmd view [-o OUT.html] [--max-memory BYTES] [--key-file PATH] FILE.zmd\n"
    "\n"
    "One self-contained web page that draws the scene (no network, opens from\n"
    "disk): orbit controls, smooth or flat shading, wireframe, the materials'\n"
    "names on hover and a panel of geometries, patches and counts.\n"
    "\n"
    "  -o OUT.html          the page (default FILE.html)\n"
    "  --max-memory BYTES   what reading the file may take (K, M, G allowed)\n"
    "  --key-file PATH      read the key of encrypted files from PATH\n"
    "\n"
    "example:\n"
    "  gurdo_zmd view -o car.html car.zmd\n";

}  // namespace

const char* zmd_help(zmd_command topic) {
    switch (topic) {
        case zmd_command::info:
            return info;
        case zmd_command::verify:
            return verify;
        case zmd_command::dump:
            return dump;
        case zmd_command::preview:
            return preview;
        case zmd_command::convert:
            return convert;
        case zmd_command::exportgltf:
            return exportgltf;
        case zmd_command::view:
            return view;
        case zmd_command::help:
        case zmd_command::version:
            break;
    }
    return general;
}

std::string zmd_usageerror(zmd_command topic, const std::string& error) {
    if (topic == zmd_command::help || topic == zmd_command::version)
        return "gurdo_zmd: " + error + " (try 'gurdo_zmd help')";
    const std::string name = zmd_commandname(topic);
    return "gurdo_zmd: " + name + ": " + error + " (try 'gurdo_zmd help " + name + "')";
}
