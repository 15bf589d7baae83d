/*
 * Gathers the lights and settings of a view, picks the lights that matter to each object, and
 * submits draws with all the uniforms they need. Lighting is gathered first; each object then
 * selects from those lists by its bounds, and the draw reads the resulting counts and arrays. A
 * draw combines view, lighting, object and material values into one reused uniform list, hands it
 * to the device and updates the statistics. Light selection is not run by the draw itself, so it
 * must happen beforehand for an object to receive point or spot lights.
 */
#include "engine/render/pipeline/draw_submitter.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/render/assets/material.h"
#include "engine/render/assets/shader.h"
#include "engine/render/assets/texture.h"
#include "engine/render/device/render_stats.h"
#include "engine/render/pipeline/material_uniforms.h"
#include "engine/render/scene/light.h"
#include "engine/render/scene/quality_settings.h"
#include "engine/render/scene/render_settings.h"

namespace engine {
namespace {

// Spot cones soften from this share of their half angle outwards.
constexpr float kSpotInnerShare = 0.5f;

// Each axis keeps only the part lying beyond the box, so a point inside gives 0. For a box at the
// origin with extents 1, the point (4, 5, 0) leaves (3, 4, 0) and a distance of 5.
float distanceToBox(const Vector3& p, const Bounds& b) {
    const Vector3 d = glm::max(glm::abs(p - b.center) - b.extents, Vector3(0.0f));
    return glm::length(d);
}

// Whether a cone from `apex` along unit `axis` can touch the sphere around `bounds` (a
// conservative test: the distance from the centre to the cone's side, in the plane of the axis).
bool coneReachesBox(const Vector3& apex, const Vector3& axis, float cosHalf, const Bounds& b) {
    // The sphere reaches the box's corners, so it encloses the whole box and the test can accept
    // too much but does not reject a box the cone touches.
    const float radius = glm::length(b.extents);
    const Vector3 v = b.center - apex;
    const float along = glm::dot(v, axis);
    const float across = glm::length(v - axis * along);
    // Rounding can push the squared cosine just above 1; the clamp keeps the square root from
    // returning NaN.
    const float sinHalf = std::sqrt(std::max(0.0f, 1.0f - cosHalf * cosHalf));
    // The left side is negative inside the cone and grows outside it. With a half angle of 30
    // degrees and a centre 10 along and 8 across, it is 8 * 0.866 - 10 * 0.5, about 1.93, so a
    // sphere of radius 2 is reached and one of radius 1 is not.
    return across * cosHalf - along * sinHalf <= radius;
}

// How strongly a light of `color` reaches something `distance` away within its `range`.
float reach(const Vector4& color, float distance, float range) {
    // Callers offer a light only when distance < range, which keeps the range above zero and the
    // factor between 0 and 1. A color of (2, 2, 2) at distance 5 of range 10 scores 6 * 0.5 = 3.
    return (color.x + color.y + color.z) * (1.0f - distance / range);
}

// The few strongest lights offered, kept in falling score.
template <class L, int N>
class Brightest {
public:
    // Capping at N keeps `count` within the fixed array whatever limit is asked for.
    explicit Brightest(int limit) : limit_(std::min(limit, N)) {}

    // Keeps the address of `light`, not a copy, so the offered list must stay unchanged until the
    // results have been read through at().
    void offer(float score, const L& light) {
        // Without this exit a limit of 0 would fall through to best_[count - 1] with count 0 and
        // read before the array.
        if (limit_ <= 0) {
            return;
        }
        if (count < limit_) {
            best_[count++] = {score, &light};
        } else if (score > best_[count - 1].score) {
            // When full, the last entry is the weakest and gives way. An equal score does not
            // displace it, so among ties the light offered first stays.
            best_[count - 1] = {score, &light};
        } else {
            return;
        }
        // Only the new entry can be out of place, so moving it up restores the order. With 5, 3, 1
        // held and a limit of 3, offering 4 replaces the 1, then swaps with the 3, giving 5, 4, 3.
        for (int i = count - 1; i > 0 && best_[i].score > best_[i - 1].score; --i) {
            std::swap(best_[i], best_[i - 1]);
        }
    }
    // `i` must be below `count`; entries past it have not been written.
    const L& at(int i) const { return *best_[i].light; }

    int count = 0;

private:
    struct Entry {
        float score;
        const L* light;
    };
    Entry best_[N];
    int limit_;
};

// The pipeline's own uniforms, interned once for the process.
struct PipelineUniforms {
    const UniformName model = UniformName::interned("u_Model");
    const UniformName view = UniformName::interned("u_View");
    const UniformName projection = UniformName::interned("u_Projection");
    const UniformName viewProjection = UniformName::interned("u_ViewProjection");
    const UniformName modelViewProjection = UniformName::interned("u_ModelViewProjection");
    const UniformName normalMatrix = UniformName::interned("u_NormalMatrix");
    const UniformName cameraPosition = UniformName::interned("u_CameraPosition");
    const UniformName time = UniformName::interned("u_Time");
    const UniformName lightDirection = UniformName::interned("u_LightDirection");
    const UniformName lightColor = UniformName::interned("u_LightColor");
    const UniformName ambientColor = UniformName::interned("u_AmbientColor");
    const UniformName fogColor = UniformName::interned("u_FogColor");
    const UniformName fogParams = UniformName::interned("u_FogParams");
    const UniformName pointLightCount = UniformName::interned("u_PointLightCount");
    const UniformName pointLightPosition = UniformName::interned("u_PointLightPosition");
    const UniformName pointLightColor = UniformName::interned("u_PointLightColor");
    const UniformName fillLightDirection = UniformName::interned("u_FillLightDirection");
    const UniformName fillLightColor = UniformName::interned("u_FillLightColor");
    const UniformName spotLightCount = UniformName::interned("u_SpotLightCount");
    const UniformName spotLightPosition = UniformName::interned("u_SpotLightPosition");
    const UniformName spotLightDirection = UniformName::interned("u_SpotLightDirection");
    const UniformName spotLightColor = UniformName::interned("u_SpotLightColor");
    const UniformName shadowMatrix = UniformName::interned("u_ShadowMatrix");
    const UniformName shadowMap = UniformName::interned("u_ShadowMap");
    const UniformName shadowParams = UniformName::interned("u_ShadowParams");
    const UniformName screenParams = UniformName::interned("u_ScreenParams");
    const UniformName viewportParams = UniformName::interned("u_ViewportParams");
    const UniformName projectionParams = UniformName::interned("u_ProjectionParams");
    // Carries a material-style name, unlike the "u_" names above, because a material may set its
    // own cube under it; draw() checks for that.
    const UniformName reflectionCube = UniformName::interned("_ReflectionCube");
};

}  // namespace

// Builds the view's shared values from camera matrices. The viewport starts as the whole target
// and the winding as not inverted, so a caller that needs otherwise changes those fields
// afterwards.
ViewState ViewState::make(const Matrix4x4& view, const Matrix4x4& projection, float nearClip,
                          float farClip, int targetWidth, int targetHeight, bool intoTexture,
                          const RenderDevice& device) {
    ViewState v;
    v.view = view;
    // The projection is converted before the product below is formed, so both matrices sent to
    // shaders follow the same device conventions.
    v.projection = device.deviceProjection(projection, intoTexture);
    v.viewProjection = v.projection * view;
    // The last column of the inverse view matrix is the eye's position in world space.
    v.position = Vector3(glm::inverse(view)[3]);
    v.nearClip = nearClip;
    v.farClip = farClip;
    // A size of at least 1 keeps the 1 / width and 1 / height computed in draw() finite.
    v.targetWidth = std::max(1, targetWidth);
    v.targetHeight = std::max(1, targetHeight);
    v.viewport = {0.0f, 0.0f, static_cast<float>(v.targetWidth),
                  static_cast<float>(v.targetHeight)};
    return v;
}

LightingState LightingState::gather() {
    LightingState s;
    gatherInto(s);
    return s;
}

void LightingState::gatherInto(LightingState& s) {
    // The lists are moved out, emptied and moved back around the reset, so their storage survives
    // from one view to the next while all other fields return to their defaults.
    std::vector<PointLight> points = std::move(s.points);
    std::vector<SpotLight> spots = std::move(s.spots);
    points.clear();
    spots.clear();
    // Later steps rely on this reset: without a sun or a usable shadow map the defaults remain,
    // and a fillColor.w of 0 means no fill light has been chosen yet.
    s = LightingState{};
    s.points = std::move(points);
    s.spots = std::move(spots);
    Light* sun = RenderSettings::sunLight();
    if (sun != nullptr) {
        s.lightDirection = Vector4(glm::normalize(sun->direction()), 0.0f);
        // Intensity is multiplied into the color here, so the draws have no separate intensity to
        // send.
        s.lightColor = Vector4(Vector3(sun->color.toVector()) * sun->intensity, 1.0f);
    }
    s.ambient = RenderSettings::ambientLight().toVector();
    s.fogColor = RenderSettings::fogColor().toVector();
    // x is the density and y a 1 or 0 switch, so the density is passed on even while fog is off.
    s.fogParams = {RenderSettings::fogDensity(), RenderSettings::fog() ? 1.0f : 0.0f, 0.0f, 0.0f};
    const float t = Time::time();
    // The same clock at several speeds: at 10 seconds this is (0.5, 10, 20, 30).
    s.time = {t / 20.0f, t, t * 2.0f, t * 3.0f};

    const uint64_t frame = RenderStats::frameIndex();
    // The map counts only if it has been rendered and is at most one frame old: in frame 100, maps
    // from frames 99 and 100 pass and 98 does not. Adding 1 on the left avoids subtracting from an
    // unsigned frame index of 0.
    if (sun != nullptr && sun->shadows != LightShadows::None && QualitySettings::shadows() &&
        QualitySettings::shadowDistance() > 0.0f && sun->shadowMap() && sun->shadowFrame() != 0 &&
        sun->shadowFrame() + 1 >= frame) {
        s.shadowMatrix = sun->shadowMatrix();
        s.shadowMap = sun->shadowMap()->gpuHandle();
        const float res = static_cast<float>(std::max(1, sun->shadowMap()->width()));
        // w is the width of one texel, 1/2048 for a 2048 wide map. z is filled in per draw, since
        // it depends on the object.
        s.shadowParams = {sun->shadowStrength, sun->shadowDepthBias(), 0.0f, 1.0f / res};
    }

    // Clamped to the size of the per-object arrays. A result of 0 also skips collecting point
    // lights below.
    s.pixelLightLimit =
        std::clamp(QualitySettings::pixelLightCount(), 0, ObjectState::kMaxPointLights);
    if (s.pixelLightLimit > 0) {
        for (const Light* l : Light::all()) {
            if (l->type != LightType::Point || !l->isActiveAndEnabled() || l->intensity <= 0.0f) {
                continue;
            }
            s.points.push_back({l->transform().position(), l->range,
                                Vector4(Vector3(l->color.toVector()) * l->intensity, 1.0f)});
        }
    }
    // A separate pass over the lights, because spots and the fill light are gathered even when the
    // limit above is 0.
    for (const Light* l : Light::all()) {
        if (!l->isActiveAndEnabled() || l->intensity <= 0.0f) {
            continue;
        }
        const Vector3 color = Vector3(l->color.toVector()) * l->intensity;
        if (l->type == LightType::Spot && l->range > 0.0f) {
            // spotAngle is the full cone angle, so it is halved. The clamp keeps the half angle
            // between 0.5 and 89.5 degrees, where its cosine stays positive.
            const float half = glm::radians(std::clamp(l->spotAngle, 1.0f, 179.0f) * 0.5f);
            const float cosOuter = std::cos(half);
            const float cosInner = std::cos(half * kSpotInnerShare);
            // The last component turns a cosine difference into a 0 to 1 fade. A 60 degree spot
            // has cosines of about 0.966 at 15 degrees and 0.866 at 30, a width of 0.1, so it
            // stores about 10. The 1e-4 floor caps it at 10000 for very narrow cones, such as 1
            // degree, where the cosines nearly meet.
            s.spots.push_back({Vector4(l->transform().position(), l->range),
                               Vector4(glm::normalize(l->direction()), cosOuter),
                               Vector4(color, 1.0f / std::max(cosInner - cosOuter, 1e-4f))});
        } else if (l->type == LightType::Directional && l != sun && s.fillColor.w == 0.0f) {
            // Setting w to 1 marks the fill light as taken, so later directional lights are passed
            // over. Lights with no intensity were skipped above and cannot claim the place.
            s.fillDirection = Vector4(glm::normalize(l->direction()), 0.0f);
            s.fillColor = Vector4(color, 1.0f);
        }
    }
}

// Measures from the box's nearest point rather than its centre, so a large object is lit by a
// light beside any part of it.
void ObjectState::choosePointLights(const LightingState& lighting, const Bounds& bounds) {
    // Only the count is reset. Array slots beyond it may still hold lights from an earlier choice,
    // so readers must stop at the count.
    pointLightCount = 0;
    if (lighting.pixelLightLimit <= 0 || lighting.points.empty()) {
        return;
    }
    Brightest<LightingState::PointLight, kMaxPointLights> best(lighting.pixelLightLimit);
    for (const auto& p : lighting.points) {
        const float d = distanceToBox(p.position, bounds);
        // The strict test drops a light exactly at its range, which would contribute nothing, and
        // any light with a range of 0, which would divide by zero in reach().
        if (d < p.range) {
            best.offer(reach(p.color, d, p.range), p);
        }
    }
    pointLightCount = best.count;
    for (int i = 0; i < best.count; ++i) {
        pointPosition[i] = Vector4(best.at(i).position, best.at(i).range);
        pointColor[i] = best.at(i).color;
    }
}

// Works like the point light choice with a cone test added, but takes its limit from the array
// size alone and not from pixelLightLimit.
void ObjectState::chooseSpotLights(const LightingState& lighting, const Bounds& bounds) {
    spotLightCount = 0;
    if (lighting.spots.empty()) {
        return;
    }
    Brightest<LightingState::SpotLight, kMaxSpotLights> best(kMaxSpotLights);
    for (const auto& spot : lighting.spots) {
        const Vector3 apex(spot.position);
        const float range = spot.position.w;
        const float d = distanceToBox(apex, bounds);
        // The range test comes first, as it is needed for the score anyway and spares distant
        // lights the cone test. The w components carry the range and the cosine of the half cone,
        // as packed by gatherInto.
        if (d < range && coneReachesBox(apex, Vector3(spot.direction), spot.direction.w, bounds)) {
            best.offer(reach(spot.color, d, range), spot);
        }
    }
    spotLightCount = best.count;
    for (int i = 0; i < best.count; ++i) {
        spotPosition[i] = best.at(i).position;
        spotDirection[i] = best.at(i).direction;
        spotColor[i] = best.at(i).color;
    }
}

// The two choices write separate fields, so neither depends on the other having run.
void ObjectState::chooseLights(const LightingState& lighting, const Bounds& bounds) {
    choosePointLights(lighting, bounds);
    chooseSpotLights(lighting, bounds);
}

bool DrawSubmitter::draw(RenderDevice& device, const ViewState& view, const LightingState& lighting,
                         const ObjectState& object, const Material& material, Shader& shader,
                         int pass, GpuHandle mesh, size_t firstIndex, size_t indexCount,
                         bool shadowPass, const RenderState* stateOverride) {
    // Rejecting a bad pass here also protects the unchecked index into passes() further down.
    if (mesh == 0 || indexCount == 0 || pass < 0 ||
        pass >= static_cast<int>(shader.passes().size())) {
        return false;
    }
    // The program is fetched before any uniform is added, so a pass without one costs no list
    // building.
    const GpuHandle program = materialUniforms(material).program(material, shader, pass);
    if (program == 0) {
        return false;
    }
    static const PipelineUniforms names;
    // The list belongs to the submitter and is refilled by each draw to reuse its storage, so one
    // submitter must not run two draws at once.
    list_.clear();
    const Matrix4x4& m = object.model;
    list_.addMat4(names.model, m);
    list_.addMat4(names.view, view.view);
    list_.addMat4(names.projection, view.projection);
    list_.addMat4(names.viewProjection, view.viewProjection);
    list_.addMat4(names.modelViewProjection, view.viewProjection * m);
    // The inverse transpose keeps normals perpendicular to the surface under uneven scale: a model
    // scaled by (2, 1, 1) scales its normals by (0.5, 1, 1). The model's upper 3x3 must be
    // invertible for this.
    list_.addMat3(names.normalMatrix, glm::transpose(glm::inverse(Matrix3x3(m))));
    list_.addVec4(names.cameraPosition, Vector4(view.position, 1.0f));
    list_.addVec4(names.time, lighting.time);
    list_.addVec4(names.lightDirection, lighting.lightDirection);
    list_.addVec4(names.lightColor, lighting.lightColor);
    list_.addVec4(names.ambientColor, lighting.ambient);
    list_.addVec4(names.fogColor, lighting.fogColor);
    list_.addVec4(names.fogParams, lighting.fogParams);
    // The arrays that follow are sent at full length whatever the count, so this number tells the
    // shader how many entries are meaningful. The spot lights below work the same way.
    list_.addInt(names.pointLightCount, object.pointLightCount);
    list_.addVec4Array(names.pointLightPosition, object.pointPosition,
                       ObjectState::kMaxPointLights);
    list_.addVec4Array(names.pointLightColor, object.pointColor, ObjectState::kMaxPointLights);
    list_.addVec4(names.fillLightDirection, lighting.fillDirection);
    list_.addVec4(names.fillLightColor, lighting.fillColor);
    list_.addInt(names.spotLightCount, object.spotLightCount);
    list_.addVec4Array(names.spotLightPosition, object.spotPosition, ObjectState::kMaxSpotLights);
    list_.addVec4Array(names.spotLightDirection, object.spotDirection, ObjectState::kMaxSpotLights);
    list_.addVec4Array(names.spotLightColor, object.spotColor, ObjectState::kMaxSpotLights);
    list_.addMat4(names.shadowMatrix, lighting.shadowMatrix);
    list_.addTexture(names.shadowMap, lighting.shadowMap, false);
    // Copied because the lighting is shared by all draws of the view, while z depends on this
    // object: it is 1 only if the object receives shadows and a map exists.
    Vector4 shadowParams = lighting.shadowParams;
    shadowParams.z = object.receiveShadows && lighting.shadowMap != 0 ? 1.0f : 0.0f;
    list_.addVec4(names.shadowParams, shadowParams);
    const float w = static_cast<float>(view.targetWidth);
    const float h = static_cast<float>(view.targetHeight);
    list_.addVec4(names.screenParams, {w, h, 1.0f / w, 1.0f / h});
    const Vector4& vp = view.viewport;
    // Sends the rectangle's origin and the reciprocals of its size. A right half view of a 1920 x
    // 1080 target gives (960, 0, 1/960, 1/1080). The floor of 1 guards against an empty rectangle.
    list_.addVec4(names.viewportParams,
                  {vp.x, vp.y, 1.0f / std::max(vp.z, 1.0f), 1.0f / std::max(vp.w, 1.0f)});
    list_.addVec4(names.projectionParams,
                  {1.0f, view.nearClip, view.farClip, 1.0f / std::max(view.farClip, 1e-6f)});
    // The object's cube is a fallback: when the material sets its own under this name, appendTo
    // adds that one, and adding both would list the uniform twice.
    if (object.reflectionCube != 0 &&
        !material.values().contains(std::string_view(names.reflectionCube.text))) {
        list_.addTexture(names.reflectionCube, object.reflectionCube, true);
    }
    if (object.extraMatrixName != nullptr) {
        list_.addMat4(object.extraMatrixName, object.extraMatrix);
    }
    // The program lookup above already brought this material's entry for the shader up to date, so
    // this step normally only copies the values and reads the texture handles.
    materialUniforms(material).appendTo(list_, material, shader);

    DrawCall call;
    call.program = program;
    call.mesh = mesh;
    call.firstIndex = firstIndex;
    call.indexCount = indexCount;
    // An override replaces the pass's whole state rather than merging with it.
    call.state = stateOverride != nullptr ? *stateOverride
                                          : shader.passes()[static_cast<size_t>(pass)].state;
    // Set on the call's own copy, after either source was chosen, so the view decides the winding
    // even under an override and the shader's stored state stays unchanged.
    call.state.invertWinding = view.invertWinding;
    // The call refers to the list's contents, so the list must stay untouched until the device has
    // taken the draw.
    call.uniforms = list_.data();
    call.uniformCount = list_.size();
    device.draw(call);

    RenderStats& stats = RenderStats::counter();
    // Assumes three indices per triangle; the integer division drops an incomplete last one.
    const int triangles = static_cast<int>(indexCount / 3);
    ++stats.drawCalls;
    stats.triangles += triangles;
    // Shadow draws are counted in the overall totals as well, so the shadow figures are a share of
    // them and not an addition.
    if (shadowPass) {
        ++stats.shadowDrawCalls;
        stats.shadowTriangles += triangles;
    }
    return true;
}

}  // namespace engine
