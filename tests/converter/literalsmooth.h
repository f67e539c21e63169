// The smoothing rule walked literally, the reference the fast search is
// held to bit for bit: an ordered map of positions, and for each cluster one
// pass over the untaken corners in ascending order, each tested against the
// members one by one.
#pragma once
#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "converter/meshbuild.h"
#include "converter/smoothing.h"

inline void literalsmooth(std::vector<exportvertex>& corners, double angle) {
    const double c = std::cos(angle);
    auto pos = [&](uint32_t i) { return corners[i].position; };
    auto nrm = [&](uint32_t i) { return corners[i].normal; };
    std::map<std::tuple<double, double, double>, std::vector<uint32_t>> groups;
    for (uint32_t i = 0; i < corners.size(); ++i) groups[{pos(i)[0], pos(i)[1], pos(i)[2]}].push_back(i);
    auto dot = [&](uint32_t a, uint32_t b) {
        const double *u = nrm(a), *w = nrm(b);
        return (u[0] * w[0] + u[1] * w[1]) + u[2] * w[2];
    };
    for (auto& [key, group] : groups) {
        std::vector<bool> taken(group.size());
        size_t left = group.size();
        while (left > 0) {
            std::vector<uint32_t> cluster;
            double sum[3] = {0, 0, 0};
            for (size_t k = 0; k < group.size(); ++k) {
                if (taken[k]) continue;
                const uint32_t i = group[k];
                bool join = cluster.empty();
                for (size_t j = 0; j < cluster.size() && !join; ++j) join = dot(i, cluster[j]) > c;
                if (!join) continue;
                cluster.push_back(i);
                taken[k] = true;
                --left;
                const uint32_t t = i - i % 3;
                const uint32_t b = t + (i % 3 + 1) % 3, d = t + (i % 3 + 2) % 3;
                const double w = cornerangle(pos(i), pos(b), pos(d));
                for (int q = 0; q < 3; ++q) sum[q] = sum[q] + w * nrm(i)[q];
            }
            const double l = std::sqrt((sum[0] * sum[0] + sum[1] * sum[1]) + sum[2] * sum[2]);
            const double inverse = 1.0 / std::max(l, 0.000001);
            for (uint32_t i : cluster)
                for (int q = 0; q < 3; ++q) corners[i].normal[q] = sum[q] * inverse;
        }
    }
}
