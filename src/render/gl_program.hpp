#pragma once

// A linked GLSL program and its uniform locations.

#include "platform/core/math.hpp"

#include <string>
#include <string_view>
#include <unordered_map>

namespace tolva {

class GlProgram {
public:
    GlProgram() = default;
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    // Compiles and links; on failure logs the driver's message and leaves the program unusable
    // (drawing with it draws nothing rather than crashing).
    bool Build(std::string_view name, std::string_view vertexSource, std::string_view fragmentSource);
    bool valid() const { return m_program != 0; }
    void Use() const;
    unsigned id() const { return m_program; }

    int Location(const char* uniform);
    void Set(const char* uniform, int value);
    void Set(const char* uniform, float value);
    void Set(const char* uniform, const Vector2& value);
    void Set(const char* uniform, const Vector3& value);
    void Set(const char* uniform, const Color& value);
    void Set(const char* uniform, const Matrix4x4& value);

private:
    unsigned m_program = 0;
    std::unordered_map<std::string, int> m_locations;
};

} // namespace tolva
