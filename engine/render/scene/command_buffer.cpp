/*
 * Records drawing work as a list of plain commands in call order. Each recorder fills a fresh
 * Command with its kind and the fields that kind uses, leaving the rest at their defaults, and
 * appends it. Nothing is checked or drawn here.
 */
#include "engine/render/scene/command_buffer.h"

namespace engine {

void CommandBuffer::setRenderTarget(std::shared_ptr<RenderTexture> target) {
    Command c;
    c.kind = Command::Kind::SetRenderTarget;
    c.target = std::move(target);
    commands_.push_back(std::move(c));
}

// Both matrices are copied now, so later changes to the caller's values do not reach the
// recording.
void CommandBuffer::setViewProjectionMatrices(const Matrix4x4& view, const Matrix4x4& projection) {
    Command c;
    c.kind = Command::Kind::SetViewProjection;
    c.view = view;
    c.projection = projection;
    commands_.push_back(std::move(c));
}

void CommandBuffer::clearRenderTarget(bool clearDepth, bool clearColor,
                                      const Color& backgroundColor) {
    Command c;
    c.kind = Command::Kind::ClearRenderTarget;
    c.clearDepth = clearDepth;
    c.clearColor = clearColor;
    c.color = backgroundColor;
    commands_.push_back(std::move(c));
}

void CommandBuffer::drawRenderer(Renderer* renderer, std::shared_ptr<Material> material,
                                 int subMesh, int pass) {
    Command c;
    c.kind = Command::Kind::DrawRenderer;
    c.renderer = renderer;
    c.material = std::move(material);
    c.subMesh = subMesh;
    c.pass = pass;
    commands_.push_back(std::move(c));
}

// The mesh and material are shared, not copied: the command keeps them alive until it is cleared,
// and edits made before replay will show.
void CommandBuffer::drawMesh(std::shared_ptr<Mesh> mesh, const Matrix4x4& matrix,
                             std::shared_ptr<Material> material, int subMesh, int pass) {
    Command c;
    c.kind = Command::Kind::DrawMesh;
    c.mesh = std::move(mesh);
    c.matrix = matrix;
    c.material = std::move(material);
    c.subMesh = subMesh;
    c.pass = pass;
    commands_.push_back(std::move(c));
}

}  // namespace engine
