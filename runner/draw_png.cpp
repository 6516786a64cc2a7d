/*
 * Makes the bytes of a picture file, as SVG text or as a PNG. PictureBytes draws the SVG and, for
 * a PNG name, passes it through RenderPng to Render, which loads it with librsvg, paints it on a
 * cairo surface and collects the encoded bytes through Append. Without librsvg in the build,
 * PictureRefusal and RenderPng give a reason instead. Failures come back as false with a message,
 * and PictureBytes also turns running out of memory into one.
 */
#include "draw_png.h"

#include <cmath>
#include <memory>
#include <new>
#include <stdexcept>

#if ORB_HAVE_RSVG
#include <cairo.h>
#include <librsvg/rsvg.h>
#endif

namespace orbhost {
namespace {

#if ORB_HAVE_RSVG
// Far past any picture drawn here (640 pixels across), and small enough that its pixels' bytes
// cannot overflow.
constexpr double kMaxSide = 16384;

struct GObjectFree {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct SurfaceFree {
    void operator()(cairo_surface_t *surface) const { cairo_surface_destroy(surface); }
};
struct CairoFree {
    void operator()(cairo_t *cr) const { cairo_destroy(cr); }
};
struct ErrorFree {
    void operator()(GError *error) const { g_error_free(error); }
};

// Takes ownership of `raw` and frees it once the text is copied; a null error is allowed.
std::string Message(GError *raw) {
    std::unique_ptr<GError, ErrorFree> error(raw);
    return error ? std::string(error->message) : std::string("unknown error");
}

// Called by cairo for each piece of the PNG. An exception must not pass through cairo's C code, so
// a lack of memory is returned as a status, which ends the writing.
cairo_status_t Append(void *closure, const unsigned char *data, unsigned int length) {
    auto *bytes = static_cast<std::vector<uint8_t> *>(closure);
    try {
        bytes->insert(bytes->end(), data, data + length);
    } catch (const std::bad_alloc &) {
        return CAIRO_STATUS_NO_MEMORY;
    }
    return CAIRO_STATUS_SUCCESS;
}

// The stream reads the bytes of `svg` in place, without a copy, so the string must stay unchanged
// until the function returns.
bool Render(const std::string &svg, std::vector<uint8_t> &png, std::string &error) {
    // Our own document, however long its paths: the reader's limits for untrusted files are off.
    std::unique_ptr<GInputStream, GObjectFree> stream(
        g_memory_input_stream_new_from_data(svg.data(), gssize(svg.size()), nullptr));
    GError *raw = nullptr;
    std::unique_ptr<RsvgHandle, GObjectFree> handle(
        rsvg_handle_new_from_stream_sync(stream.get(), nullptr, RSVG_HANDLE_FLAG_UNLIMITED, nullptr, &raw));
    if (!handle) {
        error = "the picture could not be read for rendering: " + Message(raw);
        return false;
    }
    gdouble width = 0, height = 0;
    // Written as !(width >= 1) so that NaN is refused too. At the limit the surface takes 16384 *
    // 16384 * 4 bytes, which is 2^30.
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &width, &height) || !(width >= 1) || !(height >= 1) ||
        width > kMaxSide || height > kMaxSide) {
        error = "the picture has no size that can be rendered";
        return false;
    }
    // A fraction gets a whole pixel: a width of 640.5 makes a surface 641 pixels wide.
    std::unique_ptr<cairo_surface_t, SurfaceFree> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(std::ceil(width)), int(std::ceil(height))));
    std::unique_ptr<cairo_t, CairoFree> cr(cairo_create(surface.get()));
    // On failure cairo returns objects in an error state rather than null, so both are asked
    // before they are used.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS || cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
        error = "no memory for the picture's pixels";
        return false;
    }
    const RsvgRectangle viewport{0, 0, width, height};
    // `raw` is still null here because loading succeeded, as GLib requires of an error that is
    // passed in.
    if (!rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &raw)) {
        error = "the picture could not be rendered: " + Message(raw);
        return false;
    }
    cairo_surface_flush(surface.get());
    // Append adds to what is there, so old contents go first; a half-written PNG is dropped below
    // for the same reason.
    png.clear();
    const cairo_status_t status = cairo_surface_write_to_png_stream(surface.get(), Append, &png);
    if (status != CAIRO_STATUS_SUCCESS) {
        png.clear();
        error = std::string("the PNG could not be made: ") + cairo_status_to_string(status);
        return false;
    }
    return true;
}
#endif

} // namespace

bool IsPngPath(const std::string &path) {
    if (path.size() < 4) return false;
    std::string extension = path.substr(path.size() - 4);
    // Lowers ASCII letters only, whatever the locale.
    for (char &c : extension) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return extension == ".png";
}

std::optional<std::string> PictureRefusal(const std::string &path) {
#if ORB_HAVE_RSVG
    (void)path;
    return std::nullopt;
#else
    if (!IsPngPath(path)) return std::nullopt;
    return path + ": this orbhost cannot render PNG pictures (it is built without librsvg); write an .svg "
                  "and convert it, or use the Linux orbhost";
#endif
}

bool RenderPng(const std::string &svg, std::vector<uint8_t> &png, std::string &error) {
#if ORB_HAVE_RSVG
    return Render(svg, png, error);
#else
    (void)svg, (void)png;
    error = "this orbhost cannot render PNG pictures (it is built without librsvg)";
    return false;
#endif
}

bool PictureBytes(const std::string &path, const UVPicture &picture, std::vector<uint8_t> &bytes, std::string &error) {
    try {
        const std::string svg = DrawUVSvg(picture);
        if (!IsPngPath(path)) {
            bytes.assign(svg.begin(), svg.end());
            return true;
        }
        // A failure goes on to the common end below, which clears the bytes and puts the path
        // before the message.
        if (RenderPng(svg, bytes, error)) return true;
    } catch (const std::bad_alloc &) {
        error = "no memory to draw the picture";
    } catch (const std::length_error &) {
        error = "the picture is too large to draw";
    }
    bytes.clear();
    error = path + ": " + error;
    return false;
}

} // namespace orbhost
