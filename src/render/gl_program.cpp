/*
 * Turns a pair of GLSL source strings into a linked program and feeds it uniform values. Build
 * compiles both stages, links them, and puts the result in place of the previous program once the
 * link has succeeded. The Set overloads find their target through Location, which remembers what
 * the driver answered. They write to whichever program is current in the context, so Use has to
 * come before them.
 */
#include "render/gl_program.hpp"

#include "platform/io/log.hpp"

#include <epoxy/gl.h>

#include <vector>

namespace tolva {

namespace {

unsigned Compile(std::string_view name, GLenum type, std::string_view source) {
    const GLuint shader = glCreateShader(type);
    // A string_view need not end in a zero byte, so its length goes to GL with the pointer.
    const char* text = source.data();
    const auto length = static_cast<GLint>(source.size());
    glShaderSource(shader, 1, &text, &length);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        GLint logLength = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
        // The extra zero byte keeps the buffer a valid C string even when the driver reports a log
        // of length 0.
        std::vector<char> log(static_cast<std::size_t>(logLength) + 1, '\0');
        glGetShaderInfoLog(shader, logLength, nullptr, log.data());
        Debug::LogError("shader " + std::string(name) + (type == GL_VERTEX_SHADER ? " (vertex)" : " (fragment)") +
                        ": " + log.data());
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

GlProgram::~GlProgram() {
    if (m_program != 0) {
        glDeleteProgram(m_program);
    }
}

bool GlProgram::Build(std::string_view name, std::string_view vertexSource, std::string_view fragmentSource) {
    const unsigned vs = Compile(name, GL_VERTEX_SHADER, vertexSource);
    const unsigned fs = Compile(name, GL_FRAGMENT_SHADER, fragmentSource);
    // Both stages are compiled before this test, so one Build logs the errors of both. GL ignores
    // deleting shader 0, so the stage that failed needs no check.
    if (vs == 0 || fs == 0) {
        glDeleteShader(vs);
        glDeleteShader(fs);
        return false;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // An attached shader is merely marked for deletion here and goes away with the program, on the
    // failure path below too.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        GLint logLength = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &logLength);
        std::vector<char> log(static_cast<std::size_t>(logLength) + 1, '\0');
        glGetProgramInfoLog(program, logLength, nullptr, log.data());
        Debug::LogError("shader program " + std::string(name) + ": " + log.data());
        glDeleteProgram(program);
        return false;
    }
    // A failed build returns before this point, so an earlier working program and its cached
    // locations stay in use.
    if (m_program != 0) {
        glDeleteProgram(m_program);
    }
    m_program = program;
    // Locations belong to one link; the new program may number the same names differently.
    m_locations.clear();
    return true;
}

void GlProgram::Use() const {
    glUseProgram(m_program);
}

int GlProgram::Location(const char* uniform) {
    auto it = m_locations.find(uniform);
    if (it == m_locations.end()) {
        // A missing uniform is cached as -1 as well, so the driver is asked once per name. GL
        // ignores writes to location -1, which lets callers set uniforms that the linker removed.
        it = m_locations.emplace(uniform, m_program != 0 ? glGetUniformLocation(m_program, uniform) : -1).first;
    }
    return it->second;
}

void GlProgram::Set(const char* uniform, int value) {
    glUniform1i(Location(uniform), value);
}

void GlProgram::Set(const char* uniform, float value) {
    glUniform1f(Location(uniform), value);
}

void GlProgram::Set(const char* uniform, const Vector2& value) {
    glUniform2f(Location(uniform), value.x, value.y);
}

void GlProgram::Set(const char* uniform, const Vector3& value) {
    glUniform3f(Location(uniform), value.x, value.y, value.z);
}

void GlProgram::Set(const char* uniform, const Color& value) {
    glUniform4f(Location(uniform), value.r, value.g, value.b, value.a);
}

void GlProgram::Set(const char* uniform, const Matrix4x4& value) {
    // GL_FALSE means no transpose: GL reads value.m column by column.
    glUniformMatrix4fv(Location(uniform), 1, GL_FALSE, value.m);
}

} // namespace tolva
