/*
 * Sets up an OpenGL ES 3.0 context through EGL without opening a window. create() tries Mesa's
 * surfaceless platform, falls back to the default display, then chooses a config, creates the
 * context and makes it current, with a tiny pbuffer where a context cannot be bound without a
 * surface. Once Impl exists it holds the handles, so a failed step cleans up through its
 * destructor.
 */
#include "engine/backend/egl/headless_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <string_view>

namespace engine {

namespace {

// Matches whole names only. Looking for "EGL_KHR_image" in "EGL_KHR_image_base EGL_KHR_image"
// rejects the first hit, which is followed by an underscore, and accepts the second. A null list,
// which EGL returns when the query itself is unsupported, counts as having no extensions.
bool hasExtension(const char* list, std::string_view name) {
    if (list == nullptr) {
        return false;
    }
    std::string_view all(list);
    size_t pos = 0;
    while ((pos = all.find(name, pos)) != std::string_view::npos) {
        bool startOk = pos == 0 || all[pos - 1] == ' ';
        size_t end = pos + name.size();
        bool endOk = end == all.size() || all[end] == ' ';
        if (startOk && endOk) {
            return true;
        }
        pos = end;
    }
    return false;
}

// eglGetError() also resets the stored code, so this has to run straight after the failing call
// and only once. In create() the text is built before Impl's destructor makes further EGL calls.
std::string eglErrorText(const char* what) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04x", static_cast<unsigned>(eglGetError()));
    return std::string(what) + " failed (EGL error " + code + ")";
}

}  // namespace

struct HeadlessContext::Impl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;

    ~Impl() {
        if (display == EGL_NO_DISPLAY) {
            return;
        }
        // A context that is still current is only marked for deletion, so it is released first.
        // This clears whatever is current on the calling thread; another HeadlessContext used
        // there needs makeCurrent() again.
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (surface != EGL_NO_SURFACE) {
            eglDestroySurface(display, surface);
        }
        if (context != EGL_NO_CONTEXT) {
            eglDestroyContext(display, context);
        }
        // The display stays initialised for the process: terminating unloads the driver,
        // which then leaks what it allocated, and the next context would load it again.
        eglReleaseThread();
    }
};

HeadlessContext::HeadlessContext(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Defaulted here because unique_ptr needs the complete Impl to delete it, and the header only
// declares that type.
HeadlessContext::~HeadlessContext() = default;

std::unique_ptr<HeadlessContext> HeadlessContext::create(std::string* error) {
    auto fail = [&](std::string text) -> std::unique_ptr<HeadlessContext> {
        // `error` is optional; a caller that passes null still gets the null result.
        if (error != nullptr) {
            *error = std::move(text);
        }
        return nullptr;
    };

    // Surfaceless needs no window system and no GPU; other platforms need a pbuffer.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    EGLDisplay display = EGL_NO_DISPLAY;
    bool surfaceless = false;
    if (hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay != nullptr) {
            display =
                getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        }
        EGLint major = 0;
        EGLint minor = 0;
        if (display != EGL_NO_DISPLAY && eglInitialize(display, &major, &minor)) {
            surfaceless = true;
        } else {
            // Clearing the handle sends a display that failed to initialise on to the
            // default-display path below.
            display = EGL_NO_DISPLAY;
        }
    }
    if (display == EGL_NO_DISPLAY) {
        display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        if (display == EGL_NO_DISPLAY) {
            return fail("no EGL display (neither surfaceless nor default)");
        }
        if (!eglInitialize(display, nullptr, nullptr)) {
            return fail(eglErrorText("eglInitialize on the default display"));
        }
    }
    auto impl = std::make_unique<Impl>();
    impl->display = display;

    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        return fail(eglErrorText("eglBindAPI(OpenGL ES)"));
    }
    // The surface type is stated even when it is 0, because leaving it out means EGL_WINDOW_BIT by
    // default and would rule out configs that cannot draw to windows.
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_ES3_BIT,
                                       EGL_SURFACE_TYPE,
                                       surfaceless ? 0 : EGL_PBUFFER_BIT,
                                       EGL_RED_SIZE,
                                       8,
                                       EGL_GREEN_SIZE,
                                       8,
                                       EGL_BLUE_SIZE,
                                       8,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    // The call can succeed and still match nothing, so the count is checked as well.
    if (!eglChooseConfig(display, configAttributes, &config, 1, &configCount) || configCount == 0) {
        return fail("no EGL config with OpenGL ES 3 rendering");
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0,
                                        EGL_NONE};
    impl->context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (impl->context == EGL_NO_CONTEXT) {
        // Asking for a minor version needs EGL 1.5 or EGL_KHR_create_context. Where that is
        // refused, the second attempt gives only the major version.
        const EGLint legacyAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 3, EGL_NONE};
        impl->context = eglCreateContext(display, config, EGL_NO_CONTEXT, legacyAttributes);
    }
    if (impl->context == EGL_NO_CONTEXT) {
        return fail(eglErrorText("eglCreateContext(OpenGL ES 3.0)"));
    }
    const char* displayExtensions = eglQueryString(display, EGL_EXTENSIONS);
    // Without this extension a context cannot be made current with no surface. One pixel is
    // enough, since rendering goes to framebuffer objects.
    if (!surfaceless && !hasExtension(displayExtensions, "EGL_KHR_surfaceless_context")) {
        const EGLint pbufferAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        impl->surface = eglCreatePbufferSurface(display, config, pbufferAttributes);
        if (impl->surface == EGL_NO_SURFACE) {
            return fail(eglErrorText("eglCreatePbufferSurface"));
        }
    }
    // `surface` is still EGL_NO_SURFACE when no pbuffer was needed, which is the value a
    // surfaceless bind expects.
    if (!eglMakeCurrent(display, impl->surface, impl->surface, impl->context)) {
        return fail(eglErrorText("eglMakeCurrent"));
    }

    // The constructor is private, so std::make_unique cannot call it. `impl` is empty after the
    // move, and the lines below use the local `display`.
    auto context = std::unique_ptr<HeadlessContext>(new HeadlessContext(std::move(impl)));
    const char* version = eglQueryString(display, EGL_VERSION);
    const char* vendor = eglQueryString(display, EGL_VENDOR);
    context->description_ = std::string("EGL ") + (version ? version : "?") +
                            (surfaceless ? " surfaceless" : " default display") + " (" +
                            (vendor ? vendor : "?") + ")";
    return context;
}

// Needed after another context has been made current on this thread. It returns false when EGL
// refuses, for example while the context is current on another thread.
bool HeadlessContext::makeCurrent() {
    return eglMakeCurrent(impl_->display, impl_->surface, impl_->surface, impl_->context) ==
           EGL_TRUE;
}

}  // namespace engine
