/*
 * Turns a camera or a reflection probe into draw calls. A camera is flattened into a View, culled,
 * passed through the per-object hooks and the shadow pass, then drawn by drawView(); a probe fills
 * in its own View and goes through culling and drawView() once per cube face. Working lists come
 * from sets claimed through BuffersScope, so a render started inside another one does not
 * overwrite its lists. Hooks run halfway through and may change the scene, so renderers and
 * cameras are held by Ref and tested again afterwards, and the camera's View is rebuilt before
 * drawing.
 */
#include "engine/render/pipeline/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/game_object.h"
#include "engine/core/layer_mask.h"
#include "engine/core/log.h"
#include "engine/render/assets/material.h"
#include "engine/render/assets/mesh.h"
#include "engine/render/assets/shader.h"
#include "engine/render/assets/texture.h"
#include "engine/render/device/render_stats.h"
#include "engine/render/scene/command_buffer.h"
#include "engine/render/scene/frustum.h"
#include "engine/render/scene/image_effects.h"
#include "engine/render/scene/projector.h"
#include "engine/render/scene/quality_settings.h"
#include "engine/render/scene/reflection_probe.h"
#include "engine/render/scene/render_settings.h"
#include "engine/render/scene/skybox.h"

namespace engine {
namespace {

// The first queue number treated as transparent: 2499 is still drawn before the sky and sorted
// front to back, 2500 comes after it and is sorted back to front.
constexpr int kTransparentQueue = 2500;

// Decides by the pass name alone. Loops that draw a whole shader use it to leave out the pass
// meant for shadow maps.
bool isColourPass(const ShaderPass& pass) {
    return pass.name != "ShadowCaster";
}

// Spans -1 to 1 in x and y, with uv running 0 to 1 from the (-1, -1) corner. Its two triangles
// make six indices, the count drawFullScreen() passes as a literal.
std::shared_ptr<Mesh> makeFullScreenQuad() {
    auto m = std::make_shared<Mesh>("full-screen quad");
    m->vertices = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    m->uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    m->setTriangles({0, 1, 2, 0, 2, 3}, 0);
    m->recalculateBounds();
    return m;
}

// The view of cube face `face` from `eye`, oriented as GL samples cube maps. Unlike a camera's
// view it is a pure rotation, so drawing through it mirrors the winding.
Matrix4x4 cubeFaceView(int face, const Vector3& eye) {
    struct Basis {
        Vector3 right, up, forward;
    };
    // Indexed by face in the order +X, -X, +Y, -Y, +Z, -Z, as the forward vectors show. The index
    // is not checked, so callers must stay within 0 to 5.
    static const Basis kFaces[6] = {
        {{0, 0, -1}, {0, -1, 0}, {1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {-1, 0, 0}},
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},   {{1, 0, 0}, {0, 0, -1}, {0, -1, 0}},
        {{1, 0, 0}, {0, -1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
    };
    const Basis& b = kFaces[face];
    const Vector3 back = -b.forward;
    // The first index of a glm matrix is the column, so this loop lays right, up and back out as
    // rows, which takes world directions to view axes. The view looks along negative z, hence back
    // instead of forward.
    Matrix4x4 m(1.0f);
    for (int c = 0; c < 3; ++c) {
        m[c][0] = b.right[c];
        m[c][1] = b.up[c];
        m[c][2] = back[c];
    }
    // Moves the eye to the origin. For face 4 and an eye at (0, 0, 5), back is (0, 0, -1) and this
    // z term is 5; a point at (0, 0, 7) lands at z = -7 + 5 = -2, two units in front.
    m[3][0] = -glm::dot(b.right, eye);
    m[3][1] = -glm::dot(b.up, eye);
    m[3][2] = -glm::dot(back, eye);
    return m;
}

}  // namespace

// Full-screen passes of the camera's image effects.
class SceneRenderer::EffectContext final : public ImageEffectContext {
public:
    // Holds references only, so it must not outlive the drawCamera() call that builds it on its
    // stack.
    EffectContext(SceneRenderer& owner, Camera& camera, RenderDevice& device)
        : owner_(owner), camera_(camera), device_(device) {}

    Camera& camera() override { return camera_; }

    void blit(const std::shared_ptr<Texture>& source, const BlitTarget& dest,
              Material& material) override {
        owner_.drawFullScreen(source, dest, material, device_);
    }

private:
    SceneRenderer& owner_;
    Camera& camera_;
    RenderDevice& device_;
};

// Draws the source over the destination once for each colour pass of the material's shader, in
// pass order. The material itself is modified: it keeps this source as _MainTex after the call.
// Without a shader nothing happens, and the destination keeps its content.
void SceneRenderer::drawFullScreen(const std::shared_ptr<Texture>& source, const BlitTarget& dest,
                                   Material& material, RenderDevice& device) {
    if (!material.shader()) {
        return;
    }
    device.setRenderTarget(dest.target, 0);
    device.setViewport(dest.viewport);
    // A null source counts as 1 x 1, which keeps the divisions below finite. A 200 x 100 source
    // gives a texel size of (0.005, 0.01, 200, 100).
    const float w = static_cast<float>(std::max(1, source ? source->width() : 1));
    const float h = static_cast<float>(std::max(1, source ? source->height() : 1));
    material.setTexture("_MainTex", source);
    material.setVector("_MainTex_TexelSize", {1.0f / w, 1.0f / h, w, h});
    ViewState vs;
    vs.targetWidth = std::max(1, dest.width);
    vs.targetHeight = std::max(1, dest.height);
    vs.viewport = {static_cast<float>(dest.viewport.x), static_cast<float>(dest.viewport.y),
                   static_cast<float>(dest.viewport.width),
                   static_cast<float>(dest.viewport.height)};
    LightingState lighting;
    ObjectState os;
    Shader& shader = *material.shader();
    const GpuHandle quad = quadMesh_->gpuHandle();
    for (size_t i = 0; i < shader.passes().size(); ++i) {
        const ShaderPass& pass = shader.passes()[i];
        if (!isColourPass(pass)) {
            continue;
        }
        // Only the blend mode comes from the pass. Culling is off and the depth comparison always
        // passes, so whatever depth the target holds cannot cut holes in the quad.
        const RenderState state{
            CullMode::Off, pass.state.blend, false, CompareFunction::Always, true, false};
        submitter_.draw(device, vs, lighting, os, material, shader, static_cast<int>(i), quad, 0, 6,
                        false, &state);
    }
}

SceneRenderer::SceneRenderer() : skyMesh_(meshes::box()), quadMesh_(makeFullScreenQuad()) {}

SceneRenderer::~SceneRenderer() = default;

// Takes a snapshot of the camera's settings so that drawView() can treat cameras and probe faces
// alike. Later changes to the camera do not reach a View already made, which is why drawCamera()
// calls this a second time after the hooks.
SceneRenderer::View SceneRenderer::viewOf(Camera& camera) const {
    View v;
    v.camera = &camera;
    v.view = camera.worldToCameraMatrix();
    v.projection = camera.projectionMatrix();
    v.nearClip = camera.nearClipPlane;
    v.farClip = camera.farClipPlane;
    // Creating the target first: a size past the device's limits is created smaller.
    v.intoTexture = camera.targetTexture != nullptr;
    v.target = v.intoTexture ? camera.targetTexture->gpuHandle() : 0;
    v.targetWidth = camera.targetWidth();
    v.targetHeight = camera.targetHeight();
    v.viewport = camera.pixelRect();
    if (!v.intoTexture && screenImage_) {
        // Same fractions of the scaled image as of the screen.
        const Rect& r = camera.rect;
        const float iw = static_cast<float>(screenImage_->width());
        const float ih = static_cast<float>(screenImage_->height());
        const float x0 = std::clamp(r.x, 0.0f, 1.0f) * iw;
        const float y0 = std::clamp(r.y, 0.0f, 1.0f) * ih;
        const float x1 = std::clamp(r.x + r.width, 0.0f, 1.0f) * iw;
        const float y1 = std::clamp(r.y + r.height, 0.0f, 1.0f) * ih;
        // The camera has no target texture of its own, but its drawing now lands in one, and
        // ViewState::make() has to be told so.
        v.intoTexture = true;
        v.target = screenImage_->gpuHandle();
        v.targetWidth = screenImage_->width();
        v.targetHeight = screenImage_->height();
        v.viewport.x = static_cast<int>(std::lround(x0));
        v.viewport.y = static_cast<int>(std::lround(y0));
        // The size is the difference of rounded edges, not a rounded width, so neighbouring
        // viewports meet exactly. On an image 1281 wide, a left half runs from 0 to 641 (640.5
        // rounds up) and the right half from 641 to 1281, 640 wide; rounding each width would give
        // 641 twice and overlap.
        v.viewport.width = std::max(0, static_cast<int>(std::lround(x1)) - v.viewport.x);
        v.viewport.height = std::max(0, static_cast<int>(std::lround(y1)) - v.viewport.y);
    }
    // For a perspective projection this is the height in pixels of a one-unit object at distance
    // one, times the bias. With a 90 degree field of view the matrix entry is 1, so a viewport
    // 1080 high gives 540 at bias 1. Orthographic views pass 0, as size there does not depend on
    // distance.
    v.lodScale = camera.orthographic
                     ? 0.0f
                     : v.projection[1][1] * 0.5f * static_cast<float>(v.viewport.height) *
                           QualitySettings::lodBias();
    v.cullingMask = static_cast<uint32_t>(camera.cullingMask);
    v.clearFlags = camera.clearFlags;
    v.background = camera.backgroundColor;
    v.skybox = RenderSettings::skybox();
    // An enabled sky component on the camera's own object, if it has a material, takes precedence
    // over the scene-wide sky.
    if (const auto* sky = camera.getComponent<SkyboxComponent>();
        sky != nullptr && sky->enabled() && sky->material) {
        v.skybox = sky->material;
    }
    v.replacement = camera.replacementShader();
    v.replacementTag = camera.replacementTag();
    return v;
}

// Claims the next set not in use, adding one when all are taken. The sets are held by pointer, so
// growing the vector does not move those an outer render is still reading. Starting with none in
// use, drawCamera() holds set 0 and its drawView() set 1; a camera rendered from a hook would
// begin at set 1 instead.
SceneRenderer::BuffersScope::BuffersScope(SceneRenderer& owner) : owner_(owner) {
    if (owner.buffers_.size() == owner.buffersInUse_) {
        owner.buffers_.push_back(std::make_unique<Buffers>());
    }
    buffers_ = owner.buffers_[owner.buffersInUse_++].get();
}

// Appends to the list without clearing it, so callers must empty it first. Entries are Refs
// because hooks may destroy a renderer between here and the drawing.
void SceneRenderer::cull(const View& view, const Frustum& frustum,
                         std::vector<Ref<Renderer>>& out) const {
    for (Renderer* r : Renderer::all()) {
        // Renderers that exist only to cast shadows are left out of the view.
        if (r->shadowCastingMode == ShadowCastingMode::ShadowsOnly || !r->isDrawable() ||
            (view.cullingMask & LayerMask::maskOf(r->gameObject().layer())) == 0 ||
            !frustum.intersects(r->bounds())) {
            continue;
        }
        out.emplace_back(r);
    }
}

// Calls the scripts on the object of each visible renderer. An object with two visible renderers
// appears twice in the list, so its scripts are called twice for this view.
void SceneRenderer::runHooks(const std::vector<Ref<Renderer>>& visible) {
    for (const Ref<Renderer>& ref : visible) {
        Renderer* r = ref.get();
        if (r == nullptr) {
            continue;
        }
        // A hook may destroy the object whose components are being walked, so the loop tests this
        // Ref before each step.
        const Ref<GameObject> object(&r->gameObject());
        // By index: a hook may add components to its own object.
        for (size_t i = 0; object && i < object->components().size(); ++i) {
            auto* s = dynamic_cast<Script*>(object->components()[i].get());
            if (s == nullptr || s->destroyRequested() || !s->isActiveAndEnabled()) {
                continue;
            }
            // A script that throws a standard exception is logged and the loop goes on, so one
            // failing hook does not cost the frame.
            try {
                s->onWillRenderObject();
            } catch (const std::exception& e) {
                Log::engineError(std::string(s->typeName()) + " on \"" + object->name() +
                                 "\" failed in onWillRenderObject: " + e.what());
            }
        }
    }
}

void SceneRenderer::renderShadows(Camera& camera) {
    RenderDevice* device = RenderDevice::current();
    // The frame index limits the pass to once a frame, even if the main camera renders again. It
    // is stored before drawing, so a call nested inside the pass would find it already done.
    if (device != nullptr && shadowFrame_ != RenderStats::frameIndex()) {
        shadowFrame_ = RenderStats::frameIndex();
        shadows_.render(camera, *device, submitter_);
    }
}

void SceneRenderer::renderCamera(Camera& camera, bool hidden) {
    const Camera::CurrentScope scope(&camera);
    // Listeners of onPreRender, and the hooks run while drawing, may destroy the camera. This Ref
    // then reads as null, and the remaining steps are skipped instead of touching a dead object.
    const Ref<Camera> alive(&camera);
    Camera::onPreRender.raise(camera);
    if (RenderDevice* device = RenderDevice::current(); device != nullptr && alive) {
        drawCamera(camera, hidden, *device);
    }
    if (alive) {
        Camera::onPostRender.raise(camera);
    }
}

// Culls and runs hooks, draws shadows, draws the view, then applies image effects. A hidden camera
// skips culling, hooks and effects. The view goes straight to its destination when there are no
// effects, and otherwise through the scratch images.
void SceneRenderer::drawCamera(Camera& camera, bool hidden, RenderDevice& device) {
    ++RenderStats::counter().cameraRenders;
    const Ref<Camera> alive(&camera);
    View v = viewOf(camera);
    const BuffersScope buffers(*this);
    std::vector<Ref<Renderer>>& visible = buffers->visible;
    visible.clear();
    if (!hidden) {
        cull(v, Frustum(v.projection * v.view), visible);
        runHooks(visible);
        if (!alive) {
            return;
        }
    }
    // Comes after the hooks, so it works with the scene as they left it, and before drawView(), so
    // this camera can use the result. A hidden main camera still gets here, since other cameras
    // may show the shadows. The pass may change target and viewport freely, as drawView() sets
    // both again.
    if (&camera == Camera::main()) {
        renderShadows(camera);
    }
    if (hidden) {
        // With the visible list empty and this flag set, drawView() neither clears nor draws the
        // sky, which leaves just the command lists.
        v.commandsOnly = true;
        drawView(v, Frustum(v.projection * v.view), visible, device);
        if (camera.targetTexture) {
            camera.targetTexture->lastRenderedFrame = RenderStats::frameIndex();
        }
        return;
    }
    // Hooks may have moved or changed the camera (and nested renders changed the device state).
    v = viewOf(camera);
    // The visible list is not culled again for the rebuilt view; this frustum reaches the
    // renderers only through the piece request.
    const Frustum frustum(v.projection * v.view);

    // Gathered after the hooks, so an effect they switched on or off is respected. Component order
    // on the object is the order the effects run in.
    std::vector<ImageEffect*>& effects = buffers->effects;
    effects.clear();
    for (const auto& c : camera.gameObject().components()) {
        if (auto* e = dynamic_cast<ImageEffect*>(c.get());
            e != nullptr && !c->destroyRequested() && e->enabled() && e->isActive()) {
            effects.push_back(e);
        }
    }
    // Remembers where the finished picture belongs before the view is redirected to a scratch
    // image below.
    const BlitTarget final{v.target, v.viewport, v.targetWidth, v.targetHeight};
    const int w = v.viewport.width;
    const int h = v.viewport.height;
    // An empty viewport drops the effects, so no scratch image of zero size is requested.
    if (w <= 0 || h <= 0) {
        effects.clear();
    }
    int slot = 0;
    if (!effects.empty()) {
        v.target = scratch(slot, w, h)->gpuHandle();
        // The scratch image is only as large as the viewport, so drawing starts at its origin; the
        // viewport's offset returns with the last effect, which writes to the saved destination.
        v.viewport = {0, 0, w, h};
        v.targetWidth = w;
        v.targetHeight = h;
        v.intoTexture = true;
    }
    drawView(v, frustum, visible, device);

    if (!effects.empty()) {
        EffectContext context(*this, camera, device);
        for (size_t i = 0; i < effects.size(); ++i) {
            // The two scratch images alternate. With three effects the scene is in image 0, the
            // first effect writes image 1, the second writes image 0, and the third reads image 0
            // and writes the final target. The pointer is copied because a camera rendered from
            // inside an effect may replace the slot, and the source must outlive that.
            const std::shared_ptr<RenderTexture> source = scratch_[slot];
            BlitTarget dest = final;
            if (i + 1 < effects.size()) {
                slot = 1 - slot;
                const auto& next = scratch(slot, w, h);
                dest = {next->gpuHandle(), {0, 0, w, h}, w, h};
            }
            effects[i]->renderImage(context, source, dest);
        }
    }
    if (camera.targetTexture) {
        camera.targetTexture->lastRenderedFrame = RenderStats::frameIndex();
    }
}

// Draws an already culled view in a fixed order: clear, opaque pieces, projectors, sky,
// transparent pieces, with command lists run between the stages. It sets its own target and
// viewport, so it relies on no device state left by earlier draws.
void SceneRenderer::drawView(const View& view, const Frustum& frustum,
                             const std::vector<Ref<Renderer>>& visible, RenderDevice& device) {
    device.setRenderTarget(view.target, view.cubeFace);
    device.setViewport(view.viewport);
    switch (view.commandsOnly ? CameraClearFlags::Nothing : view.clearFlags) {
        case CameraClearFlags::Skybox:
        case CameraClearFlags::SolidColor:
            // The skybox case clears colour too, so the background shows when drawSkybox() finds
            // no material or shader.
            device.clear(true, true, view.background);
            break;
        case CameraClearFlags::Depth:
            device.clear(false, true, view.background);
            break;
        case CameraClearFlags::Nothing:
            break;
    }
    ViewState vs = ViewState::make(view.view, view.projection, view.nearClip, view.farClip,
                                   view.targetWidth, view.targetHeight, view.intoTexture, device);
    // Two reversals cancel out: a mirrored probe face drawn while inverted culling is on ends up
    // with normal winding.
    vs.invertWinding = GL::invertCulling() != view.mirrored;
    vs.viewport = {static_cast<float>(view.viewport.x), static_cast<float>(view.viewport.y),
                   static_cast<float>(view.viewport.width),
                   static_cast<float>(view.viewport.height)};
    // A set of its own, because the caller's set holds the visible list being read here.
    const BuffersScope buffers(*this);
    LightingState::gatherInto(buffers->lighting);
    const LightingState& lighting = buffers->lighting;

    std::vector<Item>& items = buffers->items;
    items.clear();
    PieceRequest request;
    request.viewPosition = vs.position;
    request.frustum = &frustum;
    request.lodScale = view.lodScale;
    for (const Ref<Renderer>& ref : visible) {
        Renderer* r = ref.get();
        // Tested again because hooks and the shadow pass ran after culling.
        if (r == nullptr || !r->isDrawable()) {
            continue;
        }
        pieces_.clear();
        r->collectPieces(request, pieces_);
        bool drawn = false;
        for (const RenderPiece& piece : pieces_) {
            const Material* m = pieceMaterial(*r, piece);
            if (m == nullptr) {
                continue;
            }
            Shader* shader = m->shader().get();
            if (view.replacement) {
                // With a replacement tag, only pieces whose own shader has the same value for that
                // tag as the replacement are drawn; with an empty tag all are. The piece keeps its
                // material, so its properties and queue still apply under the replacement shader.
                if (!view.replacementTag.empty() &&
                    shader->tag(view.replacementTag) !=
                        view.replacement->tag(view.replacementTag)) {
                    continue;
                }
                shader = view.replacement.get();
            }
            items.push_back({r, piece, m, shader, m->effectiveRenderQueue(),
                             glm::length(piece.bounds.center - vs.position)});
            drawn = true;
        }
        if (drawn) {
            r->markRendered();
        }
    }
    // Opaque front to back (fewer covered pixels shaded), transparent back to front; ties keep
    // the order collected. A plain sort with that order as the last key: a stable sort would
    // take a buffer from the heap on every view.
    for (size_t i = 0; i < items.size(); ++i) {
        items[i].order = i;
    }
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.queue != b.queue) {
            return a.queue < b.queue;
        }
        // Queue decides first, distance second. Pieces at queue 2000 with distances 9 and 5 and at
        // queue 3000 with distances 4 and 8 come out as 2000 at 5, 2000 at 9, 3000 at 8, 3000 at
        // 4.
        if (a.distance != b.distance) {
            return a.queue < kTransparentQueue ? a.distance < b.distance : a.distance > b.distance;
        }
        return a.order < b.order;
    });
    // The binary search is valid because queue is the first sort key, so all opaque items stand
    // before the first transparent one.
    const size_t opaqueCount = static_cast<size_t>(
        std::partition_point(items.begin(), items.end(),
                             [](const Item& i) { return i.queue < kTransparentQueue; }) -
        items.begin());

    runCommandBuffers(view, CameraEvent::BeforeForwardOpaque, vs, lighting, device);
    for (size_t i = 0; i < opaqueCount; ++i) {
        drawItem(items[i], vs, lighting, device);
    }
    runCommandBuffers(view, CameraEvent::AfterForwardOpaque, vs, lighting, device);
    // Projectors redraw opaque pieces already in the target, so they must follow them; transparent
    // pieces are not passed on and receive no projection.
    drawProjectors(items, opaqueCount, vs, lighting, device);
    if (!view.commandsOnly) {
        drawSkybox(view, vs, lighting, device);
    }
    runCommandBuffers(view, CameraEvent::AfterSkybox, vs, lighting, device);
    for (size_t i = opaqueCount; i < items.size(); ++i) {
        drawItem(items[i], vs, lighting, device);
    }
    runCommandBuffers(view, CameraEvent::AfterEverything, vs, lighting, device);
}

// A pass of 0 or more draws exactly that pass, whatever its name. A negative one draws the colour
// passes in shader order.
void SceneRenderer::drawPasses(const Material& material, Shader& shader, int pass,
                               const ObjectState& os, const ViewState& vs,
                               const LightingState& lighting, GpuHandle mesh, size_t first,
                               size_t count, RenderDevice& device) {
    if (pass >= 0) {
        submitter_.draw(device, vs, lighting, os, material, shader, pass, mesh, first, count,
                        false);
        return;
    }
    for (size_t i = 0; i < shader.passes().size(); ++i) {
        if (isColourPass(shader.passes()[i])) {
            submitter_.draw(device, vs, lighting, os, material, shader, static_cast<int>(i), mesh,
                            first, count, false);
        }
    }
}

// Lights and reflection are chosen for each piece from its own bounds, so parts of one large
// renderer can be lit differently.
void SceneRenderer::drawItem(const Item& item, const ViewState& vs, const LightingState& lighting,
                             RenderDevice& device) {
    ObjectState os;
    os.model = item.piece.localToWorld;
    os.receiveShadows = item.renderer->receiveShadows;
    os.chooseLights(lighting, item.piece.bounds);
    os.reflectionCube = probeCubeFor(item.piece.bounds.center);
    drawPasses(*item.material, *item.shader, -1, os, vs, lighting, item.piece.mesh->gpuHandle(),
               item.piece.firstIndex, item.piece.indexCount, device);
}

void SceneRenderer::drawProjectors(const std::vector<Item>& items, size_t opaqueCount,
                                   const ViewState& vs, const LightingState& lighting,
                                   RenderDevice& device) {
    for (Projector* p : Projector::all()) {
        if (!p->isActiveAndEnabled() || !p->material || !p->material->shader()) {
            continue;
        }
        const Matrix4x4 matrix = p->projectorMatrix();
        const Frustum volume(matrix);
        // These are the layers to skip, the opposite sense of a camera's culling mask.
        const uint32_t ignored = static_cast<uint32_t>(p->ignoreLayers);
        for (size_t i = 0; i < opaqueCount; ++i) {
            const Item& item = items[i];
            if ((ignored & LayerMask::maskOf(item.renderer->gameObject().layer())) != 0 ||
                !volume.intersects(item.piece.bounds)) {
                continue;
            }
            ObjectState os;
            os.model = item.piece.localToWorld;
            os.receiveShadows = item.renderer->receiveShadows;
            // The projector's material draws the piece's own geometry, and this matrix, passed by
            // name, lets its shader find where each point falls in the projection.
            os.extraMatrixName = "_ProjectorMatrix";
            os.extraMatrix = matrix;
            drawPasses(*p->material, *p->material->shader(), -1, os, vs, lighting,
                       item.piece.mesh->gpuHandle(), item.piece.firstIndex, item.piece.indexCount,
                       device);
        }
    }
}

void SceneRenderer::drawSkybox(const View& view, const ViewState& vs, const LightingState& lighting,
                               RenderDevice& device) {
    if (view.clearFlags != CameraClearFlags::Skybox || !view.skybox || !view.skybox->shader()) {
        return;
    }
    Shader& shader = *view.skybox->shader();
    ObjectState os;
    // The box is centred on the eye and grows with the near plane, so that near clipping does not
    // cut it open: a near distance of 1 gives a scale of 4, while 0.1 would give 0.4 and is raised
    // to 1.
    const float scale = std::max(1.0f, view.nearClip * 4.0f);
    os.model = glm::scale(glm::translate(Matrix4x4(1.0f), vs.position), Vector3(scale));
    const GpuHandle mesh = skyMesh_->gpuHandle();
    for (size_t i = 0; i < shader.passes().size(); ++i) {
        const ShaderPass& pass = shader.passes()[i];
        if (!isColourPass(pass)) {
            continue;
        }
        RenderState state = pass.state;
        // The box is seen from inside, hence no culling. It writes no depth, so it cannot hide the
        // transparent pieces drawn after it, and the depth test keeps it off pixels where nearer
        // opaque pieces were drawn.
        state.cull = CullMode::Off;
        state.depthWrite = false;
        state.depthTest = CompareFunction::LessEqual;
        submitter_.draw(device, vs, lighting, os, *view.skybox, shader, static_cast<int>(i), mesh,
                        0, skyMesh_->indexCount(), false, &state);
    }
}

// Picks the smallest active probe volume containing the point, so a room's probe beats the one
// around the whole building: 4 x 3 x 5 = 60 wins over 10 x 10 x 10 = 1000. Equal volumes keep the
// first found, and 0 means no probe applies.
GpuHandle SceneRenderer::probeCubeFor(const Vector3& point) const {
    GpuHandle best = 0;
    float bestVolume = 0.0f;
    for (ReflectionProbe* p : ReflectionProbe::all()) {
        const auto& tex = p->texture();
        // The cube being drawn is left out, as sampling a texture while rendering into it gives
        // undefined results.
        if (!tex || tex.get() == probeBeingDrawn_ || !p->isActiveAndEnabled()) {
            continue;
        }
        const Bounds b = p->bounds();
        if (!b.contains(point)) {
            continue;
        }
        const Vector3 s = b.size();
        const float volume = s.x * s.y * s.z;
        if (best == 0 || volume < bestVolume) {
            best = tex->gpuHandle();
            bestVolume = volume;
        }
    }
    return best;
}

const std::shared_ptr<RenderTexture>& SceneRenderer::scratch(int slot, int width, int height) {
    auto& rt = scratch_[slot];
    // Compares the requested size, not the actual one: the device may create a smaller image, and
    // comparing that would rebuild it on every call.
    if (!rt || rt->requestedWidth() != width || rt->requestedHeight() != height) {
        rt = std::make_shared<RenderTexture>(width, height, 24);
        rt->name = "camera image " + std::to_string(slot);
        rt->wrapMode = WrapMode::Clamp;
    }
    return rt;
}

// Draws the six faces through the same path as a camera, but without hooks, shadow pass or image
// effects.
void SceneRenderer::renderProbe(ReflectionProbe& probe) {
    RenderDevice* device = RenderDevice::current();
    if (device == nullptr) {
        return;
    }
    const auto& cube = probe.textureForRender();
    const GpuHandle target = cube->gpuHandle();
    const int res = cube->width();
    probeBeingDrawn_ = cube.get();
    View v;
    // A square 90 degree view for each face, so that the six together cover every direction
    // without gaps or overlap.
    v.projection =
        glm::perspective(90.0f * kDegToRad, 1.0f, probe.nearClipPlane, probe.farClipPlane);
    v.nearClip = probe.nearClipPlane;
    v.farClip = probe.farClipPlane;
    // The same formula as in viewOf(), where the projection entry is 1 at 90 degrees: a cube of
    // 256 gives 128 at bias 1.
    v.lodScale = 0.5f * static_cast<float>(res) * QualitySettings::lodBias();
    v.target = target;
    v.targetWidth = res;
    v.targetHeight = res;
    v.intoTexture = true;
    // Tells drawView() to reverse the winding, which cubeFaceView() mirrors.
    v.mirrored = true;
    v.viewport = {0, 0, res, res};
    v.cullingMask = static_cast<uint32_t>(probe.cullingMask);
    v.clearFlags = probe.clearFlags == ReflectionProbeClearFlags::Skybox
                       ? CameraClearFlags::Skybox
                       : CameraClearFlags::SolidColor;
    v.background = probe.backgroundColor;
    v.skybox = RenderSettings::skybox();
    const Vector3 eye = probe.transform().position();
    for (int face = 0; face < 6; ++face) {
        ++RenderStats::counter().cameraRenders;
        v.view = cubeFaceView(face, eye);
        v.cubeFace = face;
        // Each face looks another way, so culling is done afresh for each one.
        const Frustum frustum(v.projection * v.view);
        const BuffersScope buffers(*this);
        buffers->visible.clear();
        cull(v, frustum, buffers->visible);
        drawView(v, frustum, buffers->visible, *device);
    }
    // Must be reset, or probeCubeFor() would go on leaving this cube out of later views.
    probeBeingDrawn_ = nullptr;
    cube->lastRenderedFrame = RenderStats::frameIndex();
}

}  // namespace engine
