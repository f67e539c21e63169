// The held-out scene set of the codec's tuning: generated models of three
// shapes and the corpus models, each converted at a scale of its own, so
// that the encoder's settings can be chosen on one half of the trees and
// judged on the other.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum class heldoutshape : uint8_t { torus, terrain, sphere };

struct heldoutmodel {
    std::string name;     // unique, also the tree's file name
    std::string mqopath;  // a corpus model; empty for a generated one
    heldoutshape shape = heldoutshape::torus;
    uint32_t seed = 0;
    uint32_t quads = 0;
    uint32_t materials = 1;
    uint32_t objects = 1;
    double scale = 1;
    bool choose = false;  // in the half that settings are chosen on
};

// Forty-eight generated models (seeds, shapes, 10^3 to 3*10^4 quads, 1 to
// 30 materials, scales 0.01 to 250) and every .mqo of corpusdir at scales
// 1, 2.5 and 100, but the five models at 100 whose trees are the reference
// vectors. The halves alternate within each kind.
std::vector<heldoutmodel> heldoutmodels(const std::string& corpusdir);

// The generated model as MQO text.
std::string heldoutmqo(const heldoutmodel& model);
