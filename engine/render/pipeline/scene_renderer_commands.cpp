/*
 * Walks the command lists a camera holds for one event, in the order the camera returns them. Each
 * list starts from the view's own matrices and target size, held in local copies; target and
 * matrix commands change these copies and rebuild the ViewState that later draws read. Draws go
 * through drawPasses with the command's material in place of the renderer's own. A list's matrices
 * end with it, and a list that left the view's target has it bound again at the end.
 */
#include "engine/render/assets/material.h"
#include "engine/render/assets/mesh.h"
#include "engine/render/assets/texture.h"
#include "engine/render/device/render_stats.h"
#include "engine/render/pipeline/scene_renderer.h"
#include "engine/render/scene/command_buffer.h"
#include "engine/render/scene/render_settings.h"

// SceneRenderer's replay of a camera's command lists.
namespace engine {

void SceneRenderer::runCommandBuffers(const View& view, CameraEvent event, const ViewState& vs,
                                      const LightingState& lighting, RenderDevice& device) {
    if (view.camera == nullptr) {
        return;
    }
    const auto buffers = view.camera->commandBuffers(event);
    for (const auto& buffer : buffers) {
        replay(*buffer, view, vs, lighting, device);
    }
}

void SceneRenderer::replay(const CommandBuffer& buffer, const View& view, const ViewState& base,
                           const LightingState& lighting, RenderDevice& device) {
    using Kind = CommandBuffer::Command::Kind;
    Matrix4x4 viewMatrix = view.view;
    Matrix4x4 projection = view.projection;
    int width = view.targetWidth;
    int height = view.targetHeight;
    bool intoTexture = view.intoTexture;
    ViewState vs = base;
    // Draws read vs and not the locals, so each command that changes a matrix or the target has to
    // call this afterwards. The winding flag is not among make()'s arguments and is set again
    // here.
    auto remake = [&] {
        vs = ViewState::make(viewMatrix, projection, view.nearClip, view.farClip, width, height,
                             intoTexture, device);
        vs.invertWinding = GL::invertCulling();
    };
    bool moved = false;
    for (const auto& cmd : buffer.commands()) {
        switch (cmd.kind) {
            case Kind::SetRenderTarget:
                // A null target stands for the view's own, with its cube face and viewport.
                if (cmd.target) {
                    device.setRenderTarget(cmd.target->gpuHandle(), 0);
                    width = cmd.target->width();
                    // Cube faces are square, so the width serves for both sides; face 0 is the one
                    // bound.
                    height = cmd.target->isCube() ? width : cmd.target->height();
                    device.setViewport({0, 0, width, height});
                    intoTexture = true;
                    cmd.target->lastRenderedFrame = RenderStats::frameIndex();
                    moved = true;
                } else {
                    device.setRenderTarget(view.target, view.cubeFace);
                    device.setViewport(view.viewport);
                    width = view.targetWidth;
                    height = view.targetHeight;
                    intoTexture = view.intoTexture;
                }
                remake();
                break;
            case Kind::SetViewProjection:
                viewMatrix = cmd.view;
                projection = cmd.projection;
                remake();
                break;
            // Clears keep inside the viewport, which after a switch to a texture is the whole
            // image.
            case Kind::ClearRenderTarget:
                device.clear(cmd.clearColor, cmd.clearDepth, cmd.color);
                break;
            case Kind::DrawRenderer: {
                Renderer* r = cmd.renderer.get();
                if (r == nullptr || !cmd.material || !cmd.material->shader()) {
                    break;
                }
                PieceRequest request;
                request.viewPosition = vs.position;
                request.lodScale = view.lodScale;
                request.allSubMeshes = true;
                // pieces_ is a member reused by each such draw; cleared so that only this
                // renderer's pieces are walked.
                pieces_.clear();
                r->collectPieces(request, pieces_);
                for (const RenderPiece& piece : pieces_) {
                    if (piece.subMesh != cmd.subMesh) {
                        continue;
                    }
                    ObjectState os;
                    os.model = piece.localToWorld;
                    os.receiveShadows = r->receiveShadows;
                    os.chooseLights(lighting, piece.bounds);
                    drawPasses(*cmd.material, *cmd.material->shader(), cmd.pass, os, vs, lighting,
                               piece.mesh->gpuHandle(), piece.firstIndex, piece.indexCount, device);
                }
                break;
            }
            case Kind::DrawMesh: {
                if (!cmd.mesh || !cmd.material || !cmd.material->shader() || cmd.subMesh < 0 ||
                    cmd.subMesh >= cmd.mesh->subMeshCount()) {
                    break;
                }
                // There are no piece bounds to choose lights by here, so os keeps its default
                // lights.
                ObjectState os;
                os.model = cmd.matrix;
                const size_t first = cmd.mesh->indexStart(cmd.subMesh);
                // A sub-mesh ends where the next begins: starts of 0, 36 and 60 give sub-mesh 1
                // first = 36, count = 24. The last one relies on indexStart() accepting
                // subMeshCount().
                const size_t count = cmd.mesh->indexStart(cmd.subMesh + 1) - first;
                drawPasses(*cmd.material, *cmd.material->shader(), cmd.pass, os, vs, lighting,
                           cmd.mesh->gpuHandle(), first, count, device);
                break;
            }
        }
    }
    // What the view draws next expects its own target and viewport. The caller's ViewState needs
    // no restoring, as only the copy changed.
    if (moved) {
        device.setRenderTarget(view.target, view.cubeFace);
        device.setViewport(view.viewport);
    }
}

}  // namespace engine
