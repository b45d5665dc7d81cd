#pragma once

#include "engine/ImageBuffers.h"
#include "params/ParameterMap.h"

#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <iosfwd>
#include <string>
#include <vector>

namespace limnex {

class Image;

// Results of a layer step.
enum LayerResult { LayerDone = 1, LayerFailed = 2, LayerAgain = 3 };

// Widths that layer descriptors give their value fields ("size" = (width, -1)) and sliders ("slider_size").
int getParamDescriptorsWidth();
int getParamDescriptorsSliderWidth();

// A layer of the stack: its parameters, id and type, the mask layers attached to it, the cached result of
// its last evaluation, and what it asks of the host between steps (a scene time, a style).
class Layer : public boost::enable_shared_from_this<Layer> {
public:
    explicit Layer(int id);
    virtual ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    // One step of the layer on image (in and out); answers a LayerResult.
    virtual int process(boost::shared_ptr<Image>& image, int step, int& steps) = 0;
    virtual int process(boost::shared_ptr<Image>& image, boost::shared_ptr<Image>& image2, int step,
                        int& steps);
    virtual int process(boost::shared_ptr<Image>& image, boost::shared_ptr<Image>& parentImage,
                        boost::shared_ptr<Image>& image3, int step, int& steps);
    virtual boost::shared_ptr<Image> getProcessingImage() const;
    virtual std::vector<kt::parameter_map_t>& getParameterDescriptors();
    virtual bool requireNewDescriptors(const kt::parameter_map_t& parameters) const;
    virtual bool affectPreviousOnly() const;
    virtual bool canHaveChildren() const;
    virtual bool isMask() const;
    virtual bool keepAfter() const;
    virtual void parentRemoved();
    virtual int getRequiredSteps() const;
    virtual bool fullProcess(const kt::parameter_map_t& newParameters) const;
    virtual bool processRequireParentImage() const;
    virtual void setMustRecombineOnly();
    virtual void clearCache(bool keepSource);

    // The processor's entry: skips the layer while its cache holds, otherwise processes and, with
    // keepCache, caches.
    int processCached(boost::shared_ptr<Image>& image, boost::shared_ptr<Image>& parentImage,
                      boost::shared_ptr<Image>& workImage, int step, int& steps, bool keepCache = true);

    bool getCache(boost::shared_ptr<Image>& out) const;
    void setCache(boost::shared_ptr<Image>& image);

    const kt::parameter_map_t& getParameters() const { return m_parameters; }
    void setParameters(const kt::parameter_map_t& parameters);

    // The "name" parameter, or the registered title of the layer's type when it is empty.
    const std::string& getName() const;
    bool visible() const;

    int getId() const { return m_id; }
    int getType() const { return m_type; }
    const std::vector<boost::shared_ptr<Layer>>& getChildren() const { return m_children; }
    boost::shared_ptr<Layer> getParent() const { return m_parent.lock(); }
    bool isChild() const { return !m_parent.expired(); }

    void addChild(boost::shared_ptr<Layer> child);
    void removeChild(boost::shared_ptr<Layer> child);
    bool moveChildUp(boost::shared_ptr<Layer> child);
    bool moveChildDown(boost::shared_ptr<Layer> child);

    // The layer record: version 0, id, type, then the parameters in the parameter-map format. load throws
    // on a short or malformed record and then leaves the layer as it was.
    void save(std::ostream& stream) const;
    void load(std::istream& stream);

    // Conversions to the value types the codec stores, and back after reading.
    static void convertParametersToSave(kt::parameter_map_t& parameters);
    static void convertLoadedParameters(kt::parameter_map_t& parameters);
    // Reads one stored map and lays its entries over `target`. Entries of a type that a save would drop
    // keep the value `target` had, so loading and saving again gives the same bytes.
    static void readStoredParameters(std::istream& stream, kt::parameter_map_t& target);

    // Per-step hand-over from the processor; the buffers are borrowed for the step only.
    void setCustomViewportSize(int width, int height);
    // width x height is the size of the depth buffers; a caller that does not give it (-1) is trusted.
    void setViewportDepth(unsigned char* depth, float* depthFloat, float nearPlane, float farPlane,
                          int width = -1, int height = -1);
    // Whether the depth buffers hold one value per pixel of a width x height image.
    bool viewportDepthCovers(int width, int height) const {
        return m_depthWidth < 0 || (m_depthWidth == width && m_depthHeight == height);
    }
    unsigned char* getViewportDepth() const { return m_viewportDepth; }
    // The size of the host's GL viewport, the processing size when no custom size is set.
    static void setScreenSizeGL(int width, int height);
    static void getScreenSizeGL(int& width, int& height);
    // The processing size: the custom size when one is set, else the GL viewport's.
    void getProcessingSize(int& width, int& height) const;
    float* getViewportDepthFloat() const { return m_viewportDepthFloat; }
    // Whether the layer reads the depth as floats: the processor reads them (four bytes a pixel) only for
    // a stack with such a layer, and lends the others none.
    virtual bool usesDepthFloats() const { return true; }

    // The host view's own size (the installed HostView's; 0 x 0 without one).
    static void getScreenSize(int& width, int& height);
    // The view's depth at width x height (from the engine's buffer pool, given back when let go), resampled
    // by nearest neighbour with the ends aligned; null when the view is empty, the read fails or the size is
    // unreasonable. The first read of the process, and any read of an empty view, logs the read-back state
    // (createLog).
    static imagebuffers::Pooled<unsigned char> createViewportDepth(int width, int height);
    static imagebuffers::Pooled<float> createViewportDepthFloat(int width, int height);
    // The depth mask of a width x height float depth (array new, owned by the caller; 255 keeps, 0 masks
    // out): geometry grown by a pixel towards smaller x and y, or the background so grown with invertMask,
    // in four steps per pixel with smoothMask. Null when the mask cannot be made.
    static unsigned char* getMaskViewportDepth(bool invertMask, bool smoothMask, const float* depthFloat,
                                               int width, int height);
    // The same over this layer's borrowed float depth at its processing size; null without a depth of it.
    unsigned char* getMaskViewportDepth(bool invertMask, bool smoothMask) const;
    // Captures the view into image: the GL viewport when width or height is -1, otherwise the host's
    // rendering at width x height. With useDepthMask the depth mask of depthFloat (same size) is the
    // alpha. A failed capture leaves image empty.
    static void initImageFromViewport(boost::shared_ptr<Image>& image, bool useDepthMask, bool invertMask,
                                      bool smoothMask, int width, int height, const float* depthFloat);
    // How many times the host has been asked to render the view at a custom size; such a render
    // redraws inside the host, so the processor ends the redraw after a step that made one.
    static unsigned hostRenderCount();
    // The last capture of the view that failed, as the user is told it ("the view could not be captured at
    // 8000x6000: not enough memory"), and how many have failed: a layer that then has no image to process
    // fails for this reason, not its own.
    static const std::string& captureFailure();
    static unsigned captureFailures();
    // The same at this layer's processing size with its borrowed depth.
    void initImageFromViewport(boost::shared_ptr<Image>& image, bool useDepthMask, bool invertMask,
                               bool smoothMask) const;
    // A copy of the parameters in which a number outside its descriptor's range (possible only from an
    // edited file) is replaced by the nearer end of the range.
    kt::parameter_map_t parametersInRange(const std::vector<kt::parameter_map_t>& descriptors) const;
    // Loads a picture file for a layer (rows bottom-up; scaled to width x height unless they are -1, cropped
    // to that proportion first with keepProportions; mask as alpha). A relative name is tried as it stands,
    // then in the active model's folder, then among the installed pictures; image holds the last attempt,
    // without pixels when none loaded, and `error` (when given) why the first file found there was refused
    // (empty when no file was found, or one loaded).
    static void initImageFromFile(const std::string& file, int width, int height, const unsigned char* mask,
                                  bool keepProportions, boost::shared_ptr<Image>& image,
                                  std::string* error = nullptr);
    // A length given as thousandths of the larger side of image, in pixels; the int form rounds half up.
    static float getRelativeDimension(const std::string& key, const kt::parameter_map_t& parameters,
                                      const boost::shared_ptr<Image>& image, float defaultValue);
    static int getRelativeDimension(const std::string& key, const kt::parameter_map_t& parameters,
                                    const boost::shared_ptr<Image>& image, int defaultValue);

    std::vector<boost::shared_ptr<Layer>> m_children;
    boost::weak_ptr<Layer> m_parent;
    kt::parameter_map_t m_parameters;
    int m_id;
    int m_type = 0;
    int m_customWidth = -1;
    int m_customHeight = -1;
    unsigned char* m_viewportDepth = nullptr;
    float* m_viewportDepthFloat = nullptr;
    int m_depthWidth = -1;
    int m_depthHeight = -1;
    float m_near = 0.0f;
    float m_far = 0.0f;
    std::string m_errorMessage;
    float m_frameTime = -1.0f;
    int m_style = -1;
    std::string m_styleToAdd;
    mutable std::string m_name;
    boost::shared_ptr<Image> m_cache;
    bool m_mustRecombineOnly = false;

    static std::vector<kt::parameter_map_t> m_parameterDescriptors;
    static int m_iGLWidth;
    static int m_iGLHeight;
    // Set once the first depth read of the process has logged what read-backs depend on.
    static bool g_bLog;

protected:
    // Fills m_parameters afresh with the defaults of a descriptor list; concrete constructors call it with
    // their own list.
    void makeDefaultParameters(std::vector<kt::parameter_map_t>& descriptors);
};

} // namespace limnex
