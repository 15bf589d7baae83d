/*
 * Turns a road's control points into evenly spaced stations, then measures length, grade and
 * turning from them. Sampling runs in order: a dense curve, its cumulative lengths, positions at
 * equal distances along it, and lastly directions taken from neighbouring positions. measureRoad
 * relies on the distance and forward values filled in there. Headings run from +z towards +x, and
 * headingDirection is the inverse of headingOf for horizontal directions.
 */
#include "game/world/road_curve.h"

#include <algorithm>
#include <cmath>

namespace game {
namespace {

using engine::Vector3;

constexpr int kSubSteps = 16;

// The point at u (0..1) of the centripetal Catmull-Rom span from p1 to p2.
Vector3 spanPoint(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3,
                  float u) {
    // Knots step by the square root of the chord: points 100 apart step 10. The floor keeps the
    // step at least 0.01, so coincident points cause no division by zero.
    auto knot = [](float t, const Vector3& a, const Vector3& b) {
        return t + std::sqrt(std::max(glm::length(b - a), 1e-4f));
    };
    const float t0 = 0.0f;
    const float t1 = knot(t0, p0, p1);
    const float t2 = knot(t1, p1, p2);
    const float t3 = knot(t2, p2, p3);
    // Only the middle knot interval is used, so u = 0 gives p1 and u = 1 gives p2, and
    // neighbouring spans join.
    const float t = t1 + (t2 - t1) * u;
    const Vector3 a1 = glm::mix(p0, p1, (t - t0) / (t1 - t0));
    const Vector3 a2 = glm::mix(p1, p2, (t - t1) / (t2 - t1));
    const Vector3 a3 = glm::mix(p2, p3, (t - t2) / (t3 - t2));
    const Vector3 b1 = glm::mix(a1, a2, (t - t0) / (t2 - t0));
    const Vector3 b2 = glm::mix(a2, a3, (t - t1) / (t3 - t1));
    return glm::mix(b1, b2, (t - t1) / (t2 - t1));
}

Vector3 rightOf(const Vector3& forward) {
    // Dropping the slope keeps the result horizontal; forward +z gives +x. A vertical forward
    // falls back to +x.
    const Vector3 r(forward.z, 0.0f, -forward.x);
    const float len = glm::length(r);
    return len > 1e-6f ? r / len : Vector3(1.0f, 0.0f, 0.0f);
}

}  // namespace

std::vector<RoadStation> sampleRoadCentreline(const std::vector<Vector3>& points, float spacing) {
    std::vector<RoadStation> out;
    if (points.size() < 2) {
        return out;
    }
    // Mirrored end points give the first and last spans a tangent along their chord.
    std::vector<Vector3> ext;
    ext.reserve(points.size() + 2);
    ext.push_back(points[0] * 2.0f - points[1]);
    ext.insert(ext.end(), points.begin(), points.end());
    ext.push_back(points[points.size() - 1] * 2.0f - points[points.size() - 2]);

    std::vector<Vector3> dense{points[0]};
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        // Starts at 1 because the previous span already added the shared point; three control
        // points give 33 dense points.
        for (int k = 1; k <= kSubSteps; ++k) {
            dense.push_back(spanPoint(ext[i], ext[i + 1], ext[i + 2], ext[i + 3],
                                      static_cast<float>(k) / kSubSteps));
        }
    }
    std::vector<float> cumulative{0.0f};
    for (size_t i = 1; i < dense.size(); ++i) {
        cumulative.push_back(cumulative.back() + glm::length(dense[i] - dense[i - 1]));
    }
    const float length = cumulative.back();
    // Whole segments fit the length exactly, so the real spacing varies: 9 at spacing 2 gives 5
    // segments of 1.8.
    const int segments =
        std::max(1, static_cast<int>(std::lround(length / std::max(spacing, 0.1f))));
    out.resize(static_cast<size_t>(segments) + 1);
    size_t j = 0;
    for (int k = 0; k <= segments; ++k) {
        const float s = length * static_cast<float>(k) / static_cast<float>(segments);
        // Since s only grows, j never goes back; the bound keeps j + 1 valid at the end.
        while (j + 2 < dense.size() && cumulative[j + 1] < s) {
            ++j;
        }
        const float span = cumulative[j + 1] - cumulative[j];
        const float t = span > 0.0f ? std::clamp((s - cumulative[j]) / span, 0.0f, 1.0f) : 0.0f;
        out[static_cast<size_t>(k)].position = glm::mix(dense[j], dense[j + 1], t);
        out[static_cast<size_t>(k)].distance = s;
    }
    // Removes interpolation rounding at the ends, before the directions are derived from these
    // positions.
    out.front().position = points.front();
    out.back().position = points.back();
    for (size_t k = 0; k < out.size(); ++k) {
        const Vector3& ahead = out[std::min(k + 1, out.size() - 1)].position;
        const Vector3& behind = out[k == 0 ? 0 : k - 1].position;
        const Vector3 d = ahead - behind;
        out[k].forward = glm::length(d) > 1e-6f ? glm::normalize(d) : Vector3(0.0f, 0.0f, 1.0f);
        out[k].right = rightOf(out[k].forward);
    }
    return out;
}

RoadProfile measureRoad(const std::vector<RoadStation>& stations) {
    RoadProfile p;
    if (stations.size() < 2) {
        return p;
    }
    p.length = stations.back().distance;
    for (size_t i = 1; i < stations.size(); ++i) {
        const Vector3 d = stations[i].position - stations[i - 1].position;
        const float run = std::hypot(d.x, d.z);
        if (run > 1e-4f) {
            p.maxGrade = std::max(p.maxGrade, std::abs(d.y) / run);
        }
        // Wraps to the shorter turn: from 350 to 10 the difference is -340, counted as 20.
        const float turn = headingOf(stations[i].forward) - headingOf(stations[i - 1].forward);
        p.totalTurn += std::abs(std::remainder(turn, 360.0f));
    }
    return p;
}

float headingOf(const Vector3& direction) {
    const float deg = std::atan2(direction.x, direction.z) * engine::kRadToDeg;
    const float wrapped = deg < 0.0f ? deg + 360.0f : deg;
    // A tiny negative angle plus 360 can round to exactly 360, which must become 0.
    return wrapped >= 360.0f ? 0.0f : wrapped;
}

Vector3 headingDirection(float degrees) {
    const float r = degrees * engine::kDegToRad;
    return {std::sin(r), 0.0f, std::cos(r)};
}

}  // namespace game
