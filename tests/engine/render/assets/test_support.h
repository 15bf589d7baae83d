#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/render/device/render_device.h"

namespace engine::test {

// The null device with counters and a switch to fail compiles, for checking what the assets ask
// of a device.
class CountingDevice : public RenderDevice {
public:
    CountingDevice() : inner_(makeNullDevice()) {}

    // The counters go up before the call is forwarded, so they count requests, including creations
    // that end in failure.
    int meshesCreated = 0, meshesDestroyed = 0;
    int texturesCreated = 0, texturesUpdated = 0, texturesDestroyed = 0;
    int targetsCreated = 0, targetsDestroyed = 0;
    int programsCreated = 0, programsDestroyed = 0;
    // One entry for each createProgram call, in call order.
    std::vector<ProgramSource> programSources;
    // When set, createProgram fails with this log.
    std::string failCompileWith;
    // The last mesh upload, copied.
    IndexFormat lastIndexFormat = IndexFormat::UInt16;
    size_t lastIndexCount = 0;
    std::vector<uint32_t> lastIndices;
    size_t lastVertexCount = 0;
    bool lastHadNormals = false;
    TextureDesc lastTexture;
    RenderTargetDesc lastTarget;

    GraphicsDeviceType type() const override { return inner_->type(); }
    std::string name() const override { return inner_->name(); }
    std::string deviceName() const override { return inner_->deviceName(); }
    int maxUniformBlockMatrices() const override { return inner_->maxUniformBlockMatrices(); }
    DeviceLimits limits() const override { return inner_->limits(); }
    GpuHandle createMesh(const MeshUpload& m) override {
        ++meshesCreated;
        lastIndexFormat = m.indexFormat;
        lastIndexCount = m.indexCount;
        // An upload without positions is recorded as zero vertices.
        lastVertexCount = m.positions ? m.positions->size() : 0;
        lastHadNormals = m.normals != nullptr;
        // Indices are widened to 32 bits so tests can compare them without caring about the
        // format. The pointer is read according to indexFormat and must hold indexCount entries;
        // with a count of 0 it is not touched.
        lastIndices.clear();
        for (size_t i = 0; i < m.indexCount; ++i) {
            lastIndices.push_back(m.indexFormat == IndexFormat::UInt16
                                      ? static_cast<const uint16_t*>(m.indices)[i]
                                      : static_cast<const uint32_t*>(m.indices)[i]);
        }
        return inner_->createMesh(m);
    }
    void destroyMesh(GpuHandle h) override {
        ++meshesDestroyed;
        inner_->destroyMesh(h);
    }
    GpuHandle createTexture(const TextureDesc& d, const void* p) override {
        ++texturesCreated;
        lastTexture = d;
        return inner_->createTexture(d, p);
    }
    void updateTexture(GpuHandle h, const TextureDesc& d, const void* p) override {
        ++texturesUpdated;
        inner_->updateTexture(h, d, p);
    }
    void destroyTexture(GpuHandle h) override {
        ++texturesDestroyed;
        inner_->destroyTexture(h);
    }
    GpuHandle createRenderTarget(const RenderTargetDesc& d) override {
        ++targetsCreated;
        lastTarget = d;
        return inner_->createRenderTarget(d);
    }
    void destroyRenderTarget(GpuHandle h) override {
        ++targetsDestroyed;
        inner_->destroyRenderTarget(h);
    }
    GpuHandle createProgram(const ProgramSource& s, std::string* error) override {
        ++programsCreated;
        // Recorded before the failure check, so a source that fails to compile can still be
        // inspected.
        programSources.push_back(s);
        // A forced failure returns handle 0 and never reaches the inner device. The caller must
        // pass a non-null error in this mode, as the log is written straight through it.
        if (!failCompileWith.empty()) {
            *error = failCompileWith;
            return 0;
        }
        return inner_->createProgram(s, error);
    }
    void destroyProgram(GpuHandle h) override {
        ++programsDestroyed;
        inner_->destroyProgram(h);
    }
    void setRenderTarget(GpuHandle t, int f) override { inner_->setRenderTarget(t, f); }
    void setViewport(const IntRect& r) override { inner_->setViewport(r); }
    void clear(bool c, bool d, const Color& k) override { inner_->clear(c, d, k); }
    void draw(const DrawCall& c) override { inner_->draw(c); }
    bool readScreen(int w, int h, std::vector<uint8_t>& p) override {
        return inner_->readScreen(w, h, p);
    }
    bool readRenderTarget(GpuHandle t, std::vector<uint8_t>& p) override {
        return inner_->readRenderTarget(t, p);
    }
    void resizeScreen(int w, int h) override { inner_->resizeScreen(w, h); }
    void present() override { inner_->present(); }

private:
    // The handles given to callers come from this device, so they mean nothing once the
    // CountingDevice is gone.
    std::unique_ptr<RenderDevice> inner_;
};

// Sets a device current for the test's duration (none when `device` is null).
class DeviceScope {
public:
    explicit DeviceScope(RenderDevice* device) : previous_(RenderDevice::current()) {
        RenderDevice::setCurrent(device);
    }
    ~DeviceScope() { RenderDevice::setCurrent(previous_); }

private:
    // Not owned. The earlier device has to outlive this scope, because the destructor makes it
    // current again.
    RenderDevice* previous_;
};

// Points Assets::root() somewhere for the test's duration.
class AssetRootScope {
public:
    explicit AssetRootScope(const std::filesystem::path& root) : previous_(Assets::root()) {
        Assets::setRoot(root);
    }
    ~AssetRootScope() { Assets::setRoot(previous_); }

private:
    std::filesystem::path previous_;
};

inline std::filesystem::path fixtures() {
    return RENDER_ASSET_FIXTURES;
}

// A fresh empty folder under the system temp folder, removed with the object.
class TempDir {
public:
    TempDir() {
        // The process id keeps parallel test processes apart and the counter keeps objects within
        // one process apart: the third folder of process 4242 ends in "-4242-2".
        static int counter = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("slopester-render-assets-" + std::to_string(::getpid()) + "-" +
                 std::to_string(counter++));
        // A past process with the same id may have left a folder of this name, so it is removed
        // first to start empty.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        // The error_code overload reports a failed removal instead of throwing, which matters in a
        // destructor. The result is ignored, so a folder that cannot be removed does not fail the
        // test.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    void write(const std::string& relative, const std::string& text) const {
        // The name must be relative: joining an absolute path would replace path_ and write
        // outside the folder. Subfolders in the name are created as needed.
        const auto p = path_ / relative;
        std::filesystem::create_directories(p.parent_path());
        // Binary mode keeps the bytes as given, and an existing file is replaced. The stream is a
        // temporary, so the file is closed by the end of this statement and can be read at once.
        std::ofstream(p, std::ios::binary) << text;
    }

private:
    std::filesystem::path path_;
};

}  // namespace engine::test
