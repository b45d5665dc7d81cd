/*
 * Answers the engine's questions about the host's view and model by two routes. Viewport, colour
 * and depth read-back is passed to a GL reader working on the current context, while sizes, pages,
 * styles and display options are asked of the host's Ruby objects afresh on each call. A view at
 * another size takes a longer way: the host renders it into a temporary PNG, which is then decoded
 * into an image. Between calls the object keeps just the GL reader and the reason for the last
 * failed rendering.
 */
#include "host/RubyHostView.h"

#include "engine/HostView.h"
#include "engine/Image.h"
#include "engine/ImageCodec.h"
#include "engine/Translate.h"
#include "host/LimnexTool.h"
#include "host/RubyCall.h"
#include "host/RubyHelpers.h"
#include "host/SketchUpExtension.h"

#include <GL/glew.h>

#include <wx/log.h>
#include <wx/string.h>

#include <boost/filesystem/operations.hpp>

#include <cstdlib>
#include <new>
#include <string>
#include <unistd.h>

namespace {

// An unset and an empty TMPDIR both lead to /tmp. A value that ends in a slash gives a double
// slash in the file name, which the system reads as one.
std::string temporaryFolder() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

// A private temporary file of the given extension, created empty (mode 0600) so that nobody else can put
// a file or a link at its name; removed when this object goes.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& extension) {
        // mkstemps writes the chosen name over the six X in place, so the pattern has to be a
        // writable string. The suffix length tells it where they end: 4 for ".png".
        std::string pattern = temporaryFolder() + "/limnex-view-XXXXXX" + extension;
        const int fd = mkstemps(&pattern[0], int(extension.size()));
        // The path stays empty on failure; callers test for that, and the destructor then has
        // nothing to remove.
        if (fd < 0) return;
        // Just the name is wanted, since the host opens the file by its path and writes it itself.
        close(fd);
        m_path = pattern;
    }
    ~TemporaryFile() {
        if (!m_path.empty()) unlink(m_path.c_str());
    }
    // A copy would remove the file while the other object still names it.
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// The extension loader knows it once the tool's draw has started it.
bool framebufferObjects() {
    // Handed to the GL reader as a function, not as a value: the flag is unset until GLEW has been
    // initialised, which may come after the view object is built.
    return GLEW_ARB_framebuffer_object;
}

// Just Ruby's own true counts. A missing collection, an absent key and any other value, even a
// truthy one such as 1, read as false.
bool boolEntry(VALUE options, const std::string& key) {
    return !NIL_P(options) && rbx::call(options, "[]", {rbx::utf8(key)}) == Qtrue;
}

// The view and model as the engine reads them: GL read-back from the current context, everything else
// from the host's Ruby API.
class RubyHostView : public limnex::HostView {
public:
    RubyHostView() : m_gl(limnex::makeGlHostView(&framebufferObjects)) {}

    bool viewportSize(int& width, int& height) override { return m_gl->viewportSize(width, height); }
    // Either both numbers are set or both stay 0, so a caller cannot get a width without its
    // height.
    void hostSize(int& width, int& height) override {
        width = height = 0;
        VALUE view = getActiveView();
        if (NIL_P(view)) return;
        long long w = 0, h = 0;
        if (rbx::toInt(rbx::call(view, "vpwidth"), w) && rbx::toInt(rbx::call(view, "vpheight"), h)) {
            width = int(w);
            height = int(h);
        }
    }
    bool readColor(int width, int height, unsigned char* rgb) override {
        return m_gl->readColor(width, height, rgb);
    }
    bool readDepth(int width, int height, float* depth) override {
        return m_gl->readDepth(width, height, depth);
    }
    bool readDepthBytes(int width, int height, unsigned char* depth) override {
        return m_gl->readDepthBytes(width, height, depth);
    }

    std::vector<std::pair<std::string, int>> readBackState() override { return m_gl->readBackState(); }

    bool renderView(int width, int height, boost::shared_ptr<limnex::Image>& image) override {
        // Cleared before the first return, so that renderFailure cannot report the reason of an
        // earlier call.
        m_renderFailure.clear();
        VALUE view = getActiveView();
        if (NIL_P(view)) return false;
        TemporaryFile file(".png");
        if (file.path().empty()) return false;
        VALUE name = rb_enc_str_new_2(file.path().c_str(), "UTF-8");
        std::string error;
        VALUE written = Qfalse;
        // A Ruby exception leaves by a long jump, which would skip the destructor of the temporary
        // file. The protected call stops it here and hands back its text instead.
        const bool ok = rbx::protect(
            [&] {
                VALUE args[] = {name, INT2NUM(width), INT2NUM(height), Qtrue};
                written = rb_funcallv(view, rbx::intern("write_image"), 4, args);
            },
            &error);
        // The host runs out of memory for a large view far sooner than anything else goes wrong with it.
        if (!ok && error.find("NoMemoryError") != std::string::npos) m_renderFailure = "not enough memory";
        // Two kinds of failure meet here: the call raised, or it returned false or nil because no
        // image was written.
        if (!ok || !RTEST(written)) return false;
        // Read into the image's own rows; a file libpng cannot read gets every loader wxWidgets has.
        try {
            if (limnex::decodePng(file.path(), image)) return true;
        } catch (const std::bad_alloc&) {
            // The wxWidgets loaders below would need memory for the same picture, so they are not
            // tried.
            m_renderFailure = "not enough memory";
            return false;
        }
        // Keeps wxWidgets from reporting a failed load itself; the caller learns of it from the
        // return value.
        wxLogNull quiet;
        boost::shared_ptr<limnex::Image> loaded(
            new limnex::Image(wxString::FromUTF8(file.path().c_str()), -1, -1, nullptr, false));
        if (!loaded->isOk()) return false;
        // Assigned after the check, so that this loader never hands the caller a broken image.
        image = loaded;
        return true;
    }
    std::string renderFailure() override {
        return m_renderFailure.empty() ? std::string() : limnex::translate(m_renderFailure.c_str());
    }

    int selectedPage() override { return limnex::getSelectedPage(); }
    std::string selectedStyle() override {
        VALUE styles = rbx::call(getActiveModel(), "styles");
        std::string name;
        rbx::toString(rbx::call(rbx::call(styles, "selected_style"), "name"), name);
        return name;
    }
    // Gives the zero-based position of the first style with this name, or -1 when there is none.
    int styleIndex(const std::string& name) override {
        VALUE styles = rbx::call(getActiveModel(), "styles");
        long long count = 0;
        rbx::toInt(rbx::call(styles, "count"), count);
        for (long long i = 0; i < count; ++i) {
            std::string each;
            if (rbx::toString(rbx::call(rbx::call(styles, "[]", {LL2NUM(i)}), "name"), each) && each == name)
                return int(i);
        }
        return -1;
    }
    float pageTime(int page) override { return getPageTime(page, true); }
    float pageTime(int page, bool includeDelay) override { return getPageTime(page, includeDelay); }
    // Gives -1 for no model, a page out of range, a page without a style, or a style that is not
    // in the model's list.
    int pageStyleIndex(int page) override {
        VALUE model = getActiveModel();
        if (NIL_P(model) || page < 0) return -1;
        VALUE pages = rbx::call(model, "pages");
        long long pageCount = 0;
        // Page numbers start at 0: with 3 pages, 2 is the last one accepted.
        if (!rbx::toInt(rbx::call(pages, "count"), pageCount) || page >= pageCount) return -1;
        VALUE style = rbx::call(rbx::call(pages, "[]", {INT2NUM(page)}), "style");
        if (NIL_P(style)) return -1;
        VALUE styles = rbx::call(model, "styles");
        long long count = 0;
        rbx::toInt(rbx::call(styles, "count"), count);
        // The same host object, not a style of the same name.
        for (long long i = 0; i < count; ++i)
            if (rbx::call(styles, "[]", {LL2NUM(i)}) == style) return int(i);
        return -1;
    }
    bool resourcePath(std::string& path) override {
        VALUE sketchup = rbx::constant(rb_cObject, "Sketchup");
        if (NIL_P(sketchup)) return false;
        return rbx::toString(rbx::call(sketchup, "get_resource_path", {rbx::utf8("")}), path);
    }
    int hostMajorVersion() override {
        SketchUpExtension* extension = theExtension();
        // Element 0 is the major number, 23 for a host version 23.1.340. Before the extension
        // object exists the base class answers.
        return extension ? extension->m_hostVersion[0] : limnex::HostView::hostMajorVersion();
    }
    bool isDisplayingShadows() override {
        return boolEntry(rbx::call(getActiveModel(), "shadow_info"), "DisplayShadows");
    }
    bool isDisplaying(const std::string& option) override {
        return boolEntry(rbx::call(getActiveModel(), "rendering_options"), option);
    }

private:
    boost::shared_ptr<limnex::HostView> m_gl;
    // Why the last renderView failed, untranslated; empty when the host gave no reason.
    std::string m_renderFailure;
};

} // namespace

void installRubyHostView() {
    limnex::setHostView(boost::shared_ptr<limnex::HostView>(new RubyHostView));
}
