/*
 * Draws the interface over the finished frame as one indexed mesh. The overlay handler calls
 * drawUi, which recaptures the frame, collects its quads, fetches a mesh for them and issues one
 * draw per texture run. A single process-wide UiDrawState carries the buffers and the last mesh
 * from frame to frame. Its quads must be filled before meshFor is called, since that compares them
 * with the ones last uploaded.
 */
#include "engine/ui/ui_renderer.h"

#include <cmath>
#include <cstdint>
#include <iterator>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/render/assets/shader.h"
#include "engine/render/assets/texture.h"
#include "engine/render/device/render_device.h"
#include "engine/render/device/render_stats.h"
#include "engine/render/pipeline/render_pipeline.h"
#include "engine/ui/ui_frame.h"

namespace engine {
namespace {

constexpr const char* kShaderName = "UI/Default";

// The frame's quads as vertex streams: four vertices and six indices each.
struct QuadMesh {
    std::vector<Vector3> positions;
    std::vector<Vector4> colors;
    std::vector<Vector2> uv;
    // A build fills just one of the two index lists; meshFor tells the format by which one is
    // empty.
    std::vector<uint32_t> indices32;
    std::vector<uint16_t> indices16;
};

void buildMesh(const std::vector<UiQuad>& quads, QuadMesh& m) {
    m.positions.clear();
    m.colors.clear();
    m.uv.clear();
    m.indices32.clear();
    m.indices16.clear();
    const size_t vertexCount = quads.size() * 4;
    // Sixteen-bit indices are kept while the vertex count fits in 65535: 16383 quads make 65532
    // vertices and stay narrow, 16384 make 65536 and go wide.
    const bool wide = vertexCount > 0xFFFF;
    for (const UiQuad& q : quads) {
        const auto base = static_cast<uint32_t>(m.positions.size());
        const Vector4 c = q.color.toVector();
        // Top-left, top-right, bottom-right, bottom-left; uv y runs up.
        const Vector3 corners[] = {{q.rect.x, q.rect.y, 0.0f},
                                   {q.rect.right(), q.rect.y, 0.0f},
                                   {q.rect.right(), q.rect.bottom(), 0.0f},
                                   {q.rect.x, q.rect.bottom(), 0.0f}};
        if (q.rotation == 0.0f) {
            m.positions.insert(m.positions.end(), std::begin(corners), std::end(corners));
        } else {
            // Screen y runs down, so anticlockwise is a negative turn in these coordinates.
            const float a = q.rotation * kDegToRad;
            const float c = std::cos(a);
            const float s = std::sin(a);
            const Vector2 mid = q.rect.center();
            for (const Vector3& p : corners) {
                const float dx = p.x - mid.x;
                const float dy = p.y - mid.y;
                // Check with a turn of 90 degrees, where c is 0 and s is 1: a point one unit right
                // of the middle lands one unit above it, at mid.y - 1.
                m.positions.push_back({mid.x + dx * c + dy * s, mid.y - dx * s + dy * c, 0.0f});
            }
        }
        // The colour c again; the cosine of the same name ended with the block above.
        m.colors.insert(m.colors.end(), {c, c, c, c});
        // uv holds left, bottom, right, top in x, y, z, w. For 0, 0, 1, 1 the top-left corner gets
        // (0, 1) and the bottom-right (1, 0).
        m.uv.insert(m.uv.end(),
                    {{q.uv.x, q.uv.w}, {q.uv.z, q.uv.w}, {q.uv.z, q.uv.y}, {q.uv.x, q.uv.y}});
        // Two triangles sharing the diagonal from top-left to bottom-right. The third quad has
        // base 8 and gives 8, 9, 10, 8, 10, 11.
        const uint32_t quad[] = {base, base + 1, base + 2, base, base + 2, base + 3};
        if (wide) {
            m.indices32.insert(m.indices32.end(), std::begin(quad), std::end(quad));
        } else {
            m.indices16.insert(m.indices16.end(), std::begin(quad), std::end(quad));
        }
    }
}

// What the interface drew last: an unchanged interface draws its mesh again, and every buffer
// is reused so a steady frame allocates nothing. Never freed: the mesh may outlive its device.
struct UiDrawState {
    UiFrame frame;
    std::vector<UiQuad> quads;
    // The quads gpuMesh was built from, kept to compare with the current ones.
    std::vector<UiQuad> meshQuads;
    QuadMesh mesh;
    GpuHandle gpuMesh = 0;
    // Serial of the device that made gpuMesh; the handle has no meaning on another.
    uint64_t gpuDevice = 0;
    size_t meshesMade = 0;
};

UiDrawState& drawState() {
    static auto* state = new UiDrawState();
    return *state;
}

// The mesh of `quads` on `device`, made again only when they differ from the last ones.
GpuHandle meshFor(RenderDevice& device, UiDrawState& st) {
    if (st.gpuMesh != 0 && st.gpuDevice == device.serial() && st.quads == st.meshQuads) {
        return st.gpuMesh;
    }
    // A mesh from an earlier device is simply forgotten, as its handle must not be passed to this
    // one.
    if (st.gpuMesh != 0 && st.gpuDevice == device.serial()) {
        device.destroyMesh(st.gpuMesh);
    }
    // Copied rather than moved, because drawUi still reads st.quads for its draw runs.
    st.meshQuads = st.quads;
    buildMesh(st.quads, st.mesh);
    MeshUpload upload;
    upload.positions = &st.mesh.positions;
    upload.colors = &st.mesh.colors;
    upload.uv = &st.mesh.uv;
    const bool wide = !st.mesh.indices32.empty();
    upload.indices =
        wide ? static_cast<const void*>(st.mesh.indices32.data()) : st.mesh.indices16.data();
    upload.indexCount = st.quads.size() * 6;
    upload.indexFormat = wide ? IndexFormat::UInt32 : IndexFormat::UInt16;
    st.gpuMesh = device.createMesh(upload);
    st.gpuDevice = device.serial();
    ++st.meshesMade;
    return st.gpuMesh;
}

}  // namespace

size_t uiMeshesMade() {
    return drawState().meshesMade;
}

void drawUi(RenderDevice& device) {
    UiDrawState& st = drawState();
    st.frame.recapture();
    st.frame.quads(st.quads);
    // Leaves the kept mesh alone, so the same quads coming back later need no new upload.
    if (st.quads.empty()) {
        return;
    }
    const std::vector<UiQuad>& quads = st.quads;
    const std::shared_ptr<Shader> shader = Shader::find(kShaderName);
    // Zero covers both a shader that was not found and one that yields no program.
    const GpuHandle program = shader ? shader->program(0, {}) : 0;
    if (program == 0) {
        struct Reported {
            bool value = false;
        };
        // The flag lives in the current Context, so the error is logged once there instead of
        // every frame.
        if (bool& reported = Context::current().state<Reported>().value; !reported) {
            reported = true;
            Log::engineError(std::string("shader ") + kShaderName +
                             " is unavailable; the interface is not drawn");
        }
        return;
    }
    // Fetched only once there is a program, so nothing is uploaded that could not be drawn.
    const GpuHandle mesh = meshFor(device, st);

    const float w = static_cast<float>(Screen::displayWidth());
    const float h = static_cast<float>(Screen::displayHeight());
    // A zero-sized display gets 0 for its reciprocal instead of a division by zero.
    const float screenParams[4] = {w, h, w > 0 ? 1.0f / w : 0.0f, h > 0 ? 1.0f / h : 0.0f};
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float identityST[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    const RenderState state = shader->passes().front().state;

    size_t first = 0;
    while (first < quads.size()) {
        // One draw per run of quads with the same texture keeps the draw order exact.
        size_t end = first + 1;
        // Only neighbours are joined: textures A, A, B, A take three draws, the second with
        // firstIndex 12 and indexCount 6.
        while (end < quads.size() && quads[end].texture == quads[first].texture) {
            ++end;
        }
        UniformValue uniforms[4];
        uniforms[0] = {"u_ScreenParams", UniformValue::Kind::Vec4, screenParams};
        uniforms[1] = {"_Color", UniformValue::Kind::Vec4, white};
        uniforms[2] = {"_MainTex_ST", UniformValue::Kind::Vec4, identityST};
        uniforms[3].name = "_MainTex";
        uniforms[3].kind = UniformValue::Kind::Texture;
        uniforms[3].texture =
            quads[first].texture != nullptr ? quads[first].texture->gpuHandle() : 0;

        DrawCall call;
        call.program = program;
        call.mesh = mesh;
        call.firstIndex = first * 6;
        call.indexCount = (end - first) * 6;
        call.state = state;
        // Points at the local array, which must stay in place until draw returns.
        call.uniforms = uniforms;
        call.uniformCount = 4;
        device.draw(call);
        RenderStats::counter().drawCalls += 1;
        RenderStats::counter().triangles += static_cast<int>((end - first) * 2);
        first = end;
    }
}

void installUiOverlay() {
    // Once per engine: the overlay event's handlers end with it.
    struct Installed {
        bool value = false;
    };
    // Kept in the Context rather than a static, so a new context subscribes again.
    bool& installed = Context::current().state<Installed>().value;
    if (installed) {
        return;
    }
    installed = true;
    RenderSystem::onOverlay.subscribeForever([] {
        // Looked up at each overlay, so a replaced device is picked up and without one nothing is
        // drawn.
        if (RenderDevice* device = RenderDevice::current()) {
            drawUi(*device);
        }
    });
}

}  // namespace engine
