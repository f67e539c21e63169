#include "bench/heldoutscenes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>

namespace {

constexpr double pi = 3.14159265358979323846;

void appendline(std::string& out, const char* format, double a, double b, double c) {
    char line[128];
    const int n = std::snprintf(line, sizeof line, format, a, b, c);
    out.append(line, n > 0 ? static_cast<size_t>(n) : 0);
}

std::string materials(uint32_t count, std::mt19937& random) {
    std::string out = "Material " + std::to_string(count) + " {\n";
    std::uniform_real_distribution<double> colour(0, 1);
    for (uint32_t m = 0; m < count; ++m) {
        char line[256];
        std::snprintf(line, sizeof line,
                      "\t\"mat%u\" shader(3) col(%.3f %.3f %.3f 1.000) dif(0.800) amb(0.600) emi(0.000) "
                      "spc(0.000) power(5.00)%s\n",
                      m, colour(random), colour(random), colour(random),
                      m % 3 == 0 ? (" tex(\"tex/mat" + std::to_string(m) + "_color.png\")").c_str() : "");
        out += line;
    }
    return out + "}\n";
}

struct grid {
    uint32_t columns, rows;
    bool wrapu, wrapv;
};

grid gridfor(const heldoutmodel& model, uint32_t quads) {
    const double aspect = model.shape == heldoutshape::torus ? 3.0 : model.shape == heldoutshape::sphere ? 2.0 : 1.0;
    const uint32_t rows = std::max<uint32_t>(2, static_cast<uint32_t>(std::sqrt(quads / aspect)));
    const uint32_t columns = std::max<uint32_t>(3, quads / rows);
    return {columns, rows, model.shape != heldoutshape::terrain, model.shape == heldoutshape::torus};
}

// The position of grid point (c, r) of the shape, with the model's own
// bumps so that no two seeds give the same numbers.
void position(const heldoutmodel& model, const grid& g, uint32_t c, uint32_t r, const double* phase, double* p) {
    const double u = 2 * pi * c / g.columns, v = (model.shape == heldoutshape::torus ? 2 * pi : pi) * r / g.rows;
    const double bump =
        1 + 0.08 * std::sin(3 * u + phase[0]) * std::cos(5 * v + phase[1]) + 0.03 * std::sin(11 * u + phase[2]);
    switch (model.shape) {
        case heldoutshape::torus: {
            const double big = 100, small = 30 * bump;
            p[0] = (big + small * std::cos(v)) * std::cos(u);
            p[1] = small * std::sin(v);
            p[2] = (big + small * std::cos(v)) * std::sin(u);
            break;
        }
        case heldoutshape::sphere: {
            const double radius = 80 * bump;
            p[0] = radius * std::sin(v) * std::cos(u);
            p[1] = radius * std::cos(v);
            p[2] = radius * std::sin(v) * std::sin(u);
            break;
        }
        case heldoutshape::terrain:
            p[0] = 7.5 * c;
            p[1] = 25 * std::sin(c * 0.11 + phase[0]) * std::cos(r * 0.07 + phase[1]) +
                   4 * std::sin(c * 0.9 + r * 0.4 + phase[2]);
            p[2] = 7.5 * r;
            break;
    }
}

void appendobject(std::string& out, const heldoutmodel& model, uint32_t index, uint32_t quads, std::mt19937& random) {
    const grid g = gridfor(model, quads);
    std::uniform_real_distribution<double> angle(0, 2 * pi);
    const double phase[3] = {angle(random), angle(random), angle(random)};
    const uint32_t stridec = g.wrapu ? g.columns : g.columns + 1;
    const uint32_t rowcount = g.wrapv ? g.rows : g.rows + 1;
    out += "Object \"obj" + std::to_string(index) + "\" {\n\tvisible 15\n\tshading 1\n";
    appendline(out, "\tfacet %.1f\n", 30 + (random() % 60), 0, 0);
    out += "\tvertex " + std::to_string(stridec * rowcount) + " {\n";
    for (uint32_t r = 0; r < rowcount; ++r)
        for (uint32_t c = 0; c < stridec; ++c) {
            double p[3] = {0, 0, 0};
            position(model, g, c, r, phase, p);
            appendline(out, "\t\t%.4f %.4f %.4f\n", p[0], p[1] + 50.0 * index, p[2]);
        }
    const uint32_t faces = g.columns * g.rows;
    out += "\t}\n\tface " + std::to_string(faces) + " {\n";
    char line[256];
    for (uint32_t r = 0; r < g.rows; ++r)
        for (uint32_t c = 0; c < g.columns; ++c) {
            const auto at = [&](uint32_t cc, uint32_t rr) {
                return (rr % rowcount) * stridec + (g.wrapu ? cc % stridec : cc);
            };
            const uint32_t material = (c * model.materials / g.columns + r * 7 / g.rows) % model.materials;
            const double u0 = double(c) / g.columns, u1 = double(c + 1) / g.columns;
            const double w0 = double(r) / g.rows, w1 = double(r + 1) / g.rows;
            std::snprintf(line, sizeof line, "\t\t4 V(%u %u %u %u) M(%u) UV(%.5f %.5f %.5f %.5f %.5f %.5f %.5f %.5f)\n",
                          at(c, r), at(c, r + 1), at(c + 1, r + 1), at(c + 1, r), material, u0, w0, u0, w1, u1, w1, u1,
                          w0);
            out += line;
        }
    out += "\t}\n}\n";
}

}  // namespace

std::string heldoutmqo(const heldoutmodel& model) {
    std::mt19937 random(model.seed);
    std::string out = "Metasequoia Document\nFormat Text Ver 1.0\n\n";
    out += materials(model.materials, random);
    for (uint32_t o = 0; o < model.objects; ++o) appendobject(out, model, o, model.quads / model.objects, random);
    return out + "Eof\n";
}

std::vector<heldoutmodel> heldoutmodels(const std::string& corpusdir) {
    std::vector<heldoutmodel> models;
    std::mt19937 random(20270104);
    const double scales[] = {0.01, 0.1, 1, 2.5, 10, 100, 250};
    const heldoutshape shapes[] = {heldoutshape::torus, heldoutshape::terrain, heldoutshape::sphere};
    for (uint32_t k = 0; k < 48; ++k) {
        heldoutmodel m;
        m.shape = shapes[k % 3];
        m.seed = static_cast<uint32_t>(random());
        m.quads = static_cast<uint32_t>(
            std::exp(std::log(1000.0) + (std::log(30000.0) - std::log(1000.0)) * (random() % 1000) / 999.0));
        m.materials = 1 + random() % 30;
        m.objects = 1 + random() % 3;
        m.scale = scales[random() % 7];
        m.choose = (k / 3) % 2 == 0;
        const char* shapename[] = {"torus", "terrain", "sphere"};
        m.name = std::string("gen") + (k < 10 ? "0" : "") + std::to_string(k) + "_" + shapename[k % 3];
        models.push_back(m);
    }
    std::vector<std::string> corpus;
    std::error_code failed;
    for (const auto& entry : std::filesystem::directory_iterator(corpusdir, failed))
        if (entry.path().extension() == ".mqo") corpus.push_back(entry.path().string());
    std::sort(corpus.begin(), corpus.end());
    uint32_t index = 0;
    for (const std::string& path : corpus) {
        const std::string stem = std::filesystem::path(path).stem().string();
        for (double scale : {1.0, 2.5, 100.0}) {
            const bool vector = scale == 100.0 && stem.rfind("lsb_", 0) == 0;
            if (vector) continue;
            heldoutmodel m;
            m.mqopath = path;
            m.scale = scale;
            m.choose = index++ % 2 == 0;
            char suffix[32];
            std::snprintf(suffix, sizeof suffix, "_x%g", scale);
            m.name = stem + suffix;
            models.push_back(m);
        }
    }
    return models;
}
