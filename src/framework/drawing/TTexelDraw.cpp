#include "TTexelDraw.h"

#include "GlFunctions.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>

namespace kivra_sdl2
{

namespace
{
// GL's shader and blending functions beyond GL 1.1; null where the driver has none.
struct ShaderFunctions
{
    PFNGLCREATESHADERPROC createShader = nullptr;
    PFNGLSHADERSOURCEPROC shaderSource = nullptr;
    PFNGLCOMPILESHADERPROC compileShader = nullptr;
    PFNGLGETSHADERIVPROC getShader = nullptr;
    PFNGLDELETESHADERPROC deleteShader = nullptr;
    PFNGLCREATEPROGRAMPROC createProgram = nullptr;
    PFNGLATTACHSHADERPROC attachShader = nullptr;
    PFNGLLINKPROGRAMPROC linkProgram = nullptr;
    PFNGLGETPROGRAMIVPROC getProgram = nullptr;
    PFNGLDELETEPROGRAMPROC deleteProgram = nullptr;
    PFNGLISPROGRAMPROC isProgram = nullptr;
    PFNGLUSEPROGRAMPROC useProgram = nullptr;
    PFNGLACTIVETEXTUREPROC activeTexture = nullptr;
    PFNGLBLENDFUNCSEPARATEPROC blendFuncSeparate = nullptr;
    PFNGLBLENDEQUATIONSEPARATEPROC blendEquationSeparate = nullptr;

    bool Complete() const
    {
        return createShader && shaderSource && compileShader && getShader && deleteShader && createProgram &&
               attachShader && linkProgram && getProgram && deleteProgram && isProgram && useProgram &&
               activeTexture && blendFuncSeparate && blendEquationSeparate;
    }
};

// Looked up once, with a GL context current (GLX gives the same functions to every context).
const ShaderFunctions& Gl()
{
    static const ShaderFunctions functions = [] {
        ShaderFunctions f;
        LookUpGl(&f.createShader, "glCreateShader");
        LookUpGl(&f.shaderSource, "glShaderSource");
        LookUpGl(&f.compileShader, "glCompileShader");
        LookUpGl(&f.getShader, "glGetShaderiv");
        LookUpGl(&f.deleteShader, "glDeleteShader");
        LookUpGl(&f.createProgram, "glCreateProgram");
        LookUpGl(&f.attachShader, "glAttachShader");
        LookUpGl(&f.linkProgram, "glLinkProgram");
        LookUpGl(&f.getProgram, "glGetProgramiv");
        LookUpGl(&f.deleteProgram, "glDeleteProgram");
        LookUpGl(&f.isProgram, "glIsProgram");
        LookUpGl(&f.useProgram, "glUseProgram");
        LookUpGl(&f.activeTexture, "glActiveTexture");
        LookUpGl(&f.blendFuncSeparate, "glBlendFuncSeparate");
        LookUpGl(&f.blendEquationSeparate, "glBlendEquationSeparate");
        return f;
    }();
    return functions;
}

// Positions come as they are drawn (GL's -1..1); the texture coordinates are passed on untouched.
const char* const kVertexShader = "varying vec2 texel;\n"
                                  "void main()\n"
                                  "{\n"
                                  "    gl_Position = vec4(gl_Vertex.xy, 0.0, 1.0);\n"
                                  "    texel = gl_MultiTexCoord0.xy;\n"
                                  "}\n";
const char* const kFragmentShader = "uniform sampler2D picture;\n"
                                    "varying vec2 texel;\n"
                                    "void main()\n"
                                    "{\n"
                                    "    gl_FragColor = texture2D(picture, texel);\n"
                                    "}\n";

GLuint Compile(GLenum kind, const char* source)
{
    const ShaderFunctions& gl = Gl();
    const GLuint shader = gl.createShader(kind);
    if (shader == 0)
        return 0;
    gl.shaderSource(shader, 1, &source, nullptr);
    gl.compileShader(shader);
    GLint compiled = GL_FALSE;
    gl.getShader(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE)
    {
        gl.deleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint Link()
{
    const ShaderFunctions& gl = Gl();
    const GLuint vertex = Compile(GL_VERTEX_SHADER, kVertexShader);
    const GLuint fragment = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
    GLuint program = vertex && fragment ? gl.createProgram() : 0;
    if (program)
    {
        gl.attachShader(program, vertex);
        gl.attachShader(program, fragment);
        gl.linkProgram(program);
        GLint linked = GL_FALSE;
        gl.getProgram(program, GL_LINK_STATUS, &linked);
        if (linked != GL_TRUE)
        {
            gl.deleteProgram(program);
            program = 0;
        }
    }
    // (Attached shaders live on with the program.)
    if (vertex)
        gl.deleteShader(vertex);
    if (fragment)
        gl.deleteShader(fragment);
    return program;
}

// The state a draw changes, read before it and put back after it.
struct SavedState
{
    GLint program = 0, unit = 0, texture = 0;
    GLboolean blend = GL_FALSE, scissor = GL_FALSE;
    GLint srcRgb = 0, dstRgb = 0, srcAlpha = 0, dstAlpha = 0, equationRgb = 0, equationAlpha = 0;
    GLint viewport[4] = {0, 0, 0, 0};

    // Leaves the first texture unit active (the draw binds its texture there).
    void Read()
    {
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
        Gl().activeTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
        blend = glIsEnabled(GL_BLEND);
        scissor = glIsEnabled(GL_SCISSOR_TEST);
        glGetIntegerv(GL_BLEND_SRC_RGB, &srcRgb);
        glGetIntegerv(GL_BLEND_DST_RGB, &dstRgb);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &srcAlpha);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &dstAlpha);
        glGetIntegerv(GL_BLEND_EQUATION_RGB, &equationRgb);
        glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &equationAlpha);
        glGetIntegerv(GL_VIEWPORT, viewport);
    }
    void PutBack() const
    {
        const ShaderFunctions& gl = Gl();
        gl.useProgram(static_cast<GLuint>(program));
        gl.activeTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
        gl.activeTexture(static_cast<GLenum>(unit));
        blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
        scissor ? glEnable(GL_SCISSOR_TEST) : glDisable(GL_SCISSOR_TEST);
        gl.blendFuncSeparate(static_cast<GLenum>(srcRgb), static_cast<GLenum>(dstRgb), static_cast<GLenum>(srcAlpha),
                             static_cast<GLenum>(dstAlpha));
        gl.blendEquationSeparate(static_cast<GLenum>(equationRgb), static_cast<GLenum>(equationAlpha));
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    }
};
} // namespace

unsigned TTexelDraw::ProgramFor(SDL_Renderer* renderer)
{
    auto known = std::find_if(mPrograms.begin(), mPrograms.end(),
                              [renderer](const std::pair<SDL_Renderer*, unsigned>& p) { return p.first == renderer; });
    // (A renderer made at the address of one destroyed on another thread has a new context: the
    // name made in the old one names no program there.)
    if (known != mPrograms.end() && Gl().isProgram(known->second))
        return known->second;
    const GLuint program = Link();
    if (known != mPrograms.end())
        known->second = program;
    else
        mPrograms.emplace_back(renderer, program);
    return program;
}

void TTexelDraw::Forget(SDL_Renderer* renderer)
{
    mPrograms.erase(std::remove_if(mPrograms.begin(), mPrograms.end(),
                                   [renderer](const std::pair<SDL_Renderer*, unsigned>& p) {
                                       return p.first == renderer;
                                   }),
                    mPrograms.end());
}

bool TTexelDraw::Draw(SDL_Renderer* renderer, unsigned texture, const Texels& texels, const SDL_Rect& destination,
                      int targetW, int targetH, bool blend)
{
    if (!Gl().Complete() || targetW <= 0 || targetH <= 0)
        return false;
    const GLuint program = ProgramFor(renderer);
    if (program == 0)
        return false;
    // (An error left by earlier calls is not this draw's.)
    while (glGetError() != GL_NO_ERROR)
    {
    }
    const ShaderFunctions& gl = Gl();
    SavedState saved;
    saved.Read();
    gl.useProgram(program);
    glBindTexture(GL_TEXTURE_2D, texture);
    if (blend)
    {
        // As SDL blends: the colour by the picture's alpha, the alpha added over what lies under it.
        glEnable(GL_BLEND);
        gl.blendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        gl.blendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    }
    else
    {
        glDisable(GL_BLEND);
    }
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, targetW, targetH);
    // A texture's top row is GL's row 0, at the bottom of GL's -1..1.
    const auto across = [targetW](int x) { return 2.0f * static_cast<float>(x) / static_cast<float>(targetW) - 1.0f; };
    const auto down = [targetH](int y) { return 2.0f * static_cast<float>(y) / static_cast<float>(targetH) - 1.0f; };
    const float x0 = across(destination.x), x1 = across(destination.x + destination.w);
    const float y0 = down(destination.y), y1 = down(destination.y + destination.h);
    // One quad, corner after corner: llvmpipe takes it for the rectangle it is and may draw it its fast way;
    // two triangles (a strip) it draws as triangles. A blended 1,600x900 copy of B, G, R, A pixels, one
    // rasteriser thread: 2.4 ns a pixel as a quad, 4.1 as a strip; the same pixels.
    glBegin(GL_QUADS);
    glTexCoord2f(texels.u0, texels.v0);
    glVertex2f(x0, y0);
    glTexCoord2f(texels.u1, texels.v0);
    glVertex2f(x1, y0);
    glTexCoord2f(texels.u1, texels.v1);
    glVertex2f(x1, y1);
    glTexCoord2f(texels.u0, texels.v1);
    glVertex2f(x0, y1);
    glEnd();
    const bool drawn = glGetError() == GL_NO_ERROR;
    saved.PutBack();
    return drawn;
}

} // namespace kivra_sdl2
