/*
 * Implements the render device on OpenGL ES 3.0. Create calls store GL objects in tables keyed by
 * handle; draw looks the handles up, applies render state, sets the uniforms, fills in the
 * samplers and blocks the call left out, and issues the GL draw. The used program, bound vertex
 * array, render state and current target are remembered between calls to save work. Code that
 * changes one of those bindings along the way must therefore restore it or reset the remembered
 * value, or a later draw skips a bind it needs.
 */
#include "engine/render/gl/gl_device.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/render/gl/gl_mesh.h"
#include "engine/render/gl/gl_program.h"
#include "engine/render/gl/gl_state.h"
#include "engine/render/gl/gl_texture.h"

namespace engine {

namespace {

// Uniform blocks bigger than this buy nothing for skinning-sized arrays and cost per draw.
constexpr int kMatrixArrayCap = 1024;

// glGetString returns null when it fails, and building a std::string from null is undefined, so a
// failure becomes an empty string.
std::string glString(GLenum name) {
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text ? text : "";
}

// Compares whole names from the indexed list, so an extension whose name merely begins with the
// wanted one does not count.
bool hasGlExtension(const char* name) {
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const auto* ext =
            reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (ext != nullptr && std::strcmp(ext, name) == 0) {
            return true;
        }
    }
    return false;
}

DeviceLimits queryLimits() {
    DeviceLimits limits;
    const auto read = [](GLenum name, int& into) {
        GLint value = 0;
        glGetIntegerv(name, &value);
        // Every GLES 3.0 device holds the minimum, whatever a driver reports below it.
        into = std::max<int>(value, DeviceLimits::kGles3Minimum);
    };
    read(GL_MAX_TEXTURE_SIZE, limits.maxTextureSize);
    read(GL_MAX_CUBE_MAP_TEXTURE_SIZE, limits.maxCubeMapSize);
    read(GL_MAX_RENDERBUFFER_SIZE, limits.maxRenderbufferSize);
    // GL writes two values for this query, width then height, so it cannot go through read, which
    // has room for one.
    GLint viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    limits.maxViewportWidth = std::max<int>(viewport[0], DeviceLimits::kGles3Minimum);
    limits.maxViewportHeight = std::max<int>(viewport[1], DeviceLimits::kGles3Minimum);
    return limits;
}

// Draws through one GL ES 3.0 context; resources live in handle tables keyed by GpuHandle.
class GlDevice final : public RenderDevice {
public:
    GlDevice(int width, int height, bool offscreen, std::function<void()> swap)
        : offscreen_(offscreen), swap_(std::move(swap)) {
        name_ = glString(GL_VERSION) + " (" + glString(GL_RENDERER) + ")";
        deviceName_ = glString(GL_RENDERER);
        GLint blockSize = 0;
        glGetIntegerv(GL_MAX_UNIFORM_BLOCK_SIZE, &blockSize);
        // A mat4 takes 64 bytes: a 16384-byte block holds 256 matrices, and the cap takes effect
        // for blocks above 65536 bytes.
        maxMatrices_ = std::min(blockSize / 64, kMatrixArrayCap);
        limits_ = queryLimits();
        caps_.floatColor = hasGlExtension("GL_EXT_color_buffer_float");
        caps_.floatLinear = hasGlExtension("GL_OES_texture_float_linear");
        setDefaultVertexAttributes();

        // Six texels of four bytes, one for each face of the 1x1 cube map; the 2D texture needs
        // just the first.
        const uint8_t white[6 * 4] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                      255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
        white2D_ = GlTexture::create(
            {1, 1, TextureFormat::ARGB32, FilterMode::Point, WrapMode::Repeat, false, false},
            white);
        whiteCube_ = GlTexture::create(
            {1, 1, TextureFormat::ARGB32, FilterMode::Point, WrapMode::Clamp, false, true}, white);
        // Must come before resizeScreen, which clears an offscreen screen through state_. The
        // limits queried above are needed there too, to fit the size.
        state_.reset();
        resizeScreen(width, height);
        setRenderTarget(0, 0);
    }

    // The GL objects in these tables are plain names that need an explicit destroy, so the context
    // must still be current when the device goes away.
    ~GlDevice() override {
        for (auto& [handle, mesh] : meshes_) {
            mesh.destroy();
        }
        for (auto& [handle, texture] : textures_) {
            texture.destroy();
        }
        for (auto& [handle, target] : targets_) {
            target.destroy();
        }
        programs_.clear();
        screen_.destroy();
        white2D_.destroy();
        whiteCube_.destroy();
    }

    GraphicsDeviceType type() const override { return GraphicsDeviceType::OpenGLES3; }
    std::string name() const override { return name_; }
    std::string deviceName() const override { return deviceName_; }
    int maxUniformBlockMatrices() const override { return maxMatrices_; }
    DeviceLimits limits() const override { return limits_; }

    GpuHandle createMesh(const MeshUpload& mesh) override {
        // All tables share this counter, which starts at 1. That leaves 0 free to mean failure or
        // the screen, and lets bindSampler look a handle up among textures and then targets
        // without mixing them up.
        GpuHandle handle = nextHandle_++;
        meshes_.emplace(handle, GlMesh::create(mesh));
        // GlMesh::create ends with vertex array 0 bound. Without this reset, the next draw of the
        // mesh that was bound before would skip its bind and draw from no vertex array.
        boundVao_ = 0;
        return handle;
    }

    void destroyMesh(GpuHandle handle) override {
        auto it = meshes_.find(handle);
        if (it != meshes_.end()) {
            it->second.destroy();
            meshes_.erase(it);
        }
        // GL may give a deleted vertex array's name to a new mesh. Forgetting the binding keeps
        // that mesh from being taken for one already bound.
        glBindVertexArray(0);
        boundVao_ = 0;
    }

    GpuHandle createTexture(const TextureDesc& desc, const void* pixels) override {
        // A cube map is judged by its width alone here and in the limit check below, since its
        // faces are square.
        if (desc.width <= 0 || (!desc.cube && desc.height <= 0)) {
            Log::engineError("texture size " + std::to_string(desc.width) + "x" +
                             std::to_string(desc.height) + " refused");
            return 0;
        }
        // Textures arrive already fitted; an image past the limit would abort inside the driver.
        const int limit = desc.cube ? limits_.maxCubeMapSize : limits_.maxTextureSize;
        if (desc.width > limit || (!desc.cube && desc.height > limit)) {
            Log::engineError("texture size " + std::to_string(desc.width) + "x" +
                             std::to_string(desc.height) + " is past the device's limit " +
                             std::to_string(limit) + "; refused");
            return 0;
        }
        GpuHandle handle = nextHandle_++;
        textures_.emplace(handle, GlTexture::create(desc, pixels));
        return handle;
    }

    void updateTexture(GpuHandle handle, const TextureDesc& desc, const void* pixels) override {
        auto it = textures_.find(handle);
        if (it != textures_.end()) {
            it->second.update(desc, pixels);
        }
    }

    void updateTextureRegion(GpuHandle handle, const IntRect& region, const void* pixels) override {
        auto it = textures_.find(handle);
        // The region must lie wholly inside the texture: 4 texels from x 13 in a 16-wide texture
        // end at 17 and are ignored. Cube maps are left out because a region names no face.
        if (it == textures_.end() || it->second.desc.cube || region.x < 0 || region.y < 0 ||
            region.width <= 0 || region.height <= 0 ||
            region.x + region.width > it->second.desc.width ||
            region.y + region.height > it->second.desc.height) {
            return;
        }
        it->second.updateRegion(region, pixels);
    }

    void destroyTexture(GpuHandle handle) override {
        auto it = textures_.find(handle);
        if (it != textures_.end()) {
            it->second.destroy();
            textures_.erase(it);
        }
    }

    GpuHandle createRenderTarget(const RenderTargetDesc& desc) override {
        if (desc.width <= 0 || (!desc.cube && desc.height <= 0)) {
            Log::engineError("render target size " + std::to_string(desc.width) + "x" +
                             std::to_string(desc.height) + " refused");
            return 0;
        }
        // The second argument says whether a colour target also wants a depth buffer. A Depth
        // target is itself the depth, so it passes false whatever its depthBits.
        const int limit = limits_.maxTargetSide(
            desc.cube, desc.depthBits > 0 && desc.format != TextureFormat::Depth);
        if (desc.width > limit || (!desc.cube && desc.height > limit)) {
            Log::engineError("render target size " + std::to_string(desc.width) + "x" +
                             std::to_string(desc.height) + " is past the device's limit " +
                             std::to_string(limit) + "; refused");
            return 0;
        }
        GlRenderTarget target;
        std::string error;
        bool ok = GlRenderTarget::create(desc, caps_, target, &error);
        if (ok) {
            clearFresh(target);
        }
        // Clearing the new target left its framebuffer bound. The current one is bound again
        // before the error check, so a failed create also returns with drawing going where it went
        // before.
        bindTarget(currentTarget_, currentFace_);
        if (!ok) {
            Log::engineError(error);
            return 0;
        }
        GpuHandle handle = nextHandle_++;
        targets_.emplace(handle, target);
        return handle;
    }

    void destroyRenderTarget(GpuHandle handle) override {
        auto it = targets_.find(handle);
        if (it == targets_.end()) {
            return;
        }
        it->second.destroy();
        targets_.erase(it);
        // Drawing cannot go on into a target that is gone, so the screen takes over, along with
        // its full viewport.
        if (currentTarget_ == handle) {
            setRenderTarget(0, 0);
        }
    }

    GpuHandle createProgram(const ProgramSource& source, std::string* error) override {
        std::unique_ptr<GlProgram> program = GlProgram::build(source, error);
        // A build may change which program is in use, so the remembered one is dropped, even when
        // the build failed. No valid program has id 0, so the next draw calls glUseProgram.
        usedProgram_ = 0;
        if (!program) {
            return 0;
        }
        GpuHandle handle = nextHandle_++;
        programs_.emplace(handle, std::move(program));
        return handle;
    }

    void destroyProgram(GpuHandle handle) override {
        programs_.erase(handle);
        // GL keeps a deleted program alive while it is in use, so unbinding lets it go. Clearing
        // the remembered id also stops a new program that reuses it from looking bound.
        glUseProgram(0);
        usedProgram_ = 0;
    }

    // Switches drawing to a target and resets the viewport to its full size, so a caller that
    // wants a smaller rectangle must call setViewport afterwards. An unknown handle becomes 0
    // first, which is why targets_.at below cannot throw.
    void setRenderTarget(GpuHandle handle, int cubeFace) override {
        if (handle != 0 && targets_.find(handle) == targets_.end()) {
            Log::engineError("render target " + std::to_string(handle) +
                             " unknown; drawing "
                             "to the screen");
            handle = 0;
        }
        currentTarget_ = handle;
        currentFace_ = cubeFace;
        bindTarget(handle, cubeFace);
        int width = screenWidth_;
        int height = screenHeight_;
        if (handle != 0) {
            const GlRenderTarget& target = targets_.at(handle);
            width = target.width;
            height = target.height;
        }
        setViewport({0, 0, width, height});
    }

    void setViewport(const IntRect& pixels) override {
        // Kept because clear needs the rectangle for its scissor box.
        viewport_ = pixels;
        glViewport(pixels.x, pixels.y, pixels.width, pixels.height);
    }

    void clear(bool color, bool depth, const Color& colour) override {
        GLbitfield mask = 0;
        if (color) {
            glClearColor(colour.r, colour.g, colour.b, colour.a);
            // glClear obeys the write masks, so after a draw with colour writes off it would leave
            // the colour untouched. Going through state_ keeps its record of the mask right; depth
            // below works the same way.
            state_.setColorWrite(true);
            mask |= GL_COLOR_BUFFER_BIT;
        }
        if (depth) {
            state_.setDepthWrite(true);
            mask |= GL_DEPTH_BUFFER_BIT;
        }
        if (mask == 0) {
            return;
        }
        // A camera's viewport clears only its own rectangle.
        glEnable(GL_SCISSOR_TEST);
        glScissor(viewport_.x, viewport_.y, viewport_.width, viewport_.height);
        glClear(mask);
        // The scissor test is on only within this method. Left on, it would clip later draws and
        // keep clearFresh from clearing whole targets.
        glDisable(GL_SCISSOR_TEST);
    }

    void draw(const DrawCall& call) override;

    bool readScreen(int width, int height, std::vector<uint8_t>& rgba) override {
        // Refusing sizes past the screen keeps the first row from going negative: 100 rows of a
        // 600-row screen start at row 500.
        if (width <= 0 || height <= 0 || width > screenWidth_ || height > screenHeight_) {
            return false;
        }
        // The top rows of the screen: GL counts rows from the bottom.
        readPixelsTopDown(offscreen_ ? screen_.framebuffer : 0, screenHeight_ - height, width,
                          height, false, rgba);
        // The read works on the screen's framebuffer, which may not be the one being drawn to, so
        // the current target is bound again.
        bindTarget(currentTarget_, currentFace_);
        return true;
    }

    bool readRenderTarget(GpuHandle handle, std::vector<uint8_t>& rgba) override;

    void resizeScreen(int width, int height) override {
        // An empty size is ignored and the old screen stays as it was.
        if (width <= 0 || height <= 0) {
            return;
        }
        const ImageSize fitted = fitWithinLimit(width, height, limits_.maxScreenSide());
        if (fitted.width != width || fitted.height != height) {
            Log::engineWarning("screen " + std::to_string(width) + "x" + std::to_string(height) +
                               " is past the device's limit " +
                               std::to_string(limits_.maxScreenSide()) + "; drawing " +
                               std::to_string(fitted.width) + "x" + std::to_string(fitted.height));
            width = fitted.width;
            height = fitted.height;
        }
        // The fitted size is what gets stored, so the screen viewport and the bounds in readScreen
        // follow it and not the size asked for.
        screenWidth_ = width;
        screenHeight_ = height;
        // The offscreen framebuffer is made anew, so its old picture is lost and the new one
        // starts cleared.
        if (offscreen_) {
            screen_.destroy();
            std::string error;
            RenderTargetDesc desc{
                width,           height, 24, TextureFormat::Default, FilterMode::Point,
                WrapMode::Clamp, false};
            if (GlRenderTarget::create(desc, caps_, screen_, &error)) {
                clearFresh(screen_);
            } else {
                Log::engineError("offscreen screen: " + error);
            }
        }
        // When the screen is the current target, its viewport must follow the new size. Another
        // target has not changed size, so just its framebuffer is bound again and the viewport
        // stays as the caller set it.
        if (currentTarget_ == 0) {
            setRenderTarget(0, 0);
        } else {
            bindTarget(currentTarget_, currentFace_);
        }
    }

    void present() override {
        if (swap_) {
            swap_();
        } else {
            // With nothing to swap, the flush still sends the queued commands on to the GPU.
            glFlush();
        }
    }

private:
    // New storage holds whatever the driver left there; start every target from zero, depth 1.
    void clearFresh(GlRenderTarget& target) {
        // Both masks must be open, because glClear writes nothing to a buffer whose mask is off.
        state_.setColorWrite(true);
        state_.setDepthWrite(true);
        glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
        glClearColor(0, 0, 0, 0);
        glClearDepthf(1.0f);
        int faces = target.colorTarget == GL_TEXTURE_CUBE_MAP ? 6 : 1;
        // Counting down makes face 0 the last one bound on a cube map; a 2D target gets a single
        // pass with face 0.
        for (int face = faces - 1; face >= 0; --face) {
            target.bind(face);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
    }

    // Changes only the framebuffer binding, not currentTarget_ or the viewport, which makes it fit
    // for restoring the target after a detour. Handle 0 or one not in the table binds the screen,
    // which is a framebuffer of its own when offscreen.
    void bindTarget(GpuHandle handle, int face) {
        if (handle != 0) {
            auto it = targets_.find(handle);
            if (it != targets_.end()) {
                it->second.bind(face);
                return;
            }
        }
        glBindFramebuffer(GL_FRAMEBUFFER, offscreen_ ? screen_.framebuffer : 0);
    }

    // The GL texture and its kind for a sampled handle; white when unknown or 0.
    void bindSampler(const GlProgram::Uniform& sampler, GpuHandle handle);
    void setMatrixArray(const GlProgram& program, const UniformValue& value);
    void setUniform(const GlProgram& program, const UniformValue& value);

    bool offscreen_;
    std::function<void()> swap_;
    std::string name_;
    std::string deviceName_;
    int maxMatrices_ = 0;
    DeviceLimits limits_;
    GlTargetCaps caps_;

    GpuHandle nextHandle_ = 1;
    std::unordered_map<GpuHandle, GlMesh> meshes_;
    std::unordered_map<GpuHandle, GlTexture> textures_;
    std::unordered_map<GpuHandle, GlRenderTarget> targets_;
    std::unordered_map<GpuHandle, std::unique_ptr<GlProgram>> programs_;
    GlTexture white2D_;
    GlTexture whiteCube_;
    GlRenderTarget screen_;
    int screenWidth_ = 0;
    int screenHeight_ = 0;
    GpuHandle currentTarget_ = 0;
    int currentFace_ = 0;
    IntRect viewport_;
    GlUniformBuffers blockBuffers_;
    std::vector<uint32_t> samplerSetStamp_;  // by unit: the draw that last bound it
    std::vector<uint32_t> blockSetStamp_;    // by binding: the draw that last filled it
    // Raised at the start of each draw's uniform work, so the first draw is 1 and the zeroes in
    // new stamp entries read as not set. Comparing stamps saves clearing both vectors for each
    // draw.
    uint32_t drawStamp_ = 0;

    // Cached GL state, to skip redundant calls.
    GLuint usedProgram_ = 0;
    GLuint boundVao_ = 0;
    GlState state_;
};

// A handle of the wrong kind, such as a 2D texture for a cube sampler, leaves id at 0 and ends up
// white like an unknown one. Render targets are sampled through their colour texture.
void GlDevice::bindSampler(const GlProgram::Uniform& sampler, GpuHandle handle) {
    bool cube = sampler.type == GL_SAMPLER_CUBE;
    GLuint id = 0;
    if (handle != 0) {
        if (auto it = textures_.find(handle); it != textures_.end()) {
            if ((it->second.target == GL_TEXTURE_CUBE_MAP) == cube) {
                id = it->second.id;
            }
        } else if (auto target = targets_.find(handle); target != targets_.end()) {
            if ((target->second.colorTarget == GL_TEXTURE_CUBE_MAP) == cube) {
                id = target->second.color;
            }
        }
    }
    if (id == 0) {
        id = cube ? whiteCube_.id : white2D_.id;
    }
    // glBindTexture acts on the active unit, so the unit has to be chosen first.
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(sampler.unit));
    glBindTexture(cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, id);
}

void GlDevice::setMatrixArray(const GlProgram& program, const UniformValue& value) {
    // A uniform block of this name is preferred. The count is held at 0 or more because a negative
    // one would turn into a huge size_t; 50 matrices make 3200 bytes.
    if (const GlProgram::Block* block = program.block(value.name)) {
        blockBuffers_.upload(block->binding, block->dataSize, value.data,
                             static_cast<size_t>(std::max(value.count, 0)) * 64);
        // Marks the block as filled for this draw, so the pass over the blocks in draw leaves it
        // alone.
        blockSetStamp_[block->binding] = drawStamp_;
        return;
    }
    // A plain `uniform mat4 NAME[N]` works too, for small arrays.
    if (const GlProgram::Uniform* uniform = program.uniform(value.name)) {
        if (uniform->type == GL_FLOAT_MAT4 && value.data != nullptr) {
            // The count is held to the uniform's size: 60 matrices offered to an array of 32 send
            // the first 32.
            glUniformMatrix4fv(uniform->location, std::min(value.count, uniform->size), GL_FALSE,
                               value.data);
        }
    }
}

void GlDevice::setUniform(const GlProgram& program, const UniformValue& value) {
    using Kind = UniformValue::Kind;
    if (value.kind == Kind::Mat4Array) {
        setMatrixArray(program, value);
        return;
    }
    const GlProgram::Uniform* uniform = program.uniform(value);
    // A value the program has no uniform for is skipped without a message, so a call may carry
    // more than its shader uses.
    if (uniform == nullptr) {
        return;
    }
    if (value.kind == Kind::Texture) {
        // A texture value meant for a uniform without a unit is dropped; a negative unit would
        // index outside the stamps.
        if (uniform->unit >= 0) {
            bindSampler(*uniform, value.texture);
            samplerSetStamp_[static_cast<size_t>(uniform->unit)] = drawStamp_;
        }
        return;
    }
    program.setValue(*uniform, value);
}

void GlDevice::draw(const DrawCall& call) {
    auto programIt = programs_.find(call.program);
    auto meshIt = meshes_.find(call.mesh);
    if (programIt == programs_.end() || meshIt == meshes_.end()) {
        return;
    }
    const GlProgram& program = *programIt->second;
    const GlMesh& mesh = meshIt->second;
    size_t available = mesh.indexBuffer != 0 ? mesh.indexCount : mesh.vertexCount;
    // Clamping the start first keeps the subtraction below from wrapping. With 36 indices, a call
    // for 12 from index 30 draws 6, and one from index 40 is moved to 36, leaves 0 and returns
    // before any GL state changes.
    size_t first = std::min(call.firstIndex, available);
    size_t count = std::min(call.indexCount, available - first);
    if (count == 0) {
        return;
    }

    state_.apply(call.state);
    // Has to happen before the uniforms are set, because glUniform calls write to the program in
    // use.
    if (usedProgram_ != program.id()) {
        glUseProgram(program.id());
        usedProgram_ = program.id();
    }
    ++drawStamp_;
    // The stamps are indexed by unit, and the block stamps by binding, so both must stay below the
    // counts used as sizes here. The vectors grow to the largest program seen and are not shrunk.
    if (samplerSetStamp_.size() < program.samplers().size()) {
        samplerSetStamp_.resize(program.samplers().size(), 0);
    }
    if (blockSetStamp_.size() < program.blocks().size()) {
        blockSetStamp_.resize(program.blocks().size(), 0);
    }
    for (size_t i = 0; i < call.uniformCount; ++i) {
        setUniform(program, call.uniforms[i]);
    }
    // Samplers the call left out read white, never a stale texture of an earlier draw.
    for (const GlProgram::Uniform* sampler : program.samplers()) {
        if (samplerSetStamp_[static_cast<size_t>(sampler->unit)] != drawStamp_) {
            bindSampler(*sampler, 0);
        }
    }
    // GL leaves a draw undefined when an active uniform block has no buffer large enough, so
    // blocks the call did not fill go through ensure with their full size.
    for (const GlProgram::Block& block : program.blocks()) {
        if (blockSetStamp_[block.binding] != drawStamp_) {
            blockBuffers_.ensure(block.binding, block.dataSize);
        }
    }
    // The vertex array carries the attribute layout and the index buffer, so this one bind selects
    // the whole mesh.
    if (boundVao_ != mesh.vao) {
        glBindVertexArray(mesh.vao);
        boundVao_ = mesh.vao;
    }
    if (mesh.indexBuffer != 0) {
        // With an index buffer bound, GL reads the pointer argument as a byte offset: index 30 is
        // byte 60 with 16-bit indices and byte 120 with 32-bit ones.
        size_t indexBytes = mesh.indexType == GL_UNSIGNED_INT ? 4 : 2;
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), mesh.indexType,
                       reinterpret_cast<const void*>(first * indexBytes));
    } else {
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(first), static_cast<GLsizei>(count));
    }
}

bool GlDevice::readRenderTarget(GpuHandle handle, std::vector<uint8_t>& rgba) {
    auto it = targets_.find(handle);
    // A Depth target has no colour to read, so it fails just as an unknown handle does.
    if (it == targets_.end() || it->second.format == TextureFormat::Depth) {
        return false;
    }
    const GlRenderTarget& target = it->second;
    readPixelsTopDown(target.framebuffer, 0, target.width, target.height,
                      target.format == TextureFormat::RFloat, rgba);
    bindTarget(currentTarget_, currentFace_);
    return true;
}

}  // namespace

// The constructor queries GL and creates textures at once, so the context must be current before
// this call.
std::unique_ptr<RenderDevice> makeGlDevice(int screenWidth, int screenHeight, bool offscreenScreen,
                                           std::function<void()> swapBuffers) {
    return std::make_unique<GlDevice>(screenWidth, screenHeight, offscreenScreen,
                                      std::move(swapBuffers));
}

}  // namespace engine
