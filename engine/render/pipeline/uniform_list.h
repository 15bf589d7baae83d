#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/render/assets/property_id.h"
#include "engine/render/device/render_device.h"

namespace engine {

// The uniforms of one draw call, built value by value and handed to the device in one array.
// Values are copied into the list (except external matrix arrays), so pointers stay valid until
// the next clear().
class UniformList {
public:
    void clear();
    void addFloat(UniformName name, float v);
    void addInt(UniformName name, int v);
    void addVec4(UniformName name, const Vector4& v);
    void addMat3(UniformName name, const Matrix3x3& m);
    void addMat4(UniformName name, const Matrix4x4& m);
    void addVec4Array(UniformName name, const Vector4* values, int count);
    // `data` (count × 16 floats) must outlive the draw.
    void addMat4ArrayExternal(UniformName name, const float* data, int count);
    void addTexture(UniformName name, GpuHandle texture, bool cube);
    // Values whose data lives elsewhere (another list's finished array) and outlives the draw.
    void append(const UniformValue* values, size_t count);
    void setTexture(size_t index, GpuHandle texture) { values_[index].texture = texture; }

    // The finished array; valid until the next add or clear.
    const UniformValue* data();
    size_t size() const { return values_.size(); }

    // "NAME_ST" for a texture property name, with a lifetime of the process.
    static const char* scaleOffsetName(std::string_view textureName);

private:
    void addFloats(UniformName name, UniformValue::Kind kind, const float* f, size_t n, int count);

    static constexpr size_t kExternal = static_cast<size_t>(-1);
    std::vector<UniformValue> values_;
    std::vector<size_t> offsets_;
    std::vector<float> floats_;
};

}  // namespace engine
